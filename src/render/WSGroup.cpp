/*
 * Collects static meshes into batches after loading and draws them sorted, away from their own
 * place in the scene tree. createWSGroups must run before postBegin, which adds the control nodes
 * only when a group was counted. In each frame the groups register in the process-wide wsBuffers,
 * the pass-1 control node turns that list into two sorted mesh buffers and draws the first, and
 * the pass-2 node draws the second. Groups therefore have to be drawn before the pass-1 node, and
 * pass 1 before pass 2.
 */
#include "render/WSGroup.h"

#include "core/Logf.h"
#include "core/debugKeys.h"
#include "render/DrawContext.h"
#include "render/Environment.h"
#include "render/Light.h"
#include "render/TriMesh.h"
#include "render/gcn/backend.h"
#include "render/gcn/endc.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(eWSGroup, 0x0754, eGroup, &eGroup::handler)
E_REGISTER_CLASS(eWSGroupCtrl, 0x7546, eNode, &eNode::handler)

int eWSGroup::_InstanceCount = 0;
int eWSGroup::_TotalCount = 0;

eWSBuffers wsBuffers{};

namespace {

constexpr unsigned kWaterFlag = 0x10000000;

// The low 13 bits of the handle of a texture's bitmap; 0 while it has none.
unsigned handleBits(const eTexture* texture)
{
    if (!texture || !texture->bitmap || !texture->bitmap->texObjects)
        return 0;
    // Handles 0x0005 and 0x2005 both give 5. Such a clash affects only the order, because flushWS
    // binds by material, not by key.
    return texture->bitmap->texObjects->handle & 0x1FFF;
}

// A mesh whose vertices are already in world space and that the hardware
// does not light: drawn as well without a matrix of its own.
bool qualifies(eNode* child)
{
    if (!child->instanceOf(&eTriMesh::_TypeInfo))
        return false;
    // The negated comparison also refuses a NaN alpha. The tolerance is 1/256, so an alpha of
    // 254/255 is already too far from 1.
    if (!(std::fabs(child->alpha - 1.0f) <= 0.00390625f) || child->visCtrl)
        return false;
    const eMaterial* m = static_cast<eTriMesh*>(child)->material;
    return m && m->state && !m->state->a3d;
}

bool hasOmniLight(const eEnvironment* env)
{
    for (int i = 0; i < env->lights.count; ++i)
        if (const eLight* l = env->lights[i]; l && l->instanceOf(&eOmniLight::_TypeInfo))
            return true;
    return false;
}

} // namespace

// ---- the batching group

eWSGroup::eWSGroup()
{
    ++_InstanceCount;
    flags |= NODE_PASS1;
}

eWSGroup::~eWSGroup()
{
    --_InstanceCount;
    // A group that dies between its registration and the sort leaves the list.
    if (registered) {
        // Closes the gap in place and keeps the order of the rest, which breaks ties in the sort:
        // A, B, C without B becomes A, C.
        int kept = 0;
        for (int i = 0; i < wsBuffers.groupCount; ++i)
            if (wsBuffers.groups[i] != this)
                wsBuffers.groups[kept++] = wsBuffers.groups[i];
        wsBuffers.groupCount = kept;
    }
}

void eWSGroup::notifyChildDrawPassChanged()
{
    unsigned bits = 0;
    for (int i = 0; i < children.count; ++i)
        bits |= children[i]->flags & NODE_PASS_MASK;
    childrenDrawPasses = bits;
}

void eWSGroup::innerDraw(eDrawContext* dc)
{
    // Kept because the sort runs later, when the context's clip state belongs to another node.
    cullState = dc->clipState;
    if (eisKeyToggled(82)) {
        eGroup::innerDraw(dc);
        return;
    }
    if (registered)
        return;
    if (wsBuffers.groupCount >= eWSBuffers::kMaxGroups)
        errorf("WSGroup buffer overrun.");
    wsBuffers.groups[wsBuffers.groupCount++] = this;
    registered = true;
}

void eWSGroup::postBegin()
{
    eScene* scene = eScene::current();
    if (_TotalCount == 0 || !scene)
        return;
    eGroup* anchor = scene;
    if (eNode* env = findNodeByNameAndType(scene, "global_env", &eEnvironment::_TypeInfo))
        anchor = static_cast<eEnvironment*>(env);
    eRef<eWSGroupCtrl> pass1(new eWSGroupCtrl(NODE_PASS1));
    eRef<eWSGroupCtrl> pass2(new eWSGroupCtrl(NODE_PASS2));
    eNode* shadows = anchor->getChild("$ShadowManager");
    // Example: children X, $ShadowManager become X, pass1, $ShadowManager, and after the next line
    // pass2, X, pass1, $ShadowManager.
    anchor->attachChild(pass1, shadows ? anchor->indexOfChild(shadows) : -1);
    anchor->attachChild(pass2, 0);
}

