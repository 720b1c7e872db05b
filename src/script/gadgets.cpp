/*
 * Answers actor scripts in two ways: a static handler carries out messages, and getStatus()
 * evaluates conditions such as a timer having run long enough. Each handler first serves "enum",
 * listing the names and argument classes a script may use, then takes the messages it knows and
 * passes the others to Gadget's handler. The helpers at the top unwrap arguments by class, so the
 * gadgets share one rule for what counts as a number. Timer and Float keep their value per gadget,
 * while the log switches and the random choice are shared by all scripts.
 */
#include "script/gadgets.h"

#include "core/Archive.h"
#include "core/Logf.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "core/random.h"
#include "scene/Animate.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Namespace.h"

#include <climits>
#include <iostream>

// SessionFloat is registered with Float as its base and with Float's handler: it adds no messages
// and differs only in restart().
E_REGISTER_CLASS(Timer, 0x20006, Gadget, &Timer::handler)
E_REGISTER_CLASS(Log, 0x20005, Gadget, &Log::handler)
E_REGISTER_CLASS(Rnd, 0x20004, Gadget, &Rnd::handler)
E_REGISTER_CLASS(Key, 0x20003, Gadget, &Key::handler)
E_REGISTER_CLASS(Float, 0x2000d, Gadget, &Float::handler)
E_REGISTER_CLASS(SessionFloat, 0x2000e, Float, &Float::handler)

namespace {

// The parameter of a message that carries one; null for any other message.
eRefCounter* paramOf(eMsg* msg)
{
    // The result is a bare pointer without a count of its own, so use it only while the message
    // lives.
    return msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param.operator eRefCounter*()
                                                 : nullptr;
}

// On false x is left unwritten, so a caller must test the answer before reading it.
bool floatOf(eObject* argument, float& x)
{
    if (!argument || !argument->instanceOf(&eFloat::_TypeInfo))
        return false;
    x = static_cast<eFloat*>(argument)->value;
    return true;
}

// An eFloat's value or a Float gadget's; false for anything else.
bool numberOf(eObject* argument, float& x)
{
    if (floatOf(argument, x))
        return true;
    if (!argument || !argument->instanceOf(&Float::_TypeInfo))
        return false;
    x = static_cast<Float*>(argument)->getValue();
    return true;
}

const char* classOf(eObject* o)
{
    return o ? o->getType()->getName() : "<none>";
}

// Truncation toward zero that saturates as the console's conversion does:
// beyond the range of int the nearest limit, NaN the lowest.
int truncToInt(float f)
{
    // Written as a negated comparison because every comparison with NaN is false: NaN lands here
    // together with the values at or below the lowest int.
    if (!(f > -2147483648.0f))
        return INT_MIN;
    // The limit is 2^31 because INT_MAX has no exact float. The largest float below it,
    // 2147483520, still converts; converting anything higher would be undefined.
    if (f >= 2147483648.0f)
        return INT_MAX;
    return int(f);
}

// The class's base handler: the "enum" answer goes on to it, as does every
// message the class does not take.
int baseHandler(eObject* self, eMsg* msg)
{
    return Gadget::_TypeInfo.handler(self, msg);
}

eEnumMsg* enumOf(eMsg* msg)
{
    // A message that is merely named "enum" but has another class gives null and is then treated
    // as an ordinary message.
    return msg->name == "enum" ? dynamic_cast<eEnumMsg*>(msg) : nullptr;
}

} // namespace

// ---- Timer

Timer::Timer()
{
    name = "timer";
}

void Timer::serialize(eArchive& ar)
{
    // The order and widths of these calls are the stored layout; changing them breaks agreement
    // with data already written.
    Gadget::serialize(ar);
    ar.swap1(&running);
    ar.swap4(&elapsed);
}

void Timer::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    // Only the flag is set here. Zeroing the count is left to enter(), which in turn leaves the
    // flag alone.
    running = true;
}

void Timer::enter(State*)
{
    elapsed = 0.0f;
}

void Timer::update(eAnimate* animation)
{
    if (running && animation)
        elapsed += animation->lastStep;
}

int Timer::getStatus(const eString& statusName, eObject* argument)
{
    if (!(statusName == "elapsed"))
        return 0;
    float x = 0;
    if (!numberOf(argument, x))
        error("Timer.elapsed: argument of class %s, not eFloat or Float.", classOf(argument));
    // Stays true once reached, until the count restarts or is set lower: at 2.5 elapsed, an
    // argument of 2 holds on every further query.
    return elapsed >= x;
}

