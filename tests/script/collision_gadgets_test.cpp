// Collision gadgets in running scripts: the shapes' two-update window of hero
// contacts and its events, switching a shape off and on, the followed node
// and its scale, the messages and their argument classes, the world query,
// "hitHero" against a scripted hero, the actor's collision set and its
// order, the collision mask gadgets, the mesh shape (its mesh, its tree and
// its box) and "destroy" asked for during a walk over colliders.
#include "collision/ALBox.h"
#include "collision/isectAction.h"
#include "core/Application.h"
#include "core/messages.h"
#include "render/GeoSet.h"
#include "render/TriMesh.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/testScene.h"
#include "script/Namespace.h"
#include "script/collision.h"
#include "script/scriptTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

using namespace scripttest;
using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

// An actor running a script built here. The root declares the collision set
// first and a recorder second, as compiled root scripts do; the recorder
// logs every message the actor routes to its gadgets.
struct ScriptedActor {
    eRef<Namespace> ns{new Namespace};
    eRef<Actor> actor;
    // The next free gadget index. The root and its states draw on this one counter, so a gadget
    // declared in a state never shares an index with one in the root.
    int count = 0;

    // The collision set takes index 0 and the recorder index 1, so the first gadget a test
    // declares gets index 2. The event log is one global shared by the scripted actors; building a
    // second actor clears whatever the first one's recorder has written.
    explicit ScriptedActor(const char* name = "frog") : actor(new Actor(name))
    {
        ns->setName("Frog");
        ns->setDepth(0);
        actor->setScriptName("frog.def");
        declare(ns, &eActorCollision::_TypeInfo, "collision");
        declare(ns, &RecGadget::_TypeInfo, "rec");
        eventLog.clear();
    }
    // Returns the index the gadget was declared under. Tests keep it to bind properties with
    // setProp and to fetch the running gadget with gadget<G>().
    int declare(State* s, const eTypeInfo* type, const char* name)
    {
        s->addGadget(GadgetDesc(type, count, name));
        return count++;
    }
    // The section is a gadget's name for that gadget's own texts, or a general one such as "misc".
    void setString(State* s, const char* section, const char* key, const char* value)
    {
        s->addStringProp(section, new StringProperty(key, value));
    }
    // The mesh shape's texts in the root; null leaves one out.
    void setMeshChoice(const char* gadget, const char* findFirst, const char* startsWith, const char* meshName)
    {
        for (auto [key, value] : {std::pair{"findFirst", findFirst}, std::pair{"meshNameStartsWith", startsWith},
                                  std::pair{"meshName", meshName}})
            if (value)
                setString(ns, gadget, key, value);
    }
    // An automatic property of gadget i in state s.
    template <class T>
    void setProp(State* s, int i, const char* key, T value)
    {
        // The branch goes by the exact type of the value: a bool and an int are told apart, and
        // whatever is neither is stored as a float. Write 1.0f for a float property, as a plain 1
        // would be stored as an int.
        auto* p = new Property(key);
        if constexpr (std::is_same_v<T, bool>)
            p->setBoolValue(value);
        else if constexpr (std::is_same_v<T, int>)
            p->setIntValue(value);
        else
            p->setFloatValue(value);
        // The index ties the value to one gadget, so two shapes declared in the same state can
        // hold different values for the same key.
        p->setGadgetIndex(i);
        s->addProp(p);
    }
    // Attach and begin; the states are entered by the restart.
    void begin()
    {
        // The gadget count is final here and the properties are fixed up before the actor gets the
        // namespace, so every declare, setProp and setString must come before begin().
        ns->setNumGadgets(count);
        ns->fixProperties();
        actor->setNamespace(ns);
        actor->begin();
    }
    void start()
    {
        // Kept apart from begin() so that a test can look at gadgets that have begun but whose
        // state is not yet entered, or can expect the fatal exit in one of the two steps and not
        // the other.
        begin();
        actor->restart(actor->getAnimate());
    }
    // Null when gadget i is of another class. The actor's gadgets exist once begin() has run, so
    // call this after it.
    template <class G>
    G* gadget(int i)
    {
        return dynamic_cast<G*>(static_cast<Gadget*>(actor->gadgets[i]));
    }
    void update() { actor->updateCallback(nullptr); }
    // What reached the recorder since the last call.
    std::string heard()
    {
        // A line reads "rec.msg(heroTouch)": the first 8 characters and the closing bracket are
        // cut off, so 18 characters leave the 9 of "heroTouch". Several messages are joined with
        // spaces, and none gives an empty string.
        std::string text;
        for (const std::string& line : eventLog)
            if (line.rfind("rec.msg(", 0) == 0)
                text += (text.empty() ? "" : " ") + line.substr(8, line.size() - 9);
        // Clears the whole log, including lines that are no messages, so the next call starts from
        // here.
        eventLog.clear();
        return text;
    }
    // The tests read the answer as 1 for a message the gadget took and -1 for one that is not its
    // own. Without an argument a plain eMsg goes out and not an eRefMsg holding null, so a gadget
    // that needs an argument is also tested with a message of the wrong class.
    int send(Gadget* g, const char* name, eRefCounter* argument = nullptr)
    {
        if (!argument) {
            eMsg msg(name);
            return actor->send(g, &msg);
        }
        eRefMsg msg(name, argument);
        return actor->send(g, &msg);
    }
};

// Logs the shapes it is handed; each shape answers by its name's last
// character ("s1" answers 1).
class ShapeLog : public eIsectAction {
public:
    // Names in the order the shapes were asked. The list is not cleared between queries, so a
    // query object used twice adds them up.
    std::vector<std::string> asked;

    eBox3 getBox() override { return eBox3(ePoint3(-1, -1, -1), ePoint3(1, 1, 1)); }
    int processTri(eTriMesh*, int, int, int) override { return 0; }
    int isectSphereChecker(eCollisionSphere* shape) override { return answer(shape); }
    int isectCylinderChecker(eCollisionCylinder* shape) override { return answer(shape); }

private:
    // The name has to end in a digit for the answer to mean anything: "c2" gives 2, while "ball"
    // would give 60, the distance from '0' to 'l'.
    int answer(eCollision* shape)
    {
        const std::string n = *shape->getName();
        asked.push_back(n);
        return n.back() - '0';
    }
};

// A triangle list under parent, with a tree when asked; a box around it
// when boxed.
eTriMesh* makeMesh(const char* name, eGroup* parent, int triangles, bool tree, const eBox3* box = nullptr)
{
    // The box can be given only through the constructor used here; a mesh made the other way has
    // none, which is the case the last block of BoxMovesToTheActor needs.
    eTriMesh* m = box ? new eTriMesh(name, nullptr, nullptr, *box) : new eTriMesh;
    m->setName(name);
    eRef<eGeoSet> s = new eGeoSet;
    // The vertex count and positions are filled in between beginEdit and endEdit, after the mask
    // has said which arrays, and whether a tree, the set is to have.
    s->beginEdit(tree ? eGeoSet::POSITIONS | eGeoSet::AB_TREE : eGeoSet::POSITIONS);
    s->setVertexCount(3 * triangles);
    for (int t = 0; t < triangles; ++t) {
        s->positions[0]->data[3 * t] = ePoint3(float(t), 0, 0);
        s->positions[0]->data[3 * t + 1] = ePoint3(float(t) + 1, 0, 0);
        s->positions[0]->data[3 * t + 2] = ePoint3(float(t), 1, 0);
    }
    s->endEdit();
    m->setGeoSet(s);
    if (parent)
        parent->attachChild(m, -1);
    return m;
}

