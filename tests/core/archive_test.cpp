// The archive: round trips keep sharing and cycles, the header's variants,
// the read window, and every broken file ends in its fatal message.
#include "archiveBytes.h"
#include "core/Archive.h"
#include "core/discFolder.h"
#include "core/fileio.h"
#include "core/messages.h"
#include "core/SRP.h"
#include "fixture/fixture.h"

#include <gtest/gtest.h>

#include <functional>

using fixture::ArchiveWriter;
using fixture::Bytes;
using testing::ExitedWithCode;

namespace {

// A node with every kind of field a record holds.
class ArcNode : public eRefCounter {
    E_TYPE(ArcNode)
public:
    // Both strings exist so that they can share one buffer. In the round trip that must come back
    // as one buffer, not as two equal texts.
    eString name, label;
    ArcNode* parent = nullptr; // typed, not counted
    eRef<ArcNode> left, right;
    eRef<eRefCounter> value;
    int number = 0;
    bool flag = false;
    eSRP place{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1};
    eInterval range{0, 0};
    // Two lists, so that a broken file can name an item of the first list again from the second.
    eBiList2<eRef<eFloat>> list, other;

    // One method serves both saving and loading, so the order of these calls is the record's
    // layout. nodeRecord and the byte offset worked out in MessageAndValueRecords follow the same
    // order and have to change with it.
    void serialize(eArchive& ar) override
    {
        ar << name << label;
        // A plain pointer goes through serializeObject, which checks its class on load but adds no
        // count. The eRef fields below use the stream operator.
        ar.serializeObject(parent);
        ar << left << right << value;
        ar.swap4(&number);
        ar.swap1(&flag);
        ar << place << range;
        ar.serializeList(list);
        ar.serializeList(other);
    }
};

// Holds one plain object reference, so a root can refer to itself.
class ArcSelf : public eObject {
    E_TYPE(ArcSelf)
public:
    eObject* self = nullptr;
    void serialize(eArchive& ar) override { ar.serializeObject(self); }
};

// These numbers stand in the records to name the class and are registered below under the same
// values. A record with any other number fails to find its type.
const unsigned kNodeUid = 0x7EA50001, kSelfUid = 0x7EA50002;

// A piecewise load of bytes in memory, begun.
struct MemoryLoad {
    eArchive ar;
    eArchiveMemoryBlock block;
    // The block is built in the initializer list, so its name already exists when the body opens
    // the archive under it.
    explicit MemoryLoad(const Bytes& b, bool dynamicOnly = false) : block(blockOf(b))
    {
        ar.load(block.name());
        // The version range 84 to 137 matches the minimum and current versions that the fatal
        // messages in HeaderVariants quote.
        ar.loadBegin(84, 137, dynamicOnly);
    }
};

// A record of ArcNode written field by field; the lists are empty unless
// lists writes them.
void nodeRecord(ArchiveWriter& w, const std::function<void()>& parent, const std::function<void()>& value = {},
                const std::function<void()>& lists = {})
{
    // With the node as root, it has index 0 and these strings take 1 and 2, the empty one
    // included. The first new thing a callback writes is therefore index 3, which the list cases
    // count on.
    w.string("n");
    w.string("");
    // The callback has to write exactly one reference: a null, a number or a whole nested object.
    // Otherwise the fields behind it shift.
    parent();
    w.null().null();
    // A defaulted std::function converts to false, so callers can leave out value and lists and
    // get nulls.
    if (value)
        value();
    else
        w.null();
    w.u32(0).u8(0);
    // Ten floats: eight for the placement (scale, four of the rotation, three of the position) and
    // two for the range.
    for (int i = 0; i < 10; ++i)
        w.f32(0);
    // Each list is a head and a tail, so a complete record has four references here. The
    // broken-list cases write fewer because loading stops before it gets to the rest.
    if (lists)
        lists();
    else
        w.null().null().null().null();
}

// A list item without neighbours or value; returns its index.
int loneItem(ArchiveWriter& w)
{
    const int i = w.newItem();
    w.null().null().null();
    return i;
}

void nullParent(ArchiveWriter& w)
{
    w.null();
}

} // namespace

