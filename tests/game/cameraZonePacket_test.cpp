// Camera-zone packets: the archive record by version and type (an unknown
// type read as 0 and the records after it still in step), the clone, the
// direction of each type; and the follow controller's side: the eased zone
// weight through entries and leaves, the previous directed packet, the
// no-collision zone, and nothing held dangling when the zone goes.
#include "cameraRig.h"
#include "core/Cloner.h"
#include "core/cameraMath.h"
#include "core/messages.h"
#include "game/camera/FollowCameraCtrl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using camrig::expectNear;

// Arguments go height first, then radius, so packetOf(type, 300, 500) has H 300 and R 500. The
// default point has no zero in it, so a point lost in saving reads back as (0, 0, 0) and shows.
eRef<eCameraZonePacket> packetOf(int type, float h, float r, const ePoint3& point = ePoint3(1, 2, 3))
{
    eRef<eCameraZonePacket> p(new eCameraZonePacket);
    p->type = type;
    p->H = h;
    p->R = r;
    p->point = point;
    return p;
}

// A message saved with the packet as its sender and a float after it, at
// the version; the bytes written.
unsigned saveAfterPacket(eCameraZonePacket* packet, int version)
{
    eRef<eRefMsg> msg(new eRefMsg("zone", new eFloat(5.0f)));
    msg->sender = packet;
    eArchive ar;
    ar.saveBegin(version, false);
    eSerializable* root = static_cast<eRefMsg*>(msg);
    ar.serializeObject(root);
    ar.saveClose();
    const unsigned size = ar.fill;
    EXPECT_EQ(ar.save(*(eFS::getBuildPath() + "zone.ar")), 1);
    return size;
}

// The defaults stand for a failed load: a null packet and 0, which no saved record here gives,
// since the float written is 5. The packet is counted, so it outlives the message it was read
// with.
struct Loaded {
    eRef<eCameraZonePacket> packet;
    float after = 0.0f;
};

Loaded loadAfterPacket()
{
    eObject* root = eArchive::load(*(eFS::getBuildPath() + "zone.ar"), eArchive::kOldestVersion,
                                   eArchive::kCurrentVersion, false);
    // dynamic_cast gives null both for a null root and for a root of another type, so the one test
    // below covers either failure. The reference also lets the loaded message go when the function
    // returns.
    eRef<eRefMsg> msg(dynamic_cast<eRefMsg*>(root));
    Loaded l;
    if (!msg)
        return l;
    l.packet = dynamic_cast<eCameraZonePacket*>(msg->sender);
    // A parameter that is missing or of another type leaves after at 0, and the caller's
    // comparison with 5 then fails. That is how a packet record read too short or too long is
    // noticed.
    if (auto* f = dynamic_cast<eFloat*>(static_cast<eRefCounter*>(msg->param)))
        l.after = f->value;
    return l;
}

} // namespace

TEST(CameraZonePacket, RecordByVersionAndType)
{
    camrig::ShakeDisc disc;
    // The two unknown types keep their point although they load as 0. The saved type was not 0, so
    // its record carries a point, and the loader must still consume it to reach the float that
    // follows.
    const struct {
        const char* what;
        int version;
        int type;
        int loadedType;
        ePoint3 loadedPoint;
        const char* warning;
    } rows[] = {
        {"before 128 no type", 127, 2, 0, ePoint3(0, 0, 0), ""},
        {"type 0 keeps no point", 128, 0, 0, ePoint3(0, 0, 0), ""},
        {"towards the point", 128, 1, 1, ePoint3(1, 2, 3), ""},
        {"away from the point", eArchive::kCurrentVersion, 2, 2, ePoint3(1, 2, 3), ""},
        {"zone direction", eArchive::kCurrentVersion, 3, 3, ePoint3(1, 2, 3), ""},
        {"unknown type", eArchive::kCurrentVersion, 7, 0, ePoint3(1, 2, 3),
         "WARNING: eCameraZonePacket: unknown type 7 read as 0.\n"},
        {"negative type", eArchive::kCurrentVersion, -1, 0, ePoint3(1, 2, 3),
         "WARNING: eCameraZonePacket: unknown type -1 read as 0.\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        eRef<eCameraZonePacket> saved = packetOf(row.type, 90.5f, 410.25f);
        saveAfterPacket(saved, row.version);
        // The type 7 or -1 goes into the archive as it stands; turning it into 0 is the loader's
        // work.
        EXPECT_EQ(saved->type, row.type) << "saving leaves the packet as it is";
        // Capturing starts after the save, so the text compared is the load's alone. An empty
        // string in a row demands that the load prints nothing.
        testing::internal::CaptureStdout();
        Loaded l = loadAfterPacket();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.warning);
        // A null packet ends the whole test here, later rows included, because the lines below
        // dereference it.
        ASSERT_NE(l.packet, nullptr);
        EXPECT_EQ(l.packet->H, 90.5f);
        EXPECT_EQ(l.packet->R, 410.25f);
        EXPECT_EQ(l.packet->type, row.loadedType);
        EXPECT_EQ(l.packet->point, row.loadedPoint);
        EXPECT_EQ(l.after, 5.0f) << "the record after the packet is read in step";
    }
}