// Positions are compared as text, so one expectation covers three coordinates and a failure prints
// them all. %g rounds to six significant digits; where rounding of a rotation matters, the test
// uses EXPECT_NEAR instead.
std::string pt(const ePoint3& p)
{
    char text[96];
    std::snprintf(text, sizeof text, "%g %g %g", double(p.x), double(p.y), double(p.z));
    return text;
}

} // namespace

// ---- the window of hero contacts

TEST(CollisionShape, EventTable)
{
    // Contact bits the hero's queries leave before each update; the events
    // and the statuses after it (the update's contacts, now the previous
    // ones, still count until the next update).
    const struct {
        const char* what;
        // One entry is one update. Bit 1 is a normal contact and bit 2 an attack, so 3 is both at
        // once.
        std::vector<int> bits;
        const char* events; // one entry per update, "-" for none
        const char* normal; // isNormalCollision after each update, 0 or 1
        const char* attack;
    } rows[] = {
        {"touch, then none", {1, 0, 0}, "heroTouch heroUntouch -", "100", "000"},
        {"contact goes on", {1, 1, 1, 0}, "heroTouch - - heroUntouch", "1110", "0000"},
        {"touch turns into attack", {1, 2, 2, 0}, "heroTouch heroTouch - heroUntouch", "1000", "0110"},
        {"both, then one", {3, 1, 0, 0}, "heroTouch heroTouch heroUntouch -", "1100", "1000"},
        {"no contact", {0, 0}, "- -", "00", "00"},
    };
    // Each row gets its own actor, so no contact window is carried over from the row before.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedActor s;
        const int ball = s.declare(s.ns, &eCollisionSphere::_TypeInfo, "ball");
        s.start();
        auto* shape = s.gadget<eCollisionSphere>(ball);
        ASSERT_TRUE(shape->active);
        std::string events, normal, attack;
        // An event follows a change of the bits. For {3, 1, 0, 0} the steps are 0 to 3, heroTouch;
        // 3 to 1, heroTouch again since the contact changed but is not over; 1 to 0, heroUntouch;
        // 0 to 0, nothing. The statuses are read after the update and show the bits just
        // processed: normal 1100, attack 1000.
        for (int bits : row.bits) {
            shape->setIsHeroCollision(bits);
            s.update();
            const std::string e = s.heard();
            // An update without an event is written as "-", which keeps the entries in step with
            // the updates.
            events += (events.empty() ? "" : " ") + (e.empty() ? std::string("-") : e);
            normal += char('0' + shape->getStatus("isNormalCollision", nullptr));
            attack += char('0' + shape->getStatus("isAttackCollision", nullptr));
        }
        EXPECT_EQ(events, row.events);
        EXPECT_EQ(normal, row.normal);
        EXPECT_EQ(attack, row.attack);
    }
}

// Checks that switching a shape off drops the bits gathered for the coming update but freezes the
// previous ones, so the end of an interrupted contact is still reported once the shape is on
// again.
TEST(CollisionShape, DisabledThenEnabled)
{
    ScriptedActor s;
    const int ball = s.declare(s.ns, &eCollisionSphere::_TypeInfo, "ball");
    s.start();
    auto* shape = s.gadget<eCollisionSphere>(ball);
    shape->setIsHeroCollision(1);
    s.update();
    EXPECT_EQ(s.heard(), "heroTouch");

    // Switched off during contact: the gathered bits go, the window stays.
    shape->setIsHeroCollision(1);
    EXPECT_EQ(s.send(shape, "setDisabled"), 1);
    EXPECT_EQ(shape->heroFlags, 0u);
    // The previous bits still hold the contact, yet a disabled shape reports none.
    EXPECT_FALSE(shape->getStatus("isNormalCollision", nullptr));
    // Bits that arrive while the shape is off cause no event, and the update does not shift them
    // into the previous ones: prevHeroFlags stays at the 1 from the first update.
    shape->setIsHeroCollision(1);
    s.update();
    EXPECT_EQ(s.heard(), "");
    EXPECT_EQ(shape->prevHeroFlags, 1u);
    ShapeLog query;
    EXPECT_EQ(s.actor->getCollision()->isect(query), 0);
    EXPECT_TRUE(query.asked.empty()) << "a disabled shape is not asked";

    // On again: the contact seen before it went off ends now.
    EXPECT_EQ(s.send(shape, "setEnabled"), 1);
    // Drops whatever the hero's queries left while the shape was off. The update then compares 0
    // with the kept 1 and sends heroUntouch; with a leftover 1 it would see an unchanged contact
    // and send nothing.
    shape->heroFlags = 0;
    s.update();
    EXPECT_EQ(s.heard(), "heroUntouch");
    s.update();
    EXPECT_EQ(s.heard(), "");
}

// Walks one shape through begin, entering, leaving and restart. A shape works while the state that
// declares it is entered, and that state's properties are pushed into it on entering, not at
// begin.
TEST(CollisionShape, ActiveOnlyInItsStateAndRestart)
{
    // Root { a (default) declares ball; b }.
    ScriptedActor s;
    State* a = addState(s.ns, "a", true);
    State* b = addState(s.ns, "b");
    const int ball = s.declare(a, &eCollisionSphere::_TypeInfo, "ball");
    s.setProp(a, ball, "heroResponse", true);
    s.begin();
    auto* shape = s.gadget<eCollisionSphere>(ball);
    EXPECT_FALSE(shape->active) << "inert until its state is entered";
    EXPECT_FALSE(shape->iSHeroResponsable()) << "begin clears what the state pushed before it";
    EXPECT_EQ(shape->getDeclaringState(), a);
    s.actor->restart(s.actor->getAnimate());
    EXPECT_TRUE(shape->active);
    EXPECT_TRUE(shape->iSHeroResponsable()) << "entering the state pushes it again";

    // The states are left and entered by hand from here on, to look at the shape between the two
    // steps.
    ExecContext ctx(s.actor);
    a->leaveState(&ctx);
    EXPECT_FALSE(shape->active);
    shape->setIsHeroCollision(1);
    s.update();
    EXPECT_EQ(s.heard(), "") << "an inactive shape sends nothing";
    EXPECT_EQ(shape->heroFlags, 1u) << "and keeps its bits";
    // Entering a sibling state does not wake the shape, as it belongs to state a.
    b->enterState(&ctx);
    EXPECT_FALSE(shape->active);

    // Every field is set to something other than its value after a restart, so the checks below
    // cannot pass by chance. Restart enables the shape but leaves it inactive: the state that is
    // entered next activates it.
    shape->enabled = false;
    shape->prevHeroFlags = 2;
    shape->restart();
    // The two words are or-ed, so the result is 0 only when both are.
    EXPECT_EQ(shape->heroFlags | shape->prevHeroFlags, 0u);
    EXPECT_TRUE(shape->enabled);
    EXPECT_FALSE(shape->active);
}