// The base class given here is what typed fields are checked against. ArcNode descends from
// eRefCounter and fits a counted field, while ArcSelf descends from eObject only and is refused
// there.
E_REGISTER_CLASS(ArcNode, kNodeUid, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(ArcSelf, kSelfUid, eObject, &eObject::handler)

TEST(Archive, RoundTripKeepsSharingAndCycles)
{
    // Taken before the inner scope opens. All references are gone when that scope closes, so the
    // comparison at the end shows that neither graph left an object alive.
    const int live = eObject::_InstanceCount;
    {
        eRef<ArcNode> root(new ArcNode);
        root->name = "root";
        root->label = root->name; // one buffer, stored once
        root->parent = root;      // the root refers to itself
        root->left = new ArcNode;
        root->right = new ArcNode;
        // Sharing is decided by the buffer and not by the text, so this string has to come back in
        // a buffer different from the root's.
        root->left->name = "root"; // an equal text in another buffer, stored again
        root->left->parent = root->right->parent = root;
        eFloat* sharedValue = new eFloat(2.5f);
        root->left->value = root->right->value = sharedValue; // one object, two holders
        root->right->left = root->left;                             // a shared node
        root->number = -7;
        root->flag = true;
        root->place = eSRP(eQuat(0.1f, 0.2f, 0.3f, 0.9f), ePoint3(1, 2, 3), 4);
        root->range = eInterval(5, 6);
        // Inserting before the head reverses the order, so the list reads 3, 2, 1. The item after
        // the head is the 2, and the next line puts the shared 2.5 in its place, giving 3, 2.5, 1.
        for (float f : {1.0f, 2.0f, 3.0f})
            root->list.insertBeforeHead(new eFloat(f));
        root->list.head->next->value = sharedValue; // an item sharing the object

        const Bytes bytes = saveBytes(root);
        // The first four bytes are the letters v, o, r, n, read as a little-endian word.
        EXPECT_EQ(fixture::get32(bytes, 0), 0x6E726F76u);
        EXPECT_EQ(fixture::get32(bytes, 4), 137u);

        MemoryLoad load(bytes);
        eArchive& reader = load.ar;
        ArcNode* loaded = nullptr;
        reader.serializeObject(loaded);
        // Every index the header announced was handed out.
        EXPECT_EQ(reader.handedOut(), int(fixture::get32(bytes, 8)));
        EXPECT_EQ(reader.fileHandle, -1);
        reader.loadClose();
        eRef<ArcNode> copy(loaded);

        // Pointers in the copy have to lead into the copy. A match with the original root would
        // mean an address had been stored instead of an index.
        EXPECT_EQ(copy->parent, static_cast<ArcNode*>(copy));
        EXPECT_STREQ(*copy->name, "root");
        EXPECT_EQ(copy->name.getBuffer(), copy->label.getBuffer());
        EXPECT_STREQ(*copy->left->name, "root");
        EXPECT_NE(copy->left->name.getBuffer(), copy->name.getBuffer());
        EXPECT_EQ(copy->left->parent, static_cast<ArcNode*>(copy));
        EXPECT_EQ(copy->right->parent, static_cast<ArcNode*>(copy));
        EXPECT_EQ(static_cast<ArcNode*>(copy->right->left), static_cast<ArcNode*>(copy->left));
        eRefCounter* shared = copy->left->value;
        EXPECT_EQ(shared, static_cast<eRefCounter*>(copy->right->value));
        EXPECT_EQ(static_cast<eFloat*>(shared)->value, 2.5f);
        EXPECT_EQ(copy->number, -7);
        EXPECT_TRUE(copy->flag);
        EXPECT_EQ(copy->place, root->place);
        EXPECT_EQ(copy->range.start, 5.0f);
        EXPECT_EQ(copy->range.end, 6.0f);
        std::vector<float> values;
        // The walk checks the links both ways: each next item has to point back to this one, and
        // the last item has to be the tail.
        for (auto* item = copy->list.head; item; item = item->next) {
            values.push_back(item->value->value);
            EXPECT_EQ(item->next ? item->next->prev : copy->list.tail, item);
        }
        EXPECT_EQ(values, (std::vector<float>{3, 2.5f, 1}));
        EXPECT_EQ(static_cast<eRefCounter*>(copy->list.head->next->value), shared);
        // The three holders are left's value, right's value and the second list item. The
        // archive's own table must not leave a count behind.
        EXPECT_EQ(shared->getRefCount(), 3);

        // Saving the copy gives the same bytes.
        EXPECT_EQ(saveBytes(copy), bytes);
        root->parent = nullptr;
        copy->parent = nullptr;
    }
    // The parent pointers form cycles but hold no count, so dropping the two outer references is
    // enough to free both graphs.
    EXPECT_EQ(eObject::_InstanceCount, live);
}

TEST(Archive, SelfReferenceAndSharedStringsAreWrittenAsNumbers)
{
    ArcSelf self;
    self.self = &self;
    ArchiveWriter expected;
    // The root is numbered before its fields are written, so it has index 0 and the reference to
    // itself is stored as 0 + 2 = 2.
    const int root = expected.newObject(kSelfUid);
    expected.ref(root);
    EXPECT_EQ(saveBytes(&self), expected.bytes());

    // Two strings sharing a buffer: the string once, then its index + 2. The
    // empty string has a buffer number of its own and loads with a buffer.
    eRef<eStringMsg> msg(new eStringMsg("hello", "x"));
    msg->param = msg->name;
    // Four different bytes, so a wrong byte order would show up in the comparison.
    msg->word = 0x01020304;
    ArchiveWriter w;
    w.newObject(eStringMsg_ClassID);
    // The message is index 0 and its name index 1, so the parameter is stored as 1 + 2 = 3.
    // Between them stand the word and the null sender.
    const int name = w.string("hello");
    w.u32(0x01020304).null().stringRef(name);
    EXPECT_EQ(saveBytes(msg), w.bytes());

    eRef<eStringMsg> back = loadAs<eStringMsg>(w.bytes());
    EXPECT_EQ(back->name.getBuffer(), back->param.getBuffer());
    EXPECT_EQ(back->word, 0x01020304u);

    eRef<eString2> empty(new eString2);
    ArchiveWriter e;
    e.newObject(eString2_ClassID);
    e.string("");
    EXPECT_EQ(saveBytes(empty), e.bytes());
    eRef<eString2> emptyBack = loadAs<eString2>(e.bytes());
    EXPECT_EQ(emptyBack->text.length(), 0);
    // The loaded empty string owns a buffer of its own and does not point at the static one that
    // empty strings start with.
    EXPECT_NE(emptyBack->text.getBuffer(), &eString::emptyStringBuffer.head);
}

TEST(Archive, MessageAndValueRecords)
{
    const int live = eObject::_InstanceCount;
    {
        // Each class keeps its name, word and parameter; the point, box,
        // rotation and range messages keep only the message part.
        std::vector<eRef<eMsg>> messages{
            new eMsg("plain"),          new eFloatMsg("f", 1.5f),         new eIntMsg("i", -3),
            new eBoolMsg("b", true),    new eStringMsg("s", "text"),      new ePoint3Msg("p", ePoint3(1, 2, 3)),
            new eRangeMsg("r", 1, 2),   new eRefMsg("ref", new eFloat(4)), new eObjectMsg("obj", new eString2("x")),
        };
        for (eRef<eMsg>& m : messages) {
            m->word = 0xA5A5A5A5u;
            eRef<eMsg> back = loadAs<eMsg>(saveBytes(m));
            // The class has to survive as well as the fields, since the casts below skip any
            // message that came back as another type and would then check nothing.
            EXPECT_EQ(back->getType(), m->getType());
            EXPECT_STREQ(*back->name, *m->name);
            EXPECT_EQ(back->word, m->word);
            EXPECT_EQ(back->sender, nullptr);
            if (auto* f = dynamic_cast<eFloatMsg*>(static_cast<eMsg*>(back))) {
                EXPECT_EQ(f->param, 1.5f);
            }
            if (auto* n = dynamic_cast<eIntMsg*>(static_cast<eMsg*>(back))) {
                EXPECT_EQ(n->param, -3);
            }
            if (auto* b = dynamic_cast<eBoolMsg*>(static_cast<eMsg*>(back))) {
                EXPECT_TRUE(b->param);
            }
            if (auto* t = dynamic_cast<eStringMsg*>(static_cast<eMsg*>(back))) {
                EXPECT_STREQ(*t->param, "text");
            }
            // The message was built with from = 1. The range is not part of the record, so the
            // loaded one has the default 0.
            if (auto* r = dynamic_cast<eRangeMsg*>(static_cast<eMsg*>(back))) {
                EXPECT_EQ(r->from, 0.0f);
            }
            if (auto* r = dynamic_cast<eRefMsg*>(static_cast<eMsg*>(back))) {
                ASSERT_NE(static_cast<eRefCounter*>(r->param), nullptr);
                // Only the message holds the parameter after loading, so the table that resolved
                // its index has kept no count on it.
                EXPECT_EQ(r->param->getRefCount(), 1);
                EXPECT_EQ(r->param->getType(), static_cast<eRefMsg*>(static_cast<eMsg*>(m))->param->getType());
            }
        }

        // The sender is a plain pointer back into the graph.
        eRef<eRefMsg> top(new eRefMsg("top", nullptr));
        // inner is held by top's parameter and points back to top through its sender. The sender
        // is met while top is still being read, so top must already have its index by then.
        eRef<eFloatMsg> inner(new eFloatMsg("inner", 2));
        top->param = inner;
        inner->sender = top;
        eRef<eRefMsg> back = loadAs<eRefMsg>(saveBytes(top));
        auto* innerBack = static_cast<eFloatMsg*>(static_cast<eRefCounter*>(back->param));
        EXPECT_EQ(innerBack->sender, static_cast<eRefMsg*>(back));
        EXPECT_EQ(back->getRefCount(), 1); // a sender gains no count
    }
    EXPECT_EQ(eObject::_InstanceCount, live);

    // Every non-zero byte is a true bool.
    ArchiveWriter w;
    w.newObject(eBoolMsg_ClassID);
    w.string("b");
    w.u32(0).null().u8(2);
    EXPECT_TRUE(loadAs<eBoolMsg>(w.bytes())->param);

    // eFloat's record is its float; a placement is stored scale first.
    ArchiveWriter fw;
    fw.newObject(eFloat_ClassID);
    fw.f32(0.25f);
    eRef<eFloat> fl(new eFloat(0.25f));
    EXPECT_EQ(saveBytes(fl), fw.bytes());
    // The pair's and the triple's records are their floats in order.
    ArchiveWriter pw;
    pw.newObject(eFloatPair_ClassID);
    pw.f32(1.5f).f32(-2.0f);
    eRef<eFloatPair> pair(new eFloatPair(1.5f, -2.0f));
    EXPECT_EQ(saveBytes(pair), pw.bytes());
    ArchiveWriter tw;
    tw.newObject(eFloatTriple_ClassID);
    tw.f32(3.0f).f32(4.0f).f32(5.0f);
    // This one goes the other way round: loaded from handwritten bytes first, then saved and
    // compared with them.
    eRef<eFloatTriple> triple = loadAs<eFloatTriple>(tw.bytes());
    const ePoint3 point = *triple;
    EXPECT_EQ(point.x, 3.0f);
    EXPECT_EQ(point.y, 4.0f);
    EXPECT_EQ(point.z, 5.0f);
    EXPECT_EQ(saveBytes(triple), tw.bytes());
    eRef<ArcNode> n(new ArcNode);
    n->place = eSRP(eQuat(1, 2, 3, 4), ePoint3(5, 6, 7), 8);
    n->range = eInterval(9, 10);
    const Bytes nb = saveBytes(n);
    // Header 12, tag and uid 8, the empty name 8 and the label sharing its
    // buffer 4, four tags 16, int 4, bool 1.
    const size_t at = 12 + 8 + 8 + 4 + 16 + 4 + 1;
    // The order in the file: scale 8, rotation 1 to 4, position 5 to 7, then the range 9 and 10.
    // The constructor takes the scale last, so the two orders differ.
    const float expected[] = {8, 1, 2, 3, 4, 5, 6, 7, 9, 10};
    for (int k = 0; k < 10; ++k) {
        float v;
        // The floats start at byte 53, which is not a multiple of 4, so they are copied out
        // instead of being read through a float pointer.
        std::memcpy(&v, nb.data() + at + 4 * k, 4);
        EXPECT_EQ(v, expected[k]) << k;
    }
}

TEST(Archive, HeaderVariants)
{
    // Version 6 has its count word only in a file of exactly 150 bytes.
    struct Case {
        int version;
        int count;         // -1: no count word
        size_t textLength; // of the root eString2
        bool loads;
    };
    const Case cases[] = {
        {6, 2, 122, true},    // 12 + 8 + 8 + 122 = 150
        {6, -1, 126, false},  // 150 bytes without one: the root's tag is taken for it
        {6, -1, 10, true},    // any other size: none
        {10, -1, 10, true},   // none up to version 10
        {11, 2, 10, true},
        {137, 2, 10, true},
    };
    for (const Case& c : cases) {
        ArchiveWriter w(c.version);
        w.withCount(c.count >= 0);
        if (c.count >= 0)
            w.setCount(uint32_t(c.count));
        w.newObject(eString2_ClassID);
        w.string(std::string(c.textLength, 't'));
        const Bytes b = w.bytes();
        // In the second case 8 + 8 + 8 + 126 also makes 150 bytes. The zero tag of the root is
        // used up as the count, and the class number is then read as a reference to an index
        // nobody handed out.
        if (!c.loads) {
            EXPECT_EXIT(loadBytes(b, 6), ExitedWithCode(1), "invalid archive reference") << c.textLength;
            continue;
        }
        // The 6 lowers the minimum version for this load. With the usual minimum of 84, the older
        // versions in the table would be refused.
        eRef<eString2> s = loadAs<eString2>(b, 6);
        EXPECT_EQ(s->text.length(), int(c.textLength)) << c.version;
    }

    struct Fatal {
        int version;
        const char* message;
    };
    // A file that is too old and one that is too new get different texts; only the second names a
    // required version. The messages are regular expressions, hence the escaped brackets and dots.
    const Fatal fatal[] = {
        {83, "<memory>: invalid archive version 83 \\(versions: current: 137, minimum: 84\\)\\."},
        {138, "<memory>: invalid archive version 138 \\(versions: required: 138, current: 137, minimum: 84\\)\\."},
    };
    for (const Fatal& f : fatal) {
        ArchiveWriter w(f.version);
        w.newObject(eFloat_ClassID);
        w.f32(1);
        // The load ends the process, so EXPECT_EXIT runs it in a child and the loop can go on.
        EXPECT_EXIT(loadBytes(w.bytes()), ExitedWithCode(1), f.message);
    }
    // Both ends of the version range are accepted.
    for (int version : {84, 137}) {
        ArchiveWriter w(version);
        w.setCount(0); // still room for one
        w.newObject(eFloat_ClassID);
        w.f32(1);
        EXPECT_EQ(loadAs<eFloat>(w.bytes())->value, 1.0f);
    }
    ArchiveWriter bad;
    bad.setMagic("VORN");
    EXPECT_EXIT(loadBytes(bad.bytes()), ExitedWithCode(1), "<memory>: invalid archive magic \\[0x4E524F56\\]\\.");
}

TEST(Archive, ReadsStraddleTheWindowAndEndAtTheEndOfTheFile)
{
    DiscFolder disc("archive");
    // The text is longer than the 262,144-byte window, so a single string has to be put together
    // from more than one read.
    std::string text(300000, 0);
    // The pattern repeats every 23 characters, and 262,144 leaves a remainder of 13 when divided
    // by 23. A window read twice or skipped would therefore shift the letters and fail the
    // comparison.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char('a' + i % 23);
    ArchiveWriter w;
    w.newObject(eString2_ClassID);
    w.string(text); // bytes 28 to the end of the file, across 262,144
    disc.write("levels/big.ar", w.bytes());
    // The name differs from the written one in case and slash, so this also checks that the file
    // service treats both spellings as the same file.
    eRef<eString2> s(static_cast<eString2*>(eArchive::load("Levels\\Big.ar", 84, 137, false)));
    EXPECT_EQ(std::string(*s->text, size_t(s->text.length())), text);

    // The same file inside a packed stream reads in place, chunk by chunk.
    Bytes pak;
    std::string error;
    ASSERT_TRUE(fixture::buildPak("demo", {{"levels\\big.ar", w.bytes()}, {"after", {1, 2, 3}}}, {}, pak, error));
    disc.write("demo.pak", pak);
    eFS::beginGroup("demo", "en");
    eRef<eString2> again(static_cast<eString2*>(eArchive::load("levels\\big.ar", 84, 137, false)));
    EXPECT_EQ(std::string(*again->text, size_t(again->text.length())), text);
    // The entry behind the archive is read last, to show that loading in place leaves the packed
    // stream usable for other files.
    unsigned size;
    void* after = eFS::loadFile("after", size, 0);
    EXPECT_EQ(size, 3u);
    eFS::freeBuffer(after);
    eFS::endGroup();

    // A file that ends inside a word.
    Bytes cut = ArchiveWriter().bytes();
    // After the 12-byte header come the tag for a new object, its class number and one byte of the
    // four that the float needs.
    fixture::put32(cut, 0);
    fixture::put32(cut, eFloat_ClassID);
    cut.push_back(0);
    disc.write("cut.ar", cut);
    EXPECT_EXIT(eArchive::load("cut.ar", 84, 137, false), ExitedWithCode(1), "archive cut.ar failed to read.");
}

TEST(Archive, SavesThroughTheFileService)
{
    DiscFolder disc("archive_save");
    const int live = eObject::_InstanceCount;
    {
        eRef<eString2> s(new eString2("saved"));
        // Saved under one spelling and loaded under another, so both directions have to resolve
        // the name in the same way.
        EXPECT_EQ(eArchive::save("Saves\\One.ar", s, 137, false), 1);
        eRef<eString2> back(static_cast<eString2*>(eArchive::load("saves/one.ar", 84, 137, false)));
        EXPECT_STREQ(*back->text, "saved");
        testing::internal::CaptureStdout();
        // A path that leads out of the folder is refused with 0 and a warning. Unlike a broken
        // archive, it does not end the process.
        EXPECT_EQ(eArchive::save("../escape.ar", s, 137, false), 0);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("WARNING: "), std::string::npos);
    }
    EXPECT_EQ(eObject::_InstanceCount, live);
}

