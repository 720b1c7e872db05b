// Materials and their lighting states: comparison, records of every version,
// sharing through copies, and the texts of dumps.
#include "archiveBytes.h"
#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/debugKeys.h"
#include "fixture/fixture.h"
#include "render/Material.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

using fixture::ArchiveWriter;
using fixture::Bytes;
using testing::ExitedWithCode;

namespace {

// Compares exactly, without a tolerance: the expected values are the same float literals that were
// written or assigned, and nothing is computed on the way.
void expectColour(const ePoint4& c, float r, float g, float b, float a, const char* what)
{
    EXPECT_EQ(c.x, r) << what;
    EXPECT_EQ(c.y, g) << what;
    EXPECT_EQ(c.z, b) << what;
    EXPECT_EQ(c.w, a) << what;
}

// A state record as a file of the given version holds it: diffuse
// (0.1, ...), ambient (0.2, ...), emissive (0.3, ...), specular (0.4, ...),
// shininess 7, A3D off.
void writeState(ArchiveWriter& w, int version)
{
    // The test against 0.25 splits the list: diffuse and ambient are in every version, emissive
    // and specular only from 113. A state thus takes 32 bytes at 112, 64 at 113, 68 at 114 with
    // the shininess and 69 at 118 with the A3D byte.
    for (float c : {0.1f, 0.2f, 0.3f, 0.4f})
        if (c < 0.25f || version >= 113)
            w.f32(c).f32(c).f32(c).f32(1.0f);
    if (version >= 114)
        w.f32(7.0f);
    if (version >= 118)
        w.u8(0);
}

// A material record with no texture: the flags, a state, surface
// HURT_GROUND with flags 64, name "m", transpLayer 1.5, alphaRef 0.25.
Bytes materialAt(int version, uint8_t flags)
{
    ArchiveWriter w(version);
    w.newObject(0x1003);
    w.u32(0).u8(flags);
    // From 116 the state is an object of its own with a class id; before that its values lie
    // directly inside the material record.
    if (version >= 116)
        w.newObject(0x1005);
    writeState(w, version);
    // Before 108 the surface is a single word. The loader must turn 0x01000006 into surface type
    // 0x20000006 with flags 64, so that old and new records give the same material.
    if (version >= 108)
        w.u32(0x20000006).u16(64).u16(0);
    else
        w.u32(0x01000006);
    w.string("m");
    w.f32(1.5f).f32(0.25f);
    return w.bytes();
}

eRef<eMaterial> loadMaterial(const Bytes& b)
{
    // The type entry is compared for identity, so an object of a derived class would not pass. The
    // eRef then takes over the bare pointer.
    eObject* o = loadBytes(b);
    EXPECT_EQ(o->getType(), &eMaterial::_TypeInfo);
    return eRef<eMaterial>(static_cast<eMaterial*>(o));
}

std::string addressOf(const void* p)
{
    // How a stream prints a pointer depends on the library, so the expected text is made the same
    // way as the dump makes it.
    std::ostringstream os;
    os << p;
    return os.str();
}

} // namespace