// ---- the followed node

TEST(CollisionShape, FollowedNodeAndScale)
{
    // The bone a script names comes first, then a bone called "Kolizja", and without either the
    // shape follows the actor itself.
    const struct {
        const char* what;
        const char* bone;     // "<ball>.bone", null for none
        const char* children; // bones of the actor
        const char* followed; // the node's name
    } rows[] = {
        {"the default bone", nullptr, "Kolizja hand", "Kolizja"},
        {"no default bone: the actor", nullptr, "hand", "frog"},
        {"a named bone", "hand", "Kolizja hand", "hand"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedActor s;
        const int ball = s.declare(s.ns, &eCollisionSphere::_TypeInfo, "ball");
        if (row.bone)
            s.setString(s.ns, "ball", "bone", row.bone);
        // Builds the bones the row lists, by looking for each name in the row's text. They have to
        // hang below the actor before start(), because the shape looks its node up when its state
        // is entered.
        for (const char* n : {"Kolizja", "hand"})
            if (std::string(row.children).find(n) != std::string::npos)
                new eTransform(n, s.actor);
        s.start();
        EXPECT_EQ(std::string(*s.gadget<eCollisionPrimitive>(ball)->getFollowed()->getName()), row.followed);
    }

    // A bone scaled by -2: twice the radius, the offset mirrored.
    ScriptedActor s;
    const int ball = s.declare(s.ns, &eCollisionSphere::_TypeInfo, "ball");
    const int can = s.declare(s.ns, &eCollisionCylinder::_TypeInfo, "can");
    // The sphere and the cylinder get the same values, so the same position and radius are
    // expected of both.
    for (int g : {ball, can}) {
        s.setProp(s.ns, g, "useScaling", true);
        s.setProp(s.ns, g, "offsetX", 1.0f);
        s.setProp(s.ns, g, "offsetZ", -0.5f);
        s.setProp(s.ns, g, "r", 3.0f);
    }
    s.setProp(s.ns, can, "h", 4.0f);
    auto* bone = new eTransform("Kolizja", s.actor);
    s.start();
    // The actor is put far from the bone, so a shape that followed the actor would be off by about
    // 90 in x. The bone is placed last, after its parent.
    s.actor->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(100, 0, 0), 1.0f));
    bone->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(10, 20, 30), -2.0f));
    auto* sphere = s.gadget<eCollisionSphere>(ball);
    auto* cylinder = s.gadget<eCollisionCylinder>(can);
    // Sizes use the scale without its sign: 3 * 2 = 6, and the cylinder's height is 4 * 2 = 8. The
    // offset keeps the sign: x is 10 + 1 * -2 = 8 and z is 30 + -0.5 * -2 = 31.
    EXPECT_EQ(sphere->getRadius(), 6.0f);
    EXPECT_EQ(pt(sphere->getWorldPos()), "8 20 31");
    EXPECT_EQ(cylinder->getRadius(), 6.0f);
    EXPECT_EQ(cylinder->getHeight(), 8.0f);
    EXPECT_EQ(pt(cylinder->getWorldPos()), "8 20 31");
    // Without scaling the sizes and offset are the script's.
    sphere->useScaling = false;
    EXPECT_EQ(sphere->getRadius(), 3.0f);
    EXPECT_EQ(pt(sphere->getWorldPos()), "11 20 29.5");
    // Turned with the node when asked: a quarter turn about z.
    sphere->offsetInLocal = true;
    // The rotation is written straight into the node, past setWorld, so the change has to be
    // announced with eNode_placementChanged() before the position is read again.
    bone->world.rotation = eQuat(0, 0, std::sqrt(0.5f), std::sqrt(0.5f));
    eNode_placementChanged();
    const ePoint3 p = sphere->getWorldPos();
    // The offset (1, 0, -0.5) has its x part turned into y, so the shape sits 1 unit from the bone
    // along y and level with it in x. The absolute value leaves open which way the turn goes.
    EXPECT_NEAR(std::fabs(p.y - 20.0f), 1.0f, 1e-5f) << pt(p);
    EXPECT_NEAR(p.x, 10.0f, 1e-5f) << pt(p);
}

// The lookup happens on entering the state, so begin() passes and the restart exits. The message
// has to name the actor, the script and the gadget, so that a script's author can find the place.
TEST(CollisionShape, MissingBoneIsFatal)
{
    ScriptedActor s;
    s.declare(s.ns, &eCollisionSphere::_TypeInfo, "ball");
    s.setString(s.ns, "ball", "bone", "hand");
    s.begin();
    // EXPECT_EXIT runs its statement in a child process; the actor in this process is not
    // restarted by it.
    EXPECT_EXIT(s.actor->restart(s.actor->getAnimate()), ExitedWithCode(1),
                "no bone or dummy named : 'hand'.\n\nactor:  frog\nscript: frog.def\ngadget: eCollisionSphere ball");
    // A name longer than the message buffer is cut, the gadget lines kept.
    ScriptedActor t;
    t.declare(t.ns, &eCollisionSphere::_TypeInfo, "ball");
    t.setString(t.ns, "ball", "bone", std::string(5000, 'b').c_str());
    t.begin();
    EXPECT_EXIT(t.actor->restart(t.actor->getAnimate()), ExitedWithCode(1),
                HasSubstr("bbb\n\nactor:  frog\nscript: frog.def\ngadget: eCollisionSphere ball"));
}

// ---- messages

