// MTX module of the console stand-in: 3 x 4 matrices (rotation/scale in the
// left 3 x 3, translation in the last column) and 4 x 4 projections.
#pragma once
#include "types.h"

typedef f32 Mtx[3][4];
typedef f32 Mtx44[4][4];
typedef f32 (*MtxPtr)[4];

struct Vec {
    f32 x, y, z;
};

void PSMTXIdentity(Mtx m);
void PSMTXCopy(const Mtx src, Mtx dst);
// ab = a x b; ab may be a or b.
void PSMTXConcat(const Mtx a, const Mtx b, Mtx ab);
// Returns 0 (and leaves inv alone) when src has no inverse, else 1.
u32 PSMTXInverse(const Mtx src, Mtx inv);
// Transposes the 3 x 3 part; the translation of xPose becomes zero.
void PSMTXTranspose(const Mtx src, Mtx xPose);
void PSMTXTrans(Mtx m, f32 xT, f32 yT, f32 zT);
// dst = translation(xT, yT, zT) x src.
void PSMTXTransApply(const Mtx src, Mtx dst, f32 xT, f32 yT, f32 zT);
// dst = scale(xS, yS, zS) x src.
void PSMTXScaleApply(const Mtx src, Mtx dst, f32 xS, f32 yS, f32 zS);
void PSMTXMultVec(const Mtx m, const Vec* src, Vec* dst);

// Projections. Eye space looks down -z; both map depth from the near plane to
// the far plane onto clip z / w from -1 to 0.
void C_MTXPerspective(Mtx44 m, f32 fovY, f32 aspect, f32 n, f32 f);
void C_MTXOrtho(Mtx44 m, f32 t, f32 b, f32 l, f32 r, f32 n, f32 f);
