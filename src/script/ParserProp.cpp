// Properties: the "prop" member, its check against what the visible gadget
// classes publish, the conversion of the written value into a typed Property,
// the free-form "misc" section, and the name lookups of gadget and node values.
#include "script/Parser.h"

#include "core/Logf.h"
#include "core/messages.h"
#include "script/NodeRef.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace emox_parser {

namespace {

bool fits(const eTypeInfo* type, const eTypeInfo* required)
{
    return !required || (type && type->isSpecializationOf(required));
}

// Leading digits as an int, a fraction dropped; numbers past the int range
// take its nearest end.
int toInt(const eString& text)
{
    const long v = std::strtol(*text, nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return int(v);
}

// The number as a double, then rounded to float; beyond the float range an
// infinity of its sign.
float toFloat(const eString& text)
{
    const double v = std::atof(*text);
    if (v > double(FLT_MAX) || v < -double(FLT_MAX))
        return v > 0 ? HUGE_VALF : -HUGE_VALF;
    return float(v);
}

} // namespace

// Whether a gadget class publishes the property written as section.key, and
// how: the class's answer fills the description.
class Parser::PropEnumMsg : public eEnumMsg {
public:
    int found = 0;
    eString fullName;
    eString section;
    eString key;
    bool nameMatches = false; // the section names the gadget being asked
    PropertyDesc* desc = nullptr;

    // A class may accept another section name for its gadgets.
    void enumName(const char* name) override { nameMatches = section == name; }
    void enumProperty(const char* name, const eTypeInfo*, bool perGadget) override
    {
        if (perGadget ? !(nameMatches && key == name) : !(fullName == name))
            return;
        found = 1;
        desc->memberOffset = -1;
        desc->isString = true;
    }
    void enumAutoBProp3(const char* name, int member, bool) override { typed(name, member, PROP_BOOL, nullptr); }
    void enumAutoFProp3(const char* name, int member, float) override { typed(name, member, PROP_FLOAT, nullptr); }
    void enumAutoIProp3(const char* name, int member, int) override { typed(name, member, PROP_INT, nullptr); }
    void enumAutoSProp3(const char* name, int member, const char*) override
    {
        typed(name, member, PROP_STRING, nullptr);
    }
    void enumAutoGProp3(const char* name, int member, const eTypeInfo* c) override
    {
        typed(name, member, PROP_GADGET, c);
    }
    void enumAutoNProp3(const char* name, int member, const eTypeInfo* c) override
    {
        typed(name, member, PROP_NODE, c);
    }
    void enumBProp2(const char* name, bool) override { typed(name, -1, PROP_BOOL, nullptr); }
    void enumFProp2(const char* name, float) override { typed(name, -1, PROP_FLOAT, nullptr); }
    void enumIProp2(const char* name, int) override { typed(name, -1, PROP_INT, nullptr); }
    void enumSProp2(const char* name, const char*) override { typed(name, -1, PROP_STRING, nullptr); }
    void enumGProp2(const char* name, const eTypeInfo* c) override { typed(name, -1, PROP_GADGET, c); }
    void enumNProp2(const char* name, const eTypeInfo* c) override { typed(name, -1, PROP_NODE, c); }

private:
    void typed(const char* name, int member, int type, const eTypeInfo* valueClass)
    {
        if (!nameMatches || !(key == name))
            return;
        found = 1;
        desc->memberOffset = member;
        desc->type = type;
        desc->valueClass = valueClass;
    }
};

// A named constant of a gadget class: a value written as its name becomes
// the constant's number.
class Parser::ConstEnumMsg : public eEnumMsg {
public:
    explicit ConstEnumMsg(eString* value) : value(value), written(*value) {}

    eString* value;
    int kind = 0; // 0 none, PROP_FLOAT or PROP_INT
    const eTypeInfo* gadgetClass = nullptr;

    void enumIConst(const char* name, int v) override
    {
        if (!matches(name))
            return;
        value->printf("%i", v);
        kind = PROP_INT;
    }
    void enumFConst(const char* name, float v) override
    {
        if (!matches(name))
            return;
        value->printf("%f", double(v));
        kind = PROP_FLOAT;
    }

private:
    // The name written, and the first constant of it: a second is fatal.
    // Compared with the name as written, as the value holds the number once
    // one matched.
    bool matches(const char* name)
    {
        if (!(written == name))
            return false;
        if (kind != 0)
            errorf("const %s already enumerated in %s.", name, gadgetClass->getName());
        return true;
    }