TEST(CollisionShape, SphereSizeMessages)
{
    ScriptedActor s;
    const int ball = s.declare(s.ns, &eCollisionSphere::_TypeInfo, "ball");
    const int can = s.declare(s.ns, &eCollisionCylinder::_TypeInfo, "can");
    s.start();
    auto* sphere = s.gadget<eCollisionSphere>(ball);
    // The rows run in order on one sphere, each starting from the radius the row before left.
    // Growing and shrinking add to the current radius, and shrinking stops at zero: 5 - 7 gives 0,
    // and the next increase of 3 starts from there.
    const struct {
        const char* msg;
        eRefCounter* argument;
        int answer;
        float r;
    } steps[] = {
        {"setR", new eFloat(4.0f), 1, 4.0f},
        {"increase", new eFloat(2.5f), 1, 6.5f},
        {"decrease", new eFloat(1.5f), 1, 5.0f},
        {"decrease", new eFloat(7.0f), 1, 0.0f},
        {"increase", new eFloat(3.0f), 1, 3.0f},
        // Another gadget's message of the same name: not this shape's.
        {"setR", new eFloatPair(1, 2), -1, 3.0f},
        {"increase", new eString2("x"), -1, 3.0f},
        {"decrease", nullptr, -1, 3.0f},
        {"grow", new eFloat(1.0f), -1, 3.0f},
    };
    for (const auto& step : steps) {
        // Holds the step's argument until the end of the round, through the sending and both
        // checks, and then lets it go. The row without an argument gives an empty reference.
        eRef<eRefCounter> held(step.argument);
        EXPECT_EQ(s.send(sphere, step.msg, step.argument), step.answer) << step.msg;
        EXPECT_EQ(sphere->r, step.r) << step.msg;
    }
    // Only the sphere sizes itself by message.
    EXPECT_EQ(s.send(s.gadget<eCollisionCylinder>(can), "setR", new eFloat(1.0f)), -1);
    // A message the shape does not know is answered with -1, while a status it does not know ends
    // the program.
    EXPECT_EXIT(sphere->getStatus("isFlying", nullptr), ExitedWithCode(1), "Undefined status isFlying");
}

TEST(CollisionShape, Vocabulary)
{
    // What each class publishes, its own entries before its parents'.
    struct Listing : eEnumMsg {
        std::string text;
        void add(const char* kind, const char* name) { text += std::string(text.empty() ? "" : " ") + kind + name; }
        void enumStatus(const char* n, const eTypeInfo*) override { add("?", n); }
        void enumMsg(const char* n, const eTypeInfo* t) override
        {
            add("!", n);
            if (t)
                text += std::string("(") + t->getName() + ")";
        }
        void enumEvent(const char* n, const eTypeInfo*) override { add("^", n); }
        void enumProperty(const char* n, const eTypeInfo*, bool) override { add("~", n); }
        void enumAutoBProp3(const char* n, int, bool d) override { add(d ? "b1:" : "b0:", n); }
        // The default is cut to a whole number for the text, so this listing cannot tell 10 from
        // 10.5.
        void enumAutoFProp3(const char* n, int, float d) override { add(("f" + std::to_string(int(d)) + ":").c_str(), n); }
        void enumAutoIProp3(const char* n, int, int d) override { add(("i" + std::to_string(d) + ":").c_str(), n); }
        void enumIConst(const char* n, int v) override { add(("#" + std::to_string(v) + ":").c_str(), n); }
    };
    // These two strings are put together the way the classes are derived: a sphere lists its own
    // entries, then those of eCollisionPrimitive, then those of eCollision. A new entry in a base
    // class therefore shows up in every shape's row below it.
    const std::string base = "b0:heroResponse b0:canStandOn !hitHero(eFloat) !setDisabled !setEnabled ^heroTouch "
                             "^heroUntouch ?isNormalCollision ?isAttackCollision";
    const std::string primitive = "b0:offsetInLocal f0:offsetX f0:offsetY f0:offsetZ b0:useScaling ~bone !isect "
                                  "?anyWorldCollision " + base;
    const struct {
        const eTypeInfo* type;
        std::string text;
    } rows[] = {
        {&eCollisionSphere::_TypeInfo,
         "f10:r !setR(eFloat) !increase(eFloat) !decrease(eFloat) " + primitive},
        {&eCollisionCylinder::_TypeInfo, "f10:r f10:h " + primitive},
        {&eCollisionMesh::_TypeInfo, "~findFirst ~meshName ~meshNameStartsWith " + base},
        {&eSetCollisionFlags::_TypeInfo, "i0:flags #32:NO_HERO #16:NO_CAMERA #64:NO_COLLIDE #128:NO_OTHERS #0:ALL"},
        {&eActorCollision::_TypeInfo, ""},
        {&eTurnCollisionOff::_TypeInfo, ""},
    };
    for (const auto& row : rows) {
        Listing l;
        // Asked through the type with no object at all, so a class handler must answer a listing
        // without touching its object.
        EXPECT_EQ(row.type->handler(nullptr, &l), -1);
        EXPECT_EQ(l.text, row.text) << row.type->getName();
    }
    // Ids and the tree; the first two are never made from a script.
    const struct {
        const eTypeInfo* type;
        unsigned id;
        const eTypeInfo* parent;
        bool made;
    } classes[] = {
        {&eCollision::_TypeInfo, 0x2fcff, &Gadget::_TypeInfo, false},
        {&eCollisionPrimitive::_TypeInfo, 0x2fc00, &eCollision::_TypeInfo, false},
        {&eCollisionSphere::_TypeInfo, 0x2fc01, &eCollisionPrimitive::_TypeInfo, true},
        {&eCollisionCylinder::_TypeInfo, 0x2fc02, &eCollisionPrimitive::_TypeInfo, true},
        {&eCollisionMesh::_TypeInfo, 0x2fc03, &eCollision::_TypeInfo, true},
        {&eActorCollision::_TypeInfo, 0x2fcca, &Gadget::_TypeInfo, true},
        {&eTurnCollisionOff::_TypeInfo, 0x2fcc1, &Gadget::_TypeInfo, true},
        {&eSetCollisionFlags::_TypeInfo, 0x2fcc2, &Gadget::_TypeInfo, true},
    };
    for (const auto& c : classes) {
        EXPECT_EQ(c.type->uid, c.id) << c.type->getName();
        EXPECT_EQ(c.type->parent, c.parent) << c.type->getName();
        eObject* made = c.type->newObject();
        EXPECT_EQ(made != nullptr, c.made) << c.type->getName();
        if (made) {
            // The cast from eObject is allowed because every class of the table that makes an
            // object descends from Gadget.
            EXPECT_EQ(static_cast<Gadget*>(made)->getName(), eString()) << "no default name";
            // The object was never put into an eRef, so it is deleted by hand.
            delete made;
        }
    }
    eCollisionSphere sphere;
    EXPECT_STREQ(sphere.getGadgetName(), "eCollisionCylinder");
}

// ---- the hero

