// Object model: the registry's rules, type tests along the registry chain,
// sending, the counted reference and the instance counter.
#include "core/Array.h"
#include "core/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::ExitedWithCode;

namespace {

// A class whose registry parent is not its C++ base: type tests must follow
// the record, not the language's own type information.
class RegChild : public eRefCounter {
    E_TYPE(RegChild)
};

// Records the messages it hears and answers 1 to "ping".
class Receiver : public eRefCounter {
    E_TYPE(Receiver)
    E_HANDLER()
public:
    std::vector<std::string> heard;
};

// Destroying one sets a flag, so ownership changes can be observed.
class Tracked : public eRefCounter {
    E_TYPE(Tracked)
public:
    bool* destroyed = nullptr;
    eRef<Tracked> next;
    ~Tracked() override
    {
        if (destroyed)
            *destroyed = true;
    }
};

} // namespace

E_REGISTER_CLASS(RegChild, 0x7E0C0001, eMsg, &eObject::handler)
E_REGISTER_CLASS(Receiver, 0x7E0C0002, eRefCounter, &Receiver::handler)
E_REGISTER_CLASS(Tracked, 0x7E0C0003, eRefCounter, &eObject::handler)

int Receiver::handler(eObject* self, eMsg* msg)
{
    if (self)
        static_cast<Receiver*>(self)->heard.push_back(*msg->name);
    if (msg->name == "ping")
        return 1;
    return eRefCounter::handler(self, msg);
}

TEST(Registry, RootRecordsAndClassIds)
{
    struct Row {
        const eTypeInfo* info;
        unsigned id;
        const char* name;
        unsigned uid;
        const eTypeInfo* parent;
        int isInterface;
        bool makesObject;
    };
    const Row rows[] = {
        {&eInterface::_TypeInfo, eInterface_InterfaceID, "eInterface", 0x80000001, nullptr, 1, false},
        {&eSerializable::_TypeInfo, eSerializable_InterfaceID, "eSerializable", 0x80000002, nullptr, 1, false},
        {&eObject::_TypeInfo, eObject_ClassID, "eObject", 0x1, nullptr, 0, true},
        {&eRefCounter::_TypeInfo, eRefCounter_ClassID, "eRefCounter", 0x200D, &eObject::_TypeInfo, 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.id, r.uid);
        EXPECT_EQ(r.info->uid, r.uid);
        EXPECT_EQ(r.info->parent, r.parent);
        EXPECT_EQ(r.info->isInterface, r.isInterface);
        EXPECT_EQ(eTypeInfo::getTypeInfoByName(r.name), r.info);
        EXPECT_EQ(eTypeInfo::getTypeInfoByUID(r.uid), r.info);
        eObject* made = r.info->newObject();
        EXPECT_EQ(made != nullptr, r.makesObject);
        if (made) {
            EXPECT_EQ(made->getType(), r.info);
            delete made;
        }
    }
}

TEST(Registry, FatalRegistrations)
{
    static eTypeInfo nameA("TestSameName", 0x7E0C1001, &eObject::_TypeInfo, nullptr, nullptr, false);
    static eTypeInfo nameB("TestSameName", 0x7E0C1002, &eObject::_TypeInfo, nullptr, nullptr, false);
    static eTypeInfo uidA("TestUidA", 0x7EAB, &eObject::_TypeInfo, nullptr, nullptr, false);
    static eTypeInfo uidB("TestUidB", 0x7EAB, &eObject::_TypeInfo, nullptr, nullptr, false);
    static eTypeInfo engineName("eRefCounter", 0x7E0C1003, &eObject::_TypeInfo, nullptr, nullptr, false);
    static eTypeInfo engineUid("TestEngineUid", 0x200D, &eObject::_TypeInfo, nullptr, nullptr, false);
    static eTypeInfo smallUid("TestSmallUid", 0x1, &eObject::_TypeInfo, nullptr, nullptr, false);
    struct Row {
        eTypeInfo* first;
        eTypeInfo* second;
        const char* message;
    };
    const Row rows[] = {
        {&nameA, &nameB, "Object::registerTypeInfo\\(\\): class/interface TestSameName is duplicated\\."},
        {&uidA, &uidB,
         "Object::registerTypeInfo\\(\\): class/interface TestUidB has duplicated uid 0x7EAB "
         "\\(see class/interface TestUidA\\)\\."},
        {nullptr, &engineName, "class/interface eRefCounter is duplicated\\."},
        {nullptr, &engineUid, "class/interface TestEngineUid has duplicated uid 0x200D \\(see class/interface eRefCounter\\)\\."},
        {nullptr, &smallUid, "class/interface TestSmallUid has duplicated uid 0x0001 \\(see class/interface eObject\\)\\."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.message);
        EXPECT_EXIT(
            {
                if (r.first)
                    eTypeInfo::registerTypeInfo(r.first);
                eTypeInfo::registerTypeInfo(r.second);
            },
            ExitedWithCode(1), r.message);
    }
}

