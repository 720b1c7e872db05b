// Geometry arrays: the registered family, the resize rule, records with the
// explicit colour and skinning-vertex byte order, copy-on-write in deindex,
// colour blending, the byte-swap helpers and the compact readers.
#include "archiveBytes.h"
#include "core/Archive.h"
#include "core/Cloner.h"
#include "fixture/fixture.h"
#include "render/GeoArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using fixture::ArchiveWriter;
using fixture::Bytes;
using testing::ExitedWithCode;

namespace {

// A load over bytes in memory, begun; the caller runs the transfers.
struct Load {
    // The block is declared before the archive that loads from it by name, so it is constructed
    // first and destroyed last.
    eArchiveMemoryBlock block;
    eArchive ar;
    explicit Load(const Bytes& bytes) : block(blockOf(bytes))
    {
        ar.load(block.name());
        ar.loadBegin(eArchive::kOldestVersion, eArchive::kCurrentVersion, false);
    }
};

std::vector<unsigned char> bytesOf(const void* p, size_t n)
{
    const auto* b = static_cast<const unsigned char*>(p);
    return std::vector<unsigned char>(b, b + n);
}

// The array class is a parameter so that the same list can fill a plain eGeoArray<ePoint3> or an
// e3fXArray. The returned eRef is the one holder of the new array, which the copy-on-write test
// relies on.
template <class A>
eRef<A> points(std::initializer_list<ePoint3> ps)
{
    eRef<A> a(new A(int(ps.size())));
    int i = 0;
    for (const ePoint3& p : ps)
        a->data[i++] = p;
    return a;
}

eRef<eGeoArray<unsigned short>> indices(std::initializer_list<unsigned short> is)
{
    eRef<eGeoArray<unsigned short>> a(new eGeoArray<unsigned short>(int(is.size())));
    // An empty list leaves data null, and memcpy must not be given a null pointer even for zero
    // bytes.
    if (is.size())
        std::memcpy(a->data, std::data(is), is.size() * 2);
    return a;
}

void expectPoints(const eGeoArray<ePoint3>* a, std::initializer_list<ePoint3> ps)
{
    // A wrong count returns from this helper before the loop can read past the array; the calling
    // test itself goes on.
    ASSERT_EQ(a->count, int(ps.size()));
    int i = 0;
    for (const ePoint3& p : ps) {
        EXPECT_EQ(a->data[i].x, p.x) << i;
        EXPECT_EQ(a->data[i].y, p.y) << i;
        EXPECT_EQ(a->data[i].z, p.z) << i;
        ++i;
    }
}

// The element bytes of a loaded array of one of the listed members.
std::vector<unsigned char> memoryOf(eObject* o)
{
    std::vector<unsigned char> out;
    // The null pointer argument carries nothing but the type T. The dynamic_cast succeeds for the
    // one call whose T is the array's element type; for an object of another class out stays
    // empty.
    auto take = [&]<class T>(T*) {
        if (auto* a = dynamic_cast<eGeoArray<T>*>(o))
            out = bytesOf(a->data, size_t(a->count) * sizeof(T));
    };
    take(static_cast<eRGBAColor*>(nullptr));
    take(static_cast<ePhyVertex*>(nullptr));
    take(static_cast<unsigned int*>(nullptr));
    take(static_cast<ePoint4*>(nullptr));
    return out;
}

} // namespace

