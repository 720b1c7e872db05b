// The path of lines and arcs: how each piece is evaluated, the turning leg
// of addSegment (the circle's side, points inside it, the speed factor),
// where getPos and getSpeedFactor put a boundary, the map test of a leg and
// the records with their fatal data errors.
#include "ai/npcPath.h"

#include "archiveBytes.h"
#include "asciiMap.h"
#include "core/messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr float kPi = 3.14159265f;

ePoint3 P(float x, float y, float z = 0.0f)
{
    return ePoint3(x, y, z);
}

// A tolerance of 0 asks for equal coordinates; several checks below use it where values are copied
// and not computed.
void expectNear(const ePoint3& a, const ePoint3& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Null when the piece is of another kind, so a test can check the kind by checking the pointer.
eNPCSegmentArc* arcOf(eNPCPath& path, int i)
{
    return dynamic_cast<eNPCSegmentArc*>(path.getSegment(i));
}

eNPCSegmentLine* lineOf(eNPCPath& path, int i)
{
    return dynamic_cast<eNPCSegmentLine*>(path.getSegment(i));
}

TEST(NpcPathSegments, LinesAreFlatExceptAtZeroLength)
{
    // Start and end coincide, so there is no direction to normalise: it stays zero instead of
    // coming from a division by the length 0.
    eNPCSegmentLine point(P(3, 4, 7), P(3, 4, 7));
    EXPECT_EQ(point.length, 0.0f);
    expectNear(point.eval(0.0f), P(3, 4, 7), 0.0f, "a zero-length line keeps its height");
    expectNear(point.outDirection, P(0, 0, 0), 0.0f, "and leaves in no direction");

    // A 3-4-5 triangle: (30, 40) has length 50 and direction (0.6, 0.8). Halfway, at 25, lies (15,
    // 20), and the height comes out as 0 although both ends are at 5.
    eNPCSegmentLine line(P(0, 0, 5), P(30, 40, 5));
    EXPECT_FLOAT_EQ(line.length, 50.0f);
    expectNear(line.outDirection, P(0.6f, 0.8f, 0), 1e-6f, "out direction");
    expectNear(line.eval(25.0f), P(15, 20, 0), 1e-4f, "any other line is at height 0");
    EXPECT_FLOAT_EQ(line.speedFactor, 1.0f);
}

TEST(NpcPathSegments, ArcAnglesStepOnTheSixteenBitGrid)
{
    eNPCSegmentArc arc;
    arc.centre = P(100, 200, 9);
    arc.radius = 10000.0f;
    arc.length = 10000.0f;
    // Less than one angle unit along a wide arc: still the start point.
    const float underOneUnit = 0.9f * arc.radius / 10430.378f;
    for (float dir : {1.0f, -1.0f}) {
        arc.direction = dir;
        expectNear(arc.eval(underOneUnit), P(10100, 200, 0), 1e-3f, "below one unit");
    }
    // Truncation toward zero: clockwise mirrors counter-clockwise exactly.
    for (float d : {123.4f, 2500.0f, 7777.7f}) {
        arc.direction = 1.0f;
        const ePoint3 ccw = arc.eval(d);
        arc.direction = -1.0f;
        const ePoint3 cw = arc.eval(d);
        EXPECT_FLOAT_EQ(ccw.x, cw.x) << d;
        EXPECT_FLOAT_EQ(ccw.y - 200.0f, 200.0f - cw.y) << d;
    }
    // A quarter turn from a start angle of a quarter turn.
    arc.direction = 1.0f;
    // 16384 is a quarter of 65536. Another quarter turn ends at 32768, pointing along -x, so x is
    // 100 - 10000 = -9900. The distance asked for, about 15708, exceeds the arc's length of 10000,
    // which shows that eval does not clamp it.
    arc.startAngle = 16384;
    expectNear(arc.eval(kPi / 2.0f * arc.radius), P(-9900, 200, 0), 0.5f, "half a turn from +x");
}

// The turning leg: P at the origin heading along +x.
struct LegCase {
    // The side doubles as the arc's direction of turn and as the sign of the centre's y, since
    // left of +x is +y. The angle bounds are in radians and count just where a leg is made.
    const char* what;
    ePoint3 q;
    int side;
    float r;
    bool made;
    float angleMin, angleMax;
};

TEST(NpcPathSegments, AddSegmentTurnsToItsSideAndMeetsTheLineAtTheTangent)
{
    // For the right turn on its side the centre is (0, -100) and Q is 400 from it. The tangent
    // point lies acos(100 / 400) = 1.318 before Q's direction, so the arc turns π - 1.318 = 1.82.
    // The long way round has its centre at (0, 100), 600 from Q, and turns 2π - acos(100 / 600) =
    // 4.88. The two inside cases lie 10 and 54 from their centres, less than the radius, so no
    // tangent exists.
    const LegCase cases[] = {
        {"straight ahead, left", P(1000, 0, 5), eNPCPath::LEFT, 100, true, 0.0f, 0.01f},
        {"straight ahead, right", P(1000, 0, 5), eNPCPath::RIGHT, 100, true, 0.0f, 0.01f},
        {"right turn on its side", P(0, -500, 5), eNPCPath::RIGHT, 100, true, 1.80f, 1.85f},
        {"right turn the long way", P(0, -500, 5), eNPCPath::LEFT, 100, true, 4.85f, 4.90f},
        {"left turn on its side", P(0, 500, 5), eNPCPath::LEFT, 100, true, 1.80f, 1.85f},
        {"behind, to the left", P(-300, 250, 5), eNPCPath::LEFT, 100, true, 2.50f, 3.20f},
        {"inside the left circle", P(10, 100, 5), eNPCPath::LEFT, 100, false, 0, 0},
        {"inside the right circle", P(50, -120, 5), eNPCPath::RIGHT, 100, false, 0, 0},
    };
    for (const LegCase& c : cases) {
        SCOPED_TRACE(c.what);
        eRef<eNPCPath> path(new eNPCPath);
        // A value no turn can have, so an angle written by a failing call would be noticed.
        float angle = -7.0f;
        const bool made = path->addSegment(P(0, 0, 2), P(1, 0, 0), c.q, c.r, 128.0f, c.side, angle);
        ASSERT_EQ(made, c.made);
        if (!made) {
            EXPECT_EQ(angle, -7.0f) << "the angle is not written";
            // A refused leg leaves the path without a lone arc, so a caller can go on to try the
            // other side on the same path.
            EXPECT_EQ(path->numSegments(), 0);
            continue;
        }
        EXPECT_GE(angle, c.angleMin);
        EXPECT_LE(angle, c.angleMax);
        ASSERT_EQ(path->numSegments(), 2);
        eNPCSegmentArc* arc = arcOf(*path, 0);
        eNPCSegmentLine* line = lineOf(*path, 1);
        ASSERT_TRUE(arc && line);
        EXPECT_EQ(arc->direction, float(c.side));
        EXPECT_EQ(arc->radius, c.r);
        // Ties the returned angle to the stored piece: arc length is radius times angle in
        // radians.
        EXPECT_FLOAT_EQ(arc->length, c.r * angle);
        // The centre lies to the side, at Q's height.
        expectNear(arc->centre, P(0, c.side * c.r, c.q.z), 0.05f, "centre");
        expectNear(arc->eval(0.0f), P(0, 0, 0), 0.05f, "the arc starts at P");
        // Where the arc ends the line begins, along the circle's tangent.
        const ePoint3 t = line->start;
        EXPECT_EQ(t.z, c.q.z);
        expectNear(arc->eval(arc->length), P(t.x, t.y, 0), 0.05f, "arc end");
        expectNear(line->end, c.q, 0.0f, "line end");
        const ePoint3 radial = P(t.x - arc->centre.x, t.y - arc->centre.y);
        // The product of two points is their dot product, zero when the line leaves at a right
        // angle to the radius. The bound grows with the radius, so it allows the same error in
        // angle for any circle.
        EXPECT_NEAR(radial * line->outDirection, 0.0f, 0.01f * c.r) << "tangent";
    }
}

TEST(NpcPathSegments, ArcsTighterThanTheTurningRadiusAreSlower)
{
    const struct {
        float r, R, factor;
    } cases[] = {{64, 128, 0.45f}, {128, 128, 0.9f}, {256, 128, 0.9f}, {32, 256, 0.1125f}, {50, 0, 0.9f}};
    // The factor is 0.9 × r / R, with the ratio held to at most 1: 64 / 128 gives 0.45, 32 / 256
    // gives 0.1125, and 256 / 128 stays at 0.9. An R of 0 also ends at 0.9.
    for (const auto& c : cases) {
        eRef<eNPCPath> path(new eNPCPath);
        float angle = 0.0f;
        // Q lies straight ahead, so the arc has next to no length, but distance 0 still belongs to
        // it and its factor can be read there.
        ASSERT_TRUE(path->addSegment(P(0, 0), P(0, 1, 0), P(0, 5000), c.r, c.R, eNPCPath::LEFT, angle));
        EXPECT_FLOAT_EQ(path->getSpeedFactor(0.0f), c.factor) << c.r << " / " << c.R;
        EXPECT_EQ(path->getSegment(1)->speedFactor, 1.0f);
    }
}

// Three lines of lengths 10, 20 and 0, with speed factors 0.5, 0.25, 0.75.
eRef<eNPCPath> threeLines()
{
    eRef<eNPCPath> path(new eNPCPath);
    path->addLineSegment(P(0, 0, 1), P(10, 0, 1));
    path->addLineSegment(P(10, 0, 1), P(10, 20, 1));
    path->addLineSegment(P(10, 20, 1), P(10, 20, 1));
    path->getSegment(0)->speedFactor = 0.5f;
    path->getSegment(1)->speedFactor = 0.25f;
    path->getSegment(2)->speedFactor = 0.75f;
    return path;
}

TEST(NpcPathSegments, APositionAtABoundaryIsTheNextPieceButItsSpeedTheEarlier)
{
    eRef<eNPCPath> path = threeLines();
    // The pieces cover 0 to 10, 10 to 30, and the single distance 30. At 10 the position is the
    // second line's start while the speed is still the first one's 0.5. At 30 the path has ended,
    // so the end point comes back with its height of 1 and not the flat 0, yet the speed is the
    // second line's. Past the total the last piece's 0.75 applies.
    const struct {
        float d;
        int result;
        ePoint3 at;
        float factor;
    } cases[] = {
        {0.0f, eNPCPath::POS_ON_PATH, P(0, 0, 0), 0.5f},
        {5.0f, eNPCPath::POS_ON_PATH, P(5, 0, 0), 0.5f},
        {10.0f, eNPCPath::POS_ON_PATH, P(10, 0, 0), 0.5f},
        {15.0f, eNPCPath::POS_ON_PATH, P(10, 5, 0), 0.25f},
        {30.0f, eNPCPath::POS_PAST_END, P(10, 20, 1), 0.25f},
        {45.0f, eNPCPath::POS_PAST_END, P(10, 20, 1), 0.75f},
    };
    for (const auto& c : cases) {
        // Filled with values no case expects, so a call that does not write the position is
        // noticed.
        ePoint3 p(-1, -1, -1);
        EXPECT_EQ(path->getPos(c.d, p), c.result) << c.d;
        expectNear(p, c.at, 1e-5f, "position");
        EXPECT_EQ(path->getSpeedFactor(c.d), c.factor) << c.d;
    }
    expectNear(path->getEndPoint(), P(10, 20, 1), 0.0f, "end point");
    expectNear(path->getOutVector(), P(0, 0, 0), 0.0f, "the zero-length last line");

    // An empty path counts as already finished: it still writes a position, the origin, and
    // answers full speed and no direction.
    eRef<eNPCPath> empty(new eNPCPath);
    ePoint3 p(-1, -1, -1);
    EXPECT_EQ(empty->getPos(3.0f, p), eNPCPath::POS_PAST_END);
    expectNear(p, P(0, 0, 0), 0.0f, "empty path");
    EXPECT_EQ(empty->getSpeedFactor(3.0f), 1.0f);
    expectNear(empty->getOutVector(), P(0, 0, 0), 0.0f, "empty path");

    // One segment: no direction out, whatever the line's.
    eRef<eNPCPath> one(new eNPCPath);
    one->addLineSegment(P(0, 0), P(0, 9));
    expectNear(one->getOutVector(), P(0, 0, 0), 0.0f, "one segment");
    // The last line runs by (4, 3), length 5, hence the direction (0.8, 0.6).
    one->addLineSegment(P(0, 9), P(4, 12));
    expectNear(one->getOutVector(), P(0.8f, 0.6f, 0), 1e-6f, "two segments");
}

TEST(NpcPathSegments, CheckSamplesTheArcAndTracesTheLine)
{
    // Cells of 60: the wall column at x 300 .. 360 from row 2 down.
    const AsciiMap a = makeMap({
        "..........",
        "..........",
        ".....#....",
        ".....#....",
        ".....#....",
        ".....#....",
    });
    const eNPCMap& m = *a.map;
    // Builds one arc and one line and insists that the leg exists, so that a false answer from
    // check() below is about the map and not about an impossible turn.
    auto leg = [&](ePoint3 p, ePoint3 d, ePoint3 q, float r, int side) {
        eRef<eNPCPath> path(new eNPCPath);
        float angle;
        EXPECT_TRUE(path->addSegment(p, d, q, r, 128.0f, side, angle));
        return path;
    };
    EXPECT_TRUE(leg(P(100, 200), P(1, 0, 0), P(250, 330), 60, eNPCPath::LEFT)->check(&m));
    // The goal at y 200 is in row 3, and the line towards it has to cross the wall at x 300 to
    // 360.
    EXPECT_FALSE(leg(P(100, 200), P(1, 0, 0), P(500, 200), 60, eNPCPath::LEFT)->check(&m)) << "line into the wall";
    // The arc swings round over the wall, the line comes back clear of it.
    eRef<eNPCPath> overWall = leg(P(290, 100), P(0, 1, 0), P(230, 90), 40, eNPCPath::RIGHT);
    const eNPCSegmentLine* back = lineOf(*overWall, 1);
    // Traces the line by itself first, so the failure on the next line can come only from the arc.
    EXPECT_TRUE(m.canTrace(back->start, back->end, 15, 0.8f));
    EXPECT_FALSE(overWall->check(&m)) << "arc over the wall";

    eRef<eNPCPath> none(new eNPCPath);
    EXPECT_FALSE(none->check(&m));
    eRef<eNPCPath> one(new eNPCPath);
    // This line runs straight through the wall and still passes, even with a null map: a lone
    // segment is not tested against anything.
    one->addLineSegment(P(100, 200), P(500, 200));
    EXPECT_TRUE(one->check(nullptr)) << "one segment passes without the map";

    // A second piece that is not a line fails, whatever it covers.
    eRef<eNPCPath> twoArcs = leg(P(100, 200), P(1, 0, 0), P(250, 330), 60, eNPCPath::LEFT);
    auto* arc = new eNPCSegmentArc;
    arc->centre = P(200, 200, 0);
    arc->radius = 10.0f;
    twoArcs->segments[1] = arc;
    EXPECT_FALSE(twoArcs->check(&m));
}

// ------------------------------------------------------------------ records

TEST(NpcPathRecords, APathComesBackPieceForPiece)
{
    eRef<eNPCPath> path(new eNPCPath);
    float angle;
    ASSERT_TRUE(path->addSegment(P(0, 0), P(1, 0, 0), P(300, -400, 3), 64.0f, 128.0f, eNPCPath::RIGHT, angle));
    // A line after the leg gives three pieces, so the record holds both kinds and one kind twice
    // in a row.
    path->addLineSegment(P(300, -400, 3), P(300, -500, 3));

    const fixture::Bytes bytes = saveBytes(path);
    eRef<eNPCPath> back = loadAs<eNPCPath>(bytes);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->numSegments(), 3);
    for (int i = 0; i < 3; ++i) {
        eNPCPathSegment* s = path->getSegment(i);
        eNPCPathSegment* t = back->getSegment(i);
        // Types are compared first, since a line and an arc of equal length would agree on the
        // base fields below.
        ASSERT_EQ(s->getType(), t->getType()) << i;
        EXPECT_EQ(s->length, t->length);
        EXPECT_EQ(s->speedFactor, t->speedFactor);
        expectNear(s->outDirection, t->outDirection, 0.0f, "out direction");
        for (float d : {0.0f, s->length / 3.0f, s->length})
            expectNear(s->eval(d), t->eval(d), 0.0f, "evaluated");
    }
    const eNPCSegmentArc* a = arcOf(*path, 0);
    const eNPCSegmentArc* b = arcOf(*back, 0);
    EXPECT_EQ(a->startAngle, b->startAngle);
    EXPECT_EQ(a->direction, b->direction);
    expectNear(a->centre, b->centre, 0.0f, "centre");
}

