// Shared by the archive fuzz targets: a fatal error is thrown back to the
// target instead of ending the process, and what a load made is freed
// afterwards.
#pragma once

#include "core/Archive.h"
#include "core/messages.h"
#include "core/SRP.h"
#include "scene/Ctrl.h"
#include "script/Namespace.h"
#include "fuzz/fuzzFatal.h"

#include <vector>

class FuzzNode;
void dropReferences(eRefCounter* object);

// Frees every object an archive made, also after a load that stopped half
// way. Counted objects are held once more, their references (which may form
// cycles) dropped, then let go together.
inline void freeLoadedObjects(const eArchive& ar)
{
    std::vector<eRefCounter*> counted;
    std::vector<eObject*> plain;
    for (int i = 0; i < ar.handedOut(); ++i) {
        eSerializable* s = ar.loadedObject(i);
        if (auto* rc = dynamic_cast<eRefCounter*>(s)) {
            rc->mkRef();
            counted.push_back(rc);
        } else if (auto* o = dynamic_cast<eObject*>(s)) {
            plain.push_back(o);
        }
    }
    for (eRefCounter* rc : counted)
        dropReferences(rc);
    for (eRefCounter* rc : counted)
        rc->unRef();
    for (eObject* o : plain)
        delete o;
}

// A class with every kind of field a record holds, so the fuzzer reaches
// typed references, counted references, lists, placements and ranges.
class FuzzNode : public eRefCounter {
    E_TYPE(FuzzNode)
public:
    eString name;
    FuzzNode* parent = nullptr;
    eRef<FuzzNode> child;
    eRef<eRefCounter> value;
    const eTypeInfo* type = nullptr;
    bool flag = false;
    unsigned short small = 0;
    eSRP place{};
    eInterval range{};
    eBiList2<eRef<eRefCounter>> list;

    void serialize(eArchive& ar) override
    {
        ar << name;
        ar.serializeObject(parent);
        ar << child << value << type;
        ar.swap1(&flag);
        ar.swap2(&small);
        ar << place << range;
        ar.serializeList(list);
        // A count of four-byte words that follow, as records of arrays have.
        unsigned n = 0;
        ar.swap4(&n);
        n = ar.checkCount(n, 4);
        for (unsigned i = 0; i < n; ++i)
            ar.loadIndex();
    }
};

// A multi-track table's tracks, which a bad file can make hold the table
// itself (its load reports that after the table is read).
template <class... C>
void dropTracks(eRefCounter* object)
{
    auto drop = [object](auto* multi) {
        if (multi)
            multi->tracks.create(0, 0);
    };
    (drop(dynamic_cast<eMultiCtrl<C>*>(object)), ...);
}

inline void dropReferences(eRefCounter* object)
{
    dropTracks<eCtrl<eSRP>, eCtrl<float>, eCtrl<ePoint3>, eCtrl<eQuat>>(object);
    if (auto* msg = dynamic_cast<eRefMsg*>(object))
        msg->param = nullptr;
    // A script tree's counted links, which a bad file can close into a
    // circle (the loaded tree's check reports it, after the states exist).
    if (auto* state = dynamic_cast<State*>(object)) {
        const_cast<eArray<eRef<State>>&>(state->getChildren()).create(0, 0);
        state->setInherited(nullptr);
    }
    if (auto* ns = dynamic_cast<Namespace*>(object))
        ns->setBase(nullptr);
    if (auto* node = dynamic_cast<FuzzNode*>(object)) {
        node->child = nullptr;
        node->value = nullptr;
        node->list.clear();
    }
}
