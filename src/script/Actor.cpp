/*
 * Joins a pivot of the scene tree to a compiled script. load obtains the visual part and then
 * setNamespace sizes the gadget and node tables from the script and fills in the gadgets. begin,
 * restart, updateCallback and end drive the script, with ACTOR_SCRIPT_BEGUN pairing its begin with
 * its end, while restart and commitPivot decide when the actor becomes terminal. Messages go to
 * the script first and to the built-in answers only if it declines. Gadgets and collision sets can
 * outlive the actor, so they must be told to forget it before it lets go of them.
 */
#include "script/Actor.h"

#include "collision/ALBox.h"
#include "collision/isectAction.h"
#include "core/Logf.h"
#include "scene/Zone.h"
#include "scene/sceneActions.h"
#include "script/actorScript.h"
#include "script/collision.h"
#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "core/fileio.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/XRef.h"
#include "script/Namespace.h"
#include "script/Parser.h"

#include <cstring>
#include <iostream>
#include <string>

E_REGISTER_CLASS(Actor, 0x7ea0000, ePivot, &Actor::handler)

bool Actor::_NoXRefs = false;
// Optional hook, called just before a scripted actor's script receives a message; null means no
// tracing.
void (*Actor::_MessageTrace)(Actor*, eMsg*) = nullptr;

int Actor::_InstanceCount = 0;
bool Actor::_IsDumpSubtreeEnabled = true;
bool Actor::_IsDumpNamespaceEnabled = false;

void finishDumpFrame() {}

void scheduleDump() {}

Actor::Actor()
{
    ++_InstanceCount;
}

Actor::Actor(const eString& name) : ePivot(name, nullptr)
{
    ++_InstanceCount;
}

Actor::Actor(Actor& source, eCloner& cloner)
    : ePivot(source, cloner), scriptName(source.scriptName), script(source.script)
{
    ++_InstanceCount;
    // The source may be running its script, but the clone has not begun its own. Without this,
    // begin would take the script as started and skip it.
    flags &= ~ACTOR_SCRIPT_BEGUN;
    cloner.cloneEach(gadgets, source.gadgets);
    // The table gets the source's size, but none of its nodes are taken over.
    nodes.create(source.nodes.count, source.nodes.count);
}

Actor::~Actor()
{
    // Zones keep the actors inside them uncounted: they forget this one now.
    eZone::forgetActor(this);
    // Goes through the setter so that the collision set drops its link to this actor as well.
    setCollision(nullptr);
    // Gadgets shared with other actors live on: they must not keep this one.
    for (Gadget* g : gadgets)
        if (g)
            g->forgetOwner(this);
    --_InstanceCount;
}

eObject* Actor::clone(eCloner& cloner)
{
    return new Actor(*this, cloner);
}