// Two states count as equal although their ambient or diffuse differ; emissive with its alpha, A3D
// and a visible specular decide. Each case changes a fresh pair of default states.
TEST(MaterialState, Equals)
{
    using Change = std::function<void(eMaterialState&, eMaterialState&)>;
    struct Case {
        const char* what;
        Change change;
        bool equal;
    } cases[] = {
        {"same", [](auto&, auto&) {}, true},
        {"ambient", [](auto&, auto& b) { b.ambient = ePoint4(1, 0, 0, 1); }, true},
        {"diffuse", [](auto&, auto& b) { b.diffuse = ePoint4(0, 1, 0, 0); }, true},
        {"emissive alpha", [](auto&, auto& b) { b.emissive.w = 0.5f; }, false},
        {"A3D", [](auto&, auto& b) { b.setA3DEnabled(false); }, false},
        {"black speculars, other shininess and alpha",
         [](auto& a, auto& b) {
             // Every channel is nearer to zero than 0.0001, so both speculars count as black, and
             // then neither the shininess (3 and 9) nor the alpha (1 and 0) matters. A channel of
             // exactly 0.0001 is already visible.
             a.specular = ePoint4(0.00009f, -0.00009f, 0, 1);
             a.shininess = 3;
             b.specular = ePoint4(0, 0, 0.00005f, 0);
             b.shininess = 9;
         },
         true},
        {"specular 0.0001 is not black", [](auto& a, auto&) { a.specular.x = 0.0001f; }, false},
        {"one specular black", [](auto&, auto& b) { b.specular.z = -0.5f; }, false},
        {"lit specular, other shininess",
         [](auto& a, auto& b) {
             a.specular = b.specular = ePoint4(0.5f, 0.5f, 0.5f, 1);
             b.shininess = 2;
         },
         false},
        {"lit specular, other alpha",
         [](auto& a, auto& b) {
             // The alpha that was ignored between black speculars counts once the specular is lit.
             a.specular = b.specular = ePoint4(0.5f, 0.5f, 0.5f, 1);
             b.specular.w = 0;
         },
         false},
        {"lit specular, same shininess",
         [](auto& a, auto& b) {
             a.specular = b.specular = ePoint4(0.5f, 0.5f, 0.5f, 1);
             a.shininess = b.shininess = 4;
         },
         true},
    };
    for (const Case& c : cases) {
        eRef<eMaterialState> a(new eMaterialState), b(new eMaterialState);
        c.change(*a, *b);
        // Asked both ways round, because some cases change only one side and the answer must not
        // depend on which state is asked.
        EXPECT_EQ(a->equals(b), c.equal) << c.what;
        EXPECT_EQ(b->equals(a), c.equal) << c.what;
    }
    eRef<eMaterialState> s(new eMaterialState);
    EXPECT_FALSE(s->equals(nullptr));
}