int Timer::handler(eObject* self, eMsg* msg)
{
    if (eEnumMsg* e = enumOf(msg)) {
        e->enumName("timer");
        e->enumMsg("disableTimer", nullptr);
        e->enumMsg("enableTimer", nullptr);
        e->enumMsg("set", &eFloat::_TypeInfo);
        e->enumMsg("print", nullptr);
        // Listed once per argument class that numberOf() accepts; the list and the check have to
        // agree.
        e->enumStatus("elapsed", &eFloat::_TypeInfo);
        e->enumStatus("elapsed", &Float::_TypeInfo);
        return baseHandler(self, msg);
    }
    auto* timer = static_cast<Timer*>(self);
    // The handler can run without an object, so members are touched only after this test.
    if (!timer)
        return baseHandler(self, msg);
    if (msg->name == "set") {
        float x;
        if (!floatOf(paramOf(msg), x))
            return -1;
        // Counting goes on from x: "set" with 3 followed by a step of 0.5 gives 3.5.
        timer->elapsed = x;
        timer->running = true;
        return 1;
    }
    if (msg->name == "print") {
        if (Log::_IsLogEnabled)
            std::cout << "Timer::value : " << timer->elapsed << std::endl;
        return 1;
    }
    // Declared for scripts, refused when used.
    if (msg->name == "disableTimer" || msg->name == "enableTimer")
        errorf("%s", *msg->name);
    return baseHandler(self, msg);
}

// ---- Log

bool Log::_IsLogEnabled = false;
bool Log::_LogActorClass = false;
// Counts constructions, not uses: clone() returns the gadget itself, so scripts declaring a log do
// not raise it.
int Log::_InstanceCount = 0;

Log::Log()
{
    name = "log";
    ++_InstanceCount;
}

Log::~Log()
{
    --_InstanceCount;
}

int Log::handler(eObject* self, eMsg* msg)
{
    if (eEnumMsg* e = enumOf(msg)) {
        e->enumMsg("print", &eFloat::_TypeInfo);
        e->enumMsg("print", &eIntMsg::_TypeInfo);
        e->enumMsg("print", &eString2::_TypeInfo);
        e->enumMsg("print", &Gadget::_TypeInfo);
        return baseHandler(self, msg);
    }
    if (msg->name == "parseOption") {
        const eString* option = optionOf(msg);
        if (!option)
            return -1;
        if (*option == "-loglog") {
            _IsLogEnabled = true;
            return 1;
        }
        // Implies "-loglog", since a prefix is of no use while printing is off.
        if (*option == "-loglogac") {
            _IsLogEnabled = true;
            _LogActorClass = true;
            return 1;
        }
        return -1;
    }
    // With logging off, "print" falls through to the base handler and its argument is not looked
    // at.
    if (msg->name == "print" && _IsLogEnabled && msg->instanceOf(&eRefMsg::_TypeInfo)) {
        eString prefix = "** ";
        // For a script named Door the line starts with "Door::"; a sender that is no actor, or has
        // no namespace, keeps the stars.
        if (_LogActorClass)
            if (auto* actor = dynamic_cast<Actor*>(msg->sender); actor && actor->getNamespace())
                prefix = actor->getNamespace()->getName() + "::";
        eRefCounter* p = static_cast<eRefMsg*>(msg)->param;
        if (p && p->instanceOf(&eString2::_TypeInfo)) {
            std::cout << prefix << static_cast<eString2*>(p)->text << std::endl;
            return 1;
        }
        float x;
        if (numberOf(p, x)) {
            std::cout << prefix << x << std::endl;
            return 1;
        }
        std::cout << "log.print: unknown type: " << classOf(p) << std::endl;
        return -1;
    }
    return baseHandler(self, msg);
}

// ---- Rnd

Rnd::Rnd()
{
    name = "rnd";
}

float Rnd::draw()
{
    // The shared generator rounds states from 0xFFFFFF80 up to exactly 1.0;
    // a choice among n would then be n itself, one past the last.
    const float u = eRnd::draw();
    // The constant is 1 - 2^-24, the largest float below 1.
    return u < 1.0f ? u : 0x1.fffffep-1f;
}

int Rnd::getStatus(const eString& statusName, eObject* argument)
{
    float x;
    if (floatOf(argument, x)) {
        // True about once in p queries: with p = 4 the draw must be at most 0.25, and p of 1 or
        // less is always true. Each query uses up a draw, so asking twice can give two answers.
        if (statusName == "random")
            return x * draw() <= 1.0f;
        if (statusName == "isChoosenNumber")
            return truncToInt(x) == chosenNumber;
    }
    return Gadget::getStatus(statusName, argument);
}

int Rnd::handler(eObject* self, eMsg* msg)
{
    if (eEnumMsg* e = enumOf(msg)) {
        e->enumName("rnd");
        e->enumMsg("chooseNumber", &eFloat::_TypeInfo);
        e->enumMsg("printChosenNumber", nullptr);
        e->enumStatus("random", &eFloat::_TypeInfo);
        e->enumStatus("isChoosenNumber", &eFloat::_TypeInfo);
        return baseHandler(self, msg);
    }
    auto* rnd = static_cast<Rnd*>(self);
    if (!rnd)
        return baseHandler(self, msg);
    if (msg->name == "chooseNumber") {
        float n;
        if (!floatOf(paramOf(msg), n))
            return -1;
        // With n = 6 the result is 0 to 5; a draw of 0.5 gives 3. The choice sits in the shared
        // gadget, so a later "chooseNumber" from another actor replaces it.
        rnd->chosenNumber = truncToInt(n * draw());
        return 1;
    }
    if (msg->name == "printChosenNumber") {
        if (Log::_IsLogEnabled)
            std::cout << "Rnd::_choosenNumber : " << rnd->chosenNumber << std::endl;
        return 1;
    }
    return baseHandler(self, msg);
}