TEST(Archive, NumberedPointersAndTheGrowingSaveTable)
{
    // Quick-save style: objects numbered first are written as references.
    eRef<eFloat> a(new eFloat(1)), b(new eFloat(2));
    eRef<eRefMsg> msg(new eRefMsg("m", b));
    eArchive out;
    out.saveBegin(137, true);
    // The order of these calls is the contract between both sides: a gets index 0 and b index 1,
    // and neither is written to the file. The reader has to number its own objects in the same
    // order before it reads.
    out.addRef(static_cast<eSerializable*>(a));
    out.addRef(static_cast<eSerializable*>(b));
    eSerializable* m = msg;
    out.serializeObject(m);
    out.saveClose();
    const Bytes bytes(out.buffer, out.buffer + out.fill);
    // Four indices: a, b, the message and its name.
    EXPECT_EQ(fixture::get32(bytes, 8), 4u);
    // The offset is the header 12, tag and class 8, the string "m" 9 (tag, length, one letter),
    // the word 4 and the sender 4, which makes 37.
    EXPECT_EQ(fixture::get32(bytes, 12 + 8 + 9 + 4 + 4), 3u); // the parameter: b's index 1 + 2

    MemoryLoad load(bytes, true);
    eArchive& in = load.ar;
    EXPECT_TRUE(in.dynamicOnly);
    eRef<eFloat> a2(new eFloat), b2(new eFloat);
    in.addRef(static_cast<eSerializable*>(a2));
    in.addRef(static_cast<eSerializable*>(b2));
    eRefMsg* loaded = nullptr;
    in.serializeObject(loaded);
    eRef<eRefMsg> keep(loaded);
    // The stored 3 leads to index 1, the reader's own b2, so no second float is created.
    EXPECT_EQ(static_cast<eRefCounter*>(loaded->param), static_cast<eRefCounter*>(b2));
    EXPECT_EQ(in.getRef<eFloat>(0), a2);
    // The same class check as for typed fields: index 1 holds a float, so asking for a message is
    // fatal.
    EXPECT_EXIT(in.getRef<eRefMsg>(1), ExitedWithCode(1), "archive object of class eFloat where eRefMsg is expected");
    EXPECT_EXIT(in.getRef(9), ExitedWithCode(1), "invalid archive reference 9 \\(4 handed out\\)");
    // The two failures above happened in child processes, so this archive is still open and has to
    // be closed here.
    in.loadClose();

    // More references than the first table holds: it grows, and pointers
    // numbered early are still found.
    std::vector<uint64_t> many(800000);
    eArchive big;
    big.saveBegin(137, false);
    for (uint64_t& c : many)
        big.addRef(static_cast<void*>(&c));
    eSerializable* first = a;
    // The table already holds indices 0 to 799,999, so a gets 800,000. Writing it then yields the
    // single word 800,002 right behind the header.
    big.addRef(first);
    big.serializeObject(first);
    // Steps of 99,991 hit 9 elements, from 0 to 799,928. That explains the 9 in the announced
    // count: 800,000 + 1 + 9.
    for (size_t i = 0; i < many.size(); i += 99991) {
        void* p = &many[i];
        big.addRef(p); // numbered again: a new index, the old one is kept
    }
    big.saveClose();
    const Bytes bb(big.buffer, big.buffer + big.fill);
    EXPECT_EQ(fixture::get32(bb, 8), 800000u + 1 + 9);
    EXPECT_EQ(fixture::get32(bb, 12), 800000u + 2);
}