TEST(CameraZonePacket, RecordWordsAreHAndRThenTypeThenThePointOnlyWithADirection)
{
    camrig::ShakeDisc disc;
    // Differences of sizes cancel whatever else the archive holds. The type adds one word of 4
    // bytes and the point three floats, 12 bytes. Type 1 is used at 127 to show that a directed
    // packet writes neither there. The temporary packet lives until the call returns, so passing
    // its raw pointer holds.
    const unsigned old = saveAfterPacket(packetOf(1, 1, 2), 127);
    const unsigned plain = saveAfterPacket(packetOf(0, 1, 2), 128);
    const unsigned directed = saveAfterPacket(packetOf(1, 1, 2), 128);
    EXPECT_EQ(plain - old, 4u);
    EXPECT_EQ(directed - plain, 12u);
}

TEST(CameraZonePacket, CloneCopiesEveryField)
{
    eRef<eCameraZonePacket> source = packetOf(2, 7.5f, 8.5f, ePoint3(4, 5, 6));
    eCloner cloner(eCloner::CopyAll);
    eRef<eCameraZonePacket> copy(static_cast<eCameraZonePacket*>(cloner.cloneObject(source)));
    ASSERT_NE(copy, nullptr);
    // Compares the raw addresses: the clone must be an object of its own, not a second reference
    // to the source.
    EXPECT_NE(copy.operator eCameraZonePacket*(), source.operator eCameraZonePacket*());
    EXPECT_EQ(copy->type, 2);
    EXPECT_EQ(copy->H, 7.5f);
    EXPECT_EQ(copy->R, 8.5f);
    EXPECT_EQ(copy->point, ePoint3(4, 5, 6));
}