void Actor::serialize(eArchive& ar)
{
    // The version and the quick flag select which fields are present, and reading and writing must
    // take the same branches. A quick archive of version 47 holds seven floats and a name list,
    // then stops; a full one of version 100 holds the pivot, the script and its name, but no
    // tables.
    const int v = ar.version();
    const bool quick = ar.dynamicOnly;
    // The quick form keeps position and rotation only. Before version 45 even a quick archive
    // holds the whole pivot.
    if (quick && v >= 45) {
        for (float* f : {&local.position.x, &local.position.y, &local.position.z, &local.rotation.x,
                         &local.rotation.y, &local.rotation.z, &local.rotation.w})
            ar.swap4(f);
    } else {
        ePivot::serialize(ar);
    }
    if (v <= 42) {
        if (ar.isLoading())
            script = nullptr;
    } else {
        if (quick && v >= 44) {
            // The active path is not kept: an empty list of names stands for it.
            std::cout << "TODO: quick serialize Actor::_activePath" << std::endl;
            // Writing puts out a zero count. Reading still consumes whatever names are there, so
            // that the next field starts at the right place.
            int n = 0;
            ar.swap4(&n);
            if (ar.isLoading() && n > 0) {
                // The count comes from the archive, so it is checked before it drives the loop.
                ar.checkCount(unsigned(n), 4);
                for (int i = 0; i < n; ++i) {
                    eString dropped;
                    ar << dropped;
                }
            }
        } else {
            ar << script;
        }
        if (v <= 48) {
            if (ar.isLoading())
                scriptName = eString();
        } else {
            ar << scriptName;
        }
    }
    // These versions carry one more object at this point. It has to be read to keep the stream in
    // step, and its value goes unused.
    if (v >= 53 && v <= 73) {
        eSerializable* dropped = nullptr;
        ar.serializeObject(dropped);
    }
    if (quick)
        return;
    // Older archives hold neither table, so loading empties both rather than leaving entries from
    // before.
    if (v < 137) {
        if (ar.isLoading()) {
            nodes.create(0, 0);
            gadgets.create(0, 0);
        }
        return;
    }
    int n = nodes.count;
    ar.swap4(&n);
    if (ar.isLoading()) {
        // Emptied first, then given room for n entries with a count of zero, because add appends.
        // Nulls are added too, which keeps each node at its index.
        nodes.create(0, 0);
        nodes.create(0, int(ar.checkCount(unsigned(n), 4)));
        for (int i = 0; i < n; ++i) {
            eNode* node = nullptr;
            ar.serializeObject(node);
            nodes.add(node);
        }
    } else {
        for (eNode* node : nodes)
            ar.serializeObject(node);
    }
    serializeRefArray(ar, gadgets);
}

int Actor::isect(eIsectAction& action)
{
    if (!collision)
        return 0;
    return action.isectActor(this);
}

void Actor::dump(std::ostream& os, int indent)
{
    const std::string pad(size_t(indent > 0 ? indent : 0), ' ');
    os << pad << "& Actor[" << getType()->getName() << "]: " << name << ", script: " << scriptName << std::endl;
    if (_IsDumpSubtreeEnabled) {
        ePivot::dump(os, indent);
        dumpState(os);
    } else {
        os << pad << "   ---- dump subtree is disabled ----   " << std::endl;
    }
    if (!script) {
        os << pad << "empty actor, no namespace, no states." << std::endl;
    } else if (_IsDumpNamespaceEnabled) {
        // The path length can exceed the array, so it is cut to the number of entries that exist.
        const int length = activePathLength < kMaxStateDepth ? activePathLength : kMaxStateDepth;
        if (length > 0) {
            os << pad << "activePath( " << length << " item(s) ): ";
            for (int i = 0; i < length; ++i)
                os << (i ? " " : "") << (_activePath[i] ? *_activePath[i]->getName() : "<null>");
            os << std::endl;
        } else {
            os << pad << "activePath is empty." << std::endl;
        }
        script->dump(this, os, indent);
        for (Namespace* base = script->getBase(); base; base = base->getBase()) {
            os << pad << "--- super ---" << std::endl;
            base->dump(this, os, indent);
        }
    } else {
        os << pad << "   ---- dump namespace is disabled ----   " << std::endl;
    }
    os << pad << "TODO: dump active path" << std::endl;
    std::cout << "TODO: dump active path" << std::endl;
}

// Compares a path such as "walk::fast" with the active states from the outside in. With walk, fast
// and a deeper state active, it matches walk, steps over the colons, matches fast and answers true
// at the end of the text, so deeper states do not matter. A path longer than the active one gives
// false, as does an empty one unless a state has no name.
bool Actor::isInState(const char* path) const
{
    if (!path || !script)
        return false;
    const char* at = path;
    // Entry 0 is not part of the written path, so matching starts at 1.
    for (int i = 1; i < activePathLength && i < kMaxStateDepth; ++i) {
        const State* s = _activePath[i];
        if (!s)
            return false;
        const eString& name = s->getName();
        if (std::strncmp(at, *name, size_t(name.length())) != 0)
            return false;
        at += name.length();
        if (*at == 0)
            return true;
        // Rejects names that merely begin alike: for state walk, the path "walking" leaves "ing"
        // here, which is not a separator.
        if (at[0] != ':' || at[1] != ':')
            return false;
        at += 2;
    }
    return false;
}

