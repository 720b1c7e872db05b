// The intersection query as scene nodes reach it: a node hands itself to the
// query through its isect, which calls the query's operation for the node's
// class. The query framework (visit order, skip rules, the mesh-tree walk,
// colliders, hits) belongs to the collision queries; the operations the tree
// calls are declared here, abstract until the framework supplies them.
#pragma once

class eNode;
class eGroup;
class eTransform;
class ePivot;
class eGeometry;
class eGeoEdge;

class eIsectAction {
public:
    virtual ~eIsectAction() = default;
    virtual int isectNode(eNode* node) = 0;
    virtual int isectGroup(eGroup* group) = 0;
    virtual int isectTransform(eTransform* transform) = 0;
    virtual int isectPivot(ePivot* pivot) = 0;
    virtual int isectGeo(eGeometry* geometry) = 0;
    virtual int isectGeoEdges(eGeoEdge* edges) = 0;
};
