// The observer's quick save and load: a round trip through the disc, a
// missing file, and the versions a quick load accepts, with the orbit byte
// that older quick saves carry after the record.
#include "render/Observer.h"

#include "core/discFolder.h"
#include "fixture/fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A quick save of the given version by hand: the header, the record's
// changing state, and then the bytes given after it.
fixture::Bytes quickRecord(int version, unsigned char orbit, std::vector<unsigned char> after)
{
    fixture::ArchiveWriter w(version);
    for (float f : {1.0f, 0.0f, 0.0f, 0.6f, 0.8f, 1.0f, 2.0f, 3.0f}) // local: scale, rotation, position
        w.f32(f);
    for (float f : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 4.0f, 5.0f, 6.0f}) // world
        w.f32(f);
    w.u8(0);
    for (float f : {200.0f, -200.0f, -200.0f, 200.0f, 60.0f, 1.0f, 10.0f}) // box, fov, near, far
        w.f32(f);
    for (float f : {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 5.0f, 7.0f}) // vectors, pitch, yaw
        w.f32(f);
    if (version >= 19)
        w.u8(orbit);
    for (unsigned char b : after)
        w.u8(b);
    return w.bytes();
}

void expectAt(const ePoint3& p, float x, float y, float z, const std::string& what = "")
{
    EXPECT_EQ(p.x, x) << what;
    EXPECT_EQ(p.y, y) << what;
    EXPECT_EQ(p.z, z) << what;
}

} // namespace

TEST(ObserverQuick, SaveThenLoadRestoresTheChangingState)
{
    DiscFolder disc("observer_quick");
    eRef<eObserver> o(new eObserver("o", ePoint3(10, -20, 30), 12, 34));
    o->setPersp(60);
    o->orbit = true;
    o->quickSave();
    EXPECT_FALSE(disc.read("observer.ar").empty());

    o->local.position = ePoint3(0, 0, 0);
    o->setPitchYaw(0, 0);
    o->setPersp(90);
    o->orbit = false;
    o->setRange(1, 2);
    o->quickLoad();
    expectAt(o->local.position, 10, -20, 30);
    EXPECT_EQ(o->pitch, 12.0f);
    EXPECT_EQ(o->yaw, 34.0f);
    EXPECT_EQ(o->fov, 60.0f);
    EXPECT_TRUE(o->orbit);
    // The range is the level's, not the quick save's.
    EXPECT_EQ(o->nearPlane, 1.0f);
    EXPECT_EQ(o->farPlane, 2.0f);
}

TEST(ObserverQuick, MissingFileChangesNothing)
{
    DiscFolder disc("observer_quick_missing");
    eRef<eObserver> o(new eObserver("o", ePoint3(1, 2, 3), 4, 5));
    o->quickLoad();
    expectAt(o->local.position, 1, 2, 3);
    EXPECT_EQ(o->pitch, 4.0f);
}

TEST(ObserverQuick, AcceptedVersions)
{
    struct Case {
        int version;
        unsigned char orbitInRecord;
        std::vector<unsigned char> after; // an older save's extra orbit byte
        bool orbit;
    } cases[] = {{6, 0, {1}, true}, {6, 0, {0}, false}, {18, 0, {1}, true},
                 {19, 0, {1}, true}, {19, 1, {0}, false}, {20, 1, {}, true}, {20, 0, {}, false}};
    for (const Case& c : cases) {
        DiscFolder disc("observer_quick_versions");
        disc.write("observer.ar", quickRecord(c.version, c.orbitInRecord, c.after));
        eRef<eObserver> o(new eObserver);
        o->orbit = !c.orbit;
        o->quickLoad();
        const std::string what = "version " + std::to_string(c.version);
        expectAt(o->local.position, 1, 2, 3, what);
        expectAt(o->world.position, 4, 5, 6, what);
        EXPECT_EQ(o->fov, 60.0f) << what;
        EXPECT_EQ(o->yaw, 7.0f) << what;
        EXPECT_EQ(o->orbit, c.orbit) << what;
    }
}

TEST(ObserverQuickDeathTest, RefusedVersions)
{
    struct Case {
        int version;
        const char* message;
    } cases[] = {
        {5, "invalid archive version 5 \\(versions: current: 20, minimum: 6\\)"},
        {21, "invalid archive version 21 \\(versions: required: 21, current: 20, minimum: 6\\)"},
    };
    for (const Case& c : cases) {
        DiscFolder disc("observer_quick_refused");
        disc.write("observer.ar", quickRecord(c.version, 0, {}));
        eRef<eObserver> o(new eObserver);
        EXPECT_EXIT(o->quickLoad(), ::testing::ExitedWithCode(1), c.message) << c.version;
    }
}
