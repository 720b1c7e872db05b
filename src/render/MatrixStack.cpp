/*
 * Keeps a fixed array of matrices with a pointer to the current top, and composes new transforms
 * onto that top in place. push() duplicates the top so that later changes can be undone by pop(),
 * and each push must be matched by a pop before end(). Matrices are stored with the translation in
 * elements 12 to 14.
 */
#include "render/MatrixStack.h"

#include "core/Logf.h"

static void setIdentity(eMatrix4& m)
{
    // Elements 0, 5, 10 and 15, the multiples of 5, form the diagonal.
    for (int i = 0; i < 16; ++i)
        m.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

eMatrixStack::eMatrixStack() : _top(_stack)
{
    loadIdentity();
}

void eMatrixStack::end()
{
    if (_top != _stack)
        errorf("eMatrixStack::end(): stack is not empty.");
}

void eMatrixStack::push()
{
    // The top may reach the last element but not pass it, since the copy below writes to the
    // element after the top.
    if (_top == _stack + DEPTH - 1)
        errorf("eMatrixStack::push(): stack is full (%i entries).", DEPTH);
    _top[1] = _top[0];
    ++_top;
}

void eMatrixStack::pop()
{
    if (_top == _stack)
        errorf("eMatrixStack::pop(): stack is empty.");
    --_top;
}

void eMatrixStack::load(const eMatrix4& m, float s)
{
    _top->matrix = m;
    _top->scale = s;
}

void eMatrixStack::loadIdentity()
{
    setIdentity(_top->matrix);
    _top->scale = 1.0f;
}

void eMatrixStack::loadView()
{
    *_top = _stack[0];
}

void eMatrixStack::mult(const eMatrix4& m, float s)
{
    _top->matrix.multiply(_top->matrix, m);
    _top->scale *= s;
}

void eMatrixStack::mult(const eSRP& p)
{
    mult(p.toMatrix4(), p.scale);
}

void eMatrixStack::scale(float s)
{
    // Elements 12 to 15 stay, so the scaling is about the local origin and does not move it.
    for (int i = 0; i < 12; ++i)
        _top->matrix.m[i] *= s;
    _top->scale *= s;
}

void eMatrixStack::translate(const ePoint3& v)
{
    eMatrix4 t;
    setIdentity(t);
    t.m[12] = v.x;
    t.m[13] = v.y;
    t.m[14] = v.z;
    // The entry's scale is left alone, as moving does not change a sphere's radius.
    _top->matrix.multiply(_top->matrix, t);
}

void eMatrixStack::rotate(const eQuat& q)
{
    _top->matrix.multiply(_top->matrix, eSRP(q, ePoint3(0.0f, 0.0f, 0.0f), 1.0f).toMatrix4());
}

void eMatrixStack::ortho2D(float left, float right, float bottom, float top)
{
    eMatrix4 o;
    for (float& e : o.m)
        e = 0.0f;
    o.m[0] = 2.0f / (right - left);
    o.m[5] = 2.0f / (top - bottom);
    o.m[10] = -0.001f;
    // With left 0 and right 640, x = 640 gives 2 - 1 = 1 and x = 0 gives -1.
    o.m[12] = -(right + left) / (right - left);
    o.m[13] = -(top + bottom) / (top - bottom);
    o.m[15] = 1.0f;
    _top->matrix.multiply(_top->matrix, o);
}

void eMatrixStack::lookAt(const ePoint3& eye, const ePoint3& target, const ePoint3& up)
{
    ePoint3 back = eye - target;
    back.unify();
    // The eye must differ from the target and up must not be parallel to the view line, or a cross
    // product is zero and has no direction.
    ePoint3 side = up ^ back;
    // The up vector is formed before side is normalised.
    ePoint3 up2 = back ^ side;
    side.unify();
    up2.unify();
    // x' = side . p, y' = up' . p, z' = back . p.
    eMatrix4 r;
    const float rows[16] = {side.x, up2.x, back.x, 0.0f, side.y, up2.y, back.y, 0.0f,
                            side.z, up2.z, back.z, 0.0f, 0.0f,   0.0f,  0.0f,   1.0f};
    for (int i = 0; i < 16; ++i)
        r.m[i] = rows[i];
    _top->matrix.multiply(_top->matrix, r);
    // Multiplied in last, so it acts on points first: the eye moves to the origin before the axes
    // turn.
    translate(-eye);
}
