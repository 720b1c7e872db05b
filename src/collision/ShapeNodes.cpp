/*
 * Gives the two shape nodes their cloning, record, text dump and local bounds, while isect hands
 * the node back to the query, which picks the test for its own shape. The bounds follow from
 * radius and height only when the recompute methods run; the setters just store a value, so a
 * resized node keeps its old bounds until then.
 */
#include "collision/ShapeNodes.h"

#include "collision/isectAction.h"
#include "core/Archive.h"

#include <cmath>
#include <ostream>
#include <string>

// The cylinder registers first.
E_REGISTER_CLASS(eCylNode, 0x101f34a, eGeometry, &eNode::handler)
E_REGISTER_CLASS(eSphNode, 0x101f34b, eGeometry, &eNode::handler)

namespace {

// The material's own dump, or the mark of none.
void dumpMaterial(std::ostream& os, const eMaterial* material, int indent)
{
    if (material)
        material->dump(os, indent);
    else
        os << std::string(std::size_t(indent > 0 ? indent : 0), ' ') << " NULL material " << '\n';
}

std::string pad(int indent)
{
    // Negative indents count as 0; converted straight to size_t, -1 would ask for an enormous
    // string.
    return std::string(std::size_t(indent > 0 ? indent : 0), ' ');
}

} // namespace

// ---- sphere

eSphNode::eSphNode()
{
    flags |= NODE_PASS3;
}

eSphNode::eSphNode(eSphNode& source, eCloner& cloner) : eGeometry(source, cloner), radius(source.radius) {}

eSphNode::~eSphNode() = default;

eObject* eSphNode::clone(eCloner& cloner)
{
    return new eSphNode(*this, cloner);
}

void eSphNode::serialize(eArchive& ar)
{
    // The base record must come first, and the same calls serve loading and saving, so their order
    // is the stored layout.
    eGeometry::serialize(ar);
    ar.swap4(&radius);
}

void eSphNode::dump(std::ostream& os, int indent)
{
    os << pad(indent) << "+ SphNode" << toString() << '\n';
    os << pad(indent + 1) << "radius : " << radius << '\n';
    dumpMaterial(os, material, indent + 4);
}

int eSphNode::isect(eIsectAction& action)
{
    // The query's answer is passed back unchanged, so a non-zero one can end the search.
    return action.isectSphNode(this);
}

void eSphNode::recomputeSphBound()
{
    sphBound = eSphere(ePoint3(0.0f, 0.0f, 0.0f), radius);
}

void eSphNode::recomputeBoxBound()
{
    boxBound = eBox3(ePoint3(-radius, -radius, -radius), ePoint3(radius, radius, radius));
}

void eSphNode::setMaterial(eMaterial* m)
{
    material = m;
}

// ---- cylinder

eCylNode::eCylNode()
{
    flags |= NODE_PASS3;
}

eCylNode::eCylNode(eCylNode& source, eCloner& cloner)
    : eGeometry(source, cloner), radius(source.radius), height(source.height)
{
}

eCylNode::~eCylNode() = default;

eObject* eCylNode::clone(eCloner& cloner)
{
    return new eCylNode(*this, cloner);
}

void eCylNode::serialize(eArchive& ar)
{
    eGeometry::serialize(ar);
    // Radius before height: swapping these two calls would exchange the values in existing
    // records.
    ar.swap4(&radius);
    ar.swap4(&height);
}

void eCylNode::dump(std::ostream& os, int indent)
{
    os << pad(indent) << "+ CylNode" << toString() << '\n';
    os << pad(indent + 1) << "radius : " << radius << " height : " << height << '\n';
    dumpMaterial(os, material, indent + 4);
}

int eCylNode::isect(eIsectAction& action)
{
    return action.isectCylNode(this);
}

// Radius 2 and height 2 give the centre (0, 0, 1) and the radius sqrt(8 + 1) = 3. The cylinder's
// rim alone would need only about 2.24, so this sphere is looser than necessary but also encloses
// the box bound.
void eCylNode::recomputeSphBound()
{
    // Centred half-way up, reaching the corners of the box.
    sphBound = eSphere(ePoint3(0.0f, 0.0f, height * 0.5f), std::sqrt(2.0f * radius * radius + height * height / 4.0f));
}

void eCylNode::recomputeBoxBound()
{
    // Starts at z = 0 because the node stands on its origin; a box centred on the origin would
    // miss the upper half.
    boxBound = eBox3(ePoint3(-radius, -radius, 0.0f), ePoint3(radius, radius, height));
}

void eCylNode::setMaterial(eMaterial* m)
{
    material = m;
}