bool Actor::isKindOf(const char* className) const
{
    return className && script && script->isKindOf(className);
}

void Actor::setCollision(eActorCollision* set)
{
    // Setting the same collision set again must not make it forget this actor. The old set is told
    // before its reference is replaced.
    if (collision && collision != set)
        collision->forgetOwner(this);
    collision = set;
}

// ---- the script

namespace {

// Every declaration of every state gets its instance, entered states or not.
class CreateGadgetsFromNamespace : public StateAction {
public:
    // Points to the actor's own table, which must already have its full size, since entries are
    // stored by index.
    eArray<eRef<Gadget>>* table;

    explicit CreateGadgetsFromNamespace(eArray<eRef<Gadget>>* table) : table(table) {}
    void action(State* s) override { create(s); }

private:
    void create(State* x)
    {
        // Bases come first, so if a state and its base both declare index 3, the state's own
        // gadget is stored last and stays.
        if (State* base = x->getInherited())
            create(base);
        for (GadgetDesc& d : x->getGadgets()) {
            // The lines below rely on errorf not returning, here and in the instantiation check
            // further down.
            if (d.index < 0 || d.index >= table->count)
                errorf("Gadget %s: index %d outside the gadget table of %d.", *d.name, d.index, table->count);
            // The shared instance is kept with the declaration in the script, so later actors
            // using that script receive the same gadget.
            if (d.sharedInstance) {
                (*table)[d.index] = d.sharedInstance;
                continue;
            }
            eObject* made = d.type ? d.type->newObject() : nullptr;
            Gadget* g = dynamic_cast<Gadget*>(made);
            if (!g) {
                delete made;
                errorf("Class %s cannot be instantiated.", d.type ? d.type->getName() : "<none>");
            }
            // Holds a reference during the trial copy, so that a temporary reference released in
            // the cloner cannot be the last one and destroy the gadget.
            eRef<Gadget> held(g);
            g->setName(d.name);
            // A class whose copy is the gadget itself shares one instance.
            eCloner cloner(eCloner::CopyAll);
            // The copy is made only to see whether cloning gives back the same object; a separate
            // copy is deleted at once.
            eObject* copy = cloner.cloneObject(g);
            if (copy == g)
                d.sharedInstance = g;
            else
                delete copy;
            (*table)[d.index] = held;
        }
    }
};

} // namespace

// Replaces the script and rebuilds both tables. Giving the current script again changes nothing
// and keeps the existing gadgets; null leaves the actor without script, gadgets or nodes.
void Actor::setNamespace(Namespace* ns)
{
    if (ns == script)
        return;
    // Gadgets shared with other actors live on: they must not keep this one.
    for (Gadget* g : gadgets)
        if (g)
            g->forgetOwner(this);
    gadgets.create(0, 0);
    nodes.create(0, 0);
    script = ns;
    if (!ns)
        return;
    // Both tables must have their final size before the walk, because gadgets are stored by the
    // index their declaration gives.
    nodes.create(ns->getNumNodes(), ns->getNumNodes());
    gadgets.create(ns->getNumGadgets(), ns->getNumGadgets());
    CreateGadgetsFromNamespace create(&gadgets);
    ns->traverse(create);
}

