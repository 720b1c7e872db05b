// The object model: the root classes, the counted reference and the run-time
// type registry. Every class that is created by number or name, sent messages,
// archived or cloned registers one type record from its source file's static
// initialiser; type tests follow the registry's parent chain, which the class
// writing the record chooses and which need not be its C++ base.
#pragma once

class eArchive;
class eCloner;
class eMsg;
class eObject;
template <class T>
class eArray;

using eNewObjectFunc = eObject* (*)();
using eHandlerFunc = int (*)(eObject* self, eMsg* msg);

// The run-time type record of a class. Records are static objects filled at
// compile time, so a record may name a parent whose source file registers later.
class eTypeInfo {
public:
    unsigned uid;           // the class id written in archives
    const char* name;       // not copied
    const eTypeInfo* parent;
    int isInterface;        // 0 or 1
    eNewObjectFunc factory; // null result for interfaces and abstract classes
    eHandlerFunc handler;   // the class's static message handler; self may be null

    constexpr eTypeInfo(const char* name, unsigned uid, const eTypeInfo* parent, eNewObjectFunc factory,
                        eHandlerFunc handler, bool isInterface)
        : uid(uid), name(name), parent(parent), isInterface(isInterface ? 1 : 0), factory(factory), handler(handler)
    {
    }

    // Adds the record and returns its uid. A second record with the same name,
    // or with the same uid other than 0xFFFFFFFF, is fatal; the same record
    // again only prints a notice.
    static unsigned registerTypeInfo(eTypeInfo* info);
    // Exact, case-sensitive name; null when absent.
    static eTypeInfo* getTypeInfoByName(const char* name);
    // Never null: a uid no record has is fatal.
    static eTypeInfo* getTypeInfoByUID(unsigned uid);

    // True when other is this record or one of its registry ancestors.
    bool isSpecializationOf(const eTypeInfo* other) const;
    const char* getName() const { return name; }
    eObject* newObject() const { return factory ? factory() : nullptr; }

    // Every registered record, in registration order; null before the first.
    static eArray<eTypeInfo*>* _RegisteredTypeInfos;
};

constexpr unsigned eNoUID = 0xFFFFFFFF; // exempt from the duplicate-uid rule

// Declares, inside a class body, the type record, the type query and the
// factory that the record holds.
#define E_TYPE(Class)                                                   \
public:                                                                 \
    static eTypeInfo _TypeInfo;                                         \
    const eTypeInfo* getType() const override { return &_TypeInfo; }  \
    static eObject* newObject();

// Declares, inside a class body, a static message handler of the class's own,
// which vhandler forwards to.
#define E_HANDLER()                                  \
public:                                              \
    static int handler(eObject* self, eMsg* msg);    \
    int vhandler(eMsg* msg) override { return handler(this, msg); }

// Defines, in the class's source file, the record, a factory that makes a new
// object of the class, and the class id global filled by the registration.
#define E_REGISTER_CLASS(Class, uid, Parent, handlerFunc)                                          \
    eObject* Class::newObject() { return new Class; }                                             \
    constinit eTypeInfo Class::_TypeInfo(#Class, uid, &Parent::_TypeInfo, &Class::newObject, \
                                         handlerFunc, false);                                     \
    unsigned Class##_ClassID = eTypeInfo::registerTypeInfo(&Class::_TypeInfo);

// The same for a class that is never made from its record: its factory
// returns null.
#define E_REGISTER_ABSTRACT(Class, uid, Parent, handlerFunc)                                       \
    eObject* Class::newObject() { return nullptr; }                                               \
    constinit eTypeInfo Class::_TypeInfo(#Class, uid, &Parent::_TypeInfo, &Class::newObject, \
                                         handlerFunc, false);                                     \
    unsigned Class##_ClassID = eTypeInfo::registerTypeInfo(&Class::_TypeInfo);

class eInterface {
public:
    static eTypeInfo _TypeInfo;
    virtual const eTypeInfo* getType() const;
    virtual int vhandler(eMsg* msg) = 0;

protected:
    ~eInterface() = default;
};

class eSerializable : public eInterface {
public:
    static eTypeInfo _TypeInfo;
    const eTypeInfo* getType() const override;
    virtual void serialize(eArchive& ar) = 0;

protected:
    ~eSerializable() = default;
};

// The root of every class. Its table of virtual operations is, in order:
// getType, vhandler, serialize, the destructor, clone, send.
class eObject : public eSerializable {
public:
    static eTypeInfo _TypeInfo;
    // Live objects: every constructor adds 1, the destructor subtracts 1.
    static int _InstanceCount;

