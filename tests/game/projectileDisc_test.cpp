// The thrown things of the sample disc as their loaders take them: the
// balloon bomb's crosshair, which the bomb copies through the object
// loader, and the actors the egg factories copy through the actor loader.
// A file saved wrongly (say with a box naming a scene the file lacks) ends
// the program at the court's load; here it fails by name.
#include "core/fileio.h"
#include "dvd/dvd.h"
#include "engineReady.h"
#include "game/combat/eBombaExplodujaca.h"
#include "render/GeoSet.h"
#include "render/TriMesh.h"
#include "scene/Proxy.h"
#include "script/Actor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void collectMeshes(eNode* node, std::vector<eTriMesh*>& found)
{
    if (node->instanceOf(&eTriMesh::_TypeInfo))
        found.push_back(static_cast<eTriMesh*>(node));
    if (!node->instanceOf(&eGroup::_TypeInfo))
        return;
    eGroup* g = static_cast<eGroup*>(node);
    for (int i = 0; i < g->children.count; ++i)
        collectMeshes(static_cast<eNode*>(g->children[i]), found);
}

} // namespace

TEST(ProjectileDisc, TheCrosshairIsOneFlatQuadThatNeverCollides)
{
    ensureEngine();
    DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
    const char* file = eBombaExplodujaca::kCrosshairFile;
    ASSERT_TRUE(eFS::fileExists(*(eFS::getBuildPath() + file))) << file;
    eRef<eRefCounter> got = loadObjectProxy(file);
    ASSERT_TRUE(got && got->instanceOf(&eNode::_TypeInfo)) << file;
    std::vector<eTriMesh*> meshes;
    collectMeshes(static_cast<eNode*>(static_cast<eRefCounter*>(got)), meshes);
    ASSERT_EQ(meshes.size(), 1u);
    eGeoSet* quad = meshes[0]->getGeoSet();
    ASSERT_TRUE(quad);
    EXPECT_EQ(quad->vertexCount, 4);
    EXPECT_FALSE(meshes[0]->isCollide());
    // Flat, lying on the ground it marks.
    ASSERT_TRUE(quad->positions[0]);
    for (int i = 0; i < quad->vertexCount; ++i)
        EXPECT_EQ(quad->positions[0]->data[i].z, 0.0f) << i;
}

TEST(ProjectileDisc, EachThrownActorLoadsRunningItsScriptWithOneBodyThatNeverCollides)
{
    ensureEngine();
    DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
    const struct {
        const char* file;
        const char* script;
    } thrown[] = {
        {"objects/egg.ar", "scripts/egg.def"},
        {"objects/hunterBullet.ar", "enemies/hunterBullet.def"},
        {"objects/balloonBomb.ar", "enemies/balloonBomb.def"},
    };
    for (const auto& t : thrown) {
        SCOPED_TRACE(t.file);
        ASSERT_TRUE(eFS::fileExists(*(eFS::getBuildPath() + t.file)));
        eRef<Actor> actor = Actor::load(t.file);
        ASSERT_TRUE(actor);
        EXPECT_EQ(std::string(*actor->scriptName), t.script);
        ASSERT_TRUE(eFS::fileExists(t.script));
        // The actor's own sphere is what a bullet sweeps; its body must
        // never be what the sweep meets.
        std::vector<eTriMesh*> meshes;
        collectMeshes(actor, meshes);
        ASSERT_EQ(meshes.size(), 1u);
        EXPECT_FALSE(meshes[0]->isCollide());
    }
}
