// The shadow manager and its casters: the tree rearranged once the level has
// begun (receivers first, the manager, then the subtrees holding casters;
// groups split by their exact class; cross-referenced actors left alone;
// the fatal cases), the casters' meshes (a hidden copy with a geo set of its
// own, a dedicated mesh, the simple polygon), the two-sphere culling and
// "-nosv".
#include "effects/shadows.h"

#include "core/messages.h"
#include "render/DrawContext.h"
#include "render/Environment.h"
#include "render/FogEnv.h"
#include "render/Light.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "render/egeo.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Namespace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using testing::ExitedWithCode;

namespace {

// Shared fixture: a current scene with one environment below it as the root that gets rearranged,
// and helpers that fill it. Casters begin as they are created, and a test calls postBegin() once
// its tree is complete. Tear-down has to leave the static manager pointer null, which the next
// set-up asserts.
class ShadowRig : public testing::Test {
protected:
    eRef<eScene> scene{new eScene};
    eEnvironment* root = nullptr;
    // Kept in order of creation, so casters[0] is the first one a test made. The references also
    // keep a caster valid after its actor lets go of it.
    std::vector<eRef<eShadowCaster>> casters;
    std::vector<eRef<Namespace>> scripts;

    void SetUp() override
    {
        ASSERT_EQ(eShadowManager::_Current, nullptr);
        scene->setName("level");
        scene->setAsCurrent();
        root = new eEnvironment(eString("global_env"));
        scene->attachChild(root, -1);
    }
    void TearDown() override
    {
        // Casters must end while their actors still exist, so this precedes the release of the
        // scene. One that a test has already ended has no owner and is skipped.
        for (auto& c : casters)
            if (c->getOwner())
                c->end(c->getOwner(), nullptr);
        casters.clear();
        // A manager the tree never took is nobody's: take it down here.
        if (eShadowManager* m = eShadowManager::_Current; m && !m->getParent()) {
            // Taking the only reference and dropping it at the end of the block destroys the
            // manager.
            eRef<eShadowManager> drop(m);
        }
        // Releasing the scene also releases a manager attached in its tree, so this has to come
        // before the check that none is left.
        scene = nullptr;
        // The flag is static, so the "-nosv" test would otherwise switch off drawing in later
        // tests.
        eShadowManager::_NoSV = false;
        EXPECT_EQ(eShadowManager::_Current, nullptr);
    }

