// arctool: looks into archives and writes test archives.
//
//   arctool dump FILE          prints the header, then the tree of objects as
//                              the engine loads them: class names, strings,
//                              and references to what was met before
//   arctool demo OUT           saves a graph with shared strings, a shared
//                              object and a self-reference, prints the header
//                              in hex, loads it back and checks the sharing
//   arctool fixture NAME OUT   writes one of the fixtures below
//   arctool fixture list       names them
//   arctool script OUT         saves an actor running a script that extends
//                              another: a state tree three deep with default
//                              and terminal states, string sections at
//                              several depths, node paths; the derived tree is
//                              a clone of the base, as an extending script's is
//
// dump accepts the versions the game loads (84 to 137); --any-version before
// the file name accepts any.
#include "fixture/fixture.h"

#include "stateTree.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/messages.h"
#include "platform/vmuser.h"
#include "scene/engineRegistration.h"
#include "script/Actor.h"
#include "script/Namespace.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

using fixture::ArchiveWriter;
using fixture::Bytes;

namespace {

bool readFile(const char* path, Bytes& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

bool writeFile(const char* path, const Bytes& b)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return bool(out.flush());
}

// Prints the load as a tree.
class TreePrinter : public eArchive::Tracer {
public:
    void newObject(int index, const eTypeInfo* type) override
    {
        line("#%i %s", index, type->name);
        ++depth;
    }
    void endObject() override { --depth; }
    void reference(const char* form, int index) override { line("-> %s #%i", form, index); }
    void null(const char* form) override { line("null %s", form); }
    void newString(int index, const eString& text) override
    {
        std::string shown;
        for (int i = 0; i < text.length() && i < 60; ++i) {
            const unsigned char c = (unsigned char)(*text)[i];
            if (c < 32 || c == '"' || c == '\\' || c >= 127) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\x%02X", c);
                shown += esc;
            } else {
                shown += char(c);
            }
        }
        line("#%i \"%s\"%s (%i bytes)", index, shown.c_str(), text.length() > 60 ? "..." : "", text.length());
    }
    void newItem(int index) override
    {
        line("#%i item", index);
        ++depth;
    }

private:
    int depth = 0;

    void line(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        std::printf("%*s", 2 * depth, "");
        va_list ap;
        va_start(ap, format);
        std::vprintf(format, ap);
        va_end(ap);
        std::printf("\n");
    }
};

void printHeader(const Bytes& b)
{
    if (b.size() < 8) {
        std::printf("header: %zu bytes, too short\n", b.size());
        return;
    }
    const int version = int(fixture::get32(b, 4));
    std::printf("header: magic \"%.4s\", version %i", reinterpret_cast<const char*>(b.data()), version);
    if ((version > 10 || (version == 6 && b.size() == 150)) && b.size() >= 12)
        std::printf(", %u references\n", fixture::get32(b, 8));
    else
        std::printf(", no reference count (100000 allowed)\n");
}

// Registration and the key-data arena, as the game has them before it loads
// a level: keyed controllers keep their keys in the arena. The arena's set-up
// report is kept out of the dump.
void setUpAsTheGame()
{
    engineRegistration();
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0)
        dup2(null, 1);
    vminit();
    vmbeginLoad();
    std::fflush(stdout);
    if (saved >= 0 && null >= 0)
        dup2(saved, 1);
    if (null >= 0)
        close(null);
    if (saved >= 0)
        close(saved);
}

int dump(const char* path, bool anyVersion)
{
    Bytes b;
    if (!readFile(path, b)) {
        std::fprintf(stderr, "arctool: cannot read %s\n", path);
        return 1;
    }
    printHeader(b);
    setUpAsTheGame();
    eArchiveMemoryBlock block;
    block.data = b.data();
    block.size = unsigned(b.size());
    TreePrinter printer;
    eArchive ar;
    ar.tracer = &printer;
    ar.load(block.name());
    ar.loadBegin(anyVersion ? INT_MIN : eArchive::kOldestVersion, anyVersion ? INT_MAX : eArchive::kCurrentVersion,
                 false);
    eSerializable* root = nullptr;
    ar.serializeObject(root);
    const unsigned left = ar.bytesLeft();
    std::printf("%i references handed out; %u bytes after the root\n", ar.handedOut(), left);
    ar.loadClose();
    if (auto* counted = dynamic_cast<eRefCounter*>(root))
        eRef<eRefCounter> last(counted); // lets the graph go
    else
        delete dynamic_cast<eObject*>(root);
    return 0;
}

Bytes save(eObject* root)
{
    eArchive ar;
    ar.saveBegin(eArchive::kCurrentVersion, false);
    ar.serializeObject(root);
    ar.saveClose();
    return Bytes(ar.buffer, ar.buffer + ar.fill);
}