namespace {

// Logs what the hero's script hears, with the argument.
class HeroEars : public Gadget {
public:
    static eTypeInfo _TypeInfo;
    static eObject* newObject() { return new HeroEars; }
    const eTypeInfo* getType() const override { return &_TypeInfo; }
    std::vector<std::string> heard;
    // Takes every message with 1, whatever it is. An int argument is logged as a number and an
    // eFloatTriple as a position; a message with another argument is logged by its name alone.
    int vhandler(eMsg* msg) override
    {
        std::string line = *msg->name;
        if (auto* i = dynamic_cast<eIntMsg*>(msg))
            line += " " + std::to_string(i->param);
        else if (auto* r = dynamic_cast<eRefMsg*>(msg))
            if (auto* t = dynamic_cast<eFloatTriple*>(static_cast<eRefCounter*>(r->param)))
                line += " " + pt(*t);
        heard.push_back(line);
        return 1;
    }
};
eTypeInfo HeroEars::_TypeInfo{"HeroEars", 0x7e57c011, &Gadget::_TypeInfo, &HeroEars::newObject, &eObject::handler,
                              false};
// Registers the class while the program's globals are set up. It stands after _TypeInfo because
// globals of one source file are initialised in the order they are written.
unsigned HeroEars_ClassID = eTypeInfo::registerTypeInfo(&HeroEars::_TypeInfo);

// The game's application as the shapes see it: the running one, with a hero.
class HeroApp : public eApplication {
public:
    eRef<Actor> hero;
    eNode* getHero() override { return hero; }
};

// A once-a-process warning not yet said while the scope lives; as it was
// afterwards.
class UnwarnedScope {
public:
    // Keeps the flag's value before clearing it. The destructor puts it back, so the test sees its
    // warning whether or not an earlier test has caused it, and later tests find the flag as it
    // was.
    explicit UnwarnedScope(bool& flag) : flag(flag), before(flag) { flag = false; }
    ~UnwarnedScope() { flag = before; }
    // Not copyable, since a second copy would write the flag back again when it ends.
    UnwarnedScope(const UnwarnedScope&) = delete;
    UnwarnedScope& operator=(const UnwarnedScope&) = delete;

private:
    bool& flag;
    bool before;
};

} // namespace

// Sends "hitHero" first without a hero and then with one whose script logs what it gets, in order:
// the kind of death, the place of the blow and then the damage.
TEST(CollisionShape, HitHero)
{
    UnwarnedScope unwarned(eCollision::_WarnedNoHero);
    HeroApp app;
    // Built before the second actor and outliving it, so the gadget that listens is there for each
    // message sent below.
    ScriptedActor heroScript("hero");
    const int ears = heroScript.declare(heroScript.ns, &HeroEars::_TypeInfo, "ears");
    heroScript.start();

    ScriptedActor s;
    const int spike = s.declare(s.ns, &eCollisionCylinder::_TypeInfo, "spike");
    s.setProp(s.ns, spike, "offsetZ", 5.0f);
    s.start();
    s.actor->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(1, 2, 3), 1.0f));
    auto* shape = s.gadget<eCollisionCylinder>(spike);

    // No hero yet: nobody is hurt, and one warning says so.
    testing::internal::CaptureStdout();
    // The message counts as handled although nobody is hurt. It is sent twice, and the captured
    // output must still hold one warning.
    EXPECT_EQ(s.send(shape, "hitHero", new eFloat(2.9f)), 1);
    EXPECT_EQ(s.send(shape, "hitHero", new eFloat(2.9f)), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "WARNING: eCollisionCylinder 'spike': \"hitHero\" without a hero hurts nobody.\n");

    app.hero = heroScript.actor;
    EXPECT_EQ(s.send(shape, "hitHero", new eFloat(-2.9f)), 1);
    // This one must not reach the hero: the log checked below holds just the three lines of the
    // message before it.
    EXPECT_EQ(s.send(shape, "hitHero", new eFloatPair(1, 2)), -1) << "a damage that is no eFloat";
    // The position is the shape's and not the actor's: the actor stands at (1, 2, 3) and the
    // offset adds 5 to z, giving 1 2 8. The damage is cut towards zero, so -2.9 becomes -2 and not
    // -3.
    const std::vector<std::string> want = {"death_type 0", "decrease_energy_position 1 2 8", "decrease_energy -2"};
    EXPECT_EQ(heroScript.gadget<HeroEars>(ears)->heard, want);
    // Lets the actor go before the locals end. The application is destroyed after the hero's
    // script and would otherwise hold the actor longer than its fixture lives.
    app.hero = nullptr;
}

// ---- the world query

TEST(CollisionShape, WorldQuery)
{
    // The flag belongs to eCollision, so the sphere and the cylinder share it: both send "isect"
    // below, and the sphere, being first, is the one named in the single warning.
    UnwarnedScope unwarned(eCollision::_WarnedNoBox);
    ScriptedActor s;
    const int ball = s.declare(s.ns, &eCollisionSphere::_TypeInfo, "ball");
    const int can = s.declare(s.ns, &eCollisionCylinder::_TypeInfo, "can");
    s.setProp(s.ns, ball, "r", 1.0f);
    s.setProp(s.ns, can, "r", 1.0f);
    s.setProp(s.ns, can, "h", 2.0f);
    s.start();
    auto* sphere = s.gadget<eCollisionSphere>(ball);
    auto* cylinder = s.gadget<eCollisionCylinder>(can);

    // Without a broad-phase box nothing is tested; one warning.
    testing::internal::CaptureStdout();
    EXPECT_EQ(s.send(sphere, "isect"), 1);
    EXPECT_EQ(s.send(cylinder, "isect"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "WARNING: eCollisionSphere 'ball': \"isect\" on an actor without a broad-phase box tests nothing.\n");
    EXPECT_FALSE(sphere->getStatus("anyWorldCollision", nullptr));

    // Another actor with a sphere of radius 1 among the box's colliders.
    ScriptedActor other("rock");
    const int stone = other.declare(other.ns, &eCollisionSphere::_TypeInfo, "stone");
    other.setProp(other.ns, stone, "r", 1.0f);
    other.start();
    // The box is made and filled by hand, as no scene is there to find which actors are near. The
    // query tests the colliders listed in the actor's box.
    eALBox* box = new eALBox;
    s.actor->setALBox(box);
    box->colliders.add(other.actor);
    // Both radii are 1, so contact needs a distance below 2: 1.5 hits and 5 misses. The cylinder
    // stands on the same spot with radius 1, so its answers are the same.
    for (const auto& [x, hit] : {std::pair{1.5f, true}, std::pair{5.0f, false}}) {
        SCOPED_TRACE(x);
        other.actor->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(x, 0, 0), 1.0f));
        s.send(sphere, "isect");
        EXPECT_EQ(sphere->getStatus("anyWorldCollision", nullptr), hit ? 1 : 0);
        s.send(cylinder, "isect");
        EXPECT_EQ(cylinder->getStatus("anyWorldCollision", nullptr), hit ? 1 : 0);
    }
    // The last answer stays, active or not, until the next query.
    other.actor->world.position = ePoint3(1.5f, 0, 0);
    eNode_placementChanged();
    s.send(sphere, "isect");
    // The other actor moves away, the shape goes inactive and an update passes, yet the status
    // still says hit: it is written by "isect" and not refreshed by updates.
    sphere->active = false;
    other.actor->world.position = ePoint3(50, 0, 0);
    eNode_placementChanged();
    s.update();
    EXPECT_TRUE(sphere->getStatus("anyWorldCollision", nullptr));
    // Takes the box, with its entry for the other actor, off before either actor ends.
    s.actor->setALBox(nullptr);
}