    // A plain node in draw pass 1 (opaque) or only in pass 2.
    eNode* leaf(eGroup* parent, const char* name, bool opaque = true)
    {
        auto* n = new eNode(eString(name), nullptr);
        // Clears all pass bits before setting one, so that a node's default pass cannot make a
        // glass-like node count as opaque.
        n->flags = (n->flags & ~NODE_PASS_MASK) | (opaque ? NODE_PASS1 : NODE_PASS2);
        parent->attachChild(n, -1);
        return n;
    }
    // G needs a default constructor. Types that take their data at construction, such as the proxy
    // in the clone test, are built by hand instead.
    template <class G>
    G* group(eGroup* parent, const char* name)
    {
        G* g = new G;
        g->setName(name);
        g->flags |= NODE_PASS1;
        parent->attachChild(g, -1);
        return g;
    }
    // An opaque actor under parent with a begun caster (the simple polygon);
    // xref marks its script "misc.xref".
    Actor* caster(eGroup* parent, const char* name, bool xref = false)
    {
        auto* a = new Actor(eString(name));
        a->flags |= NODE_PASS1;
        // The script is given to the actor before the caster begins, and a reference is stored in
        // the fixture so that it outlives this function.
        eRef<Namespace> ns(new Namespace);
        ns->setName(name);
        if (xref)
            ns->addStringProp(eString("misc"), new StringProperty(eString("xref"), eString("true")));
        a->setNamespace(ns);
        scripts.push_back(ns);
        parent->attachChild(a, -1);
        // No mesh name is set, which is what makes begin() fall back to the simple polygon.
        eRef<eShadowCaster> c(new eShadowCaster);
        c->setName("shadow");
        c->begin(a, nullptr);
        casters.push_back(c);
        return a;
    }
    // Joins the children's names in child order. The order is the point of most checks, since
    // receivers have to come before the manager and casters after it.
    static std::string names(eGroup* g)
    {
        std::string out;
        for (int i = 0; i < g->getNumChildren(); ++i)
            out += (i ? " " : "") + std::string(*g->getIthChild(i)->getName());
        return out;
    }
};

// ---- configure's tree

struct TreeCase {
    // Also used as the name of the generated test, so it may hold only letters and digits. The
    // test compares it with "NoCaster" to leave early.
    const char* what;
    // The level under the root, a node a word: "name[...]" a group of the
    // words inside, "name*" an actor with a caster, "name!" the same marked
    // "misc.xref", "name~" a node drawn only after the opaque pass, any other
    // word an opaque node.
    const char* level;
    // The root's children after configure, then those of the group "room"
    // that keeps the casters and of its copy ("-" where there is none).
    const char* rootAfter;
    const char* roomAfter;
    const char* roomCopyAfter;
    // Whether the manager ends up in the tree. It can exist and still stay outside, as when every
    // caster is cross-referenced.
    bool attached;
};

// Runs one tree description per case. The base fixture supplies the scene and the helpers, and
// build() turns the description into nodes.
class ShadowManagerTree : public ShadowRig, public testing::WithParamInterface<TreeCase> {
protected:
    // Builds the words of text under parent up to the closing ']' or the end.
    void build(eGroup* parent, const char*& text)
    {
        // The text pointer is shared by reference through the recursion, so an inner call leaves
        // it on its ']' and the caller steps over that. In "room[table crate* lamp] floor" the
        // inner call makes table, crate and lamp, then the outer one goes on with floor.
        while (*text && *text != ']') {
            if (*text == ' ') {
                ++text;
                continue;
            }
            std::string word;
            while (*text && !std::strchr(" []*!~", *text))
                word += *text++;
            const char mark = *text;
            if (mark == '[') {
                ++text;
                build(group<eGroup>(parent, word.c_str()), text);
                ++text;
            } else if (mark == '*' || mark == '!') {
                ++text;
                caster(parent, word.c_str(), mark == '!');
            } else {
                // Only the mark is consumed. A space, a ']' or the end is left for the loop
                // condition to handle.
                if (mark == '~')
                    ++text;
                leaf(parent, word.c_str(), mark != '~');
            }
        }
    }
};

// In SplitGroup the path to crate crosses room, so a second room with table and lamp goes to the
// front and the original, now with crate alone, follows the manager. In CasterUnderRoot wall
// merely moves ahead of hero. In TopsBlockInPlace glass is not opaque and so keeps its place after
// hero.
const TreeCase kTreeCases[] = {
    {"NoCaster", "floor wall", "floor wall", "-", "-", false},
    {"CasterUnderRoot", "floor hero* wall", "floor wall $ShadowManager hero", "-", "-", true},
    {"SplitGroup", "room[table crate* lamp] floor wall", "room floor wall $ShadowManager room", "crate", "table lamp",
     true},
    {"TopsBlockInPlace", "floor hero* glass~", "floor $ShadowManager hero glass", "-", "-", true},
    {"TwoCastersOneGroup", "room[crate* table box*] floor wall", "room floor wall $ShadowManager room", "crate box",
     "table", true},
    {"AllCrossReferenced", "hero! floor wall", "hero floor wall", "-", "-", false},
};

} // namespace

