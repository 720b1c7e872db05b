// Script settings. A Property sets one member of one gadget of the actor while
// the state that declares it is active: the state pushes it when entered and
// puts back the enclosing state's value (its parent) when left. The member is
// reached through the descriptor its gadget class publishes under the
// property's member key; with no key (0 or below) the gadget is sent
// "propChanged" instead and reads the property itself.
//
// StringProperty and StringSection: untyped key and text pairs in named
// sections, read by "section.key" from a state and the states enclosing it.
// Typed readings convert the text once and cache the result.
#pragma once

#include "core/Archive.h"
#include "core/Array.h"
#include "core/String.h"
#include "core/lang.h"
#include "script/Gadget.h"

class Actor;
class NodeRef;

class Property : public eRefCounter {
    E_TYPE(Property)
public:
    Property();
    explicit Property(const eString& key);
    Property(Property& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
    // The member key read is dropped: keys are the running program's, set
    // again by the namespace's property fixer.
    void serialize(eArchive& ar) override;

    void setBoolValue(bool v);
    void setIntValue(int v);
    void setFloatValue(float v);
    // The index of the actor's gadget that the value names.
    void setGadgetValue(int index);
    void setStringValue(const eString& text);
    // The index of the actor's node that the value names; -1 for none.
    void setNodeValue(int nodeIndex);
    void setNodeValue(NodeRef* ref);

    void setParent(Property* p) { parent = p; }
    void setGadgetIndex(int index) { gadgetIndex = short(index); }
    void setMemberOffset(int key) { memberOffset = key; }
    const eString& getKey() const { return key; }
    int getGadgetIndex() const { return gadgetIndex; }
    int getMemberOffset() const { return memberOffset; }
    PropertyType getPropType() const { return PropertyType(type); }
    Property* getParent() const { return parent; }
    bool getBool() const { return boolValue; }
    float getFloat() const { return floatValue; }
    // The int, or the gadget or node index.
    int getInt() const { return intValue; }
    const eString& getText() const { return text; }

    // The actor's gadget that the property sets; null outside its table.
    Gadget* getOwner(Actor* actor) const;
    // Delivers the value to the gadget: through the member descriptor of the
    // key, or by "propChanged". A key whose member is missing or of another
    // type is fatal.
    void updateData(Actor* actor);
    // The value as text: a string as it is, a float "%6.2f", a gadget or
    // node by name ("<null>" when there is none).
    eString valueToString(Actor* actor) const;
    eString toString(Actor* actor) const;

private:
    // A value that is not text: the text is emptied.
    void setNonText(PropertyType t);

    eString key;
    bool boolValue = false;
    float floatValue = 0.0f;
    int intValue = 0;
    eString text;
    Property* parent = nullptr; // not counted: the enclosing state holds it
    unsigned char type = PROP_NONE;
    short gadgetIndex = -1;
    // The key under which the gadget class publishes the member; 0 or below:
    // delivery by message.
    int memberOffset = -1;
};

class StringProperty : public eRefCounter {
    E_TYPE(StringProperty)
public:
    StringProperty() = default;
    StringProperty(const eString& key, const eString& value) : key(key), value(value) {}
    StringProperty(StringProperty& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
    // Loading clears the cache.
    void serialize(eArchive& ar) override;

    const eString& getKey() const { return key; }
    const eString& getValue() const { return value; }
    // atoi, atof and the six bool words; a reading of the cached type returns
    // the cache, any other converts again.
    int getInt();
    float getFloat();
    // "1", "true", "on"; "0", "false", "off"; any other text is fatal.
    bool getBool();

private:
    enum : int { CACHE_NONE = 0, CACHE_BOOL = 1, CACHE_FLOAT = 2, CACHE_INT = 3 };
    eString key;
    eString value;
    int cacheType = CACHE_NONE;
    bool cachedBool = false;
    float cachedFloat = 0.0f;
    int cachedInt = 0;
};

class StringSection : public eRefCounter {
    E_TYPE(StringSection)
public:
    StringSection() = default;
    explicit StringSection(const eString& name) : name(name) {}
    // The name shared, the same properties held.
    StringSection(StringSection& source, eCloner& cloner);
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;

    // Replaces the property of p's key (0), or appends p (1).
    int addStringProp(StringProperty* p);
    // The first property of that key; null when none.
    StringProperty* find(const char* key) const;
    const eString& getName() const { return name; }
    const eArray<eRef<StringProperty>>& getProperties() const { return properties; }

private:
    eString name;
    eArray<eRef<StringProperty>> properties;
};

// Typed references (an object whose class its place tells, written without
// its class id) to these classes carry the object's own record.
template <class T>
    requires std::is_same_v<T, Property> || std::is_same_v<T, StringProperty> || std::is_same_v<T, StringSection>
eArchive& operator<<(eArchive& ar, T& object)
{
    object.serialize(ar);
    return ar;
}

// An array of typed references: a count, then each reference.
template <class T>
void serializeTypedRefArray(eArchive& ar, eArray<eRef<T>>& array)
{
    int n = array.count;
    ar.swap4(&n);
    if (!ar.isLoading()) {
        for (T* p : array)
            ar.serializePtr(p);
        return;
    }
    array.create(0, 0);
    array.create(0, int(ar.checkCount(unsigned(n), 4)));
    for (int i = 0; i < n; ++i) {
        T* p = nullptr;
        ar.serializePtr(p);
        array.add(eRef<T>(p));
    }
}

// Lookups of string properties and the comparisons they made, since last
// zeroed (frame statistics).
extern int StringProperty_LookupCount;
extern int StringProperty_CompareCount;