TEST(Registry, AcceptedRegistrations)
{
    // The registry is the process's own: the records added here leave it
    // again, so a second run registers them afresh.
    struct RegistryScope {
        eArray<eTypeInfo*> before;
        RegistryScope()
        {
            for (eTypeInfo* t : *eTypeInfo::_RegisteredTypeInfos)
                before.add(t);
        }
        ~RegistryScope()
        {
            eTypeInfo::_RegisteredTypeInfos->create(0, 0);
            for (eTypeInfo* t : before)
                eTypeInfo::_RegisteredTypeInfos->add(t);
        }
    } registry;
    static eTypeInfo same("TestSameRecord", 0x7E0C2001, &eObject::_TypeInfo, nullptr, nullptr, false);
    static eTypeInfo exemptA("TestExemptA", eNoUID, &eObject::_TypeInfo, nullptr, nullptr, false);
    static eTypeInfo exemptB("TestExemptB", eNoUID, &eObject::_TypeInfo, nullptr, nullptr, false);
    static eTypeInfo lower("testcase", 0x7E0C2002, &eObject::_TypeInfo, nullptr, nullptr, false);
    static eTypeInfo upper("TestCase", 0x7E0C2003, &eObject::_TypeInfo, nullptr, nullptr, false);
    struct Row {
        eTypeInfo* first;
        eTypeInfo* second;
        int added;
    };
    const Row rows[] = {
        {&same, &same, 1},        // the same record again: a notice only
        {&exemptA, &exemptB, 2},  // 0xFFFFFFFF is not a duplicate uid
        {&lower, &upper, 2},      // names differ only in case
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.second->name);
        const int before = eTypeInfo::_RegisteredTypeInfos->length();
        testing::internal::CaptureStdout();
        EXPECT_EQ(eTypeInfo::registerTypeInfo(r.first), r.first->uid);
        EXPECT_EQ(eTypeInfo::registerTypeInfo(r.second), r.second->uid);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(eTypeInfo::_RegisteredTypeInfos->length(), before + r.added);
        EXPECT_EQ(out.find(r.second->name) != std::string::npos, r.added == 1) << out;
        EXPECT_EQ(eTypeInfo::getTypeInfoByName(r.first->name), r.first);
        EXPECT_EQ(eTypeInfo::getTypeInfoByName(r.second->name), r.second);
    }
    EXPECT_EQ(eTypeInfo::getTypeInfoByName("TESTCASE"), nullptr);
    EXPECT_EQ(eTypeInfo::getTypeInfoByName("eobject"), nullptr);
    // Lookups by uid answer the first record in registration order (engine
    // classes written without a class id share this uid too).
    const eTypeInfo* firstExempt = nullptr;
    for (eTypeInfo* t : *eTypeInfo::_RegisteredTypeInfos)
        if (t->uid == eNoUID && !firstExempt)
            firstExempt = t;
    EXPECT_NE(firstExempt, &exemptB);
    EXPECT_EQ(eTypeInfo::getTypeInfoByUID(eNoUID), firstExempt);
}

TEST(Registry, UnknownUidIsFatal)
{
    EXPECT_EXIT(eTypeInfo::getTypeInfoByUID(0x7E0CFFFF), ExitedWithCode(1),
                "TypeInfo::getTypeInfo\\(\\): TypeInfo for Index 0x7E0CFFFF not found\\.");
}

TEST(Registry, TypeTestsFollowTheRegistryChain)
{
    RegChild child;
    eRefCounter counter;
    struct Row {
        const eObject* object;
        const eTypeInfo* type;
        bool expected;
    };
    const Row rows[] = {
        {&child, &RegChild::_TypeInfo, true},
        {&child, &eMsg::_TypeInfo, true}, // the record's parent, not the C++ base
        {&child, &eRefCounter::_TypeInfo, true},
        {&child, &eObject::_TypeInfo, true},
        {&child, &eSerializable::_TypeInfo, false},
        {&child, &eInterface::_TypeInfo, false},
        {&counter, &eRefCounter::_TypeInfo, true},
        {&counter, &eMsg::_TypeInfo, false},
        {&counter, &RegChild::_TypeInfo, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.object->getType()->getName()) + " / " + r.type->getName());
        EXPECT_EQ(r.object->instanceOf(r.type), r.expected);
    }
    EXPECT_TRUE(eMsg::_TypeInfo.isSpecializationOf(&eMsg::_TypeInfo));
    EXPECT_FALSE(eObject::_TypeInfo.isSpecializationOf(&eRefCounter::_TypeInfo));
}

