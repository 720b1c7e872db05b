// Block index controllers: the block table, the multi-track form over a
// pivot's playing track, and their records.
#include "core/Cloner.h"
#include "scene/BlockIndexCtrl.h"
#include "scene/Pivot.h"
#include "sceneTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

using fixture::ArchiveWriter;
using testing::ExitedWithCode;

namespace {

struct Answer {
    bool ok;
    int from, to;
    float fraction;
};

Answer ask(const eBlockIndexCtrl& c, float time)
{
    Answer a{false, -9, -9, -9.0f};
    a.ok = c.update(a.from, a.to, a.fraction, time);
    return a;
}

Answer ask(const eMultiBlockIndexCtrl& c)
{
    Answer a{false, -9, -9, -9.0f};
    a.ok = c.update(a.from, a.to, a.fraction);
    return a;
}

void expectAnswer(const Answer& got, const Answer& want, float time)
{
    EXPECT_EQ(got.ok, want.ok) << time;
    EXPECT_EQ(got.from, want.from) << time;
    EXPECT_EQ(got.to, want.to) << time;
    EXPECT_EQ(got.fraction, want.fraction) << time;
}

eRef<eBlockIndexCtrl> blocks(std::initializer_list<eBlockIndexCtrl::Block> list)
{
    eRef<eBlockIndexCtrl> c(new eBlockIndexCtrl);
    for (const auto& b : list)
        c->addBlock(b.index, b.interval.start, b.interval.end);
    return c;
}

eBlockIndexCtrl::Block block(int index, float lo, float hi)
{
    eBlockIndexCtrl::Block b;
    b.index = index;
    b.interval = eInterval(lo, hi);
    return b;
}

} // namespace

TEST(BlockIndexCtrl, Table)
{
    eRef<eBlockIndexCtrl> two = blocks({block(3, 0, 10), block(7, 20, 30)});
    eRef<eBlockIndexCtrl> one = blocks({block(4, 10, 20)});
    eRef<eBlockIndexCtrl> none(new eBlockIndexCtrl);
    const struct Case {
        eBlockIndexCtrl* ctrl;
        float time;
        Answer want;
    } cases[] = {
        {two, -1, {true, 0, 0, 0}},   // before the first block: index 0 itself
        {two, 5, {true, 3, 3, 0}},
        {two, 10, {true, 3, 7, 0}},   // the gap starts at the high bound
        {two, 15, {true, 3, 7, 0.5f}},
        {two, 20, {true, 7, 7, 0}},
        {two, 99, {true, 7, 7, 0}},
        {one, 9, {true, 0, 0, 0}},
        {one, 10, {true, 4, 4, 0}},
        {one, 50, {true, 4, 4, 0}},
        {none, 3, {false, -9, -9, -9}}, // outputs untouched
        {two, std::nanf(""), {false, -9, -9, -9}}, // no block holds it
    };
    for (const Case& c : cases)
        expectAnswer(ask(*c.ctrl, c.time), c.want, c.time);

    eBlockIndexCtrl::Block fresh;
    EXPECT_EQ(fresh.index, 0);
    EXPECT_EQ(fresh.interval.start, 0.0f);
    EXPECT_EQ(fresh.interval.end, 1.0f);
}

TEST(BlockIndexCtrl, Records)
{
    eRef<eBlockIndexCtrl> c = blocks({block(3, 0, 10), block(-7, 20, 30)});
    c->blocks[1].unread = 0xA5A5F00Du;
    c->blocks[1].unreadFloat = -2.5f;
    const fixture::Bytes bytes = archiveBytes(c);
    const fixture::Bytes empty = archiveBytes(eRef<eBlockIndexCtrl>(new eBlockIndexCtrl));
    EXPECT_EQ(bytes.size() - empty.size(), 2u * 20u);
    eRef<eBlockIndexCtrl> back = loadRoot<eBlockIndexCtrl>(bytes);
    ASSERT_EQ(back->blocks.count, 2);
    EXPECT_EQ(back->blocks.capacity, 2);
    EXPECT_EQ(back->blocks[1].index, -7);
    EXPECT_EQ(back->blocks[1].unread, 0xA5A5F00Du);
    EXPECT_EQ(back->blocks[1].unreadFloat, -2.5f);
    EXPECT_EQ(back->blocks[1].interval.end, 30.0f);
    // The fields read by nothing go back out unchanged.
    EXPECT_EQ(archiveBytes(back), bytes);

    // Loading over a controller drops its old blocks.
    eRef<eBlockIndexCtrl> over = blocks({block(1, 0, 1), block(2, 2, 3), block(3, 4, 5)});
    loadInto(over, bytes, false);
    EXPECT_EQ(over->blocks.count, 2);

    // A negative count holds no blocks; more blocks than the file holds is fatal.
    ArchiveWriter neg(137);
    neg.newObject(0x7007);
    neg.i32(-3);
    EXPECT_EQ(loadRoot<eBlockIndexCtrl>(neg.bytes())->blocks.count, 0);
    ArchiveWriter big(137);
    big.newObject(0x7007);
    big.i32(1000).i32(1).u32(0).f32(0).f32(1).f32(0);
    const fixture::Bytes bad = big.bytes();
    EXPECT_EXIT(loadRoot<eBlockIndexCtrl>(bad), ExitedWithCode(1), "exceeds");
}