namespace {

// Names from scripts and levels are data: they never lead off the disc.
void requireDiscPath(const char* name)
{
    if (!eFS::staysInDiscFolder(name))
        errorf("'%s': path leaves the disc folder.", name);
}

// The compiled script of that name, shared through the factory's cache.
eRef<Namespace> scriptNamed(const char* name)
{
    eRef<eRefCounter> got = theFactory.get(name, &emox_parser::parseActorLoader);
    if (!got || !got->instanceOf(&Namespace::_TypeInfo))
        errorf("%s: not a script", name);
    return eRef<Namespace>(static_cast<Namespace*>(static_cast<eRefCounter*>(got)));
}

// The factory's loader of shared scene files by their pivot.
eRef<eRefCounter> loadXrefPivot(const char* file)
{
    return eRef<eRefCounter>(static_cast<ePivot*>(eScene::loadXref(file)));
}

// Null and objects of other classes both give null, so callers need a single test.
Actor* asActor(eRefCounter* object)
{
    return object && object->instanceOf(&Actor::_TypeInfo) ? static_cast<Actor*>(object) : nullptr;
}

} // namespace

eRef<Actor> Actor::load(const char* name)
{
    // A name containing ".def" or starting with '?' is a script. Anything else is a scene file
    // whose own pivot is returned as it is, without the script set-up at the end of this function.
    if (!std::strstr(name, ".def") && name[0] != '?') {
        requireDiscPath(name);
        eRef<ePivot> pivot = eScene::loadXref(*(eFS::getBuildPath() + name));
        // Whatever pivot the file holds first must be an actor to be used as one.
        Actor* found = asActor(pivot);
        if (!found)
            errorf("%s: actor not found", name);
        return eRef<Actor>(found);
    }
    eRef<Namespace> ns = scriptNamed(name);
    // The text belongs to the script, which ns keeps loaded while mesh is in use.
    const char* mesh = ns->getStringProp("misc.mesh", nullptr);
    const bool xref = !_NoXRefs && ns->getBoolProp("misc.xref", false);
    if (mesh)
        requireDiscPath(mesh);
    // Four cases follow. A mesh without xref is either hung under a new actor, if misc.createActor
    // is set, or must itself be an actor. A mesh with xref becomes a reference under a new actor.
    // With no mesh, the actor is bare.
    eRef<Actor> actor;
    if (mesh && !xref) {
        if (ns->getBoolProp("misc.createActor", false)) {
            actor = new Actor(eString());
            const eString file = eString(mesh) + ".ar";
            eRef<eRefCounter> visual = theFactory.clone(file, &loadObjectProxy);
            // A missing visual only brings a warning, and the actor goes on without it; in the
            // branch below, a missing actor is an error.
            if (visual && visual->instanceOf(&eNode::_TypeInfo))
                actor->attachChild(static_cast<eNode*>(static_cast<eRefCounter*>(visual)), -1);
            else
                warningf("%s / %s: nothing to show", name, *file);
            actor->quartz(0, 0.0f);
        } else {
            // A plain name is a shared scene file; a path, an archive of its own.
            const bool plain = !std::strchr(mesh, '\\') && !std::strchr(mesh, '/');
            // A mesh named hero becomes hero.ar below the build path, loaded by its pivot;
            // chars/hero becomes chars/hero.ea, loaded as an archive. Either is cloned, so that
            // the script is set on a copy and not on the cached object.
            const eString file = eFS::getBuildPath() + mesh + (plain ? ".ar" : ".ea");
            eRef<eRefCounter> got = theFactory.clone(file, plain ? &loadXrefPivot : &loadArchive);
            actor = asActor(got);
            if (!actor)
                errorf("%s / %s: actor not found", name, *file);
        }
    } else {
        actor = new Actor(eString());
        if (mesh) {
            actor->attachChild(eXRefManager::factoryXRefScene(eFS::getBuildPath() + mesh + ".ar"), -1);
            actor->quartz(0, 0.0f);
        } else {
            // A bare actor has no visual that could bring a track, so one is added before track 0
            // is played.
            actor->addTrack(new eTrack("default", 0.0f, 0.0f, LOOP_QUARTZ));
            actor->play(0, 0.0f, 0.0f);
        }
    }
    // The stored name lets reloadScript find the script again. The actor then takes the script's
    // own name, replacing any that came with a cloned visual.
    actor->setScriptName(name);
    actor->setName(ns->getName());
    actor->setNamespace(ns);
    return actor;
}