    const eString written;
};

// A gadget a value names: by its declared name, or by a name its class
// answers to.
class Parser::FindGadgetEnumMsg : public eEnumMsg {
public:
    eString name;
    const eTypeInfo* valueClass = nullptr;
    int candidateIndex = -1;
    int result = -1;
    const eTypeInfo* candidateType = nullptr;

    void enumName(const char* n) override
    {
        if (name == n && fits(candidateType, valueClass))
            result = candidateIndex;
    }
};

void Parser::parseProp(eRef<State> state)
{
    eRef<Token> section = tokenizer->getToken(true);
    if (section->type != Token::IDENTIFIER)
        error("property section must be identifier.", section);
    expect(DOT_TK);

    // The key may itself hold dots.
    eString key;
    for (;;) {
        eRef<Token> part = tokenizer->getToken(true);
        if (part->type == Token::END_OF_FILE)
            error("open prop: ", section);
        if (part->type != Token::IDENTIFIER)
            error("invalid prop: ", section);
        key += part->text;
        eRef<Token> t = tokenizer->getToken(true);
        if (t->is(PROP_SEPARATOR_TK))
            break;
        if (!t->is(DOT_TK))
            error("invalid property: ", section);
        key += DOT_TK;
    }

    // Adjacent strings are one text, where the first one stands.
    eRef<Token> value = tokenizer->getToken(true);
    if (value->type == Token::STRING) {
        eString text = value->text;
        eRef<Token> next;
        while ((next = tokenizer->getToken(true))->type == Token::STRING)
            text += next->text;
        tokenizer->ungetToken(next);
        value = new Token(value->fileName, value->line, value->type, text);
    }

    if (!section->is(MISC_TK)) {
        // Values may name gadgets and nodes declared anywhere in the file.
        if (pass == 2)
            addProp(section, key, value, false, state);
        return;
    }
    if (pass != 1)
        return;
    addProp(section, key, value, true, state);

    // "misc.xref" leaves a root script only its collision gadget of the three
    // built-in ones. Gadgets already declared move down with it, so that the
    // table stays dense and as long as its declarations; a second xref finds
    // the built-ins gone and changes nothing.
    const bool extends = ns->getBase() || baseStates.length() > 0;
    eArray<GadgetDesc>& builtIns = ns->getGadgets();
    if (extends || !(key == "xref") || !(value->text == "true" || value->text == "1") || builtIns.length() < 3 ||
        builtIns[0].index != 0 || !(builtIns[0].name == "anim") || builtIns[1].index != 1 ||
        !(builtIns[1].name == "timer"))
        return;
    for (int i = 2; i < builtIns.length(); ++i)
        builtIns[i - 2] = builtIns[i];
    builtIns.pop();
    builtIns.pop();
    struct Renumber : StateAction {
        void action(State* s) override
        {
            for (GadgetDesc& d : s->getGadgets())
                d.index -= 2;
        }
    } renumber;
    ns->traverse(renumber);
    gadgetCount -= 2;
}

void Parser::addProp(eRef<Token> section, const eString& key, eRef<Token> value, bool isMisc, eRef<State> state)
{
    eString v = value->text;
    const eString fullName = section->text + DOT_TK + key;
    PropertyDesc desc;
    if (!isMisc && !isPropEnumerated(desc, fullName, section->text, key, state))
        error(*("property \"" + key + " = " + v + "\" not exported by any gadget."), section);

    if (desc.isString) {
        state->addStringProp(section->text, new StringProperty(key, v));
    } else {
        int constKind = 0;
        if (value->type == Token::IDENTIFIER) {
            ConstEnumMsg constants(&v);
            constants.gadgetClass = desc.gadgetClass;
            desc.gadgetClass->handler(nullptr, &constants);
            constKind = constants.kind;
        }
        const bool number = value->type == Token::NUMBER;
        const bool name = value->type == Token::IDENTIFIER && constKind == 0;
        // A number or a constant of the kind; the other kind of constant and
        // anything else are fatal.
        auto requireNumber = [&](int kind, const char* otherConstant, const char* invalid) {
            if (constKind != 0 && constKind != kind)
                error(otherConstant, value);
            if (!number && constKind != kind)
                error(*(invalid + v), value);
        };
        eRef<Property> p(new Property(key));
        p->setGadgetIndex(desc.gadgetIndex);
        p->setMemberOffset(desc.memberOffset);
        switch (desc.type) {
        case PROP_BOOL:
            if (number || constKind != 0) {
                if (constKind == PROP_FLOAT)
                    error("bool prop requires int const.", value);
                if (!(v == "1" || v == "0"))
                    error(*("invalid bool property " + v), value);
                p->setBoolValue(v == "1");
            } else if (name && (v == "true" || v == "on" || v == "false" || v == "off")) {
                p->setBoolValue(v == "true" || v == "on");
            } else {
                error(*("invalid bool property " + v), value);
            }
            break;
        case PROP_FLOAT:
            requireNumber(PROP_FLOAT, "float prop requires float const.", "invalid float property ");
            p->setFloatValue(toFloat(v));
            break;
        case PROP_INT:
            requireNumber(PROP_INT, "int prop requires int const.", "invalid int property ");
            p->setIntValue(toInt(v));
            break;
        case PROP_STRING:
            p->setStringValue(v);
            break;
        case PROP_GADGET:
            if (!name)
                error(*("invalid gadget property " + v), value);
            p->setGadgetValue(findGadgetByName(v, desc.valueClass, state));
            break;
        case PROP_NODE: {
            if (!name)
                error(*("invalid node property " + v), value);
            NodeRef* ref = findUpwordsNodeRefByName(v, state);
            if (!ref)
                error(*("node reference " + v + " is not declared."), value);
            if (!fits(ref->getRequiredType(), desc.valueClass))
                error(*(eString("invalid node type. must be ") + desc.valueClass->getName()), value);
            p->setNodeValue(ref);
            break;
        }
        }
        state->addProp(p);
    }

    eRef<StateInfo> info = findStateInfo(state);
    for (const eString& done : info->propNames)
        if (done == fullName)
            error(*("propery " + fullName + " already defined elsewhere: "), section);
    info->propNames.add(fullName);
}

bool Parser::isPropEnumerated(PropertyDesc& desc, const eString& fullName, const eString& section,
                              const eString& key, eRef<State> state)
{
    desc.isString = false;
    PropEnumMsg msg;
    msg.sender = this;
    msg.fullName = fullName;
    msg.section = section;
    msg.key = key;
    msg.desc = &desc;
    auto ask = [&msg, &desc](const eTypeInfo* type, int index, bool nameMatches) {
        msg.nameMatches = nameMatches;
        desc.gadgetClass = type;
        desc.gadgetIndex = index;
        type->handler(nullptr, &msg);
        return msg.found != 0;
    };
    for (State* o = state; o; o = o->getOwner()) {
        for (State* x = o; x; x = x->getInherited())
            for (const GadgetDesc& d : x->getGadgets())
                if (ask(d.type, d.index, section == d.name))
                    return true;
        if (eRef<StateInfo> info = stateInfos.findPtr(o))
            for (const AbstractGadget* g : info->abstractGadgets)
                if (ask(g->type, -1, section.length() == 0))
                    return true;
    }
    return false;
}

int Parser::findGadgetByName(eString name, const eTypeInfo* valueClass, eRef<State> state)
{
    FindGadgetEnumMsg msg;
    msg.sender = this;
    msg.name = name;
    msg.valueClass = valueClass;
    // Every visible declaration is asked: the outermost match wins.
    for (State* o = state; o; o = o->getOwner())
        for (State* x = o; x; x = x->getInherited())
            for (const GadgetDesc& d : x->getGadgets()) {
                msg.candidateType = d.type;
                msg.candidateIndex = d.index;
                if (d.name == name && fits(d.type, valueClass))
                    msg.result = d.index;
                d.type->handler(nullptr, &msg);
            }
    return msg.result;
}

NodeRef* Parser::findUpwordsNodeRefByName(eString name, State* state)
{
    for (State* o = state; o; o = o->getOwner())
        for (State* x = o; x; x = x->getInherited())
            for (NodeRef* ref : x->nodeRefs())
                if (ref->getName() == name)
                    return ref;
    return nullptr;
}

} // namespace emox_parser