TEST(GeoArray, RegisteredFamily)
{
    const struct {
        const char* name;
        unsigned uid;
        const char* parent;
    } cases[] = {
        {"eGeoArray<ushort>", 0xeeeeeee0, "eRefCounter"},     {"eGeoArray<ePoint2>", 0xeeeeeee1, "eRefCounter"},
        {"eGeoArray<ePoint3>", 0xeeeeeee2, "eRefCounter"},    {"eGeoArray<ePoint4>", 0xeeeeeee3, "eRefCounter"},
        {"eGeoArray<eABB>", 0xeeeeeee4, "eRefCounter"},       {"eGeoArray<ePhyVertex>", 0xeeeeeee5, "eRefCounter"},
        {"eGeoArray<uint>", 0xeeeeeee6, "eRefCounter"},       {"eGeoArray<eRGBAColor>", 0xeeeeeee7, "eRefCounter"},
        {"e3fXArray", 0xeeeeeedf, "eGeoArray<ePoint3>"},
    };
    for (const auto& c : cases) {
        const eTypeInfo* t = eTypeInfo::getTypeInfoByName(c.name);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->uid, c.uid) << c.name;
        EXPECT_STREQ(t->parent->name, c.parent) << c.name;
        eObject* o = t->newObject();
        ASSERT_NE(o, nullptr) << c.name;
        EXPECT_EQ(o->getType(), t) << c.name;
        // Every member starts empty: its record is a count of 0 and nothing more.
        eRef<eRefCounter> held(static_cast<eRefCounter*>(o));
        const Bytes saved = saveBytes(o);
        // The count is the last 4 of the 24 bytes, at offset 20, so one stray byte would change
        // the size.
        ASSERT_EQ(saved.size(), 24u) << c.name;
        EXPECT_EQ(fixture::get32(saved, 20), 0u) << c.name;
    }
}