TEST_P(ShadowManagerTree, Rearranges)
{
    const TreeCase& c = GetParam();
    // A local copy of the pointer, because build() advances it and the case itself is constant.
    const char* text = c.level;
    build(root, text);
    eShadowManager::postBegin();
    EXPECT_EQ(names(root), c.rootAfter);
    eShadowManager* m = eShadowManager::_Current;
    if (std::string(c.what) == "NoCaster") {
        // No caster means no manager was ever created, so none of the checks below could be made.
        EXPECT_EQ(m, nullptr);
        return;
    }
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getParent() != nullptr, c.attached);
    // Pass nodes only where the manager draws; never in the tree.
    EXPECT_EQ(m->beginPass != nullptr, c.attached);
    EXPECT_EQ(m->endPass != nullptr, c.attached);
    if (c.attached) {
        EXPECT_EQ(m->beginPass->getName(), "bgnShadowPass");
        EXPECT_TRUE(m->beginPass->isBegin);
        EXPECT_EQ(m->endPass->getName(), "endShadowPass");
        EXPECT_FALSE(m->endPass->isBegin);
        EXPECT_EQ(m->beginPass->getParent(), nullptr);
        EXPECT_TRUE(m->flags & NODE_PASS1);
        EXPECT_TRUE(m->flags & NODE_NO_VFC);
    }
    // The manager lists cross-referenced casters too: with "hero!" the count is 1 although nothing
    // in the tree was moved.
    EXPECT_EQ(m->casters.count, int(casters.size()));
    // Both halves of a split group keep the name "room", so they are told apart by whether an
    // actor is found inside.
    std::vector<eGroup*> rooms;
    for (int i = 0; i < root->getNumChildren(); ++i)
        if (root->getIthChild(i)->getName() == "room")
            rooms.push_back(static_cast<eGroup*>(root->getIthChild(i)));
    // The original keeps the casters; its copy the receivers.
    eGroup* withCasters = nullptr;
    eGroup* copy = nullptr;
    for (eGroup* r : rooms)
        (r->findNode(&Actor::_TypeInfo) ? withCasters : copy) = r;
    // Without any group called "room" both pointers stay null and "-" is compared with "-".
    EXPECT_EQ(withCasters ? names(withCasters) : "-", c.roomAfter);
    EXPECT_EQ(copy ? names(copy) : "-", c.roomCopyAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShadowManagerTree, testing::ValuesIn(kTreeCases),
                         [](const testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.what); });

using ShadowManagerClone = ShadowRig;

// A group on a caster's path is copied by its exact class, with what places
// and shows its children.
TEST_F(ShadowManagerClone, CopiesEnvironmentTransformAndProxyByExactClass)
{
    // Builds lit, px, place and crate one below the other, each group with an opaque leaf of its
    // own. Every level on the caster's path then has something to separate, so each must be
    // copied.
    auto* env = group<eEnvironment>(root, "lit");
    env->flags |= eEnvironment::HAS_FOG;
    eRef<eLight> light(new eOmniLight);
    env->lights.add(light);
    env->fog = new eFogEnv;
    auto* proxy = new eProxy(eString("px"), nullptr, eString("objects/crate.ar"), eProxy::OBJECT);
    proxy->flags |= NODE_PASS1;
    env->attachChild(proxy, -1);
    // The transform passed in is what is later read back as the local one: the copy of place has y
    // 2 although its parent sits at y 20 with scale 2.
    proxy->local = proxy->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(10, 20, 30), 2.0f));
    auto* place = group<eTransform>(proxy, "place");
    place->local = place->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(1, 2, 3), 1.0f));
    // Hidden and half transparent differ from the values a new transform would be expected to
    // have, so finding them in the copy shows they were carried over.
    place->flags &= ~NODE_VISIBLE;
    place->alpha = 0.5f;
    leaf(env, "envLeaf");
    leaf(proxy, "proxyLeaf");
    leaf(place, "placeLeaf");
    caster(place, "crate");
    eShadowManager::postBegin();

    // The copy with the receivers stands before the manager and the original behind it, so child 0
    // is the copy.
    ASSERT_EQ(names(root), "lit $ShadowManager lit");
    auto* envCopy = root->getIthChild(0);
    // Compares the type record itself, not instanceOf, since a copy made as a base or derived
    // class has to fail here.
    ASSERT_EQ(envCopy->getType(), &eEnvironment::_TypeInfo);
    auto* e = static_cast<eEnvironment*>(envCopy);
    EXPECT_EQ(names(e), "px envLeaf");
    EXPECT_TRUE(e->hasFog());
    // Fog and lights are shared, not duplicated: the copy refers to the same objects.
    EXPECT_EQ(e->fog, env->fog);
    ASSERT_EQ(e->lights.count, 1);
    EXPECT_EQ(e->lights[0], light);

    eNode* proxyCopy = e->getIthChild(0);
    ASSERT_EQ(proxyCopy->getType(), &eProxy::_TypeInfo);
    auto* p = static_cast<eProxy*>(proxyCopy);
    EXPECT_EQ(p->targetName, "objects/crate.ar");
    EXPECT_EQ(p->category, eProxy::OBJECT);
    EXPECT_TRUE(p->flags & eProxy::LOADED);
    EXPECT_EQ(p->local.position.x, 10.0f);
    EXPECT_EQ(p->local.position.z, 30.0f);
    EXPECT_EQ(p->world.scale, 2.0f);
    EXPECT_EQ(names(p), "place proxyLeaf");

    auto* placeCopy = p->getIthChild(0);
    ASSERT_EQ(placeCopy->getType(), &eTransform::_TypeInfo);
    EXPECT_EQ(static_cast<eTransform*>(placeCopy)->local.position.y, 2.0f);
    EXPECT_FALSE(placeCopy->flags & NODE_VISIBLE);
    EXPECT_EQ(placeCopy->alpha, 0.5f);
    EXPECT_EQ(names(static_cast<eGroup*>(placeCopy)), "placeLeaf");
    // Leaves are moved rather than copied. placeLeaf now hangs under the copy, and the original
    // keeps the caster alone.
    EXPECT_EQ(names(place), "crate");
}