// ---- the control nodes

eWSGroupCtrl::eWSGroupCtrl(unsigned pass)
{
    flags = (flags & ~(NODE_UPDATABLE | NODE_PASS_MASK)) | (pass & NODE_PASS_MASK);
}

eWSGroupCtrl::~eWSGroupCtrl() = default;

void eWSGroupCtrl::innerDraw(eDrawContext* dc)
{
    if (flags & NODE_PASS1) {
        eDrawContext_sortWS(dc);
        eDrawContext_flushWS(dc, 0);
    } else {
        eDrawContext_flushWS(dc, 1);
    }
}

// ---- building

int eCreateWSGroups::action(eNode* node)
{
    if (!node->instanceOf(&eGroup::_TypeInfo) || node->instanceOf(&eScene::_TypeInfo))
        return 0;
    const eTypeInfo* type = node->getType();
    // Exact types, not instanceOf: a derived group may place or draw its children differently, and
    // an eWSGroup made earlier must not be batched again. Returning 1 keeps the traversal out of
    // the subtree.
    if (node->visCtrl || node->alpha != 1.0f ||
        (type != &eGroup::_TypeInfo && type != &eEnvironment::_TypeInfo))
        return 1;
    eGroup* group = static_cast<eGroup*>(node);
    if (type == &eEnvironment::_TypeInfo) {
        const eEnvironment* env = static_cast<eEnvironment*>(group);
        // Batched meshes are drawn by the control nodes, not during this environment's own draw,
        // so a nested environment's fog or omni lights would not reach them.
        const bool underScene = env->parent && env->parent->instanceOf(&eScene::_TypeInfo);
        if (!underScene && ((env->flags & eEnvironment::HAS_FOG) || hasOmniLight(env)))
            return 1;
    }
    eRef<eWSGroup> batch;
    for (int i = 0; i < group->children.count;) {
        // This reference keeps the mesh alive between detach and attachChild.
        eRef<eNode> child(group->children[i]);
        if (!qualifies(child)) {
            ++i;
            continue;
        }
        if (!batch) {
            batch = new eWSGroup;
            batch->setName(WS_GROUP_NAME);
        }
        // The next child moves into the freed place.
        child->detach();
        batch->attachChild(child, -1);
        if (eGeoSet* set = static_cast<eTriMesh*>(static_cast<eNode*>(child))->geoSet)
            set->enableColorClipBugFix();
        ++meshesMoved;
    }
    if (batch) {
        // Attached after the loop, so the batch is not among the children being walked: mesh,
        // light, mesh becomes light, #ws.
        group->attachChild(batch, -1);
        ++groupsMade;
    }
    return 0;
}

int createWSGroups(eNode* root)
{
    eCreateWSGroups create;
    if (root)
        root->traverse(create);
    // Replaced, not added to: a null root stores 0, and postBegin then adds nothing.
    eWSGroup::_TotalCount = create.groupsMade;
    return create.groupsMade;
}

// ---- drawing

unsigned wsMeshKey(eTriMesh* mesh, int clip)
{
    const eMaterial* m = mesh->material;
    unsigned key = clip ? 0x8u : 0u;
    if (!m)
        return key | 0x40000000u;
    key |= (m->flags >> 1) & 0x3u;
    key |= (m->flags & eMaterial::ALPHA_TEST) ? 0x4u : 0u;
    const int n = m->textures.count;
    // Texture 0 with handle 3 and texture 1 with handle 5 give 0x60000 | 0x50 = 0x60050; bit 30 of
    // a mesh that is not water makes it 0x40060050.
    if (n == 1)
        key |= handleBits(m->textures[0]) << 4;
    else if (n >= 2)
        key |= (handleBits(m->textures[1]) << 4) | (handleBits(m->textures[0]) << 17);
    // The highest bit in use, so water meshes sort ahead of the rest of their pass.
    if (!(m->physicProp.surfaceType & kWaterFlag))
        key |= 0x40000000u;
    return key;
}

