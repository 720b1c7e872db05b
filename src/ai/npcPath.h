// eNPCPath: the walkable path a walker follows, a chain of straight lines and
// circular arcs evaluated by the distance walked along it. The path finder
// builds it from turning legs (an arc leaving the walker's heading, then a
// line to the next way point) or from plain lines, and tries trial legs
// against the walk map. Paths are planar: segments yield x and y and a
// height of 0 (a zero-length line keeps its point's height); walkers take
// the height from the floor.
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "core/lang.h"

class eNPCMap;

// One piece of a path: its length, the share of full speed a walker keeps on
// it and the direction in which it leaves its end (lines only).
class eNPCPathSegment : public eRefCounter {
    E_TYPE(eNPCPathSegment)
public:
    float length = 0.0f;
    float speedFactor = 1.0f;
    ePoint3 outDirection{0.0f, 0.0f, 0.0f};

    eNPCPathSegment() = default;
    void serialize(eArchive& ar) override;

    // The point at distance d, 0 ≤ d ≤ length.
    virtual ePoint3 eval(float d);
    virtual void draw() {}

protected:
    // The five base words, which the line and arc records write themselves.
    void serializeBase(eArchive& ar);
};

class eNPCSegmentLine : public eNPCPathSegment {
    E_TYPE(eNPCSegmentLine)
public:
    ePoint3 start{0.0f, 0.0f, 0.0f};
    ePoint3 end{0.0f, 0.0f, 0.0f};

    eNPCSegmentLine() = default;
    eNPCSegmentLine(const ePoint3& a, const ePoint3& b);
    void serialize(eArchive& ar) override;
    ePoint3 eval(float d) override;
};

class eNPCSegmentArc : public eNPCPathSegment {
    E_TYPE(eNPCSegmentArc)
public:
    ePoint3 centre{0.0f, 0.0f, 0.0f};
    // In 16-bit angle units, 65,536 to a turn.
    int startAngle = 0;
    float radius = 0.0f;
    // +1 counter-clockwise, -1 clockwise.
    float direction = 1.0f;

    eNPCSegmentArc() = default;
    // A zero or negative radius in the record is a fatal data error.
    void serialize(eArchive& ar) override;
    ePoint3 eval(float d) override;
};

class eNPCPath : public eRefCounter {
    E_TYPE(eNPCPath)
public:
    // Answers of getPos.
    enum : int { POS_ON_PATH = 0, POS_PAST_END = 2 };
    // Sides of addSegment.
    static constexpr int LEFT = 1;
    static constexpr int RIGHT = -1;

    eArray<eRef<eNPCPathSegment>> segments;

    eNPCPath() = default;
    ~eNPCPath() override;
    // The count is bounded and every reference must be a segment: anything
    // else is a fatal data error.
    void serialize(eArchive& ar) override;

    void addLineSegment(const ePoint3& a, const ePoint3& b);
    // The turning leg from P along D to Q: an arc of radius r to the given
    // side (LEFT or RIGHT), then a line from where it ends to Q. False, with
    // nothing appended and angle untouched, when Q lies inside the circle.
    // angle receives the arc's sweep in radians. R is the turning radius
    // below which arcs slow the walker.
    bool addSegment(const ePoint3& P, const ePoint3& D, const ePoint3& Q, float r, float R, int side,
                    float& angle);
    // The point at distance d: POS_ON_PATH within the path, POS_PAST_END
    // (with the end point) from its total length on.
    int getPos(float d, ePoint3& p);
    // The speed factor of the segment at distance d (a boundary belongs to
    // the earlier segment); the last one's past the end; 1.0 when empty.
    float getSpeedFactor(float d) const;
    ePoint3 getEndPoint();
    // The last segment's out direction when there are two or more segments.
    ePoint3 getOutVector() const;
    // Whether a leg made by addSegment (an arc, then a line) passes the map.
    bool check(const eNPCMap* map);
    // Debug lines along the path, 8 units apart.
    void draw(const float* colour, const eNPCMap* map);

    int numSegments() const { return segments.length(); }
    eNPCPathSegment* getSegment(int i) const { return segments[i]; }
};

extern unsigned eNPCPathSegment_ClassID;
extern unsigned eNPCSegmentLine_ClassID;
extern unsigned eNPCSegmentArc_ClassID;
extern unsigned eNPCPath_ClassID;