using ShadowManagerFatal = ShadowRig;

TEST_F(ShadowManagerFatal, CasterOutsideTheHierarchy)
{
    leaf(root, "floor");
    // Attached to the scene itself, beside the root, so the walk up from this caster never meets
    // the root environment. The check runs in a child process, which leaves this tree unchanged.
    caster(scene, "stray");
    EXPECT_EXIT(eShadowManager::postBegin(), ExitedWithCode(1),
                "\\$ShadowManager: shadow caster <.*stray> located outside hierarchy <.*global_env>\\.");
}

TEST_F(ShadowManagerFatal, ActorGroupOnTheCastersPath)
{
    // The boat has an opaque hull as well as the pilot, so it would have to be split like any
    // group on a caster's path. An actor cannot be, and postBegin() exits instead. Its own caster
    // is ended first to leave the pilot as the only cause.
    Actor* rider = caster(root, "boat");
    leaf(rider, "hull");
    caster(rider, "pilot");
    leaf(root, "floor");
    // Only the pilot's path crosses the boat, an actor holding opaque nodes.
    casters[0]->end(rider, nullptr);
    EXPECT_EXIT(eShadowManager::postBegin(), ExitedWithCode(1),
                "self shadowing problem\\. actor: .*pilot \\(node: Actor .*boat\\)\\.");
}

using ShadowManagerVisibility = ShadowRig;

TEST_F(ShadowManagerVisibility, GateIsTheNearestVisibilitySetElseTheTopmostNode)
{
    // Names starting with "VS-" and with "#vs" both act as visibility sets here. The crate's gate
    // is the set two levels up, not the transform directly above it, and the hero without any set
    // gets the scene, which lies above the root.
    auto* set = group<eGroup>(root, "VS-yard");
    auto* inner = group<eTransform>(set, "inner");
    Actor* crate = caster(inner, "crate");
    auto* vs = group<eGroup>(root, "#vs2");
    Actor* box = caster(vs, "box");
    Actor* hero = caster(root, "hero");
    eShadowManager::postBegin();
    (void)crate, (void)box, (void)hero;
    EXPECT_EQ(static_cast<eNode*>(casters[0]->visibilityNode), set);
    EXPECT_EQ(static_cast<eNode*>(casters[1]->visibilityNode), vs);
    EXPECT_EQ(static_cast<eNode*>(casters[2]->visibilityNode), static_cast<eNode*>(static_cast<eScene*>(scene)));

    // A caster begun after the level's load gets none and draws nothing.
    caster(root, "late");
    EXPECT_EQ(static_cast<eNode*>(casters[3]->visibilityNode), nullptr);
}

