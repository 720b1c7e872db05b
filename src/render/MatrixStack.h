// The model-view stack of the draw pass. Element 0, the bottom, holds the view
// matrix; each entry also carries the uniform scale accumulated into its matrix,
// which the frustum test uses to scale bounding-sphere radii. Every
// multiplication replaces the top T by T * M, so M acts on points before
// everything already on the stack.
#pragma once

#include "core/Matrix.h"
#include "core/Point.h"
#include "core/Quat.h"
#include "core/SRP.h"

class eMatrixStack {
public:
    static constexpr int DEPTH = 64;

    struct Element {
        eMatrix4 matrix;
        float scale;
        Element() {}
    };

    eMatrixStack();

    void begin() {}
    // Fatal unless the stack is back at its bottom element.
    void end();

    // Copies the top into the next element, which becomes the top. Going past
    // the 64th element, or popping the bottom one, is fatal.
    void push();
    void pop();

    const eMatrix4* getTop() const { return &_top->matrix; }
    float getTopScale() const { return _top->scale; }
    // Element 0: the view matrix.
    const eMatrix4* getBottom() const { return &_stack[0].matrix; }

    void load(const eMatrix4& m, float s);
    void loadIdentity();
    // Top = element 0, the view.
    void loadView();

    void mult(const eMatrix4& m, float s);
    void mult(const eSRP& p);
    // Scales the first three columns (elements 0 to 11).
    void scale(float s);
    void translate(const ePoint3& v);
    void rotate(const eQuat& q);
    // Maps left..right to -1..1 and bottom..top to -1..1; z is scaled by -0.001.
    void ortho2D(float left, float right, float bottom, float top);
    void lookAt(const ePoint3& eye, const ePoint3& target, const ePoint3& up);

private:
    Element _stack[DEPTH];
    Element* _top;
};