TEST(CollisionShape, WorldQueryTouchesInAScene)
{
    // Two actors with broad-phase boxes in a scene; the ball's query tells
    // both of the contact's beginning and end.
    eRef<TestScene> scene(new TestScene);
    ScriptedActor s, other("rock");
    const int ball = s.declare(s.ns, &eCollisionSphere::_TypeInfo, "ball");
    other.declare(other.ns, &eCollisionSphere::_TypeInfo, "stone");
    for (ScriptedActor* a : {&s, &other}) {
        // This text gives each actor a broad-phase box of its own, which the assertion below
        // relies on.
        a->setString(a->ns, "misc", "sphere.radius", "2");
        // Index 2 is the one shape of each script, behind the collision set and the recorder.
        a->setProp(a->ns, 2, "r", 1.0f);
    }
    other.actor->world.position = ePoint3(1.5f, 0, 0);
    eNode_placementChanged();
    s.start();
    other.start();
    scene->attachChild(s.actor, -1);
    scene->attachChild(other.actor, -1);
    // Once both actors are in the scene, each box must list the actors near it. If that failed,
    // the query would have nothing to test and the checks below would tell little.
    ASSERT_NE(s.actor->getALBox(), nullptr);
    ASSERT_GE(s.actor->getALBox()->colliders.find(other.actor), 0);
    auto* sphere = s.gadget<eCollisionSphere>(ball);
    // Both recorders write to the one log: one line for each actor.
    s.heard();
    s.send(sphere, "isect");
    EXPECT_TRUE(sphere->getStatus("anyWorldCollision", nullptr));
    EXPECT_EQ(s.heard(), "touch touch");
    // 2.5 is more than the two radii together, so the contact ends, and the next query sends the
    // untouch to both sides.
    other.actor->world.position = ePoint3(2.5f, 0, 0);
    eNode_placementChanged();
    s.send(sphere, "isect");
    EXPECT_FALSE(sphere->getStatus("anyWorldCollision", nullptr));
    EXPECT_EQ(s.heard(), "untouch untouch");
    scene->detachChild(s.actor);
    scene->detachChild(other.actor);
}

// ---- the collision set