TEST(Archive, BrokenFilesStopWithTheirMessage)
{
    struct Case {
        const char* what;
        std::function<void(ArchiveWriter&)> write;
        const char* message;
    };
    // Each case writes the part behind the header, and the message is the pattern its load has to
    // die with. Where a message quotes an index or a count, it depends on everything written
    // before it.
    const Case cases[] = {
        {"reference not handed out",
         [](ArchiveWriter& w) {
             w.newObject(eRefMsg_ClassID);
             w.string("m");
             // The root and its name are the 2 handed out, so index 5, here in the place of the
             // sender, lies beyond them.
             w.u32(0).ref(5).null();
         },
         "<memory>: invalid archive reference 5 \\(2 handed out\\)\\."},
        {"more objects than announced",
         [](ArchiveWriter& w) {
             w.setCount(2);
             w.newObject(eRefMsg_ClassID);
             w.string("m");
             w.u32(0).null();
             // The message and its name use up the announced 2, so the float is one too many.
             w.newObject(eFloat_ClassID);
             w.f32(1);
         },
         "<memory>: more archive references than the 2 announced\\."},
        {"more objects than a count of 0 allows",
         [](ArchiveWriter& w) {
             w.setCount(0);
             // A count of 0 still leaves room for one index, and the root takes it. The string
             // inside is the one that fails.
             w.newObject(eString2_ClassID);
             w.string("x");
         },
         "more archive references than the 1 announced"},
        {"string longer than the file",
         [](ArchiveWriter& w) {
             w.newObject(eString2_ClassID);
             // The last word stands in for the text: 4 bytes are left where the length asks for
             // 1,000,000.
             w.u32(0).u32(1000000).u32(0);
         },
         "<memory>: archive count 1000000 exceeds the 4 bytes left\\."},
        {"string length near 4 GB",
         [](ArchiveWriter& w) {
             w.newObject(eString2_ClassID);
             // The largest 32-bit length. It has to be compared unsigned and without adding it to
             // a position, where it could wrap round to a small number.
             w.u32(0).u32(0xFFFFFFFF);
         },
         "archive count 4294967295 exceeds the 0 bytes left"},
        {"wrong class in a typed field",
         [](ArchiveWriter& w) {
             w.newObject(kNodeUid);
             nodeRecord(w, [&] {
                 w.newObject(eFloat_ClassID);
                 w.f32(1);
             });
         },
         "<memory>: archive object of class eFloat where ArcNode is expected\\."},
        {"plain object in a counted field",
         [](ArchiveWriter& w) {
             w.newObject(kNodeUid);
             nodeRecord(w, [&] { w.null(); }, [&] { w.newObject(kSelfUid); w.null(); });
         },
         "archive object of class ArcSelf where eRefCounter is expected"},
        {"object reference to a string",
         [](ArchiveWriter& w) {
             w.newObject(eRefMsg_ClassID);
             w.string("m");
             // Index 1 is the message's name, a string, so the sender cannot refer to it.
             w.u32(0).ref(1);
         },
         "<memory>: archive reference 1 is not an object\\."},
        {"string reference to an object",
         [](ArchiveWriter& w) {
             w.newObject(eString2_ClassID);
             w.stringRef(0);
         },
         "<memory>: archive reference 0 is not a string\\."},
        {"list item reference to an object",
         [](ArchiveWriter& w) {
             w.newObject(kNodeUid);
             nodeRecord(w, [&] { nullParent(w); }, {}, [&] { w.ref(0); });
         },
         "<memory>: archive reference 0 is not a list item\\."},
        {"list looping back to its head",
         [](ArchiveWriter& w) {
             w.newObject(kNodeUid);
             nodeRecord(w, [&] { nullParent(w); }, {}, [&] {
                 const int head = w.newItem();
                 // The item gives itself as its next one, so a walk without a check would never
                 // end.
                 w.null().ref(head).null();
                 w.ref(head);
             });
         },
         "<memory>: archive list is broken\\."},
        {"list tail off the walk",
         [](ArchiveWriter& w) {
             w.newObject(kNodeUid);
             nodeRecord(w, [&] { nullParent(w); }, {}, [&] {
                 // The first item becomes the head and the second the tail. The head has no next
                 // item, so the walk ends there and never gets to the tail.
                 loneItem(w);
                 loneItem(w);
             });
         },
         "<memory>: archive list is broken\\."},
        {"list item held by two lists",
         [](ArchiveWriter& w) {
             w.newObject(kNodeUid);
             nodeRecord(w, [&] { nullParent(w); }, {}, [&] {
                 // The item has index 3, after the root and its two strings. As head and tail of
                 // the first list it is fine; the second list's head names it again and is
                 // refused.
                 const int item = loneItem(w);
                 w.ref(item);
                 w.ref(item);
             });
         },
         "<memory>: archive reference 3 is not a list item\\."},
        {"unknown class",
         [](ArchiveWriter& w) { w.newObject(0xDEADBEEF); },
         "TypeInfo::getTypeInfo\\(\\): TypeInfo for Index 0xDEADBEEF not found\\."},
        {"abstract class",
         [](ArchiveWriter& w) { w.newObject(eEnumMsg_ClassID); },
         "abstract object deserialization \\[TypeInfo: 0x1020F043 - eEnumMsg\\]\\."},
        {"interface",
         [](ArchiveWriter& w) { w.newObject(0x80000002); },
         "abstract object deserialization \\[TypeInfo: 0x80000002 - eSerializable\\]\\."},
        {"root of another class than the caller's",
         [](ArchiveWriter& w) { w.newObject(kSelfUid); w.null(); },
         ""},
        {"file ends inside a record",
         [](ArchiveWriter& w) { w.newObject(eFloat_ClassID); },
         "archive <memory> failed to read\\."},
        {"objects nested too deeply",
         [](ArchiveWriter& w) {
             // The loop runs once more than the limit, giving 2001 messages. Each stops just
             // before its parameter, so the next one becomes that parameter and the nesting grows
             // by one.
             for (int i = 0; i <= eArchive::kMaxDepth; ++i) {
                 w.newObject(eRefMsg_ClassID);
                 w.string("");
                 w.u32(0).null();
             }
             w.null();
         },
         "<memory>: archive objects nested more than 2000 deep\\."},
    };
    for (const Case& c : cases) {
        ArchiveWriter w;
        c.write(w);
        const Bytes b = w.bytes();
        // The case without a message needs a load of its own, because the refusal depends on the
        // type of the pointer the caller passes in.
        if (!*c.message) {
            // Loads, and the caller's typed field refuses it.
            EXPECT_EXIT(
                {
                    MemoryLoad load(b);
                    eRefCounter* root = nullptr;
                    load.ar.serializeObject(root);
                },
                ExitedWithCode(1), "archive object of class ArcSelf where eRefCounter is expected")
                << c.what;
            continue;
        }
        EXPECT_EXIT(loadBytes(b), ExitedWithCode(1), c.message) << c.what;
    }
}

