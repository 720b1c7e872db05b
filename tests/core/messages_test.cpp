// Messages and boxed values: their records, factories, ownership and the
// class-level "enum" query.
#include "core/Cloner.h"
#include "core/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Finds each class by its uid, compares its type record with the table, then makes an object
// through the record and checks its initial state.
TEST(Messages, RecordsAndFactories)
{
    struct Row {
        const char* name;
        unsigned uid;
        unsigned classId;
        const char* parent;
        // False where newObject() must return null.
        bool factory;
    };
    const Row rows[] = {
        {"eMsg", 0x1020F040, eMsg_ClassID, "eRefCounter", true},
        {"eFloatMsg", 0x1020F041, eFloatMsg_ClassID, "eMsg", true},
        {"eStringMsg", 0x1020F042, eStringMsg_ClassID, "eMsg", true},
        {"eEnumMsg", 0x1020F043, eEnumMsg_ClassID, "eMsg", false},
        {"ePoint3Msg", 0x1020F044, ePoint3Msg_ClassID, "eMsg", true},
        {"eBoolMsg", 0x1020F045, eBoolMsg_ClassID, "eMsg", true},
        {"eIntMsg", 0x1020F046, eIntMsg_ClassID, "eMsg", true},
        {"eBoxMsg", 0x1020F047, eBoxMsg_ClassID, "eMsg", true},
        {"eQuatMsg", 0x1020F048, eQuatMsg_ClassID, "eMsg", true},
        {"eRefMsg", 0x1020F049, eRefMsg_ClassID, "eMsg", true},
        {"eObjectMsg", 0x1020F050, eObjectMsg_ClassID, "eRefMsg", true},
        {"eRangeMsg", 0x1020F051, eRangeMsg_ClassID, "eMsg", true},
        {"eFloat", 0x1020F152, eFloat_ClassID, "eRefCounter", true},
        {"eString2", 0x1320F152, eString2_ClassID, "eRefCounter", true},
        {"eFloatPair", 0x1020F153, eFloatPair_ClassID, "eRefCounter", true},
        {"eFloatTriple", 0x1020F154, eFloatTriple_ClassID, "eRefCounter", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const eTypeInfo* info = eTypeInfo::getTypeInfoByUID(r.uid);
        EXPECT_STREQ(info->getName(), r.name);
        // The table spells the uid out as a number, so a changed class ID constant fails here or
        // at the lookup above.
        EXPECT_EQ(r.classId, r.uid);
        EXPECT_STREQ(info->parent->getName(), r.parent);
        // None of these classes has a handler of its own, so the record must carry the one from
        // eObject.
        EXPECT_EQ(info->handler, &eObject::handler);
        eObject* made = info->newObject();
        // Checks both directions: a missing object where a factory is expected, and an object
        // where none is. A mismatch ends the whole test, not just this row.
        ASSERT_EQ(made != nullptr, r.factory);
        if (!made)
            continue;
        // The cast holds for every row, because each parent chain in the table leads to
        // eRefCounter.
        eRefCounter* counted = static_cast<eRefCounter*>(made);
        // A new object starts with no references, and this raw pointer adds none. That is why the
        // loop ends with a plain delete instead of unRef().
        EXPECT_EQ(counted->getRefCount(), 0);
        EXPECT_EQ(made->getType(), info);
        eMsg probe("anything");
        // A message that no handler recognises is answered with -1.
        EXPECT_EQ(made->vhandler(&probe), -1);
        // The boxed values at the end of the table are not messages and have no name or sender, so
        // the cast needs this test.
        if (made->instanceOf(&eMsg::_TypeInfo)) {
            EXPECT_EQ(static_cast<eMsg*>(made)->name, "");
            EXPECT_EQ(static_cast<eMsg*>(made)->sender, nullptr);
        }
        delete made;
    }
    EXPECT_FLOAT_EQ(eFloat().value, 0.0f);
    EXPECT_EQ(eString2().text, "");
    const eFloatPair pair;
    EXPECT_EQ(pair.first, 0.0f);
    EXPECT_EQ(pair.second, 0.0f);
    // Goes through the conversion of eFloatTriple to ePoint3.
    const ePoint3 zero = eFloatTriple();
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    eRangeMsg range;
    EXPECT_EQ(range.from, 0.0f);
    EXPECT_EQ(range.to, 0.0f);
    EXPECT_EQ(eRefMsg().param, nullptr);
    EXPECT_EQ(eEnumMsg().name, "enum");
}

TEST(Messages, NameSharesAndParametersAreOwned)
{
    // Taken before the inner block, so that the count after it shows whether everything made
    // inside has gone again.
    const int live = eObject::_InstanceCount;
    {
        eString name("show");
        eStringMsg msg(name, eString("text"));
        // Comparing buffer pointers proves that the name is shared, where comparing the text would
        // also accept a copy.
        EXPECT_EQ(msg.name.getBuffer(), name.getBuffer());
        EXPECT_EQ(msg.param, "text");

        // Held only by a raw pointer at count 0 until the messages take it. At the end of the
        // block obj goes first and drops the count from 2 to 1, then ref drops it to 0, which
        // frees the value. Deleting it here as well would free it twice.
        eFloat* value = new eFloat(3.0f);
        eRefMsg ref("set", value);
        EXPECT_EQ(value->getRefCount(), 1);
        eObjectMsg obj("set", value);
        EXPECT_EQ(value->getRefCount(), 2);
        EXPECT_TRUE(obj.instanceOf(&eRefMsg::_TypeInfo));
    }
    EXPECT_EQ(eObject::_InstanceCount, live);
}

TEST(Messages, String2SharesAndStaysWhenTheSourceChanges)
{
    eString s("option");
    eRef<eString2> boxed(new eString2(s));
    EXPECT_EQ(boxed->text.getBuffer(), s.getBuffer());
    // One reference belongs to s and the other to the boxed text.
    EXPECT_EQ(s.getBuffer()->refCount, 2);
    // The append must give s a buffer of its own, since writing into the shared one would change
    // the boxed text too.
    s += "-x";
    EXPECT_EQ(boxed->text, "option");
    // The conversion back to eString shares the buffer again instead of copying the text.
    const eString back = *boxed;
    EXPECT_EQ(back.getBuffer(), boxed->text.getBuffer());
}

TEST(Messages, BoxedValuesClone)
{
    eRef<eFloat> f(new eFloat(1.25f));
    // Raises the source's count to 2, so that a count copied into the clone could not pass for the
    // expected 1. The unRef() further down balances it.
    f->mkRef();
    eRef<eString2> s(new eString2(eString("txt")));
    eCloner cloner(eCloner::ShareData);
    eRef<eFloat> fc = cloner.clone(f);
    eRef<eString2> sc = cloner.clone(s);
    EXPECT_NE(static_cast<eFloat*>(fc), static_cast<eFloat*>(f));
    EXPECT_FLOAT_EQ(fc->value, 1.25f);
    EXPECT_EQ(fc->getRefCount(), 1); // only the reference above; the source's count is not copied
    EXPECT_EQ(sc->text.getBuffer(), s->text.getBuffer());
    f->unRef();

    eRef<eFloatTriple> t(new eFloatTriple(1.0f, 2.0f, 3.0f));
    eRef<eFloatPair> p(new eFloatPair(4.0f, 5.0f));
    eRef<eFloatTriple> tc = cloner.clone(t);
    eRef<eFloatPair> pc = cloner.clone(p);
    // Stops the test unless the clones are separate objects, since the changes below would
    // otherwise hit source and clone alike.
    ASSERT_NE(static_cast<eFloatTriple*>(tc), static_cast<eFloatTriple*>(t));
    ASSERT_NE(static_cast<eFloatPair*>(pc), static_cast<eFloatPair*>(p));
    // Changing the sources after cloning shows that the clones hold their own floats.
    t->x = 9.0f;
    p->first = 9.0f;
    EXPECT_EQ(std::vector<float>({tc->x, tc->y, tc->z, pc->first, pc->second}),
              std::vector<float>({1.0f, 2.0f, 3.0f, 4.0f, 5.0f}));
}

namespace {

// What a class publishes when asked "enum".
class Vocabulary : public eEnumMsg {
public:
    // Kept in call order, so the test checks the sequence of the words as well as their content.
    std::vector<std::string> items;
    void enumName(const char* name) override { items.push_back(std::string("name ") + name); }
    // The type may be null, and then only the name is recorded: "msg hush", but "msg say
    // eString2".
    void enumMsg(const char* name, const eTypeInfo* type) override
    {
        items.push_back(std::string("msg ") + name + (type ? std::string(" ") + type->getName() : ""));
    }
    void enumIConst(const char* name, int value) override
    {
        items.push_back(std::string("const ") + name + " " + std::to_string(value));
    }
};

// A class answering "enum" by publishing its words, then passing it on.
class Speaker : public eRefCounter {
    E_TYPE(Speaker)
    E_HANDLER()
};

} // namespace

// The test below finds the class by this name and calls the handler given here through the type
// record.
E_REGISTER_CLASS(Speaker, 0x7E0C3001, eRefCounter, &Speaker::handler)

int Speaker::handler(eObject* self, eMsg* msg)
{
    // This branch must not touch self, which is null when the class itself is asked instead of an
    // object.
    if (msg->instanceOf(&eEnumMsg::_TypeInfo)) {
        eEnumMsg* e = static_cast<eEnumMsg*>(msg);
        e->enumName("speaker");
        e->enumMsg("say", &eString2::_TypeInfo);
        e->enumMsg("hush", nullptr);
        // Vocabulary does not override this call, nor enumAutoFProp3 or enumShift, so they fall to
        // eEnumMsg and record nothing.
        e->enumEvent("said", nullptr);
        e->enumAutoFProp3("volume", 4, 0.5f);
        e->enumIConst("LOUD", 3);
        e->enumShift(&eFloat::_TypeInfo);
    }
    // An "enum" message goes on to the parent as well, and the parent's answer, -1 in the test, is
    // the result.
    return eRefCounter::handler(self, msg);
}

TEST(Messages, ClassLevelEnumThroughTheStaticHandler)
{
    const eTypeInfo* info = eTypeInfo::getTypeInfoByName("Speaker");
    ASSERT_NE(info, nullptr);
    Vocabulary v;
    // No Speaker object exists here; the null self stands for the class.
    EXPECT_EQ(info->handler(nullptr, &v), -1);
    // Four items from seven calls, as only the overridden ones are recorded.
    EXPECT_EQ(v.items, (std::vector<std::string>{"name speaker", "msg say eString2", "msg hush", "const LOUD 3"}));

    eEnumMsg plain; // hears every call and does nothing
    EXPECT_EQ(info->handler(nullptr, &plain), -1);
}