TEST(ActorCollisionSet, FirstAnswerWins)
{
    // Root declares a0 and b1; a (default) declares f3, c2 and d0; b (never
    // entered) declares e1. Each shape answers the digit its name ends in.
    const struct {
        const char* what;
        std::vector<const char*> disabled;
        int answer;
        const char* asked;
    } rows[] = {
        {"the first 1 ends it", {}, 1, "a0 b1"},
        {"b1 off: a 3 goes on, the 2 ends it", {"b1"}, 2, "a0 f3 c2"},
        {"b1 and c2 off: no answer", {"b1", "c2"}, 0, "a0 f3 d0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedActor s;
        State* a = addState(s.ns, "a", true);
        State* b = addState(s.ns, "b");
        s.declare(s.ns, &eCollisionSphere::_TypeInfo, "a0");
        s.declare(s.ns, &eCollisionSphere::_TypeInfo, "b1");
        s.declare(a, &eCollisionSphere::_TypeInfo, "f3");
        s.declare(a, &eCollisionCylinder::_TypeInfo, "c2");
        s.declare(a, &eCollisionSphere::_TypeInfo, "d0");
        s.declare(b, &eCollisionSphere::_TypeInfo, "e1");
        s.start();
        std::string order;
        for (eCollision* c : s.actor->getCollision()->getCheckers())
            order += std::string(order.empty() ? "" : " ") + *c->getName();
        // e1 is in the list although its state is never entered: shapes join at begin, whatever
        // their state. It is then skipped by the query, as it is not active.
        EXPECT_EQ(order, "a0 b1 f3 c2 d0 e1") << "joined in begin order";
        for (eCollision* c : s.actor->getCollision()->getCheckers())
            for (const char* off : row.disabled)
                if (c->getName() == off) {
                    EXPECT_EQ(s.send(c, "setDisabled"), 1);
                }
        ShapeLog query;
        EXPECT_EQ(s.actor->getCollision()->isect(query), row.answer);
        std::string asked;
        for (const std::string& n : query.asked)
            asked += (asked.empty() ? "" : " ") + n;
        EXPECT_EQ(asked, row.asked);
    }

    // A set without shapes answers 0; so does one whose actor ended.
    ScriptedActor empty;
    empty.start();
    ShapeLog query;
    EXPECT_EQ(empty.actor->getCollision()->isect(query), 0);
    ScriptedActor ended;
    ended.declare(ended.ns, &eCollisionSphere::_TypeInfo, "x1");
    ended.start();
    // Keeps the set alive past the actor's end, so its emptied list can still be looked at.
    eRef<eActorCollision> set(ended.actor->getCollision());
    ended.actor->end();
    EXPECT_EQ(set->getCheckers().count, 0);
    EXPECT_EQ(set->isect(query), 0);
    EXPECT_TRUE(query.asked.empty());
}

// Built without ScriptedActor, which declares the set in every script it makes.
TEST(ActorCollisionSet, ShapeNeedsTheSet)
{
    // A hand-made root script without the set: the shape says what it needs.
    eRef<Namespace> ns(new Namespace);
    ns->setName("Bare");
    ns->setDepth(0);
    ns->addGadget(GadgetDesc(&eCollisionSphere::_TypeInfo, 0, "ball"));
    ns->setNumGadgets(1);
    eRef<Actor> actor(new Actor("bare"));
    actor->setNamespace(ns);
    EXPECT_EXIT(actor->begin(), ExitedWithCode(1), HasSubstr("Need eActorCollision"));
}

// ---- the collision mask gadgets

TEST(CollisionFlags, BeginOrderAgainstAShape)
{
    // The mask the actor ends with; a shape lets in an actor masked off from
    // everything (0x00FF), so the later begin wins.
    const struct {
        const char* what;
        int flags;
        bool shapeFirst;
        unsigned short mask;
    } rows[] = {
        {"all, flags last", 0, true, 0},
        {"no hero, flags first", 0x20, false, 0x20},
        {"no hero, flags last", 0x20, true, 0x20},
        {"255, flags first: the shape lets queries in", 255, false, 0},
        {"255, flags last: nothing reaches the actor", 255, true, 0x00FF},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedActor s;
        int flags = -1;
        if (!row.shapeFirst)
            flags = s.declare(s.ns, &eSetCollisionFlags::_TypeInfo, "mask");
        s.declare(s.ns, &eCollisionSphere::_TypeInfo, "ball");
        if (row.shapeFirst)
            flags = s.declare(s.ns, &eSetCollisionFlags::_TypeInfo, "mask");
        s.setProp(s.ns, flags, "flags", row.flags);
        // A value that none of the rows expects, set before the start. It shows that the gadget
        // replaces the whole mask and does not add bits to it.
        s.actor->noCollisionFlags = 0x1234;
        s.start();
        EXPECT_EQ(s.actor->noCollisionFlags, row.mask);
    }
}

// Turning collision off reaches the nodes below the actor at every depth: the arm is a child and
// the skin a child of the arm. The mesh loses its broad-phase box as well as getting the mask
// 0x00FF.
TEST(CollisionFlags, TurnCollisionOffBelowTheActor)
{
    // With a shape the actor's mask is its own, not its children's.
    ScriptedActor s;
    s.declare(s.ns, &eCollisionSphere::_TypeInfo, "ball");
    s.declare(s.ns, &eTurnCollisionOff::_TypeInfo, "off");
    auto* arm = new eTransform("arm", s.actor);
    arm->noCollisionFlags = 0;
    eBox3 box(ePoint3(-1, -1, -1), ePoint3(1, 1, 1));
    eTriMesh* skin = makeMesh("skin", arm, 1, false, &box);
    // Makes sure of the state before the start, so that the checks after it show a change.
    ASSERT_EQ(skin->noCollisionFlags, 0);
    ASSERT_NE(skin->getALBox(), nullptr);
    // Differs from both 0 and 0x00FF, so it would show if the gadget or the shape had written to
    // the actor's own mask.
    s.actor->noCollisionFlags = 0x10;
    s.start();
    EXPECT_EQ(s.actor->noCollisionFlags, 0x10) << "the actor keeps its own";
    EXPECT_EQ(arm->noCollisionFlags, 0x00FF);
    EXPECT_EQ(skin->noCollisionFlags, 0x00FF);
    EXPECT_EQ(skin->getALBox(), nullptr);
    s.actor->end();
    EXPECT_EQ(skin->noCollisionFlags, 0x00FF) << "nothing is switched on again";
}

// ---- the mesh shape

TEST(CollisionMesh, ChoosesItsMesh)
{
    const struct {
        const char* what;
        const char* findFirst;
        const char* startsWith;
        const char* meshName;
        const char* chosen;
    } rows[] = {
        {"the first mesh by default", nullptr, nullptr, nullptr, "body"},
        {"by prefix", "false", "hull", nullptr, "hull_2"},
        {"by name", "off", nullptr, "hull_3", "hull_3"},
        {"the prefix before the name", "0", "hull_3", "body", "hull_3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedActor s;
        const int hull = s.declare(s.ns, &eCollisionMesh::_TypeInfo, "hull");
        s.setMeshChoice("hull", row.findFirst, row.startsWith, row.meshName);
        auto* arm = new eTransform("hull_1", s.actor); // a prefix match that is no mesh
        // The first mesh is found by going down into each child before the next one: "body" lies
        // below the arm, the actor's first child, and comes before "hull_2", which hangs directly
        // on the actor.
        makeMesh("body", arm, 1, false);
        // Two triangles need a tree, or choosing this mesh would end the program.
        makeMesh("hull_2", s.actor, 2, true);
        makeMesh("hull_3", s.actor, 2, true);
        s.start();
        auto* shape = s.gadget<eCollisionMesh>(hull);
        ASSERT_NE(shape->getMesh(), nullptr);
        EXPECT_EQ(std::string(*shape->getMesh()->getName()), row.chosen);
        EXPECT_TRUE(shape->getMesh()->flags & NODE_REF_BY_CHECKER);
        // Keeps the mesh alive, so its mark can be read after the actor has ended.
        eRef<eTriMesh> mesh(shape->getMesh());
        s.actor->end();
        EXPECT_FALSE(mesh->flags & NODE_REF_BY_CHECKER) << "an ordinary mesh again";
    }
}

// Each of these scripts must stop in begin(), before any state is entered: the mesh is looked up
// there, unlike the followed node of the other shapes.
TEST(CollisionMesh, FatalLookups)
{
    const struct {
        const char* what;
        const char* findFirst;
        const char* startsWith;
        const char* meshName;
        int triangles;
        bool tree;
        const char* message;
    } rows[] = {
        {"no mesh at all", nullptr, nullptr, nullptr, 0, false, "no trimesh named found in actor 'frog'"},
        {"no mesh of that prefix", "false", "wing", nullptr, 1, false,
         "no trimesh named : 'wing' found in actor 'frog' ['frog.def']"},
        {"no node of that name", "false", nullptr, "wing", 1, false,
         "no trimesh named : 'wing' found in actor 'frog' ['frog.def']"},
        {"both names empty", "false", nullptr, nullptr, 1, false,
         "no trimesh named : '' found in actor 'frog' ['frog.def']"},
        {"a node of that name that is no mesh", "false", nullptr, "arm", 1, false,
         "no trimesh named : 'arm' found in actor 'frog' ['frog.def']"},
        {"two triangles without a tree", nullptr, nullptr, nullptr, 2, false,
         "mesh 'body' has no ABB tree.\n\nactor:  frog\nscript: frog.def\ngadget: eCollisionMesh hull"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ScriptedActor s;
        s.declare(s.ns, &eCollisionMesh::_TypeInfo, "hull");
        s.setMeshChoice("hull", row.findFirst, row.startsWith, row.meshName);
        // A node that is no mesh is present in every row, so finding it by name has to fail with
        // the same text as finding nothing.
        new eTransform("arm", s.actor);
        // Zero triangles stands for an actor without a mesh.
        if (row.triangles)
            makeMesh("body", s.actor, row.triangles, row.tree);
        EXPECT_EXIT(s.begin(), ExitedWithCode(1), HasSubstr(row.message));
    }
    // One triangle needs no tree.
    ScriptedActor s;
    const int hull = s.declare(s.ns, &eCollisionMesh::_TypeInfo, "hull");
    makeMesh("body", s.actor, 1, false);
    s.start();
    EXPECT_NE(s.gadget<eCollisionMesh>(hull)->getMesh(), nullptr);
}

// Covers the three cases of the broad-phase box: the actor has none, the actor has one already,
// and the mesh has none to give. In the first two the mesh's own box is gone afterwards.
TEST(CollisionMesh, BoxMovesToTheActor)
{
    // The mesh's box spans 4 units around (0, 5, 1); the actor stands 10
    // units from it along x. Read at begin: the actor's box then follows the
    // actor wherever it moves.
    const eBox3 meshBox(ePoint3(-2, 3, -1), ePoint3(2, 7, 3));
    {
        SCOPED_TRACE("an actor without a box gets one around both");
        ScriptedActor s;
        const int hull = s.declare(s.ns, &eCollisionMesh::_TypeInfo, "hull");
        s.actor->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(10, 5, 1), 1.0f));
        eTriMesh* mesh = makeMesh("body", s.actor, 1, false, &meshBox);
        s.begin();
        EXPECT_EQ(mesh->getALBox(), nullptr);
        ASSERT_NE(s.actor->getALBox(), nullptr);
        // The new box is centred on the mesh's box and grows on each axis by the actor's distance
        // from it. Along x that is 2 + 10 = 12 each way around 0; along y and z the actor is level
        // with the centre, and the half size stays 2.
        EXPECT_EQ(pt(s.actor->getALBox()->getMin()), "-12 3 -1");
        EXPECT_EQ(pt(s.actor->getALBox()->getMax()), "12 7 3");
        EXPECT_EQ(s.gadget<eCollisionMesh>(hull)->getMesh(), mesh);
    }
    {
        // The first mesh shape gave the actor a box; the second moves it.
        SCOPED_TRACE("an actor with a box keeps its size, moved to the mesh");
        ScriptedActor s;
        const int first = s.declare(s.ns, &eCollisionMesh::_TypeInfo, "hull");
        // The second shape begins after the first, so it finds the box that the first one made.
        const int second = s.declare(s.ns, &eCollisionMesh::_TypeInfo, "tail");
        s.setMeshChoice("hull", "false", nullptr, "body");
        s.setMeshChoice("tail", "false", nullptr, "tip");
        s.actor->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(10, 5, 1), 1.0f));
        makeMesh("body", s.actor, 1, false, &meshBox);
        const eBox3 tipBox(ePoint3(30, 30, 30), ePoint3(32, 32, 32));
        eTriMesh* tip = makeMesh("tip", s.actor, 1, false, &tipBox);
        s.begin();
        EXPECT_EQ(s.gadget<eCollisionMesh>(first)->getMesh()->getName(), "body");
        EXPECT_EQ(s.gadget<eCollisionMesh>(second)->getMesh(), tip);
        EXPECT_EQ(tip->getALBox(), nullptr);
        ASSERT_NE(s.actor->getALBox(), nullptr);
        // The box left by the first shape reaches 12, 2 and 2 from its centre. Moved to the centre
        // of the tip's box, (31, 31, 31), it spans 19 to 43 in x and 29 to 33 in y and z. The
        // tip's own size plays no part.
        EXPECT_EQ(pt(s.actor->getALBox()->getMin()), "19 29 29");
        EXPECT_EQ(pt(s.actor->getALBox()->getMax()), "43 33 33");
    }
    {
        SCOPED_TRACE("a mesh without a box changes nothing");
        ScriptedActor s;
        s.declare(s.ns, &eCollisionMesh::_TypeInfo, "hull");
        makeMesh("body", s.actor, 1, false);
        s.begin();
        EXPECT_EQ(s.actor->getALBox(), nullptr);
    }
}

