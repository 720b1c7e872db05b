// Containers: the growth rule, element ownership and the linear searches.
#include "core/Array.h"
#include "core/BiList2.h"
#include "core/Map.h"
#include "core/messages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// An add that no longer fits sets the capacity to three times the new length plus 32: 1 gives 35,
// 36 gives 140 and 141 gives 455.
TEST(Array, GrowthNumbers)
{
    eArray<int> a;
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(a.data, nullptr);
    struct Row {
        int adds;     // total adds so far
        int capacity; // expected afterwards
    };
    const Row rows[] = {{1, 35}, {35, 35}, {36, 140}, {140, 140}, {141, 455}};
    int done = 0;
    for (const Row& r : rows) {
        // done carries over from row to row, so adds is a running total, and each add must return
        // the index it filled.
        for (; done < r.adds; ++done)
            EXPECT_EQ(a.add(done), done);
        EXPECT_EQ(a.length(), r.adds);
        EXPECT_EQ(a.capacity, r.capacity);
    }
    for (int i = 0; i < a.length(); ++i)
        ASSERT_EQ(a[i], i);

    eArray<int> b;
    // The second argument is how far the length grows, and the result is the first new index.
    // Growing to 4 gives 3 * 4 + 32 = 44, and a count of 0 returns index 4 but leaves the length
    // alone.
    EXPECT_EQ(b.add(7, 4), 0);
    EXPECT_EQ(b.length(), 4);
    EXPECT_EQ(b.capacity, 44);
    EXPECT_EQ(b.add(8, 0), 4);
    EXPECT_EQ(b.length(), 4);

    // A constructor size only reserves room. The eleventh push is the first to outgrow it.
    eArray<int> sized(10);
    EXPECT_EQ(sized.length(), 0);
    EXPECT_EQ(sized.capacity, 10);
    for (int i = 0; i < 11; ++i)
        sized.push(i);
    EXPECT_EQ(sized.capacity, 3 * 11 + 32);
}

TEST(Array, FindCreateAndEmpty)
{
    eArray<int> a;
    EXPECT_EQ(a.find(3), -1);
    a.add(5);
    a.add(3);
    a.add(3);
    EXPECT_EQ(a.find(3), 1);
    EXPECT_EQ(a.find(4), -1);

    eArray<eObject*> ptrs;
    // create sets the length at once, with the pointers cleared to null, and takes the capacity as
    // given instead of applying the growth rule.
    ptrs.create(3, 8);
    EXPECT_EQ(ptrs.length(), 3);
    EXPECT_EQ(ptrs.capacity, 8);
    for (eObject* p : ptrs)
        EXPECT_EQ(p, nullptr);
    eObject o;
    ptrs[1] = &o;
    EXPECT_EQ(ptrs.find(&o), 1);
    // empty gives the storage back too, it does not just reset the length.
    ptrs.empty();
    EXPECT_EQ(ptrs.length(), 0);
    EXPECT_EQ(ptrs.capacity, 0);
    EXPECT_EQ(ptrs.data, nullptr);
}

TEST(Array, CountedElementsAreReleased)
{
    const int live = eObject::_InstanceCount;
    eFloat* kept = new eFloat(2.0f);
    {
        eArray<eRef<eFloat>> a;
        for (int i = 0; i < 40; ++i) // grows past 35 with live references
            a.add(new eFloat(float(i)));
        a.add(kept);
        EXPECT_EQ(eObject::_InstanceCount, live + 41);
        EXPECT_EQ(a.find(kept), 40);
        // A count of 1 after the move to larger storage shows that growing leaves no extra
        // reference behind.
        EXPECT_EQ(a[3]->getRefCount(), 1);

        // pop hands over the only reference: the object is still alive.
        eRef<eFloat> last = a.pop();
        EXPECT_EQ(static_cast<eFloat*>(last), kept);
        // kept is a raw pointer and holds no count, so the 1 belongs to last alone. A reference
        // left in the popped slot would make it 2.
        EXPECT_EQ(kept->getRefCount(), 1);
        EXPECT_FLOAT_EQ(last->value, 2.0f);
    }
    EXPECT_EQ(eObject::_InstanceCount, live);
}

TEST(Array, AppendingOwnElementWhileGrowing)
{
    eArray<eString> a;
    for (int i = 0; i < 35; ++i)
        a.add(eString(i));
    // The array must be exactly full here, or the next add would not move its elements.
    ASSERT_EQ(a.capacity, 35);
    a.add(a[0]); // the source moves during this add
    EXPECT_EQ(a[35], "0");
    // Copies of a string share one buffer, so equal pointers show that the new element was taken
    // from the live source string.
    EXPECT_EQ(a[35].getBuffer(), a[0].getBuffer());
    a.add(a[1], 3);
    // The three new slots are 36 to 38, so the value has reached the last of them.
    EXPECT_EQ(a[38], "1");
}

TEST(Map, LinearSearchAndDuplicateKeys)
{
    eMap<eString, int> m;
    EXPECT_EQ(m.findPtr("a"), 0);
    m.add("a", 1);
    m.add("b", 2);
    m.add("a", 3);
    EXPECT_EQ(m.length(), 3);
    EXPECT_EQ(m.findPtr("a"), 1);     // the first pair wins
    EXPECT_EQ(m.findPtr(eString("b")), 2); // keys compare by text
    // A missing key gives the value type's zero, so a stored 0 cannot be told from an absent key.
    EXPECT_EQ(m.findPtr("c"), 0);

    const int live = eObject::_InstanceCount;
    {
        eMap<eObject*, eRef<eFloat>> refs;
        eObject key;
        refs.add(&key, new eFloat(1.5f));
        eRef<eFloat> found = refs.findPtr(&key);
        // One reference is the map's and the other is found's. A missing key gives an empty
        // reference.
        EXPECT_EQ(found->getRefCount(), 2);
        EXPECT_EQ(static_cast<eFloat*>(refs.findPtr(nullptr)), nullptr);
    }
    EXPECT_EQ(eObject::_InstanceCount, live);
}

TEST(BiList2, InsertBeforeHead)
{
    const int live = eObject::_InstanceCount;
    {
        eBiList2<eRef<eFloat>> list;
        EXPECT_EQ(list.head, nullptr);
        EXPECT_EQ(list.tail, nullptr);
        auto* first = list.insertBeforeHead(new eFloat(1.0f));
        EXPECT_EQ(list.head, first);
        EXPECT_EQ(list.tail, first);
        EXPECT_EQ(first->prev, nullptr);
        EXPECT_EQ(first->next, nullptr);
        // Inserting in front moves only head. The old head remains the tail, and the two nodes
        // must be linked both ways.
        auto* second = list.insertBeforeHead(new eFloat(2.0f));
        EXPECT_EQ(list.head, second);
        EXPECT_EQ(list.tail, first);
        EXPECT_EQ(second->next, first);
        EXPECT_EQ(first->prev, second);
        EXPECT_EQ(second->prev, nullptr);
        EXPECT_EQ(first->value->getRefCount(), 1);
    }
    EXPECT_EQ(eObject::_InstanceCount, live);
}