namespace {

// A pivot with three tracks, the multi-track table (track 1's entry null)
// and a playing state on the given track at frame 15.
struct MultiFixture {
    eRef<ePivot> pivot;
    eRef<eMultiBlockIndexCtrl> multi;

    MultiFixture()
    {
        pivot = new ePivot("owner", nullptr);
        pivot->addTrack(new eTrack("a", 0, 100, LOOP_SINGLE));
        pivot->addTrack(new eTrack("b", 0, 100, LOOP_SINGLE));
        pivot->addTrack(new eTrack("c", 0, 100, LOOP_SINGLE));
        multi = new eMultiBlockIndexCtrl;
        multi->pivot = pivot;
        multi->ctrls.add(blocks({block(3, 0, 10), block(7, 20, 30)}));
        multi->ctrls.add(eRef<eBlockIndexCtrl>());
    }
    void playAt(int track, float frame)
    {
        pivot->play(track, 0, 0);
        pivot->eAnimate::update(frame, 0, nullptr);
    }
};

} // namespace

TEST(MultiBlockIndexCtrl, FollowsThePivotsTrack)
{
    MultiFixture f;
    expectAnswer(ask(*f.multi), {false, -9, -9, -9}, 0); // nothing plays
    f.playAt(0, 15);
    expectAnswer(ask(*f.multi), {true, 3, 7, 0.5f}, 15);
    f.playAt(1, 15); // a null entry
    expectAnswer(ask(*f.multi), {false, -9, -9, -9}, 15);
    f.playAt(2, 15); // a track beyond the table
    expectAnswer(ask(*f.multi), {false, -9, -9, -9}, 15);
    f.pivot->headState()->aID = -1; // as a file could leave it
    expectAnswer(ask(*f.multi), {false, -9, -9, -9}, 15);

    eRef<eMultiBlockIndexCtrl> alone(new eMultiBlockIndexCtrl);
    expectAnswer(ask(*alone), {false, -9, -9, -9}, 0);

    // The pivot is not counted, and a pivot that dies first leaves the
    // controller answering nothing.
    f.playAt(0, 15);
    EXPECT_EQ(f.pivot->getRefCount(), 1);
    f.pivot = nullptr;
    EXPECT_EQ(static_cast<ePivot*>(f.multi->pivot), nullptr);
    expectAnswer(ask(*f.multi), {false, -9, -9, -9}, 15);
}

TEST(MultiBlockIndexCtrl, OwnersForm)
{
    MultiFixture f;
    // The owner writes the pivot first and the controller as a list item.
    eArchive out;
    out.saveBegin(137, false);
    ePivot* p = f.pivot;
    out.serializeObject(p);
    eMultiBlockIndexCtrl* m = f.multi;
    out.serializePtr(m);
    out.saveClose();
    const fixture::Bytes bytes(out.buffer, out.buffer + out.fill);

    MemoryLoad load(bytes, false);
    ePivot* pivot = nullptr;
    load.ar.serializeObject(pivot);
    eMultiBlockIndexCtrl* multi = nullptr;
    load.ar.serializePtr(multi);
    load.ar.loadClose();
    eRef<ePivot> keepPivot(pivot);
    eRef<eMultiBlockIndexCtrl> keep(multi);
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(static_cast<ePivot*>(multi->pivot), pivot);
    ASSERT_EQ(multi->ctrls.count, 2);
    EXPECT_EQ(static_cast<eBlockIndexCtrl*>(multi->ctrls[1]), nullptr);
    EXPECT_EQ(multi->ctrls[0]->blocks[1].index, 7);
    pivot->play(0, 0, 0);
    pivot->eAnimate::update(25, 0, nullptr);
    expectAnswer(ask(*multi), {true, 7, 7, 0}, 25);

    // A pivot field naming an object of another class is refused.
    ArchiveWriter w(137);
    w.newObject(0xa001); // a float curve
    w.i32(0).i32(0).i32(0).f32(0);
    w.newItem();
    w.i32(0).ref(0);
    const fixture::Bytes bad = w.bytes();
    EXPECT_EXIT(
        {
            MemoryLoad l(bad, false);
            eSerializable* first = nullptr;
            l.ar.serializeObject(first);
            eMultiBlockIndexCtrl* c = nullptr;
            l.ar.serializePtr(c);
        },
        ExitedWithCode(1), "");
}

TEST(BlockIndexCtrl, RegistryRecords)
{
    const eTypeInfo* single = eTypeInfo::getTypeInfoByName("eBlockIndexCtrl");
    const eTypeInfo* multi = eTypeInfo::getTypeInfoByName("eMultiBlockIndexCtrl");
    ASSERT_TRUE(single && multi);
    EXPECT_EQ(single->uid, 0x7007u);
    EXPECT_EQ(multi->uid, 0xFFFFFFFFu);
    EXPECT_STREQ(single->parent->name, "eRefCounter");
    EXPECT_STREQ(multi->parent->name, "eRefCounter");
    eRef<eRefCounter> made(static_cast<eRefCounter*>(single->newObject()));
    EXPECT_EQ(made->getType(), single);
    // Neither copies itself.
    eCloner cloner(eCloner::CopyAll);
    EXPECT_EQ(made->clone(cloner), nullptr);
}