void insertMesh(eTriMesh* mesh, int clip)
{
    // A mesh with both pass bits goes to the first buffer only.
    const int pass = (mesh->flags & NODE_PASS1) ? 0 : 1;
    int& count = wsBuffers.meshCount[pass];
    if (count >= eWSBuffers::kMaxMeshes) {
        if (pass == 0)
            errorf("WS mesh buffer DP1 overrun.");
        errorf("WS mesh buffer DP2 overrun.");
    }
    wsBuffers.meshes[pass][count] = {mesh, wsMeshKey(mesh, clip), unsigned(count)};
    ++count;
}

int eWSMeshInfo_compare(const eWSMeshInfo& a, const eWSMeshInfo& b)
{
    if (a.key != b.key)
        return a.key < b.key ? -1 : 1;
    // std::sort does not keep equal elements in order; the insertion number is unique within a
    // buffer and settles every tie.
    if (a.order != b.order)
        return a.order < b.order ? -1 : 1;
    return 0;
}

void eDrawContext_sortWS(eDrawContext* dc)
{
    // Whatever a flush left undrawn belongs to an earlier frame.
    wsBuffers.meshCount[0] = wsBuffers.meshCount[1] = 0;
    wsBuffers.sortFrame = dc->frameCounter;
    for (int g = 0; g < wsBuffers.groupCount; ++g) {
        eWSGroup* group = wsBuffers.groups[g];
        group->registered = false;
        const bool inside = (group->cullState & 192) == 64;
        const unsigned saved = dc->clipState;
        for (int i = 0; i < group->children.count; ++i) {
            eNode* child = group->children[i];
            // Batched children are not drawn through their group here, so their visible and
            // enabled flags are tested in this loop.
            if ((child->flags & (NODE_VISIBLE | NODE_ENABLED)) != (NODE_VISIBLE | NODE_ENABLED) ||
                !child->instanceOf(&eTriMesh::_TypeInfo))
                continue;
            eTriMesh* mesh = static_cast<eTriMesh*>(child);
            if (inside) {
                insertMesh(mesh, 0);
                continue;
            }
            // The sphere decides first; the box is tested only when the sphere is neither outside
            // (0) nor wholly inside (64).
            const unsigned sphere = dc->vfSphereCull(mesh->getSphBound());
            if (sphere == 0)
                continue;
            if (sphere == 64) {
                insertMesh(mesh, 0);
                continue;
            }
            dc->clipState = sphere;
            const unsigned box = dc->vfBoxCull(mesh->freshBoxBound());
            if (box != 0)
                insertMesh(mesh, box == 192 ? 1 : 0);
        }
        dc->clipState = saved;
    }
    wsBuffers.groupCount = 0;
    for (int pass = 0; pass < 2; ++pass)
        std::sort(wsBuffers.meshes[pass], wsBuffers.meshes[pass] + wsBuffers.meshCount[pass],
                  [](const eWSMeshInfo& a, const eWSMeshInfo& b) { return eWSMeshInfo_compare(a, b) < 0; });
}

namespace {

void drawMesh(eDrawContext* dc, eTriMesh* mesh, int texturePass, bool update)
{
    eGeoSet* set = mesh->geoSet;
    if (!set)
        return;
    // flushWS sets update in the first texture pass only, so a modifier does not run again for
    // each texture.
    if (update && set->modifier)
        set->updateGeometry(dc);
    drawGeoSet(dc, set, texturePass);
}

} // namespace

void eDrawContext_flushWS(eDrawContext* dc, int pass)
{
    int& count = wsBuffers.meshCount[pass];
    if (wsBuffers.sortFrame != dc->frameCounter)
        count = 0;
    ets_setColorClipBugFix(true);
    dc->scene = eScene::current();
    dc->syncTransform();
    const eWSMeshInfo* list = wsBuffers.meshes[pass];
    for (int i = 0; i < count;) {
        eMaterial* m = list[i].mesh->material;
        const int textures = m ? m->textures.count : 0;
        if (textures <= 1) {
            dc->setMaterial(m, 0);
            drawMesh(dc, list[i].mesh, 0, true);
            ++i;
            continue;
        }
        // A run of meshes on the very same material: each texture pass is
        // bound once for all of them.
        int end = i + 1;
        // Compares material pointers, because different materials can have equal keys. Three
        // meshes on one two-texture material take 2 binds and 6 draws.
        while (end < count && list[end].mesh->material == m)
            ++end;
        for (int k = 0; k < textures; ++k) {
            dc->setMaterial(m, k);
            for (int j = i; j < end; ++j)
                drawMesh(dc, list[j].mesh, k, k == 0);
        }
        i = end;
    }
    count = 0;
    ets_setColorClipBugFix(false);
}