// Saving and loading share one nesting limit: the deepest chain a save
// writes loads back, one more is refused by the save itself, and a chain far
// deeper stops with the same message instead of exhausting the stack.
TEST(Archive, SaveAndLoadShareOneDepthLimit)
{
    // Each message is the parameter of the one before.
    const auto chain = [](int length) {
        eRef<eRefMsg> root(new eRefMsg("0", nullptr));
        eRefMsg* last = root;
        for (int i = 1; i < length; ++i) {
            auto* next = new eRefMsg("", nullptr);
            // The parameter takes hold of the new message before last moves on, so the whole chain
            // hangs on root alone.
            last->param = next;
            last = next;
        }
        return root;
    };
    {
        eRef<eRefMsg> deepest = chain(eArchive::kMaxDepth);
        const Bytes b = saveBytes(deepest);
        eRef<eRefMsg> loaded = loadAs<eRefMsg>(b);
        int length = 0;
        // The chain holds nothing but eRefMsg, so the static cast is valid at each step. The count
        // includes the root.
        for (eRefCounter* m = loaded; m; m = static_cast<eRefMsg*>(m)->param)
            ++length;
        EXPECT_EQ(length, eArchive::kMaxDepth);
    }
    // The chain is built inside the statement that the child process runs. The child exits during
    // the save, so the test process itself neither builds nor releases the 100,000 messages.
    for (int length : {eArchive::kMaxDepth + 1, 100000})
        EXPECT_EXIT(saveBytes(chain(length)), ExitedWithCode(1),
                    "<memory>: archive objects nested more than 2000 deep\\.")
            << length;
}
