// The particle controllers. eGlobalCtrl keeps an effect's clock and turns
// four curves over the effect's time into its global parameters; it lives by
// value in its emitter. The per-particle controllers (position, spin, colour,
// wobble) belong to the particle sets, which share them by counted
// references: once per drawn frame they turn every live particle into
// drawable data from curves compiled over the particle's normalised age,
// read through the 16-bit age words the set writes into normTimeTable.
#pragma once

#include "core/Point.h"
#include "core/lang.h"
#include "effects/linearCtrl.h"

// One particle. The emitter writes the birth fields, the set the rest.
struct eParticle {
    ePoint3 position; // birth position, world space
    float birthTime;  // effect time of birth
    ePoint3 direction; // unit direction of travel
    float life;        // effect time units
    float age;         // effect time minus birthTime, every frame
    float colorPhase;
    float sizeScale;
    float speedScale;
    int rotationStart; // 16-bit angle units
    float rotationScale;
    float oscillationScaleA;
    float oscillationScaleB;
};

// The global parameters of one effect, the result of eGlobalCtrl::eval.
struct eGlobalParams {
    float time = 0.0f; // since the controller's start, not wrapped
    float deltaTime = 0.0f;
    float duration = 0.0f;
    float valueA = 0.0f; // read by no particle operation
    float size = 0.0f;   // size multiplier
    float blend = 0.0f;  // alpha multiplier
    float speed = 0.0f;  // travel multiplier
    bool loop = false;
};

// The normalised ages of the live particles of the set being prepared:
// entry k is trunc(65535 x age / life) of its k-th live particle, 0 to 65534.
// One table serves every set (a set's age pass and controllers run back to
// back). It holds 2,048 words from the start and grows, never per frame, when
// a set's pool is sized beyond that.
class eNormTimeTable {
public:
    static constexpr int kSize = 2048;

    eNormTimeTable();
    ~eNormTimeTable();
    eNormTimeTable(const eNormTimeTable&) = delete;
    eNormTimeTable& operator=(const eNormTimeTable&) = delete;

    // Makes room for n words (the contents are lost when it grows).
    void fit(int n);
    int size() const { return count; }
    int* data() { return words; }
    const int* data() const { return words; }
    int& operator[](int i) { return words[i]; }

private:
    int* words = nullptr;
    int count = 0;
};

extern eNormTimeTable normTimeTable;

class eGlobalCtrl : public eRefCounter {
    E_TYPE(eGlobalCtrl)
public:
    float time = 0.0f;
    eLinearCtrl curveA;
    eLinearCtrl blendCurve;
    eLinearCtrl sizeCurve;
    eLinearCtrl speedCurve;
    float duration = 1000.0f;
    bool loop = true;
    eGlobalParams params;
    float factorA = 1.0f;
    float masterSize = 1.0f;
    float masterBlend = 1.0f;
    float speedFactor = 1.0f;
    float parentScale = 1.0f;
    bool finished = false;

    eGlobalCtrl();
    // The curves with their keys, every parameter and the clock.
    eGlobalCtrl(const eGlobalCtrl& other);
    eGlobalCtrl& operator=(const eGlobalCtrl& other);

    // A duration of 0 or less loads as 1 with a warning. After the record the
    // curves' last keys sit at the duration (their lines are kept as stored)
    // and masterBlend and parentScale are 1.
    void serialize(eArchive& ar) override;

    void eval(float dt);
    eGlobalParams* getGlobalParams() { return &params; }
    void restart()
    {
        time = 0.0f;
        finished = false;
    }
    bool isEmited() const { return finished; }
    void setMasterBlend(float blend) { masterBlend = blend; }
    void setMasterSize(float size) { masterSize = size; }
    void setParentScale(float scale) { parentScale = scale; }
};

// The per-particle controllers share one calling form: out holds one entry
// per live particle, particles the set's pool, count the live particles, and
// normTimeTable their age words. All of a controller's curves are compiled
// with one sample count (the set passes its particle life); a controller not
// compiled yet writes nothing.

// Position (x, y, z) and the quad's half-width (w).
class ePosCtrl : public eRefCounter {
    E_TYPE(ePosCtrl)
public:
    eLinearCtrl distanceCurve; // speed along the direction
    eLinearCtrl heightCurve;   // vertical speed
    eLinearCtrl sizeCurve;

    ePosCtrl();
    // Archives before version 59 hold a fourth curve, read and dropped.
    void serialize(eArchive& ar) override;
    void compile(float n);
    void calculatePos(ePoint4* out, eParticle* particles, eGlobalParams& params, int count);
};

// Spin: sine (z) and cosine (w) of the quad's angle.
class eRotCtrl : public eRefCounter {
    E_TYPE(eRotCtrl)
public:
    eLinearCtrl spinCurve;

    eRotCtrl();
    void serialize(eArchive& ar) override;
    void compile(float n);
    void calculateRot(ePoint4* out, eParticle* particles, eGlobalParams& params, int count);
    // No rotation in n entries: z 0, w 1.
    void resetRotation(ePoint4* out, int n);
};

// Colour (x, y, z) and alpha (w).
class eColorCtrl : public eRefCounter {
    E_TYPE(eColorCtrl)
public:
    eLinearCtrl alphaCurve;
    e3fCtrl colorCurve;
    int repeat = 1; // runs of the curves over one life
    float extra[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool additive = false;
    bool randomPhase = false;

    void serialize(eArchive& ar) override;
    void compile(float n);
    void calculateColor(ePoint4* out, eParticle* particles, eGlobalParams& params, int count);
    void additiveBlend(bool on) { additive = on; }
};

// A sideways wobble added to the positions ePosCtrl wrote.
class eOscilationCtrl : public eRefCounter {
    E_TYPE(eOscilationCtrl)
public:
    eLinearCtrl amplitudeX;
    eLinearCtrl amplitudeY;
    eLinearCtrl frequencyX;
    eLinearCtrl frequencyY;

    eOscilationCtrl();
    void serialize(eArchive& ar) override;
    void compile(float n);
    void calculatePos(ePoint4* out, eParticle* particles, eGlobalParams& params, int count);
};

// The particle sine table, in tenths of a degree: entries 0 to 4499 hold
// sin(0.0 to 449.9 degrees), the rest 0; a cosine is the entry 900 further
// on. particleRegistration fills it.
struct ePrtLookUp {
    static constexpr int kSize = 9000;
    static float sinfTbl[kSize];

    static void fillSinfTbl();
    // Angles in tenths of a degree, any value: wrapped to one turn first, so
    // every read falls in the filled part.
    static int wrapAngle(int tenths)
    {
        tenths %= 3600;
        return tenths < 0 ? tenths + 3600 : tenths;
    }
    static float sinAt(int tenths) { return sinfTbl[wrapAngle(tenths)]; }
    static float cosAt(int tenths) { return sinfTbl[wrapAngle(tenths) + 900]; }
};

extern unsigned eGlobalCtrl_ClassID;
extern unsigned ePosCtrl_ClassID;
extern unsigned eRotCtrl_ClassID;
extern unsigned eColorCtrl_ClassID;
extern unsigned eOscilationCtrl_ClassID;