// ---- the casters' meshes

using ShadowCasterMesh = ShadowRig;

TEST_F(ShadowCasterMesh, SimplePolygonHasAtLeastThreeCorners)
{
    const struct {
        int asked, made;
    } cases[] = {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {5, 5}};
    for (const auto& c : cases) {
        auto* a = new Actor(eString("a"));
        root->attachChild(a, -1);
        eRef<eShadowCaster> caster(new eShadowCaster);
        // The settings must be in place before begin(), which builds the polygon from them.
        caster->numSimpleVerts = c.asked;
        caster->simpleRadius = 10.0f;
        caster->simpleOffset = 4.0f;
        caster->begin(a, nullptr);
        casters.push_back(caster);
        ASSERT_EQ(a->getNumChildren(), 1);
        auto* simple = static_cast<eTriMesh*>(a->getIthChild(0));
        EXPECT_EQ(simple->getName(), "$simpleShadow");
        EXPECT_FALSE(simple->flags & NODE_VISIBLE);
        EXPECT_EQ(simple->noCollisionFlags, 0x00FF);
        ASSERT_NE(caster->shadow, nullptr);
        EXPECT_EQ(static_cast<eTriMesh*>(caster->shadow->mesh), simple);
        eGeoSet* set = simple->geoSet;
        // Requests for fewer than three corners are raised to three; larger ones are taken as they
        // are.
        ASSERT_EQ(set->vertexCount, c.made) << c.asked;
        // The strip alternates between the ends of the ring: p(n-1), p(0), ...
        const ePoint3 first = set->positions[0]->data[0];
        const ePoint3 second = set->positions[0]->data[1];
        // Angle of the last corner: with three corners it is two thirds of a circle, 240 degrees,
        // so at radius 10 the first point is about (-5, -8.66).
        const float a0 = 6.2831855f * float(c.made - 1) / float(c.made);
        EXPECT_NEAR(first.x, 10.0f * std::cos(a0), 1e-4f);
        EXPECT_NEAR(first.y, 10.0f * std::sin(a0), 1e-4f);
        EXPECT_EQ(second.x, 10.0f);
        EXPECT_EQ(second.y, 0.0f);
        // simpleOffset becomes the height of the ring above the actor's origin.
        EXPECT_EQ(second.z, 4.0f);
    }
}

TEST_F(ShadowCasterMesh, VisibleMeshIsCopiedWithAGeoSetOfItsOwn)
{
    auto* a = new Actor(eString("crate"));
    root->attachChild(a, -1);
    eRef<eTriMesh> body(new egeo::Box(eString("body"), nullptr, nullptr,
                                      eBox3(ePoint3(-10, -10, 0), ePoint3(10, 10, 20))));
    a->attachChild(body, -1);
    leaf(a, "label");
    eGeoSet* visible = body->geoSet;
    const int visibleVerts = visible->vertexCount;
    eRef<eShadowCaster> c(new eShadowCaster);
    c->mesh = "body";
    c->begin(a, nullptr);
    casters.push_back(c);

    // These are three children, as "#shadow caster" is one name containing a space. The copy is
    // inserted directly after its source, not at the end.
    EXPECT_EQ(names(a), "body #shadow caster label");
    auto* copy = static_cast<eTriMesh*>(a->getIthChild(1));
    EXPECT_EQ(static_cast<eTriMesh*>(c->shadow->mesh), copy);
    EXPECT_FALSE(copy->flags & NODE_VISIBLE);
    EXPECT_TRUE(body->flags & NODE_VISIBLE);
    EXPECT_EQ(copy->noCollisionFlags, 0x00FF);
    // The volume rewrites its own set only.
    EXPECT_NE(static_cast<eGeoSet*>(copy->geoSet), visible);
    EXPECT_EQ(static_cast<eGeoSet*>(body->geoSet), visible);
    // Together with the pointer check this shows that building the shadow neither replaced nor
    // resized the geometry that is drawn.
    EXPECT_EQ(visible->vertexCount, visibleVerts);

    // Ending drops the shadow and takes the copy out of the actor again, so repeated begin and end
    // would not pile up hidden meshes.
    c->end(a, nullptr);
    EXPECT_EQ(c->shadow, nullptr);
    EXPECT_EQ(names(a), "body label");
}