void Actor::reloadScript()
{
    if (scriptName.length() == 0)
        return;
    // If the factory returns the script already in use, setNamespace keeps the gadgets as they
    // are. The flag is cleared in either case, so the next begin starts the script again.
    setNamespace(scriptNamed(*scriptName));
    flags &= ~ACTOR_SCRIPT_BEGUN;
}

void Actor::begin()
{
    ePivot::begin();
    // Gives an actor that has no script, as after loading an old archive, a chance to get one. The
    // hook may be unset.
    if (!script && actorScript.reloadScript)
        actorScript.reloadScript(this);
    if (script && !(flags & ACTOR_SCRIPT_BEGUN)) {
        // Set before the script runs, so that a begin arriving from inside it does not start it
        // twice.
        flags |= ACTOR_SCRIPT_BEGUN;
        // Done before the script's begin, so the script starts with the collision box in place.
        setupCollision();
        script->begin(this);
    }
}

void Actor::end()
{
    ePivot::end();
    if (script && (flags & ACTOR_SCRIPT_BEGUN)) {
        flags &= ~ACTOR_SCRIPT_BEGUN;
        script->end(this);
    }
    // Also done without a script. With length zero, isInState answers false for any path.
    activePathLength = 0;
}

void Actor::restart(eAnimate* anim)
{
    // A scripted actor that is already terminal stays so; actors without a script always restart.
    if (script && isTerminal())
        return;
    ePivot::restart(anim);
    if (!script)
        return;
    script->restart(this);
    // Persistent scripts make the actor terminal right at restart, which is why commitPivot leaves
    // them out.
    if (script->isPersistent() || script->checkIfActivePathIsTerminal(this))
        terminalize();
}

void Actor::updateCallBack(eAnimate* anim, float, float, const eSRP*, bool)
{
    updateCallback(anim);
}

void Actor::updateCallback(eAnimate*)
{
    if (!script)
        return;
    // The context is made afresh for each update and lasts only for that call. The animation comes
    // from the actor itself, not from the argument.
    ExecContext ctx(this);
    script->update(getAnimate(), &ctx);
}

// ---- collision and termination

unsigned Actor::getChildrenCollisionFlags()
{
    // Without a set, or with one that has no checkers, the pivot's own rule applies.
    if (!collision || collision->getCheckers().count <= 0)
        return ePivot::getChildrenCollisionFlags();
    const unsigned mask = noCollisionFlags;
    // A mask with all eight bits set is reported as 0, and other values pass unchanged: 0xFF gives
    // 0, 0x05 gives 0x05.
    return mask == 0xFF ? 0 : mask;
}

void Actor::commitPivot()
{
    if (!script) {
        ePivot::commitPivot();
        return;
    }
    // For a scripted actor, the state of the script replaces the pivot's rule: it becomes terminal
    // once its active path is.
    if (!script->isPersistent() && !isTerminal() && script->checkIfActivePathIsTerminal(this))
        terminalize();
}

void Actor::setupCollision()
{
    // A missing property reads as -1, so missing, zero and negative sizes all fail the tests
    // below.
    auto prop = [this](const char* name) { return script ? script->getFloatProp(name, -1.0f) : -1.0f; };
    const float r = prop("misc.cylinder.radius"), h = prop("misc.cylinder.height");
    const float s = prop("misc.sphere.radius");
    const float x = prop("misc.box.x"), y = prop("misc.box.y"), z = prop("misc.box.z");
    ePoint3 half;
    bool sized = true;
    // The first complete shape wins: cylinder, sphere, then box. Radius 1 and height 2 give half
    // sizes 2.5, 2.5 and 4, a box of 5 by 5 by 8. A sphere of radius 2 gives edges of 6. Box
    // properties are full edges, used without a margin.
    if (r > 0.0f && h > 0.0f)
        half = ePoint3(2.5f * r, 2.5f * r, 2.0f * h);
    else if (s > 0.0f)
        half = ePoint3(1.5f * s, 1.5f * s, 1.5f * s);
    else if (x > 0.0f && y > 0.0f && z > 0.0f)
        half = ePoint3(x, y, z) / 2.0f;
    else
        sized = false;
    if (sized) {
        // The box is centred on the world position; rotation and scale play no part in its size.
        const ePoint3 p = world.position;
        setALBox(nullptr);
        setALBox(new eALBox(this, eBox3(p - half, p + half)));
    }
    // Also runs when the box was there before. The actor keeps its own box while nodes below it,
    // except zones, lose theirs; collision masks are not changed.
    if (alBox)
        removeALBoxes(this, true);
}