TEST(Send, SetsTheSenderCountsAndReturnsTheAnswer)
{
    eObject plain;
    eObject first, second;
    eRef<Receiver> receiver(new Receiver);
    eMsg ping("ping"), other("other");

    const unsigned sends = eObject_SendCount;
    EXPECT_EQ(first.send(&plain, &ping), -1); // nothing handled
    EXPECT_EQ(ping.sender, &first);
    EXPECT_EQ(second.send(receiver, &ping), 1);
    EXPECT_EQ(ping.sender, &second);
    EXPECT_EQ(first.send(receiver, &other), -1);
    EXPECT_EQ(eObject_SendCount, sends + 3);
    EXPECT_EQ(receiver->heard, (std::vector<std::string>{"ping", "other"}));
    // The class itself can be asked, with no object.
    EXPECT_EQ(Receiver::_TypeInfo.handler(nullptr, &ping), 1);
}

TEST(Ref, CountsAndOwnership)
{
    const int live = eObject::_InstanceCount;
    bool aGone = false, bGone = false;
    Tracked* a = new Tracked;
    a->destroyed = &aGone;
    EXPECT_EQ(a->getRefCount(), 0);
    EXPECT_EQ(eObject::_InstanceCount, live + 1);
    {
        eRef<Tracked> r(a);
        eRef<Tracked> copy(r);
        EXPECT_EQ(a->getRefCount(), 2);
        copy = a;      // the object it already holds
        copy = copy;   // itself
        EXPECT_EQ(a->getRefCount(), 2);
        copy = nullptr;
        EXPECT_EQ(a->getRefCount(), 1);

        // Replacing the only reference destroys the old object.
        Tracked* b = new Tracked;
        b->destroyed = &bGone;
        r = b;
        EXPECT_TRUE(aGone);
        EXPECT_EQ(b->getRefCount(), 1);
        EXPECT_EQ(static_cast<Tracked*>(r), b);
    }
    EXPECT_TRUE(bGone);
    EXPECT_EQ(eObject::_InstanceCount, live);
}

TEST(Ref, ReplacingWithAnObjectOnlyTheOldOneHolds)
{
    bool parentGone = false, childGone = false;
    eRef<Tracked> r(new Tracked);
    r->destroyed = &parentGone;
    r->next = new Tracked;
    r->next->destroyed = &childGone;
    r = r->next; // the parent dies; the child must survive the exchange
    EXPECT_TRUE(parentGone);
    EXPECT_FALSE(childGone);
    EXPECT_EQ(r->getRefCount(), 1);
    r = nullptr;
    EXPECT_TRUE(childGone);
}

TEST(Ref, CopiesOfCountedObjectsStartUnowned)
{
    eRef<eRefCounter> r(new eRefCounter);
    r->mkRef();
    eRefCounter copy(*r);
    EXPECT_EQ(copy.getRefCount(), 0);
    r->unRef();
}

TEST(WeakRef, ReadsNullOnceTheObjectDies)
{
    eRef<Tracked> a(new Tracked), b(new Tracked);
    eWeakRef<Tracked> w1(a), w2(a), w3;
    {
        eWeakRef<Tracked> inner(a);
        w3 = inner; // a copy joins the object's list; inner then leaves it
    }
    eWeakRef<Tracked> moved(b);
    moved = a; // leaves b's list, joins a's
    EXPECT_EQ(a->getRefCount(), 1); // weak handles do not count
    a = nullptr;
    for (Tracked* p : {w1.get(), w2.get(), w3.get(), moved.get()})
        EXPECT_EQ(p, nullptr);

    // Handles that died first left b's list: b dies without touching them.
    {
        eWeakRef<Tracked> gone(b);
        eWeakRef<Tracked> copy(gone);
    }
    eWeakRef<Tracked> last(b);
    // Handles in an array survive its growth.
    eArray<eWeakRef<Tracked>> many;
    for (int i = 0; i < 40; ++i)
        many.add(eWeakRef<Tracked>(b));
    b = nullptr;
    EXPECT_EQ(last.get(), nullptr);
    for (const eWeakRef<Tracked>& w : many)
        EXPECT_EQ(w.get(), nullptr);

    // A copied object starts without the original's handles.
    eRef<eRefCounter> c(new eRefCounter);
    eWeakRef<eRefCounter> toC(c);
    {
        eRefCounter copy(*c);
    }
    EXPECT_EQ(toC.get(), static_cast<eRefCounter*>(c));
}