// ---- Key

Key::Key()
{
    name = "key";
}

int Key::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName.length() != 1)
        return Gadget::getStatus(statusName, argument);
    // Through unsigned char, so a character above 127 does not become a negative key number.
    const int key = static_cast<unsigned char>((*statusName)[0]);
    // An even count is left as it is: 2 answers false, and one more toggle makes it 3, which
    // answers true.
    if (!(egetKeyToggleCount(key) & 1))
        return 0;
    // One toggle is read once.
    esetKeyToggleCount(key, 0);
    return 1;
}

int Key::handler(eObject* self, eMsg* msg)
{
    if (eEnumMsg* e = enumOf(msg)) {
        // One status per printable character, named by the character.
        static const struct Names {
            // Each row holds one character and the zero that ends it; 'A' (65) is row 33. The
            // table is static, so the name pointers handed to the enumeration stay valid after the
            // return.
            char text[96][2] = {};
            Names()
            {
                for (int c = 32; c < 128; ++c)
                    text[c - 32][0] = char(c);
            }
        } names;
        e->enumName("key");
        for (const auto& n : names.text)
            e->enumStatus(n, nullptr);
    }
    return baseHandler(self, msg);
}

// ---- Float and SessionFloat

void Float::serialize(eArchive& ar)
{
    Gadget::serialize(ar);
    ar.swap4(&value);
}

void Float::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    value = 0.0f;
}

void Float::restart()
{
    value = 0.0f;
}

int Float::getStatus(const eString& statusName, eObject* argument)
{
    float x;
    if (numberOf(argument, x)) {
        const float v = value;
        // These comparisons are exact. A value summed from fractional steps can miss "eq", so "ge"
        // or "le" suits such a variable better.
        if (statusName == "eq")
            return v == x;
        if (statusName == "ne")
            return v != x;
        if (statusName == "lt")
            return v < x;
        if (statusName == "gt")
            return v > x;
        if (statusName == "le")
            return v <= x;
        if (statusName == "ge")
            return v >= x;
    }
    return Gadget::getStatus(statusName, argument);
}

int Float::handler(eObject* self, eMsg* msg)
{
    // These arrays only feed the enumeration; an operation added here also needs its branch in the
    // chain below.
    static const char* const operations[] = {"set", "add", "sub", "mul", "div"};
    static const char* const comparisons[] = {"eq", "ne", "lt", "gt", "le", "ge"};
    if (eEnumMsg* e = enumOf(msg)) {
        for (const char* m : {"inc", "dec", "incT", "decT", "print"})
            e->enumMsg(m, nullptr);
        for (const char* m : operations) {
            e->enumMsg(m, &eFloat::_TypeInfo);
            e->enumMsg(m, &Float::_TypeInfo);
        }
        for (const char* s : comparisons) {
            e->enumStatus(s, &eFloat::_TypeInfo);
            e->enumStatus(s, &Float::_TypeInfo);
        }
        return baseHandler(self, msg);
    }
    auto* f = static_cast<Float*>(self);
    if (!f)
        return baseHandler(self, msg);
    float& value = f->value;
    const eString& m = msg->name;
    // Messages without a parameter are matched first, because the number check further down would
    // turn them away.
    if (m == "inc" || m == "dec") {
        value += m == "inc" ? 1.0f : -1.0f;
        return 1;
    }
    if (m == "incT" || m == "decT") {
        // Without a scene no time has passed.
        const float step = eScene::current() ? eScene::current()->getAnimate()->lastStep : 0.0f;
        value += m == "incT" ? step : -step;
        return 1;
    }
    if (m == "print") {
        if (Log::_IsLogEnabled)
            std::cout << "Float::print: " << f->name << ": " << value << std::endl;
        return 1;
    }
    float x;
    // x is a copy, so a Float may be its own argument: "mul" with itself turns 3 into 9.
    if (!numberOf(paramOf(msg), x))
        return baseHandler(self, msg);
    if (m == "set")
        value = x;
    else if (m == "add")
        value += x;
    else if (m == "sub")
        value -= x;
    else if (m == "mul")
        value *= x;
    else if (m == "div") {
        // Tested before dividing; negative zero compares equal to 0 and is caught too. The owner
        // may be null, hence the substitute text.
        if (x == 0.0f)
            errorf("Division by zero: %s / Float: %s", f->owner ? *f->owner->getFullName() : "<none>", *f->name);
        value /= x;
    } else {
        return baseHandler(self, msg);
    }
    return 1;
}

// ---- the static gadgets

Log theLog;
// The three gadgets must stay above staticGadgetsHeld: objects in one source file are initialised
// in order of definition, and the counts have to be taken after the constructors have run.
Rnd theRnd;
Key theKey;

// They live as long as the program: a count of their own keeps a script's
// counted reference to one from deleting it.
[[maybe_unused]] static const bool staticGadgetsHeld = (theLog.mkRef(), theRnd.mkRef(), theKey.mkRef(), true);