TEST(GeoArray, CloneCopiesStorageAndKeepsTheClass)
{
    eRef<e3fXArray> src = points<e3fXArray>({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    // ShareData does not reach the element storage: the clone below must have its own buffer with
    // equal bytes.
    eCloner cloner(eCloner::ShareData);
    eRef<e3fXArray> copy(cloner.clone(src));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getType(), &e3fXArray::_TypeInfo);
    EXPECT_NE(copy->data, src->data);
    EXPECT_EQ(bytesOf(copy->data, 36), bytesOf(src->data, 36));
    EXPECT_EQ(copy->getRefCount(), 1);

    eRef<eGeoArray<ePoint2>> empty(new eGeoArray<ePoint2>);
    eCloner c2(eCloner::CopyAll);
    eRef<eGeoArray<ePoint2>> emptyCopy(c2.clone(empty));
    EXPECT_EQ(emptyCopy->count, 0);
    EXPECT_EQ(emptyCopy->data, nullptr);
}

TEST(GeoArray, ResizeRule)
{
    const struct {
        int from, to;
        // kept is how many leading elements must survive: the smaller of the two counts, or 0 when
        // the target is not positive. For 4 to 6, elements 0 to 3 are checked and the two new ones
        // are not looked at.
        int kept;
    } cases[] = {{4, 6, 4}, {6, 4, 4}, {4, 0, 0}, {4, -3, 0}, {0, 3, 0}, {5, 5, 5}};
    for (const auto& c : cases) {
        eRef<eGeoArray<unsigned int>> a(new eGeoArray<unsigned int>(c.from));
        for (int i = 0; i < c.from; ++i)
            a->data[i] = 100u + unsigned(i);
        const unsigned* before = a->data;
        a->resize(c.to);
        // A negative target counts as 0: 4 to -3 must end with count 0 and null data, just as 4 to
        // 0 does.
        const int want = c.to > 0 ? c.to : 0;
        ASSERT_EQ(a->count, want) << c.from << "->" << c.to;
        EXPECT_EQ(a->data == nullptr, want == 0);
        if (c.from == c.to) {
            EXPECT_EQ(a->data, before);
        }
        for (int i = 0; i < c.kept; ++i)
            EXPECT_EQ(a->data[i], 100u + unsigned(i)) << c.from << "->" << c.to;
    }
}

// The record's file bytes against the memory bytes, both ways: colour words
// hold red as their most significant byte, a skinning vertex's first word
// bone 0; everything else is little-endian like this host.
TEST(GeoArray, RecordByteOrder)
{
    const struct {
        unsigned uid;
        // Words are given as values, memory as bytes in address order. The word 0x11223344 appears
        // twice: as a colour it must become 11 22 33 44, as an unsigned int 44 33 22 11, so the
        // swap has to depend on the element class.
        std::vector<uint32_t> fileWords;
        std::vector<unsigned char> memory;
    } cases[] = {
        {0xeeeeeee7, {0x11223344, 0xA0B0C0D0}, {0x11, 0x22, 0x33, 0x44, 0xA0, 0xB0, 0xC0, 0xD0}},
        {0xeeeeeee5,
         {0x010203F0, 0x3F800000, 0, 0x40000000},
         {0x01, 0x02, 0x03, 0xF0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x40}},
        {0xeeeeeee6, {0x11223344}, {0x44, 0x33, 0x22, 0x11}},
        {0xeeeeeee3, {0x3F800000, 0, 0, 0xBF800000}, {0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xBF}},
    };
    for (const auto& c : cases) {
        const unsigned elementBytes = c.uid == 0xeeeeeee5 ? 16 : c.uid == 0xeeeeeee3 ? 16 : 4;
        ArchiveWriter w;
        w.newObject(c.uid);
        // The record wants elements, not words: the vertex row has 4 words, 4 * 4 / 16 = 1
        // element, while the colour row has 2 * 4 / 4 = 2.
        w.i32(int(c.fileWords.size() * 4 / elementBytes));
        for (uint32_t word : c.fileWords)
            w.u32(word);
        const Bytes file = w.bytes();
        eObject* o = loadBytes(file);
        ASSERT_NE(o, nullptr);
        eRef<eRefCounter> held(static_cast<eRefCounter*>(o));
        EXPECT_EQ(memoryOf(o), c.memory) << std::hex << c.uid;
        EXPECT_EQ(saveBytes(o), file) << std::hex << c.uid;
    }
    // 16-bit values.
    ArchiveWriter w;
    w.newObject(0xeeeeeee0);
    w.i32(2).u16(0x1234).u16(0xBEEF);
    const Bytes file = w.bytes();
    eRef<eGeoArray<unsigned short>> a(static_cast<eGeoArray<unsigned short>*>(loadBytes(file)));
    ASSERT_EQ(a->count, 2);
    EXPECT_EQ(a->data[0], 0x1234);
    EXPECT_EQ(a->data[1], 0xBEEF);
    EXPECT_EQ(saveBytes(a), file);
}

TEST(GeoArray, LoadingOverAnArray)
{
    // An equal count keeps the storage; count 0 empties the array and reads
    // no element, so the word after it is the next transfer's.
    ArchiveWriter w;
    // These are bare array bodies without object tags, because serialize is called directly on an
    // existing array. The first holds (1, 2) and (3, 4), hence 4 for data[1].y below.
    w.i32(2).f32(1).f32(2).f32(3).f32(4);
    w.i32(0).u32(0xCAFEF00D);
    const Bytes bytes = w.bytes();
    Load load(bytes);
    eRef<eGeoArray<ePoint2>> a(new eGeoArray<ePoint2>(2));
    const ePoint2* storage = a->data;
    a->serialize(load.ar);
    EXPECT_EQ(a->data, storage);
    EXPECT_EQ(a->data[1].y, 4.0f);
    a->serialize(load.ar);
    EXPECT_EQ(a->count, 0);
    EXPECT_EQ(a->data, nullptr);
    EXPECT_EQ(load.ar.loadIndex(), 0xCAFEF00Du);
    load.ar.loadClose();
}

TEST(GeoArray, CountsBeyondTheFileAreFatal)
{
    // A count the bytes left cannot hold, including one whose byte size
    // overflows 32 bits.
    for (const auto& c : {std::pair{0xeeeeeee3u, 3}, std::pair{0xeeeeeee3u, 0x10000001}, std::pair{0xeeeeeee7u, 0x7FFFFFFF}}) {
        ArchiveWriter w;
        w.newObject(c.first);
        // Three elements of 16 bytes need 48, more than the 32 written below. 0x10000001 of them
        // need 0x100000010 bytes, which cut to 32 bits is 16 and would seem to fit, so the check
        // must not be made on the wrapped size.
        w.i32(c.second);
        for (int i = 0; i < 8; ++i)
            w.u32(0);
        const Bytes file = w.bytes();
        // EXPECT_EXIT runs the load in a child process, so the exit with code 1 does not end the
        // test run.
        EXPECT_EXIT(loadBytes(file), ExitedWithCode(1), "exceeds the [0-9]+ bytes left");
    }
}

TEST(GeoArray, DeindexCopiesASharedArray)
{
    const ePoint3 A{1, 1, 1}, B{2, 2, 2}, C{3, 3, 3};
    const auto idx = indices({2, 0, 0});

    // Held by two sets: this holder gets an expanded private copy of the same
    // class, the other keeps its array.
    eRef<e3fXArray> mine = points<e3fXArray>({A, B, C});
    eRef<e3fXArray> other = mine;
    // Slot i receives the old element idx[i], so {2, 0, 0} gives C, A, A.
    deindex(mine, idx);
    EXPECT_NE(mine.operator->(), other.operator->());
    EXPECT_EQ(mine->getType(), &e3fXArray::_TypeInfo);
    expectPoints(mine, {C, A, A});
    expectPoints(other, {A, B, C});
    EXPECT_EQ(other->getRefCount(), 1);

    // Held once: changed in place.
    eRef<eGeoArray<ePoint3>> only = points<eGeoArray<ePoint3>>({A, B, C});
    // This must be a raw pointer: a second eRef would make the array shared and force a copy.
    eGeoArray<ePoint3>* before = only;
    deindex(only, idx);
    EXPECT_EQ(static_cast<eGeoArray<ePoint3>*>(only), before);
    // Slot 1 needs the old slot 0, which by then holds C. Writing in place without keeping the old
    // points would give C, C, C.
    expectPoints(only, {C, A, A});

    // No indices: the contents stay.
    deindex(only, indices({}));
    expectPoints(only, {C, A, A});

    // An index beyond the array.
    EXPECT_EXIT(deindex(only, indices({0, 3})), ExitedWithCode(1), "deindex: index 3 of 1 is beyond the array of 3");
}

TEST(GeoArray, ColourLerp)
{
    // One value stands for all four channels. Two equal ends of 255 blend to 254 at 0.5, as when
    // each product is cut to a whole number before adding: 127 + 127. Likewise 0 and 255 give 0 +
    // 127.
    const struct {
        unsigned char a, b;
        float t;
        unsigned char want;
    } cases[] = {
        {200, 100, 0.0f, 200}, {200, 100, 1.0f, 100}, {200, 100, 0.5f, 150},
        {255, 255, 0.5f, 254}, {200, 100, 0.25f, 175}, {0, 255, 0.5f, 127},
    };
    for (const auto& c : cases) {
        eRef<eGeoArray<eRGBAColor>> a(new eGeoArray<eRGBAColor>(3));
        a->data[0] = {c.a, c.a, c.a, c.a};
        a->data[1] = {c.b, c.b, c.b, c.b};
        a->lerp(2, 0, 1, c.t);
        const eRGBAColor want{c.want, c.want, c.want, c.want};
        EXPECT_EQ(bytesOf(&a->data[2], 4), bytesOf(&want, 4)) << int(c.a) << " " << int(c.b) << " " << c.t;
        // Into one of its own sources.
        a->lerp(0, 0, 1, c.t);
        // Here the destination is the first source as well, so each channel must be read before it
        // is overwritten.
        EXPECT_EQ(bytesOf(&a->data[0], 4), bytesOf(&want, 4));
    }
}

TEST(GeoArray, ReverseArrays)
{
    for (int n : {0, -1, 2}) {
        // The second element has its top bit set: an arithmetic right shift of 0x8899AABB by 24
        // yields 0xFFFFFF88, which would spoil the swapped word unless masked.
        int w[2] = {0x11223344, int(0x8899AABB)};
        short h[2] = {0x1122, short(0xAABB)};
        reverseArray32(w, n);
        reverseArray16(h, n);
        const bool swapped = n == 2;
        EXPECT_EQ(w[0], swapped ? 0x44332211 : 0x11223344) << n;
        EXPECT_EQ(unsigned(w[1]), swapped ? 0xBBAA9988u : 0x8899AABBu) << n;
        EXPECT_EQ(h[0], swapped ? 0x2211 : 0x1122) << n;
        EXPECT_EQ(uint16_t(h[1]), swapped ? 0xBBAA : 0xAABB) << n;
    }
}

TEST(GeoArray, CompactPointsAndColours)
{
    // Points: w dropped; a count-0 array is numbered all the same, so later
    // tags find both; tag 1 is none.
    ArchiveWriter w;
    const int full = w.newObject(0x12345678); // the class id is not read
    // Each point takes four floats in the file; the 99s are the fourth ones and must not show up
    // in the result.
    w.i32(2).f32(1).f32(2).f32(3).f32(99).f32(4).f32(5).f32(6).f32(99);
    const int empty = w.newObject(0);
    w.i32(0);
    w.null();
    // The references come in reverse order, so p[3] must be the empty array and p[4] the full one.
    w.ref(empty).ref(full);
    // Colours: 255 x the value, truncated, low byte.
    w.newObject(0xeeeeeee7);
    // 0.5 gives 127.5, cut to 127; 0.999 gives 254.745, cut to 254; 2.0 gives 510, which is 0x1FE
    // with low byte 254, so it wraps and is not clamped.
    w.i32(2).f32(1.0f).f32(0.5f).f32(0.0f).f32(1.0f).f32(0.999f).f32(2.0f).f32(0.1f).f32(0.2f);
    const Bytes bytes = w.bytes();

    Load load(bytes);
    eRef<e3fXArray> p[5];
    for (auto& r : p)
        serialize3fXArray(r, load.ar);
    eRef<eGeoArray<eRGBAColor>> colours;
    serializeColorArray(colours, load.ar);
    load.ar.loadClose();

    expectPoints(p[0], {{1, 2, 3}, {4, 5, 6}});
    ASSERT_TRUE(p[1]);
    EXPECT_EQ(p[1]->count, 0);
    EXPECT_FALSE(p[2]);
    EXPECT_EQ(p[3].operator->(), p[1].operator->());
    EXPECT_EQ(p[4].operator->(), p[0].operator->());
    ASSERT_EQ(colours->count, 2);
    const unsigned char want[8] = {255, 127, 0, 255, 254, 254, 25, 51};
    EXPECT_EQ(bytesOf(colours->data, 8), bytesOf(want, 8));
}

TEST(GeoArray, CompactFormsRefuseSavingAndOversizedCounts)
{
    eArchive save;
    save.saveBegin(137, false);
    eRef<e3fXArray> p;
    eRef<eGeoArray<eRGBAColor>> c;
    EXPECT_EXIT(serialize3fXArray(p, save), ExitedWithCode(1), "save is not supported for ePoint3fX in 3f\\.");
    EXPECT_EXIT(serializeColorArray(c, save), ExitedWithCode(1), "save is not supported for eRGBAColor in 4ub format\\.");
    save.saveClose();

    ArchiveWriter w;
    w.newObject(0);
    // With 16 bytes per point in the file, 0x40000000 points come to 0x400000000 bytes, which is 0
    // in 32 bits; a check made in 32 bits would let it through.
    w.i32(0x40000000).f32(1).f32(2).f32(3).f32(4);
    const Bytes bytes = w.bytes();
    EXPECT_EXIT(
        {
            Load load(bytes);
            serialize3fXArray(p, load.ar);
        },
        ExitedWithCode(1), "exceeds the [0-9]+ bytes left");

    // A tag naming an array of another class.
    ArchiveWriter other;
    const int points = other.newObject(0);
    other.i32(0);
    // The point reader runs first and gives this number to an e3fXArray. The colour reader then
    // meets the same number and must check the class before handing the object out.
    other.ref(points);
    const Bytes wrong = other.bytes();
    EXPECT_EXIT(
        {
            Load load(wrong);
            serialize3fXArray(p, load.ar);
            serializeColorArray(c, load.ar);
        },
        ExitedWithCode(1), "archive object of class e3fXArray where eGeoArray<eRGBAColor> is expected");
}