int demo(const char* out)
{
    // root: named "root", sent by itself, holding a child; the child holds a
    // text; a sibling shares the root's name buffer and the same text object.
    eRef<eRefMsg> root(new eRefMsg("root", nullptr));
    eRef<eObjectMsg> child(new eObjectMsg("child", nullptr));
    eRef<eRefMsg> sibling(new eRefMsg(root->name, nullptr));
    eRef<eString2> text(new eString2("shared text"));
    root->sender = root;
    root->param = child;
    child->param = text;
    child->sender = sibling;
    sibling->param = text;
    sibling->sender = root;
    const Bytes b = save(root);
    if (!writeFile(out, b)) {
        std::fprintf(stderr, "arctool: cannot write %s\n", out);
        return 1;
    }
    std::printf("%s: %zu bytes\nheader:", out, b.size());
    for (size_t i = 0; i < 12; ++i)
        std::printf(" %02X", b[i]);
    std::printf("\n");
    printHeader(b);

    eArchiveMemoryBlock block;
    block.data = b.data();
    block.size = unsigned(b.size());
    eRef<eRefMsg> back(dynamic_cast<eRefMsg*>(eArchive::load(block.name(), 84, 137, false)));
    auto* c = dynamic_cast<eObjectMsg*>(static_cast<eRefCounter*>(back->param));
    auto* s = dynamic_cast<eRefMsg*>(c ? c->sender : nullptr);
    eRef<eRefMsg> keep(s); // reached only as a sender
    const bool self = back->sender == back;
    const bool sharedObject = s && static_cast<eRefCounter*>(s->param) == static_cast<eRefCounter*>(c->param);
    const bool sharedString = s && s->name.getBuffer() == back->name.getBuffer();
    const bool backToRoot = s && s->sender == back;
    std::printf("root refers to itself: %s\n", self ? "yes" : "NO");
    std::printf("child and sibling hold one text object: %s\n", sharedObject ? "yes" : "NO");
    std::printf("root and sibling share one name buffer: %s\n", sharedString ? "yes" : "NO");
    std::printf("sibling was sent by the root: %s\n", backToRoot ? "yes" : "NO");
    return self && sharedObject && sharedString && backToRoot ? 0 : 1;
}

// Walker { default Stand { default Idle { default Breathe, Look } }, terminal Fall },
// and Hero extending it: a clone of Walker's tree (each state inheriting the
// one it was cloned from) with a state and settings of its own. No gadgets:
// no concrete gadget class is registered for their declarations to name.
int script(const char* out)
{
    eRef<Namespace> base(new Namespace);
    base->setName("Walker");
    base->setDepth(0);
    base->addStringProp("misc", new StringProperty("mesh", "walker"));
    base->addStringProp("misc", new StringProperty("radius", "0.5"));
    State* stand = addState(base, "Stand", true);
    State* idle = addState(stand, "Idle", true);
    State* breathe = addState(idle, "Breathe", true);
    addState(idle, "Look", false);
    addState(base, "Fall", false)->setTerminal(true);
    idle->addStringProp("anim", new StringProperty("loop", "on"));
    idle->addStringProp("anim", new StringProperty("speed", "1.25"));
    breathe->addStringProp("sound", new StringProperty("step", "breath"));
    breathe->addStringProp("anim", new StringProperty("blend", "3"));
    base->addNodePath("body");
    base->addNodePath("body/head");
    base->setNumNodes(2);

    eCloner cloner(eCloner::CopyAll);
    eRef<Namespace> hero(cloner.clone(base));
    hero->setName("Hero");
    hero->setBase(base);
    hero->setPersistent(true);
    hero->addStringProp("misc", new StringProperty("mesh", "hero"));
    State* wave = addState(hero->getChild("Stand"), "Wave", false);
    wave->addStringProp("anim", new StringProperty("loop", "off"));
    hero->addNodePath("body/hand");
    hero->setNumNodes(3);

    eRef<Actor> actor(new Actor("hero"));
    actor->setScriptName("hero.def");
    actor->setNamespace(hero);
    const Bytes b = save(actor);
    if (!writeFile(out, b)) {
        std::fprintf(stderr, "arctool: cannot write %s\n", out);
        return 1;
    }
    std::printf("%s: %zu bytes\n", out, b.size());
    return 0;
}

// ---- fixtures

// One message record: name, word, sender null, then the caller's parameter.
void message(ArchiveWriter& w, unsigned uid, const char* name)
{
    w.newObject(uid);
    w.string(name);
    w.u32(0).null();
}

struct Fixture {
    const char* name;
    const char* what;
    void (*write)(ArchiveWriter&);
    int version;
};