    eObject();
    eObject(const eObject&);
    eObject& operator=(const eObject&) { return *this; }

    const eTypeInfo* getType() const override;
    int vhandler(eMsg* msg) override;
    void serialize(eArchive& ar) override;
    virtual ~eObject();
    // The root has no copy: the cloner stops on a null result.
    virtual eObject* clone(eCloner& cloner);
    // Counts the send, makes this object the message's sender and returns the
    // target's answer. The target must not be null.
    virtual int send(eObject* target, eMsg* msg);

    bool instanceOf(const eTypeInfo* type) const;

    // Handles nothing: -1, so routing goes on.
    static int handler(eObject* self, eMsg* msg);
    static eObject* newObject();
};

// Sends since it was last zeroed (the frame statistics read and zero it).
extern unsigned eObject_SendCount;

class eRefCounter;

// One entry in an object's list of weak handles; the object clears every
// entry when it dies. Not copyable itself: eWeakRef decides what a copy means.
class eWeakLink {
public:
    eWeakLink() = default;
    eWeakLink(const eWeakLink&) = delete;
    eWeakLink& operator=(const eWeakLink&) = delete;
    ~eWeakLink() { link(nullptr); }

protected:
    // Leaves the old object's list and joins the new one's (none for null).
    void link(eRefCounter* target);
    eRefCounter* object = nullptr;

private:
    eWeakLink* prev = nullptr;
    eWeakLink* next = nullptr;
    friend class eRefCounter;
};

// The base of every shared object: an intrusive count held by eRef.
class eRefCounter : public eObject {
    E_TYPE(eRefCounter)
    E_HANDLER()
public:
    eRefCounter() = default;
    // A copy is a new object: it is not owned until a reference takes it.
    eRefCounter(const eRefCounter& other) : eObject(other) {}
    eRefCounter& operator=(const eRefCounter&) { return *this; }
    // Cloning constructor: registers (source, this) with the cloner before any
    // member is copied, so references back to this object find it.
    eRefCounter(eRefCounter& source, eCloner& cloner);
    ~eRefCounter() override;

    void mkRef() { ++refCount; }
    // Destroys the object when the count falls below 1.
    void unRef()
    {
        if (--refCount < 1)
            delete this;
    }
    int getRefCount() const { return refCount; }

private:
    int refCount = 0;
    // Weak handles to this object, cleared by the destructor. A copy starts
    // with none.
    eWeakLink* weakLinks = nullptr;
    friend class eWeakLink;
};

// A handle that does not keep its object alive and reads null once the
// object has died: for links that the owner graph must not count (a count
// would close a cycle) but that could outlive their object.
template <class T>
class eWeakRef : private eWeakLink {
public:
    eWeakRef() = default;
    eWeakRef(T* p) { link(p); }
    eWeakRef(const eWeakRef& other) : eWeakLink() { link(other.get()); }
    eWeakRef& operator=(T* p)
    {
        link(p);
        return *this;
    }
    eWeakRef& operator=(const eWeakRef& other)
    {
        link(other.get());
        return *this;
    }

    T* get() const { return static_cast<T*>(object); }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
};

// The counted reference: the engine's only shared-ownership handle.
template <class T>
class eRef {
public:
    eRef() = default;
    eRef(T* object) : p(object)
    {
        if (p)
            p->mkRef();
    }
    eRef(const eRef& other) : eRef(other.p) {}
    eRef(eRef&& other) noexcept : p(other.p) { other.p = nullptr; }
    ~eRef()
    {
        if (p)
            p->unRef();
    }

    // The new object is counted before the old one is released, so an object
    // kept alive only by the old one survives the exchange.
    eRef& operator=(T* object)
    {
        if (object != p) {
            if (object)
                object->mkRef();
            T* old = p;
            p = object;
            if (old)
                old->unRef();
        }
        return *this;
    }
    eRef& operator=(const eRef& other) { return *this = other.p; }
    eRef& operator=(eRef&& other) noexcept
    {
        if (this != &other) {
            T* old = p;
            p = other.p;
            other.p = nullptr;
            if (old)
                old->unRef();
        }
        return *this;
    }

    operator T*() const { return p; }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }

private:
    T* p = nullptr;
};

extern unsigned eInterface_InterfaceID;
extern unsigned eSerializable_InterfaceID;
extern unsigned eObject_ClassID;
extern unsigned eRefCounter_ClassID;
