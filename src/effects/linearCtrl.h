// Key curves of the particle system: eLinearCtrl, a piecewise-linear curve of
// one float, and e3fCtrl, the same for a colour. Keys stay sorted by position;
// every edit rebuilds one line per neighbouring key pair, so evaluation is a
// segment choice and one multiply-add. For per-particle use a curve is
// compiled into evenly spaced samples over positions 0 to 1 (values, or for
// eLinearCtrl their running integral), followed by two guard copies of the
// last sample so that interpolating entry i with i + 1 never leaves the table.
//
// Both are plain objects embedded by value in the particle controllers; their
// records appear inline in the controllers' records. Their type records are
// registered by the particle set's source unit.
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "core/lang.h"

struct eLinearKey {
    float x; // position
    float y; // value
};

struct eLinearSegment {
    float slope;
    float intercept;
    float x0; // left key position
    float x1; // right key position
    float x0Squared;
    float area;       // integral of the line from x0 to x1
    float areaBefore; // sum of the areas of the earlier segments
};

struct e3fKey {
    float x;
    ePoint3 value;
};

struct ePoint3Segment {
    ePoint3 slope;
    ePoint3 intercept;
    float x0;
    float x1;
};

class eLinearCtrl : public eObject {
    E_TYPE(eLinearCtrl)
public:
    eArray<eLinearKey> keys;
    eArray<eLinearSegment> segments;
    int keyCount = 0; // the keys evaluation searches; never above keys.count
    bool constant = true;
    float xMin = 0.0f, xMax = 1.0f;
    float yMin = -100.0f, yMax = 100.0f;
    float xAux = 1.0f;
    float yAux = 10.0f;
    eArray<float> table; // tableCount samples and two guard copies
    int tableCount = 0;
    bool integral = false;

    eLinearCtrl() = default;
    eLinearCtrl(const eLinearCtrl& other);
    eLinearCtrl& operator=(const eLinearCtrl& other);
    ~eLinearCtrl() override = default;

    void serialize(eArchive& ar) override;

    virtual void removeAllKeys();
    // The first key at exactly x goes; nothing changes without one.
    virtual void removeKey(float x);
    // Inserted after every key at the same or a smaller position.
    virtual void addKey(eLinearKey key);
    // count samples (truncated, at least 1) of the values, or of their
    // integral from the first key's position.
    virtual void compile(float count, bool integral);

    void calculateSegments();
    // Unclamped: before the first key the first segment's line, past the last
    // the last one's. A curve with one key is flat at its value, with none 0.
    float getValue(float x) const;
    const float* getCompiledColorTable() const { return table.data; }
    int getNumCompiledElements() const { return tableCount; }

    void setRangeX(float lo, float hi, float aux)
    {
        xMin = lo;
        xMax = hi;
        xAux = aux;
    }
    void setRangeY(float lo, float hi, float aux)
    {
        yMin = lo;
        yMax = hi;
        yAux = aux;
    }
    eLinearKey* getKey(int i) { return &keys[i]; }
    int getNumKeys() const { return keys.count; }

    // The segment evaluation uses at x, with the short cuts for two and three
    // keys; searchSegment is the plain search they stand for. -1 when the
    // curve has no segment.
    int findSegment(float x) const;
    int searchSegment(float x) const;
};

class e3fCtrl : public eObject {
    E_TYPE(e3fCtrl)
public:
    eArray<e3fKey> keys;
    eArray<ePoint3Segment> segments;
    bool constant = true;
    int keyCount = 0;
    eArray<ePoint4> table; // (r, g, b, 0) samples and two guard copies
    int tableCount = 0;

    e3fCtrl() = default;
    e3fCtrl(const e3fCtrl& other);
    e3fCtrl& operator=(const e3fCtrl& other);
    ~e3fCtrl() override = default;

    void serialize(eArchive& ar) override;

    virtual void calculateSegments();
    virtual void removeKey(float x);
    virtual void addKey(e3fKey key);
    virtual void compile(float count);

    // x above 1.0 is fatal. One key: flat at its value; none: (0, 0, 0).
    ePoint3 getValue(float x) const;
    const ePoint4* getCompiledColorTable() const { return table.data; }
    int getNumCompiledElements() const { return tableCount; }

    // As eLinearCtrl's, with the short cuts for two, three and five keys.
    int findSegment(float x) const;
    int searchSegment(float x) const;
};

extern unsigned eLinearCtrl_ClassID;
extern unsigned e3fCtrl_ClassID;
