// The debug shape queue: when a frame clears it, what the enabled flag then
// holds, what clearing does to the queued shapes, and the shape classes'
// records.
#include "core/Trash.h"

#include "core/debugKeys.h"
#include "platform/pad_gcn.h"

#include <gtest/gtest.h>

namespace {

class Trash : public testing::Test {
protected:
    void SetUp() override { eInputManager::create(); }
    // Key counts and pad state are global and would reach the next test. The counts go first,
    // because empty() sets enabled from the count of 'z'.
    void TearDown() override
    {
        esetKeyToggleCount('z', 0);
        esetKeyToggleCount('Z', 0);
        eInputManager::create();
        eInputManager::_activePad = -1;
        theTrash.empty();
        theTrash.enabled = false;
    }
    // Pad 0 is made the active one so that its buttons are the ones looked at.
    static void holdR(bool held)
    {
        eInputManager::_activePad = 0;
        eInputManager::Pad[0].button = held ? PAD_TRIGGER_R : 0;
    }
};

} // namespace

TEST_F(Trash, StartClearsByTheKeysAndR)
{
    // start() clears when the count of 'z' is even, when R is held, or when the count of 'Z' is a
    // multiple of 5. After clearing, enabled tells whether the 'z' count is odd; otherwise it
    // keeps its value. The row {1, 4, true} clears through R alone, as a count of 4 would keep the
    // shape.
    const struct {
        unsigned char z, Z;
        bool r, before;
        bool cleared, enabled;
    } cases[] = {
        {0, 0, false, false, true, false},   // no key ever pressed
        {0, 0, false, true, true, false},    // 'z' off clears and turns it off
        {1, 0, false, false, true, true},    // 'z' switched on, 'Z' count 0
        {1, 3, false, false, false, false},  // 'Z' count 3: kept, flag unchanged
        {1, 3, false, true, false, true},
        {1, 4, true, false, true, true},     // R held clears
        {1, 5, false, false, true, true},    // 5 modulo 5 is 0
        {2, 3, false, true, true, false},    // 'z' switched off again
        {255, 8, false, false, false, false}, // byte counts: 255 odd, 8 modulo 5 is 3
        {255, 9, false, true, false, true},
    };
    for (const auto& c : cases) {
        esetKeyToggleCount('z', c.z);
        esetKeyToggleCount('Z', c.Z);
        holdR(c.r);
        theTrash.enabled = c.before;
        theTrash.empty();
        // Set again because empty() has just overwritten the flag from the 'z' count.
        theTrash.enabled = c.before;
        theTrash.add(new eTrashLine);
        theTrash.start();
        EXPECT_EQ(theTrash.length(), c.cleared ? 0 : 1) << int(c.z) << " " << int(c.Z) << " " << c.r;
        EXPECT_EQ(theTrash.enabled, c.enabled) << int(c.z) << " " << int(c.Z) << " " << c.r;
    }
}

TEST_F(Trash, ClearingReleasesTheShapes)
{
    // Other objects may be alive already, so later counts are compared with this starting value.
    const int live = eObject::_InstanceCount;
    eRef<eTrashShape> kept(new eTrashSphere);
    eTrash trash;
    trash.add(kept);
    trash.add(new eTrashBox);
    trash.add(new eTrashText3D);
    EXPECT_EQ(kept->getRefCount(), 2);
    EXPECT_EQ(eObject::_InstanceCount, live + 3);

    esetKeyToggleCount('z', 1);
    trash.empty();
    EXPECT_EQ(trash.length(), 0);
    EXPECT_TRUE(trash.enabled);
    // The queue gives up just its own reference: kept survives through the test's eRef, while the
    // box and the text had no other owner and are deleted.
    EXPECT_EQ(kept->getRefCount(), 1);
    EXPECT_EQ(eObject::_InstanceCount, live + 1);

    // An empty queue: only the flag moves.
    esetKeyToggleCount('z', 2);
    trash.empty();
    EXPECT_EQ(trash.length(), 0);
    EXPECT_FALSE(trash.enabled);
    // add takes a shape even while enabled is false.
    trash.add(new eTrashCylinder);
    EXPECT_EQ(trash.length(), 1);
}

TEST_F(Trash, ShapeClassesAreRegistered)
{
    const struct {
        const char* name;
        unsigned uid;
        bool made;
    } cases[] = {
        {"eTrashShape", 0x87654321, false}, {"eTrashBox", 0x87654322, true},
        {"eTrashOBox", 0x87654323, true},   {"eTrashLine", 0x87654324, true},
        {"eTrashSphere", 0x87654325, true}, {"eTrashCylinder", 0x87654326, true},
        {"eTrashText3D", 0x87654327, true},
    };
    for (const auto& c : cases) {
        eTypeInfo* info = eTypeInfo::getTypeInfoByName(c.name);
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_EQ(info->uid, c.uid) << c.name;
        EXPECT_EQ(info->parent, c.made ? &eTrashShape::_TypeInfo : &eRefCounter::_TypeInfo) << c.name;
        EXPECT_EQ(info->handler, &eObject::handler) << c.name;
        // eTrashShape is registered but cannot be made by itself, so newObject gives null for it.
        eObject* o = info->newObject();
        EXPECT_EQ(o != nullptr, c.made) << c.name;
        if (o) {
            EXPECT_EQ(o->getType(), info) << c.name;
            auto* shape = static_cast<eTrashShape*>(o);
            // No eRef has taken the new object, so its count is 0 and the test deletes it
            // directly.
            EXPECT_EQ(shape->getRefCount(), 0) << c.name;
            EXPECT_EQ(shape->scale[0] + shape->scale[1] + shape->scale[2], 3.0f) << c.name;
            EXPECT_EQ(shape->flags, 0u) << c.name;
            delete o;
        }
    }
}