TEST(Material, RecordVersions)
{
    struct Case {
        int version;
        // 0.5 stands for versions before 116, where the 0.2 in the file is dropped for the
        // default. It also tells the loop below to expect a default diffuse.
        float ambient;           // each of red, green, blue (alpha 1)
        // Before 113 both colours load as zero with alpha 0, unlike a new state, whose specular
        // has alpha 1.
        float emissive, alpha;   // emissive and specular: red, green, blue 0.3 / 0.4, or 0; their alpha
        float shininess;
        // True until 118, the first version that stores the switch; the records here store it as
        // off.
        bool a3d;
    } cases[] = {
        {91, 0.5f, 0, 0, 0, true},      {112, 0.5f, 0, 0, 0, true},     {113, 0.5f, 0.3f, 1, 0, true},
        {115, 0.5f, 0.3f, 1, 7, true},  {116, 0.2f, 0.3f, 1, 7, true},  {118, 0.2f, 0.3f, 1, 7, false},
        {137, 0.2f, 0.3f, 1, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const Bytes bytes = materialAt(c.version, eMaterial::TWO_SIDED);
        eRef<eMaterial> m = loadMaterial(bytes);
        ASSERT_TRUE(m->state);
        const eMaterialState& s = *m->state;
        // Diffuse and ambient are replaced together: below 116 both are 0.5, from 116 they are the
        // stored 0.1 and 0.2.
        const float diffuse = c.ambient == 0.5f ? 0.5f : 0.1f;
        expectColour(s.ambient, c.ambient, c.ambient, c.ambient, 1, "ambient");
        expectColour(s.diffuse, diffuse, diffuse, diffuse, 1, "diffuse");
        expectColour(s.emissive, c.emissive, c.emissive, c.emissive, c.alpha, "emissive");
        const float specular = c.emissive == 0 ? 0 : 0.4f;
        expectColour(s.specular, specular, specular, specular, c.alpha, "specular");
        EXPECT_EQ(s.shininess, c.shininess);
        EXPECT_EQ(s.a3d, c.a3d);
        // What follows the state is read in place.
        EXPECT_EQ(m->flags, eMaterial::TWO_SIDED);
        EXPECT_EQ(m->textures.count, 0);
        EXPECT_EQ(m->physicProp.surfaceType, 0x20000006u);
        EXPECT_EQ(m->physicProp.flags, 64);
        EXPECT_STREQ(*m->name, "m");
        EXPECT_EQ(m->transpLayer, 1.5f);
        EXPECT_EQ(m->alphaRef, 0.25f);
        // Saving writes the current version, so only a record of that version can come back byte
        // for byte.
        if (c.version == eArchive::kCurrentVersion) {
            EXPECT_EQ(saveBytes(m), bytes);
        }
    }
}

// Before version 92 blending with the alpha test was drawn opaque.
TEST(Material, BlendWithAlphaTestBefore92)
{
    // The transparency mode sits above the lowest bit of the flags, hence the shift by one. The 91
    // rule clears only a blend mode that comes with the alpha test: additive with the test, and
    // blend without it, stay as they are.
    const uint8_t blendTest = (eMaterial::TM_BLEND << 1) | eMaterial::ALPHA_TEST;
    const uint8_t addTest = (eMaterial::TM_ADDITIVE << 1) | eMaterial::ALPHA_TEST;
    const uint8_t blend = eMaterial::TM_BLEND << 1;
    struct Case {
        int version;
        uint8_t flags, loaded;
    } cases[] = {
        {91, blendTest | eMaterial::TWO_SIDED, eMaterial::ALPHA_TEST | eMaterial::TWO_SIDED},
        {92, blendTest, blendTest},
        {91, addTest, addTest},
        {91, blend, blend},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loadMaterial(materialAt(c.version, c.flags))->flags, c.loaded)
            << c.version << " " << int(c.flags);
}

TEST(Material, TexturesKeepTheirSharingThroughTheRecord)
{
    eRef<eTexture> t(new eTexture);
    t->flags = eTexture::CLAMP_S;
    // The constructor takes a texture or a bitmap, so the cast settles which one the reference
    // turns into.
    eRef<eMaterial> m(new eMaterial(static_cast<eTexture*>(t)));
    // An empty slot in the middle must keep its place, or the shared texture would come back at
    // index 1 instead of 2.
    m->textures.add(eRef<eTexture>());
    m->textures.add(t);
    eRef<eMaterial> back = loadMaterial(saveBytes(m));
    ASSERT_EQ(back->textures.count, 3);
    ASSERT_TRUE(back->textures[0]);
    EXPECT_EQ(back->textures[0]->flags, eTexture::CLAMP_S);
    EXPECT_FALSE(back->textures[1]);
    EXPECT_EQ(back->textures[2], back->textures[0]);
    // Two counts for the two slots, which shows that the texture was made once and that the loader
    // kept no reference.
    EXPECT_EQ(back->textures[0]->getRefCount(), 2);
    EXPECT_FALSE(back->state);
}

// Object references of another class, and counts beyond the file.
TEST(Material, BadRecordsAreFatal)
{
    // What follows the state: surface, name, transpLayer, alphaRef.
    const auto tail = [](ArchiveWriter& w) {
        // The surface is written in its newer form of one word and two halves, as the writer uses
        // the current version.
        w.u32(0).u16(0).u16(0);
        w.string("x");
        w.f32(0).f32(0);
    };
    struct Case {
        const char* what;
        std::function<void(ArchiveWriter&)> head; // textures, flags, state
        const char* message;
    } cases[] = {
        {"a state among the textures",
         [](ArchiveWriter& w) {
             // One texture is announced and a complete state follows in its place, so the reader
             // fails on the class and not on the length of the data.
             w.u32(1);
             w.newObject(0x1005);
             writeState(w, 137);
             w.u8(0).null();
         },
         "class eMaterialState where eTexture is expected"},
        {"a material as the state",
         [&](ArchiveWriter& w) {
             w.u32(0).u8(0);
             // The inner material is complete with its own tail; the tail of the outer one is
             // added in the loop below.
             w.newObject(0x1003);
             w.u32(0).u8(0).null();
             tail(w);
         },
         "class eMaterial where eMaterialState is expected"},
        {"a texture count beyond the file", [](ArchiveWriter& w) { w.u32(0x40000000); }, "archive count"},
    };
    for (const Case& c : cases) {
        ArchiveWriter w;
        w.newObject(0x1003);
        c.head(w);
        tail(w);
        const Bytes b = w.bytes();
        // The load runs in a child process, so the exit ends only that process and the next case
        // still runs.
        EXPECT_EXIT(loadBytes(b), ExitedWithCode(1), c.message) << c.what;
    }
}

TEST(Material, ConstructorsAndToString)
{
    // A null pointer fits both constructors, so the cast is needed to choose one.
    EXPECT_STREQ(*eMaterial(static_cast<eBitmap*>(nullptr)).toString(), " no texture<NORMAL><GRASS>");
    eMaterial none(static_cast<eTexture*>(nullptr));
    EXPECT_EQ(none.textures.count, 0);
    // The slot now exists but is empty, and the text must be the same as with no slot at all.
    none.textures.add(eRef<eTexture>());
    EXPECT_STREQ(*none.toString(), " no texture<NORMAL><GRASS>");

    eRef<eBitmap> bitmap(new eBitmap);
    eRef<eMaterial> m(new eMaterial(static_cast<eBitmap*>(bitmap)));
    ASSERT_EQ(m->textures.count, 1);
    // The bitmap constructor wraps the bitmap in a texture of its own.
    EXPECT_EQ(m->textures[0]->bitmap, bitmap);
    m->flags = eMaterial::TWO_SIDED;
    m->physicProp.surfaceType = 1;
    m->physicProp.soundMaterial = 0x2000;
    EXPECT_EQ(std::string(*m->toString()), "2sided " + std::string(*m->textures[0]->toString()) + "<ICE><METAL>");
}

TEST(Material, CloneSharesStateAndTextures)
{
    eRef<eTexture> t(new eTexture);
    eRef<eMaterial> m(new eMaterial(static_cast<eTexture*>(t)));
    m->state = new eMaterialState;
    m->flags = 11;
    m->name = "stone";
    m->physicProp.surfaceType = 0x2000000d;
    m->transpLayer = 2;
    m->alphaRef = 0.5f;
    // Both kinds of copy must share: even CopyAll makes a new material around the same state and
    // texture.
    for (eCloner::Type type : {eCloner::ShareData, eCloner::CopyAll}) {
        eCloner cloner(type);
        eRef<eMaterial> copy(cloner.clone(static_cast<eMaterial*>(m)));
        ASSERT_NE(copy, m);
        EXPECT_EQ(copy->state, m->state);
        ASSERT_EQ(copy->textures.count, 1);
        EXPECT_EQ(copy->textures[0], t);
        EXPECT_EQ(copy->flags, 11);
        EXPECT_STREQ(*copy->name, "stone");
        EXPECT_EQ(copy->physicProp.surfaceType, 0x2000000du);
        EXPECT_EQ(copy->transpLayer, 2.0f);
        EXPECT_EQ(copy->alphaRef, 0.5f);
        // Written through the original and read through the copy. The value differs between the
        // two rounds, so a leftover from the first cannot pass in the second.
        m->state->setA3DEnabled(type == eCloner::ShareData);
        EXPECT_EQ(copy->state->a3d, type == eCloner::ShareData);
    }
    // Both copies are gone by now and must have returned their counts: the state is held by m
    // alone, the texture by t and m.
    EXPECT_EQ(m->state->getRefCount(), 1);
    EXPECT_EQ(t->getRefCount(), 2);
}

TEST(Material, ApplyIsRemoved)
{
    EXPECT_EXIT(eMaterial().apply(nullptr, 0), ExitedWithCode(1), "removed");
}

TEST(MaterialState, Texts)
{
    eRef<eMaterialState> s(new eMaterialState);
    s->emissive = ePoint4(0.25f, 0.5f, 0.75f, 1);
    s->shininess = 12.5f;
    s->setA3DEnabled(false);
    char address[32];
    // The text shows the address as eight hex digits, so the pointer is cut to its low 32 bits
    // before printing.
    std::snprintf(address, sizeof address, "MS: 0x%08X: ", unsigned(uintptr_t(static_cast<eMaterialState*>(s))));
    EXPECT_EQ(std::string(*s->toString()),
              std::string(address) + "[---]E:[0.25,0.50,0.75,1.00] A:[0.50,0.50,0.50,1.00] D:[0.50,0.50,0.50,1.00] "
                                     "S:[0.00,0.00,0.00,1.00]/ 12.50.");
    s->setA3DEnabled(true);
    EXPECT_NE(std::string(*s->toString()).find(": [A3D]E:"), std::string::npos);

    std::ostringstream os;
    // The 8 leaves no trace in the text: these lines start without an indent, unlike those of a
    // material.
    s->dump(os, 8);
    EXPECT_EQ(os.str(), "material ambient:  (0.5, 0.5, 0.5, 1)\n"
                        "material diffuse:  (0.5, 0.5, 0.5, 1)\n"
                        "material specular: (0, 0, 0, 1)\n"
                        "material emissive: (0.25, 0.5, 0.75, 1)\n"
                        "material shinines: 12.5\n");
}

TEST(Material, Dump)
{
    struct Case {
        // Bits 1 and 2 hold the mode: 2 is blend, 4 additive, and 6 a mode without a name. Any
        // mode but opaque also prints "transparent".
        uint8_t flags;
        const char* text; // between "maps, " and the surface name
    } cases[] = {
        {0, "TM_OPAQUE, "},
        {1 | 2 | 8, "2sided, transparent, alphaTest, TM_BLEND, "},
        {4, "transparent, TM_ADDITIVE, "},
        {6, "transparent, TM_<unknown>, "},
    };
    for (const Case& c : cases) {
        eRef<eMaterial> m(new eMaterial);
        m->flags = c.flags;
        m->transpLayer = 1.5f;
        std::ostringstream os;
        m->dump(os, 2);
        // The heading is indented five more than the argument, so 2 gives seven spaces. The count
        // stays 1 because the cast to a bare pointer adds no reference.
        EXPECT_EQ(os.str(), "       Material: " + addressOf(static_cast<eMaterial*>(m)) + " / rc: 1: 0 maps, " + c.text +
                                "transpLayer: 1.5, <NORMAL><GRASS><no MS>\n");
    }

    // With a state, and with toggle 84 a line per texture.
    eRef<eTexture> t(new eTexture);
    eRef<eMaterial> m(new eMaterial(static_cast<eTexture*>(t)));
    m->textures.add(eRef<eTexture>());
    m->state = new eMaterialState;
    const std::string head = "     Material: " + addressOf(static_cast<eMaterial*>(m)) +
                             " / rc: 1: 2 maps, TM_OPAQUE, transpLayer: 0, <NORMAL><GRASS>" +
                             std::string(*m->state->toString()) + "\n";
    for (bool toggled : {false, true}) {
        // The toggle is global, so it is set in both rounds and put back to 0 after the loop;
        // otherwise later dumps would gain texture lines.
        esetKeyToggleCount(84, toggled ? 1 : 0);
        std::ostringstream os;
        m->dump(os, 0);
        EXPECT_EQ(os.str(), toggled ? head + "       " + std::string(*t->toString()) + "\n       <no texture>\n" : head);
    }
    esetKeyToggleCount(84, 0);
}