TEST(NpcPathRecords, ALineWritesTheBaseWordsThenItsEnds)
{
    eRef<eNPCPath> path(new eNPCPath);
    path->addLineSegment(P(1, 2, 3), P(4, 6, 3));
    path->getSegment(0)->speedFactor = 0.5f;
    const fixture::Bytes bytes = saveBytes(path);
    ASSERT_GE(bytes.size(), 11u * 4u);
    // In order: length 5, speed factor, out direction (0.6, 0.8, 0), start, end. The line runs by
    // (3, 4), which gives the length and the direction.
    const float expected[11] = {5, 0.5f, 0.6f, 0.8f, 0, 1, 2, 3, 4, 6, 3};
    float words[11];
    // Read from the end of the file, as the line's record comes last and what stands before it
    // need not be known.
    std::memcpy(words, bytes.data() + bytes.size() - sizeof(words), sizeof(words));
    for (int i = 0; i < 11; ++i)
        EXPECT_FLOAT_EQ(words[i], expected[i]) << "word " << i;
}

// A saved path of one arc whose record is patched: offset in words from the
// arc's first base word, and the new word.
fixture::Bytes arcPathWith(int wordIndex, uint32_t word)
{
    eRef<eNPCPath> path(new eNPCPath);
    // Built by hand, because addSegment would add a line after the arc and the arc's record would
    // no longer be the last.
    auto* arc = new eNPCSegmentArc;
    arc->radius = 50.0f;
    arc->length = 100.0f;
    path->segments.add(eRef<eNPCPathSegment>(arc));
    fixture::Bytes bytes = saveBytes(path);
    // The arc's record is the file's last eleven words.
    const std::size_t at = bytes.size() - 11 * 4 + std::size_t(wordIndex) * 4;
    for (int k = 0; k < 4; ++k)
        bytes[at + std::size_t(k)] = uint8_t(word >> (8 * k));
    return bytes;
}

