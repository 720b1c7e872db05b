// A scene root for tests: a transform that is a scene link, with its own
// collision manager, event system and actor list, current while it lives.
// The real scene root is a pivot with an animate; these tests need only
// what the tree, the actions and the broad phase ask of a scene.
#pragma once

#include "collision/CollisionMgr.h"
#include "core/Archive.h"
#include "core/messages.h"
#include "scene/EventSys.h"
#include "scene/SceneLink.h"
#include "scene/Transform.h"

#include <vector>

class TestScene : public eTransform, public eSceneLink {
public:
    static eObject* newObject() { return new TestScene; }
    static inline eTypeInfo _TypeInfo{"TestScene", 0x7E5C0001, &eTransform::_TypeInfo, &TestScene::newObject,
                                      &eGroup::handler, false};
    static inline unsigned ClassID = eTypeInfo::registerTypeInfo(&_TypeInfo);
    const eTypeInfo* getType() const override { return &_TypeInfo; }

    eCollisionMgr mgr;
    eEventSys events;
    eArray<eRef<eNode>> actors;

    TestScene()
    {
        mgr.owner = this;
        name = "Scene Root";
        _Current = this;
    }
    ~TestScene() override
    {
        while (children.count)
            detachChild(children[0]);
        if (_Current == this)
            _Current = nullptr;
    }

    eNode* getSceneNode() override { return this; }
    eCollisionMgr& getCollisionMgr() override { return mgr; }
    eEventSys& getEventSys() override { return events; }
    void addActor(eNode* actor) override { actors.add(eRef<eNode>(actor)); }
    void removeActor(eNode* actor) override
    {
        const int i = actors.find(actor);
        if (i < 0)
            return;
        actors[i] = actors[actors.count - 1];
        actors.pop();
    }

    // The manager's record, the tree, then the endpoint links.
    void serialize(eArchive& ar) override
    {
        if (ar.isLoading())
            while (children.count)
                detachChild(children[0]);
        mgr.serialize(ar);
        eTransform::serialize(ar);
        if (ar.isLoading())
            mgr.postLoadFixup();
    }
};

// A float controller holding one value.
class ConstFloatCtrl : public eCtrl<float> {
public:
    float value;
    explicit ConstFloatCtrl(float v) : value(v) {}
    float getValue(float) override { return value; }
    float getValue(eAnimate*) override { return value; }
    float getDelta(eAnimate*) override { return 0.0f; }
    float getDelta(eAnimState*) override { return 0.0f; }
};

// A placement controller holding one placement.
class ConstSRPCtrl : public eCtrl<eSRP> {
public:
    eSRP value;
    explicit ConstSRPCtrl(const eSRP& v) : value(v) {}
    eSRP getValue(float) override { return value; }
    eSRP getValue(eAnimate*) override { return value; }
    eSRP getDelta(eAnimate*) override { return value; }
    eSRP getDelta(eAnimState*) override { return value; }
};

// Records every message it receives.
class Listener : public eNode {
public:
    struct Got {
        eString name;
        eObject* sender;
        eRefCounter* param;
        eString senderName; // of a node sender, read while it lives
    };
    std::vector<Got>* log;
    explicit Listener(std::vector<Got>* l, const char* n = "listener") : log(l) { name = n; }
    int vhandler(eMsg* msg) override
    {
        eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
        eString from;
        if (msg->sender && msg->sender->instanceOf(&eNode::_TypeInfo))
            from = static_cast<eNode*>(msg->sender)->name;
        log->push_back(Got{msg->name, msg->sender, p, from});
        return eNode::vhandler(msg);
    }
};

// Saves a graph and loads it back from memory.
inline std::vector<unsigned char> saveToBytes(eObject* root, int version = 137, bool dynamicOnly = false)
{
    eArchive ar;
    ar.saveBegin(version, dynamicOnly);
    ar.serializeObject(root);
    ar.saveClose();
    return std::vector<unsigned char>(ar.buffer, ar.buffer + ar.fill);
}

inline eObject* loadFromBytes(const std::vector<unsigned char>& b)
{
    eArchiveMemoryBlock block;
    block.data = b.data();
    block.size = unsigned(b.size());
    return eArchive::load(block.name(), 84, 137, false);
}
