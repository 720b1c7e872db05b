/*
 * Holds typed values for gadget members and delivers them to the gadgets of an actor, and keeps
 * sections of plain text settings that are converted when read. A property stores its value with a
 * type tag, and gadgets and nodes as indexes, which are resolved against the actor only on
 * delivery or printing. Delivery goes through a published member when a key is set, otherwise by
 * message. Text settings cache one conversion at a time, and sections search them in order by key.
 */
#include "script/Property.h"

#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "script/Actor.h"
#include "script/NodeRef.h"
#include "script/State.h"

#include <cstdlib>
#include <cstring>

E_REGISTER_CLASS(Property, eNoUID, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(StringProperty, eNoUID, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(StringSection, eNoUID, eRefCounter, &eObject::handler)

int StringProperty_LookupCount = 0;
int StringProperty_CompareCount = 0;

namespace {

// The names stand in the numeric order of the property types, with PROP_NODE last; a new type
// needs its name at the matching place. Other numbers give "unknown", so a damaged type can still
// be printed.
const char* typeName(int type)
{
    static const char* const names[] = {"none", "bool", "float", "int", "string", "gadget", "node"};
    return type >= 0 && type <= PROP_NODE ? names[type] : "unknown";
}

} // namespace

// ---- Property

Property::Property() = default;

Property::Property(const eString& key) : key(key) {}

// The parent goes through the cloner, unlike the other fields, because it points to another
// property that may be part of the same copy.
Property::Property(Property& source, eCloner& cloner)
    : eRefCounter(source, cloner), key(source.key), boolValue(source.boolValue), floatValue(source.floatValue),
      intValue(source.intValue), text(source.text), parent(cloner.clone(source.parent)), type(source.type),
      gadgetIndex(source.gadgetIndex), memberOffset(source.memberOffset)
{
}

eObject* Property::clone(eCloner& cloner)
{
    return new Property(*this, cloner);
}

// The type comes before the value because loading needs it to choose which field to read. Only
// that one field is stored; the order and sizes here are the archive format.
void Property::serialize(eArchive& ar)
{
    ar << key;
    ar.swap1(&type);
    switch (type) {
    case PROP_NONE:
        break;
    case PROP_BOOL:
        ar.swap1(&boolValue);
        break;
    case PROP_FLOAT:
        ar.swap4(&floatValue);
        break;
    case PROP_INT:
    case PROP_GADGET:
    case PROP_NODE:
        ar.swap4(&intValue);
        break;
    case PROP_STRING:
        ar << text;
        break;
    default:
        errorf("%s: bad archive: property '%s' of unknown type %d.", ar.name(), *key, int(type));
    }
    ar.serializePtr(parent);
    ar.swap2(&gadgetIndex);
    ar.swap4(&memberOffset);
    // Until a key is set again, updateData delivers a loaded property by "propChanged".
    if (ar.isLoading())
        memberOffset = -1;
}

// Only the text is cleared. The other value fields keep what they held, so a getter is meaningful
// only for the current type.
void Property::setNonText(PropertyType t)
{
    type = t;
    text = eString();
}

void Property::setBoolValue(bool v)
{
    boolValue = v;
    setNonText(PROP_BOOL);
}

void Property::setIntValue(int v)
{
    intValue = v;
    setNonText(PROP_INT);
}

void Property::setFloatValue(float v)
{
    floatValue = v;
    setNonText(PROP_FLOAT);
}

void Property::setGadgetValue(int index)
{
    intValue = index;
    setNonText(PROP_GADGET);
}

void Property::setStringValue(const eString& t)
{
    type = PROP_STRING;
    text = t;
}

void Property::setNodeValue(int nodeIndex)
{
    intValue = nodeIndex;
    setNonText(PROP_NODE);
}

// A null reference becomes -1, the index for no node.
void Property::setNodeValue(NodeRef* ref)
{
    setNodeValue(ref ? ref->getNodeIndex() : -1);
}

Gadget* Property::getOwner(Actor* actor) const
{
    return State::gadgetOf(actor, gadgetIndex);
}

void Property::updateData(Actor* actor)
{
    Gadget* g = getOwner(actor);
    if (!g)
        return;
    // The message carries the property itself, so the gadget can read the value from it.
    if (memberOffset <= 0) {
        eRefMsg msg("propChanged", this);
        send(g, &msg);
        return;
    }
    const GadgetMember* member = GadgetMembers::find(g->getType(), memberOffset);
    // The plain values are all filled in, and the member takes the one of its type. Gadgets and
    // nodes need the extra step because the member wants the object, while the property has only
    // its index in the actor.
    GadgetMemberValue v;
    v.b = boolValue;
    v.f = floatValue;
    v.i = intValue;
    v.s = text;
    if (type == PROP_GADGET)
        v.g = State::gadgetOf(actor, intValue);
    else if (type == PROP_NODE)
        v.n = State::nodeOf(actor, intValue);
    // The null test has to come first, and the types must agree before set is tried; set can still
    // refuse the value.
    if (!member || member->type != type || !member->set(g, v))
        errorf("Property '%s': gadget %s [%s] has no %s member under %d.", *key, *g->getName(),
               g->getType()->getName(), typeName(type), memberOffset);
}

// A float is padded to six characters, so 1.5 gives two spaces and "1.50". A bool prints as 1 or
// 0, and a property without a type as empty text.
eString Property::valueToString(Actor* actor) const
{
    eString out;
    switch (type) {
    case PROP_STRING:
        return text;
    case PROP_FLOAT:
        out.printf("%6.2f", double(floatValue));
        return out;
    case PROP_BOOL:
        return eString(int(boolValue));
    case PROP_INT:
        return eString(intValue);
    case PROP_NODE: {
        eNode* n = State::nodeOf(actor, intValue);
        return n ? n->name : eString("<null>");
    }
    case PROP_GADGET: {
        Gadget* g = State::gadgetOf(actor, intValue);
        return g ? g->getName() : eString("<null>");
    }
    default:
        return out;
    }
}

// For an int property "speed" with value 3 and key 4 this gives "[Type]name[ao: 4].speed = 3".
eString Property::toString(Actor* actor) const
{
    Gadget* g = getOwner(actor);
    eString offset;
    offset.printf("[ao: %i]", memberOffset);
    return eString("[") + (g ? g->getType()->getName() : "<null>") + "]" + (g ? g->getName() : eString("<null>")) +
           offset + "." + key + " = " + valueToString(actor);
}

// ---- StringProperty

StringProperty::StringProperty(StringProperty& source, eCloner& cloner)
    : eRefCounter(source, cloner), key(source.key), value(source.value), cacheType(source.cacheType),
      cachedBool(source.cachedBool), cachedFloat(source.cachedFloat), cachedInt(source.cachedInt)
{
}

eObject* StringProperty::clone(eCloner& cloner)
{
    return new StringProperty(*this, cloner);
}

void StringProperty::serialize(eArchive& ar)
{
    ar << key;
    ar << value;
    // A value cached from the earlier text would otherwise be returned for the new one.
    if (ar.isLoading())
        cacheType = CACHE_NONE;
}

// There is one cache tag for all three types, so reading int, float and int again converts three
// times. Text without a leading number gives 0 and no error.
int StringProperty::getInt()
{
    if (cacheType != CACHE_INT) {
        cachedInt = std::atoi(*value);
        cacheType = CACHE_INT;
    }
    return cachedInt;
}

float StringProperty::getFloat()
{
    if (cacheType != CACHE_FLOAT) {
        cachedFloat = float(std::atof(*value));
        cacheType = CACHE_FLOAT;
    }
    return cachedFloat;
}

bool StringProperty::getBool()
{
    if (cacheType != CACHE_BOOL) {
        if (value == "1" || value == "true" || value == "on")
            cachedBool = true;
        else if (value == "0" || value == "false" || value == "off")
            cachedBool = false;
        else
            errorf("%s: invalid bool property '%s' = '%s'.", errorfBaseName(__FILE__), *key, *value);
        cacheType = CACHE_BOOL;
    }
    return cachedBool;
}

// ---- StringSection

StringSection::StringSection(StringSection& source, eCloner& cloner) : eRefCounter(source, cloner), name(source.name)
{
    // Both sections share the property objects but have their own arrays, so replacing a property
    // in one leaves the other unchanged.
    properties.create(0, source.properties.count);
    for (StringProperty* p : source.properties)
        properties.add(p);
}

eObject* StringSection::clone(eCloner& cloner)
{
    return new StringSection(*this, cloner);
}

void StringSection::serialize(eArchive& ar)
{
    ar << name;
    serializeTypedRefArray(ar, properties);
}

int StringSection::addStringProp(StringProperty* p)
{
    for (eRef<StringProperty>& held : properties)
        if (held->getKey() == p->getKey()) {
            // The new property takes over the old one's position, which keeps keys unique; the
            // return value is the growth of the list.
            held = p;
            return 0;
        }
    properties.add(eRef<StringProperty>(p));
    return 1;
}

// The search is linear: a key in third place adds 3 to the comparison count. The section keeps
// ownership of the result.
StringProperty* StringSection::find(const char* key) const
{
    for (StringProperty* p : properties) {
        ++StringProperty_CompareCount;
        if (p->getKey() == key)
            return p;
    }
    return nullptr;
}