// A mesh held by a shape carries a mark. The set lifts the mark while it asks that shape, and puts
// it back afterwards.
TEST(CollisionMesh, MarkOffOnlyForItsOwnQuery)
{
    ScriptedActor s;
    const int hull = s.declare(s.ns, &eCollisionMesh::_TypeInfo, "hull");
    eTriMesh* mesh = makeMesh("body", s.actor, 2, true);
    s.start();
    auto* shape = s.gadget<eCollisionMesh>(hull);
    struct MarkQuery : ShapeLog {
        // Starts as true, so the check below also fails if the mesh is never visited.
        bool markedDuringVisit = true;
        int isectMeshChecker(eCollisionMesh* m) override
        {
            markedDuringVisit = m->getMesh()->flags & NODE_REF_BY_CHECKER;
            return 2;
        }
    } query;
    EXPECT_EQ(s.actor->getCollision()->isect(query), 2);
    EXPECT_FALSE(query.markedDuringVisit);
    EXPECT_TRUE(mesh->flags & NODE_REF_BY_CHECKER);
    // Restart marks it again, even after someone cleared it.
    mesh->setRefByChecker(false);
    shape->restart();
    EXPECT_TRUE(mesh->flags & NODE_REF_BY_CHECKER);
    EXPECT_FALSE(shape->active);
}

// ---- "destroy" during a walk

namespace {

// Sends "destroy" from the query's notifier to every collider it visits,
// twice, as the hero's attack may.
class DestroyingQuery : public eIsectAction {
public:
    // Borrowed from the test, which must set it before the first walk.
    std::vector<std::string>* log;
    eBox3 getBox() override { return eBox3(ePoint3(-1, -1, -1), ePoint3(1, 1, 1)); }
    int processTri(eTriMesh*, int, int, int) override { return 0; }
    // Sends during the visit itself, while the walk still goes over the list of colliders. The
    // answer 0 reports no hit.
    int isectNode(eNode* node) override
    {
        log->push_back(std::string("visit ") + *node->getName());
        eDeferredDestroy::send(notifier, node);
        eDeferredDestroy::send(notifier, node);
        return 0;
    }
};

// A node that leaves its parent when destroyed, as a broken crate would.
class Crate : public eNode {
public:
    std::vector<std::string>* log;
    // The line is logged before the node leaves its parent, and no member is read after the
    // detach, since the parent's hold on the node ends there. The parent may be gone already when
    // a second "destroy" comes.
    int vhandler(eMsg* msg) override
    {
        if (msg->name != "destroy")
            return eNode::vhandler(msg);
        log->push_back(std::string("destroy ") + *name + " from " + *static_cast<eNode*>(msg->sender)->getName());
        if (parent)
            parent->detachChild(this);
        return 1;
    }
};

} // namespace

// A "destroy" sent during a walk waits until the walk is over, and a node gets it once in a step
// however often it is sent. The shared log shows the order of visits and deliveries.
TEST(DeferredDestroy, WaitsForTheWalkAndComesOncePerStep)
{
    eRef<eScene> scene(new eScene);
    std::vector<std::string> log;
    eRef<eGroup> shelf(new eGroup("shelf", nullptr));
    eRef<eNode> hero(new eNode("hero", nullptr));
    eRef<eALBox> box(new eALBox);
    // These references keep the crates alive after they have left the shelf, for the later walks
    // and the last message.
    std::vector<eRef<Crate>> crates;
    for (const char* n : {"c1", "c2"}) {
        crates.emplace_back(new Crate);
        Crate* c = crates.back();
        c->setName(n);
        c->log = &log;
        // An empty mask, so the query is not kept from the crates.
        c->noCollisionFlags = 0;
        shelf->attachChild(c, -1);
        box->colliders.add(c);
    }
    DestroyingQuery q;
    q.log = &log;
    // The notifier is the sender of the message, which is why the expected lines end in "from
    // hero".
    q.setNotifier(hero);
    q.continueAfterHit = 1;
    q.iterateColliders(box);
    // Both visits come before the first delivery, and each crate is destroyed once though it was
    // sent the message twice. Delivered at once, the first crate would have left its parent in the
    // middle of the walk.
    const std::vector<std::string> want = {"visit c1", "visit c2", "destroy c1 from hero", "destroy c2 from hero"};
    EXPECT_EQ(log, want);
    EXPECT_EQ(shelf->getNumChildren(), 0);

    // Another walk in the same step: the crates heard it already.
    log.clear();
    // The box still lists both crates, so they are visited again, but nothing is delivered.
    q.iterateColliders(box);
    EXPECT_EQ(log, (std::vector<std::string>{"visit c1", "visit c2"}));

    // The next step they hear it again; outside a walk it goes at once.
    scene->update(1.0f, 1.0f);
    log.clear();
    eDeferredDestroy::send(hero, crates[0]);
    EXPECT_EQ(log, (std::vector<std::string>{"destroy c1 from hero"}));
}