const Fixture kFixtures[] = {
    {"messages", "one of each message class and both boxed values",
     [](ArchiveWriter& w) {
         // A chain: each message is the sender of the one before, and the
         // counted parameters hold the boxed values.
         w.newObject(eRefMsg_ClassID);
         w.string("ref");
         w.u32(0);
         {
             w.newObject(eObjectMsg_ClassID); // sender
             w.string("obj");
             w.u32(1);
             {
                 w.newObject(eIntMsg_ClassID);
                 w.string("int");
                 w.u32(2);
                 {
                     w.newObject(eBoolMsg_ClassID);
                     w.string("bool");
                     w.u32(3);
                     {
                         w.newObject(eStringMsg_ClassID);
                         const int name = w.string("string");
                         w.u32(4);
                         message(w, eRangeMsg_ClassID, "range");
                         w.stringRef(name);
                     }
                     w.u8(1);
                 }
                 w.i32(-7);
             }
             w.newObject(eString2_ClassID); // parameter
             w.string("text");
         }
         message(w, eFloatMsg_ClassID, "float"); // parameter
         w.f32(1.5f);
     },
     137},
    {"selfref", "a message sent by itself",
     [](ArchiveWriter& w) {
         const int root = w.newObject(eFloatMsg_ClassID);
         w.string("self");
         w.u32(0).ref(root).f32(2);
     },
     137},
    {"shared-strings", "a string message whose parameter shares its name's buffer",
     [](ArchiveWriter& w) {
         w.newObject(eStringMsg_ClassID);
         const int name = w.string("hello");
         w.u32(0).null().stringRef(name);
     },
     137},
    {"oldest", "a float message of the oldest version read", [](ArchiveWriter& w) {
         message(w, eFloatMsg_ClassID, "old");
         w.f32(1);
     },
     84},
    {"version6", "version 6, 150 bytes: the count word is read", [](ArchiveWriter& w) {
         w.withCount(true);
         w.newObject(eString2_ClassID);
         w.string(std::string(122, 'v'));
     },
     6},
    {"bad-magic", "not \"vorn\"", [](ArchiveWriter& w) { w.setMagic("VORN"); }, 137},
    {"too-new", "version 138", [](ArchiveWriter& w) { message(w, eMsg_ClassID, "x"); }, 138},
    {"bad-reference", "a sender numbered later than it is used", [](ArchiveWriter& w) {
         w.newObject(eRefMsg_ClassID);
         w.string("m");
         w.u32(0).ref(5).null();
     },
     137},
    {"too-many-references", "more objects than the header announces", [](ArchiveWriter& w) {
         w.setCount(2);
         message(w, eRefMsg_ClassID, "m");
         w.newObject(eFloat_ClassID);
         w.f32(1);
     },
     137},
    {"long-string", "a string longer than the file", [](ArchiveWriter& w) {
         w.newObject(eString2_ClassID);
         w.u32(0).u32(1000000).u32(0);
     },
     137},
    {"wrong-class", "a plain object where a counted one belongs", [](ArchiveWriter& w) {
         message(w, eRefMsg_ClassID, "m");
         w.newObject(eObject_ClassID);
     },
     137},
    {"string-as-object", "an object reference naming a string", [](ArchiveWriter& w) {
         w.newObject(eRefMsg_ClassID);
         w.string("m");
         w.u32(0).ref(1);
     },
     137},
    {"unknown-class", "a class id nobody registered", [](ArchiveWriter& w) { w.newObject(0xDEADBEEF); }, 137},
    {"abstract-class", "the reflection message, which is never made from a record",
     [](ArchiveWriter& w) { w.newObject(eEnumMsg_ClassID); }, 137},
    {"truncated", "a file ending inside a record", [](ArchiveWriter& w) { w.newObject(eFloat_ClassID); }, 137},
};

int writeFixture(const char* name, const char* out)
{
    for (const Fixture& f : kFixtures) {
        if (std::strcmp(f.name, name) != 0)
            continue;
        ArchiveWriter w(f.version);
        f.write(w);
        if (!writeFile(out, w.bytes())) {
            std::fprintf(stderr, "arctool: cannot write %s\n", out);
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "arctool: no fixture '%s' (arctool fixture list)\n", name);
    return 1;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: arctool dump [--any-version] FILE\n"
                 "       arctool demo OUT\n"
                 "       arctool fixture NAME OUT\n"
                 "       arctool fixture list\n"
                 "       arctool script OUT\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0)
        return dump(argv[2], false);
    if (argc == 4 && std::strcmp(argv[1], "dump") == 0 && std::strcmp(argv[2], "--any-version") == 0)
        return dump(argv[3], true);
    if (argc == 3 && std::strcmp(argv[1], "demo") == 0)
        return demo(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "script") == 0)
        return script(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "fixture") == 0 && std::strcmp(argv[2], "list") == 0) {
        for (const Fixture& f : kFixtures)
            std::printf("%-20s %s\n", f.name, f.what);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "fixture") == 0)
        return writeFixture(argv[2], argv[3]);
    return usage();
}
