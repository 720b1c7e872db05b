// The stand-alone shapes: their boxes and their records.
#include "core/Archive.h"
#include "scene/Shapes.h"
#include "scene/testScene.h"
#include "fixture/fixture.h"

#include <gtest/gtest.h>

namespace {

// The comparison is exact, with no tolerance, so the shapes passed in need corners that floats
// hold exactly.
void expectBox(const eBox3& b, ePoint3 lo, ePoint3 hi)
{
    EXPECT_EQ(b.min.x, lo.x);
    EXPECT_EQ(b.min.y, lo.y);
    EXPECT_EQ(b.min.z, lo.z);
    EXPECT_EQ(b.max.x, hi.x);
    EXPECT_EQ(b.max.y, hi.y);
    EXPECT_EQ(b.max.z, hi.z);
}

TEST(Shapes, BoxesIgnoreOrientation)
{
    eRef<eSphereShape> s(new eSphereShape);
    s->center = ePoint3(1, 2, 3);
    s->radius = 2;
    expectBox(s->getBox(), ePoint3(-1, 0, 1), ePoint3(3, 4, 5));
    EXPECT_EQ(s->getCenter().y, 2.0f);

    eRef<eOBoxShape> b(new eOBoxShape);
    b->center = ePoint3(0, 0, 0);
    b->size = ePoint3(2, 4, 6);
    // A real turn about x, of unit length (0.36 + 0.64 = 1): a box that followed it would change
    // its y and z extents, yet the corners stay at center plus or minus half of size.
    b->orientation = eQuat(0.6f, 0, 0, 0.8f);
    expectBox(b->getBox(), ePoint3(-1, -2, -3), ePoint3(1, 2, 3));

    eRef<eCylinderShape> c(new eCylinderShape);
    c->center = ePoint3(0, 0, 0);
    c->height = 10;
    c->radius = 1;
    c->orientation = eQuat(0, 0, 0, 1);
    // The height runs along z, half to each side of the center: 10 gives -5 to 5.
    expectBox(c->getLocalBox(), ePoint3(-1, -1, -5), ePoint3(1, 1, 5));
}

TEST(Shapes, RecordsKeepTheirFieldOrder)
{
    fixture::ArchiveWriter w;
    w.newObject(0x123478);
    // Center x, y, z, then the radius.
    for (float f : {1.f, 2.f, 3.f, 0.5f})
        w.f32(f);
    const auto sphere = w.bytes();
    eRef<eSphereShape> s(static_cast<eSphereShape*>(loadFromBytes(sphere)));
    EXPECT_EQ(s->radius, 0.5f);
    EXPECT_EQ(s->center.z, 3.0f);
    EXPECT_EQ(saveToBytes(s), std::vector<unsigned char>(sphere.begin(), sphere.end()));

    fixture::ArchiveWriter wc;
    wc.newObject(0x166677);
    // Center, orientation with w last, then radius before height; the differing 4 and 9 would
    // expose a swap.
    for (float f : {1.f, 2.f, 3.f, 0.f, 0.f, 0.f, 1.f, 4.f, 9.f})
        wc.f32(f);
    eRef<eCylinderShape> c(static_cast<eCylinderShape*>(loadFromBytes(wc.bytes())));
    EXPECT_EQ(c->radius, 4.0f);
    EXPECT_EQ(c->height, 9.0f);
    EXPECT_EQ(c->orientation.w, 1.0f);
}

} // namespace