int Actor::finalize(eMsg* msg)
{
    // The actor is terminal before the message is handled, so the script already sees it in that
    // state.
    terminalize();
    return handler(this, msg);
}

Gadget* Actor::findGadget(const eTypeInfo* type)
{
    struct Find : StateAction {
        Actor* actor;
        const eTypeInfo* type;
        Gadget* found = nullptr;
        void look(State* x)
        {
            // Bases are searched first and each match overwrites the one before, so the last match
            // wins. Within one state's chain, its own gadget is therefore preferred to an
            // inherited one.
            if (State* base = x->getInherited())
                look(base);
            for (const GadgetDesc& d : x->getGadgets())
                if (Gadget* g = State::gadgetOf(actor, d.index); g && g->instanceOf(type))
                    found = g;
        }
        void action(State* s) override { look(s); }
    } find;
    find.actor = this;
    find.type = type;
    if (script)
        script->traverse(find);
    return find.found;
}

int Actor::handler(eObject* self, eMsg* msg)
{
    // Answered before self is used, because the option sets a flag shared by all actors. Other
    // options give -1, meaning not handled.
    if (msg->name == "parseOption") {
        const eString* option = optionOf(msg);
        if (!option || *option != "-noxrefs")
            return -1;
        _NoXRefs = true;
        return 1;
    }
    Actor* actor = static_cast<Actor*>(self);
    int answer = -1;
    if (actor && actor->script) {
        if (eisKeyToggled(87))
            std::cout << "[" << msg->getType()->getName() << "]" << *msg->name << std::endl;
        if (_MessageTrace)
            _MessageTrace(actor, msg);
        ExecContext ctx(actor);
        // The script has the first say: if it answers sleep or another message itself, the
        // built-in handling below does not run.
        answer = actor->script->routeMsg(msg, &ctx);
    } else {
        answer = State::handler(nullptr, msg);
    }
    if (answer != -1)
        return answer;
    if (msg->name == "enum") {
        // Lists the messages handled below. The name test appears three times because it takes no
        // parameter, a gadget or a node; the pivot then adds its own.
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("sleep", nullptr);
            e->enumMsg("awake", nullptr);
            e->enumMsg("test", nullptr);
            e->enumMsg("test", &Gadget::_TypeInfo);
            e->enumMsg("test", &eNode::_TypeInfo);
        }
        return ePivot::handler(self, msg);
    }
    if (actor && msg->name == "sleep") {
        actor->flags &= ~NODE_UPDATABLE;
        return 1;
    }
    if (actor && msg->name == "awake") {
        actor->flags |= NODE_UPDATABLE;
        return 1;
    }
    if (actor && msg->name == "test") {
        std::cout << "XXX: /" << *actor->getFullName() << "/ [" << static_cast<const void*>(actor) << "]";
        // Only an eRefMsg carries a parameter. Other messages leave p null, which fails both tests
        // below and prints the form without one.
        eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
        if (p && p->instanceOf(&eNode::_TypeInfo))
            std::cout << ".test( " << *static_cast<eNode*>(p)->getFullName() << " )";
        else if (auto* g = dynamic_cast<Gadget*>(p))
            std::cout << ".test( " << *g->getName() << " )";
        else
            std::cout << ".test()";
        std::cout << std::endl;
        return 1;
    }
    return ePivot::handler(self, msg);
}