TEST_F(ShadowCasterMesh, DedicatedMeshIsHiddenAndUsedItself)
{
    auto* a = new Actor(eString("hero"));
    root->attachChild(a, -1);
    eRef<eTriMesh> body(new egeo::Box(eString("pim / main"), nullptr, nullptr,
                                      eBox3(ePoint3(-10, -10, 0), ePoint3(10, 10, 20))));
    a->attachChild(body, -1);
    eRef<eShadowCaster> c(new eShadowCaster);
    // The '?' in the requested name matches the '/' in the node's name.
    c->mesh = "pim ? main";
    c->hideMesh = true;
    c->begin(a, nullptr);
    casters.push_back(c);
    // The mesh is used in place: no copy is added, and the node itself is renamed with a leading
    // '#'.
    EXPECT_EQ(names(a), "#pim / main");
    EXPECT_EQ(static_cast<eTriMesh*>(c->shadow->mesh), static_cast<eTriMesh*>(body));
    EXPECT_FALSE(body->flags & NODE_VISIBLE);
    // Ending keeps a dedicated mesh where it is.
    c->end(a, nullptr);
    EXPECT_EQ(names(a), "#pim / main");
}

TEST_F(ShadowCasterMesh, MessagesSwitchTheShadowAndRestartTurnsItBackOn)
{
    Actor* a = caster(root, "hero");
    (void)a;
    eShadowCaster* c = casters[0];
    eMsg off("disableShadowCaster");
    // A result of 1 means the message was claimed.
    EXPECT_EQ(c->vhandler(&off), 1);
    EXPECT_FALSE(c->enabled);
    c->restart();
    EXPECT_TRUE(c->enabled);
    c->enabled = false;
    eMsg on("enableShadowCaster");
    EXPECT_EQ(c->vhandler(&on), 1);
    EXPECT_TRUE(c->enabled);
}

// ---- culling and drawing

class ShadowCasterCull : public ShadowRig {
protected:
    eDrawContext dc;
    eRef<eObserver> observer{new eObserver};
    Actor* hero = nullptr;

    void SetUp() override
    {
        // The base set-up has to run first, since it creates the root that the hero and the floor
        // are attached to.
        ShadowRig::SetUp();
        hero = caster(root, "hero");
        leaf(root, "floor");
        // Assigns the caster its visibility gate. A caster without one draws nothing, so the
        // drawing tests depend on this call.
        eShadowManager::postBegin();
        dc.observer = observer;
        // The view is the world; one plane counts: y >= 0.
        for (ePoint4& p : observer->planes)
            p = ePoint4(0, 0, 0, 1);
        // The other planes give every point a distance of 1 and so never cull. This one gives the
        // point's y, which lets the cases be read off a single coordinate.
        observer->planes[4] = ePoint4(0, 1, 0, 0);
        observer->local.position = ePoint3(0, 0, 0);
        eShadowCaster* c = casters[0];
        // With no offset the first sphere is centred on the actor, and the second lies 200 further
        // along the direction away from the light.
        c->sbOffsetX = c->sbOffsetY = c->sbOffsetZ = 0.0f;
        c->sbRadius = 50.0f;
        c->secondSphereDist = 200.0f;
    }
    void at(const ePoint3& p)
    {
        hero->local = hero->setWorld(eSRP(eQuat(0, 0, 0, 1), p, 1.0f));
    }
};