TEST(CameraZonePacket, DirectionOfEachType)
{
    // The zone stands at (1000, 0, 0) turned a quarter about z, so its local
    // (0, 100, 0) is the world's (1100, 0, 0).
    eRef<eTransform> zone(new eTransform);
    // A quarter turn is 16384, so a full turn is 65536 in these units.
    const eQuat quarter(ePoint3(0, 0, 1), 16384, true);
    zone->setWorld(eSRP(quarter, ePoint3(1000, 0, 0), 1.0f));
    const ePoint3 target(1000, -300, 0);
    // Worked from the zone's world point (1100, 0, 0): towards it from the target is (1100 - 1000,
    // 0 + 300, 0) = (100, 300, 0), and away is the negative. The zone direction turns the point
    // without moving it, giving (100, 0, 0), and ignores the target. The lengths show that the
    // result is not normalised.
    const struct {
        int type;
        eTransform* zone;
        ePoint3 expected;
    } rows[] = {
        {eCameraZonePacket::TOWARDS_POINT, zone, ePoint3(100, 300, 0)},
        {eCameraZonePacket::AWAY_FROM_POINT, zone, ePoint3(-100, -300, 0)},
        {eCameraZonePacket::ZONE_DIRECTION, zone, ePoint3(100, 0, 0)},
        // Without a zone the point is a world point.
        {eCameraZonePacket::TOWARDS_POINT, nullptr, ePoint3(-1000, 400, 0)},
        {eCameraZonePacket::ZONE_DIRECTION, nullptr, ePoint3(0, 100, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        eRef<eCameraZonePacket> p = packetOf(row.type, 0, 0, ePoint3(0, 100, 0));
        expectNear(p->getDirection(row.zone, target), row.expected, 0.01f);
    }
}

namespace {

// A follow controller on its own: the zone handover and the fade clock.
class ZoneFadeTest : public ::testing::Test {
protected:
    eRef<eFollowCameraCtrl> f{new eFollowCameraCtrl};
    eRef<eTransform> room{new eTransform(eString("room"), nullptr)};
    eRef<eCameraZonePacket> directed = packetOf(eCameraZonePacket::TOWARDS_POINT, 300, 500);
    eRef<eCameraZonePacket> plain = packetOf(eCameraZonePacket::DISTANCES_ONLY, 100, 200);

    // With dt 1 each call moves the fade clock by one, so n reads directly as time on a fade that
    // lasts 30. Only the ratio update runs, not a full camera update, which is why _dt is set by
    // hand.
    void step(int n, float dt = 1.0f)
    {
        f->_dt = dt;
        for (int i = 0; i < n; i++)
            f->updateCameraZoneInterpRatio();
    }
    // The expected weight is the linear share of the fade passed through the same easing, so tests
    // can state times rather than eased values.
    static float eased(float r) { return ease(r, 0.5f, 0.5f); }
};

} // namespace

TEST_F(ZoneFadeTest, EnterLeaveAfterTenAndEnterAgainAfterFiveTurnTheFadeRoundWhereItStands)
{
    f->setCameraZonePacket(directed, room);
    EXPECT_EQ(f->_packet, directed);
    EXPECT_TRUE(f->_allowInterp);
    EXPECT_EQ(f->getOptimalR(), 500.0f);
    EXPECT_EQ(f->getOptimalH(), 300.0f);
    step(10);
    EXPECT_FLOAT_EQ(f->_zoneRatio, eased(10.0f / 30.0f));

    f->setCameraZonePacket(nullptr, nullptr);
    // The packet stays in force while it fades out, and so do its distances.
    EXPECT_EQ(f->_packet, directed);
    // The stored distance is cleared at once, yet getOptimalR still answers 500 because it falls
    // back on the packet that is fading out.
    EXPECT_EQ(f->_optimalR, eFollowCameraCtrl::kUnset);
    EXPECT_EQ(f->getOptimalR(), 500.0f);
    EXPECT_FALSE(f->canSteerX());
    step(5);
    EXPECT_FLOAT_EQ(f->_zoneRatio, eased(5.0f / 30.0f));

    f->setCameraZonePacket(directed, room);
    // Entering again keeps the clock where the leave had brought it, 10 - 5 = 5, rather than
    // restarting at 0, so the weight does not jump. The remaining 25 steps then bring it to 30.
    EXPECT_EQ(f->_zoneTime, 5.0f);
    step(25);
    EXPECT_FLOAT_EQ(f->_zoneRatio, 1.0f);
    // Reaching 30 gives full weight but does not end the fade; the step past it does, and sets the
    // duration to 0. Hence the 31 steps other tests use to settle a zone.
    step(1);
    EXPECT_EQ(f->_zoneDuration, 0.0f);
    EXPECT_FLOAT_EQ(f->_zoneRatio, 1.0f);
}

TEST_F(ZoneFadeTest, LeavingASettledZoneFadesOutOverThirtyAndThenDropsThePacket)
{
    f->setCameraZonePacket(directed, room);
    step(31);
    EXPECT_EQ(f->_zoneDuration, 0.0f);
    f->setCameraZonePacket(nullptr, nullptr);
    // A negative duration marks a fade out: the clock starts at 30 and runs down to 0. After 15
    // steps it stands at 15 / 30, and the easing leaves one half as it is.
    EXPECT_EQ(f->_zoneDuration, -30.0f);
    EXPECT_EQ(f->_zoneTime, 30.0f);
    step(15);
    EXPECT_FLOAT_EQ(f->_zoneRatio, 0.5f);
    EXPECT_FALSE(f->canSteerX()) << "a directed packet fading out still holds the view";
    step(15);
    EXPECT_EQ(f->_packet, directed) << "at 0 exactly the fade has not ended";
    step(1);
    EXPECT_EQ(f->_packet, nullptr);
    EXPECT_EQ(f->_zoneRatio, 0.0f);
    EXPECT_EQ(f->_zoneDuration, 0.0f);
    EXPECT_TRUE(f->canSteerX());
    EXPECT_EQ(f->getOptimalR(), f->defaultOptimalR);
    // A further empty handover changes nothing.
    f->_allowInterp = false;
    // The flag was cleared by hand just before, so a handover that wrongly counted as a change
    // would set it again and be seen.
    f->setCameraZonePacket(nullptr, nullptr);
    EXPECT_FALSE(f->_allowInterp);
}

TEST_F(ZoneFadeTest, ZoneToZoneHoldsTheSettledDirectedPacketAsThePreviousOne)
{
    // To be held as the previous packet, the outgoing one must be directed and its fade must have
    // ended. The rows break one condition at a time: 10 steps instead of 31, then a packet with
    // distances only.
    eRef<eTransform> room2(new eTransform(eString("room2"), nullptr));
    const struct {
        const char* what;
        eCameraZonePacket* first;
        int settle;
        eCameraZonePacket* second;
        eTransform* secondZone;
        bool held;
    } rows[] = {
        {"directed and settled", directed, 31, plain, room2, true},
        {"directed, still fading in", directed, 10, plain, room2, false},
        {"distances only", plain, 31, directed, room2, false},
        // Handed over again after its fade: its own previous packet.
        {"the same packet again", directed, 31, directed, room, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A new controller for each row, so no packet, clock or previous packet carries over from
        // the row before.
        f = new eFollowCameraCtrl;
        f->setCameraZonePacket(row.first, room);
        step(row.settle);
        f->setCameraZonePacket(row.second, row.secondZone);
        EXPECT_EQ(f->_packet, row.second);
        EXPECT_EQ(f->_packetXform.get(), row.secondZone);
        EXPECT_EQ(f->_prevPacket, row.held ? row.first : nullptr);
        EXPECT_EQ(f->_prevPacketXform.get(), row.held ? room.operator eTransform*() : nullptr);
        EXPECT_EQ(f->_zoneDuration, 30.0f);
        // The distance is the new packet's own as soon as it is handed over, while the zone weight
        // has yet to fade in.
        EXPECT_EQ(f->getOptimalR(), row.second->R);
        // The next handover lets the previous packet go.
        f->setCameraZonePacket(row.second, row.secondZone);
        EXPECT_EQ(f->_prevPacket, nullptr);
    }
}

TEST_F(ZoneFadeTest, ANoCollideZoneHoldsWhileItsPacketIsTheTop)
{
    // The two transforms differ only in name, and the packet is the same, so it is the
    // CH-no_collide text in the zone's name that sets the flag.
    eRef<eTransform> quiet(new eTransform(eString("cave CH-no_collide 2"), nullptr));
    f->setCameraZonePacket(plain, quiet);
    EXPECT_TRUE(f->_noCollideZone);
    f->setCameraZonePacket(plain, room);
    EXPECT_FALSE(f->_noCollideZone);
    f->setCameraZonePacket(plain, quiet);
    // No step runs before the check: the flag falls with the handover itself, not at the end of
    // the fade out.
    f->setCameraZonePacket(nullptr, nullptr);
    EXPECT_FALSE(f->_noCollideZone);
}

TEST_F(ZoneFadeTest, SomethingElseThanAPacketIsRefusedWithAWarning)
{
    f->setCameraZonePacket(plain, room);
    eRef<eFloat> wrong(new eFloat(1.0f));
    testing::internal::CaptureStdout();
    // The setter takes a wider type than the packet, so a wrong object compiles and has to be
    // refused at run time. The packet and the duration of 30 from the first handover must survive
    // the refusal.
    f->setCameraZonePacket(wrong, room);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "WARNING: setCameraZonePacket: eFloat is no eCameraZonePacket; ignored.\n");
    EXPECT_EQ(f->_packet, plain);
    EXPECT_EQ(f->_zoneDuration, 30.0f);
}

TEST_F(ZoneFadeTest, AZoneThatGoesLeavesNothingDangling)
{
    {
        eRef<eTransform> doomed(new eTransform(eString("doomed"), nullptr));
        eRef<eCameraZonePacket> owned = packetOf(eCameraZonePacket::ZONE_DIRECTION, 10, 20);
        f->setCameraZonePacket(owned, doomed);
        // The zone has to settle first; otherwise the next handover would not keep its packet as
        // the previous one and there would be nothing to test.
        step(31);
        f->setCameraZonePacket(plain, room);
        ASSERT_EQ(f->_prevPacket, owned);
    }
    // The packets are counted; the transforms read null once gone.
    EXPECT_EQ(f->_prevPacket->R, 20.0f);
    // When the block ends, the controller's count alone keeps the packet alive, while its link to
    // the transform keeps nothing alive and turns null.
    EXPECT_EQ(f->_prevPacketXform.get(), nullptr);
    // With the zone gone, a zone direction falls back to the packet's point unturned, here
    // packetOf's default (1, 2, 3), so the match is exact.
    expectNear(f->_prevPacket->getDirection(f->_prevPacketXform, ePoint3(0, 0, 0)), ePoint3(1, 2, 3), 0.0f);
}