TEST(NpcPathRecords, BrokenPathsAreFatal)
{
    // Word 9 of an arc is its radius.
    const fixture::Bytes zeroRadius = arcPathWith(9, 0);
    // A word of 0 is also the float 0.0. The load ends the process with code 1, which EXPECT_EXIT
    // observes in a child process.
    EXPECT_EXIT(loadBytes(zeroRadius), testing::ExitedWithCode(1), "path arc of radius 0");
    const fixture::Bytes negativeRadius = arcPathWith(9, 0xC2480000u); // -50
    EXPECT_EXIT(loadBytes(negativeRadius), testing::ExitedWithCode(1), "path arc of radius -50");

    fixture::ArchiveWriter w;
    w.newObject(0x12bd);
    // The count, 2^30, is the last thing in the file, so no data could back it. The reader has to
    // refuse the count itself instead of looping or allocating by it.
    w.u32(0x40000000u);
    const fixture::Bytes huge = w.bytes();
    EXPECT_EXIT(loadBytes(huge), testing::ExitedWithCode(1), "archive count 1073741824 exceeds");

    fixture::ArchiveWriter f;
    f.newObject(0x12bd);
    f.u32(1);
    // A well-formed object of the wrong class: the reader must check the type before storing it as
    // a segment.
    f.newObject(eFloat_ClassID);
    f.f32(2.0f);
    const fixture::Bytes notSegment = f.bytes();
    EXPECT_EXIT(loadBytes(notSegment), testing::ExitedWithCode(1),
                "archive object of class eFloat where eNPCPathSegment is expected");

    fixture::ArchiveWriter n;
    n.newObject(0x12bd);
    n.u32(2);
    n.newObject(0x12ba);
    // Five words complete the first segment, so reading gets as far as the null. The message
    // counts from 0 and calls the second entry segment 1.
    for (int i = 0; i < 5; ++i)
        n.f32(1.0f);
    n.null();
    const fixture::Bytes nullSegment = n.bytes();
    EXPECT_EXIT(loadBytes(nullSegment), testing::ExitedWithCode(1), "NPC path segment 1 of 2 is null");
}

} // namespace