TEST_F(ShadowCasterCull, TwoSpheresAndTheCameraDistance)
{
    // With radius 50 a camera closer than 100 rejects the caster, hence 99 and 101. A centre at y
    // -49 still reaches 1 above the plane. In the last case the light at y -1000 pushes the second
    // sphere from y -200 to y 0, where it touches the view although the first does not.
    const struct {
        const char* what;
        ePoint3 caster, light, camera;
        bool drawn;
    } cases[] = {
        {"in view", {0, 300, 0}, {0, 300, 100000}, {0, 0, 0}, true},
        {"camera within twice the radius", {0, 99, 0}, {0, 99, 100000}, {0, 0, 0}, false},
        {"camera just outside twice the radius", {0, 101, 0}, {0, 101, 100000}, {0, 0, 0}, true},
        {"both spheres behind a plane", {0, -300, 0}, {0, -300, 100000}, {0, 1000, 0}, false},
        {"first sphere just touching", {0, -49, 0}, {0, -49, 100000}, {0, 1000, 0}, true},
        // The volume thrown into view by a light behind the caster.
        {"second sphere reaches in", {0, -200, 0}, {0, -1000, 0}, {0, 1000, 0}, true},
    };
    for (const auto& c : cases) {
        at(c.caster);
        // The light position is a global that the culling reads, so it must be set before the
        // call.
        viewLightPos = c.light;
        observer->local.position = c.camera;
        EXPECT_EQ(casters[0]->isVisibleFrom(&dc), c.drawn) << c.what;
    }
}

TEST_F(ShadowCasterCull, DrawnOnlyWhenOnShownAndGated)
{
    at(ePoint3(0, 300, 0));
    viewLightPos = ePoint3(0, 300, 100000);
    eShadowCaster* c = casters[0];
    // Each change is undone after its draw, so every case departs from the drawn state by one
    // condition. Hiding the scene works as the gate because the hero has no visibility set above
    // it.
    const struct {
        const char* what;
        std::function<void()> change, undo;
    } cases[] = {
        {"as built", [] {}, [] {}},
        {"disabled", [c] { c->enabled = false; }, [c] { c->enabled = true; }},
        {"actor hidden", [this] { hero->flags &= ~NODE_VISIBLE; }, [this] { hero->flags |= NODE_VISIBLE; }},
        {"actor off", [this] { hero->flags &= ~NODE_ENABLED; }, [this] { hero->flags |= NODE_ENABLED; }},
        {"gate hidden", [this] { scene->flags &= ~NODE_VISIBLE; }, [this] { scene->flags |= NODE_VISIBLE; }},
    };
    for (const auto& k : cases) {
        k.change();
        // The counter is static and rises by one with each shadow drawn, so it is zeroed before
        // every draw.
        eSimpleShadow::_ShadowCount = 0;
        c->draw(&dc);
        EXPECT_EQ(eSimpleShadow::_ShadowCount, std::string(k.what) == "as built" ? 1 : 0) << k.what;
        k.undo();
    }
}

TEST_F(ShadowCasterCull, NoSvClaimsTheOptionAndDrawsNothing)
{
    eRefMsg option("parseOption", new eString2(eString("-nosv")));
    EXPECT_EQ(eShadowManager::handler(nullptr, &option), 1);
    EXPECT_TRUE(eShadowManager::_NoSV);
    at(ePoint3(0, 300, 0));
    eSimpleShadow::_ShadowCount = 0;
    // The caster stands where it counted as in view in the culling cases, so the zero below is due
    // to the option and not to culling.
    eShadowManager::_Current->innerDraw(&dc);
    EXPECT_EQ(eSimpleShadow::_ShadowCount, 0);
    // The volume was still built and its mesh hidden.
    ASSERT_NE(casters[0]->shadow, nullptr);
    EXPECT_FALSE(casters[0]->shadow->mesh->flags & NODE_VISIBLE);
}
