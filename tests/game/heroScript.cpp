/*
 * Turns what the engine sends into text a test can compare. The ear's handler stores each message
 * name other than "enum" and then lets the Gadget handler decide the result, while enumOf hands a
 * class an enumeration message whose callbacks build up one string.
 */
#include "heroScript.h"

#include <cstdio>

namespace herotest {

E_REGISTER_CLASS(EventEar, 0x7e5a0001, Gadget, &EventEar::handler)

int EventEar::handler(eObject* self, eMsg* msg)
{
    // A null self, as enumOf passes, casts to null, so nothing is recorded for it.
    if (auto* ear = dynamic_cast<EventEar*>(self); ear && !(msg->name == "enum")) {
        ear->heard.push_back(*msg->name);
        if (ear->onHear)
            ear->onHear(*msg->name);
    }
    return Gadget::_TypeInfo.handler(self, msg);
}

namespace {

class EnumText : public eEnumMsg {
public:
    std::string text;

    void enumStatus(const char* n, const eTypeInfo* t) override { add("status", n, t); }
    void enumMsg(const char* n, const eTypeInfo* t) override { add("msg", n, t); }
    void enumEvent(const char* n, const eTypeInfo* t) override { add("event", n, t); }
    void enumProperty(const char* n, const eTypeInfo* t, bool perGadget) override
    {
        add(perGadget ? "text" : "stext", n, t);
    }
    void enumAutoBProp3(const char* n, int, bool d) override { add("prop", n, "bool", d ? "1" : "0"); }
    void enumAutoFProp3(const char* n, int, float d) override { add("prop", n, "float", num(d).c_str()); }
    void enumAutoIProp3(const char* n, int, int d) override { add("prop", n, "int", std::to_string(d).c_str()); }
    void enumAutoSProp3(const char* n, int, const char* d) override
    {
        add("prop", n, "string", ('"' + std::string(d ? d : "") + '"').c_str());
    }

private:
    static std::string num(float f)
    {
        char b[32];
        std::snprintf(b, sizeof b, "%g", double(f));
        return b;
    }
    void add(const char* kind, const char* n, const eTypeInfo* t) { add(kind, n, t ? t->getName() : nullptr, nullptr); }
    void add(const char* kind, const char* n, const char* a, const char* b)
    {
        // The separator goes before each entry but the first, so the text never ends in one.
        text += (text.empty() ? "" : "; ") + std::string(kind) + " " + n;
        // Null parts are left out: a status without a type ends after its name.
        for (const char* x : {a, b})
            if (x)
                text += std::string(" ") + x;
    }
};

} // namespace

std::string enumOf(const eTypeInfo* type)
{
    EnumText e;
    // No instance exists here, so the handler has to answer without reading self.
    type->handler(nullptr, &e);
    return e.text;
}

} // namespace herotest
