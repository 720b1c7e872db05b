// Finding the mesh in what a loader answered.
#pragma once

class eRefCounter;
class eTriMesh;

// The first triangle mesh of a loaded tree, the root included, pre-order;
// null when the tree holds none or is not a node.
eTriMesh* firstTriMesh(eRefCounter* loaded);
