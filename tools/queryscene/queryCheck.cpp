/*
 * Makes random pairs of a query shape and a target, asks both the engine's intersection actions
 * and FCL whether they touch, and sorts the disagreements into known bands or faults. check draws
 * each case and passes it to Checker::judge, which compares the two answers and, only if they
 * differ, tries the band tests. The FCL side builds fresh double-precision shapes for each call,
 * in world space with scale already in their sizes. The engine side reuses one small scene held by
 * the Checker, whose nodes are rewritten for each case, so a Checker handles one case at a time.
 */
#include "queryscene/queryCheck.h"

#include "collision/ABTree.h"
#include "collision/QueryShapes.h"
#include "collision/ShapeNodes.h"
#include "render/GeoSet.h"
#include "render/TriMesh.h"
#include "scene/Transform.h"

#include <fcl/fcl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace queryscene {

namespace {

using Vec = Eigen::Vector3d;

// Floats widen to double exactly, so the reference starts from the same numbers as the query.
Vec vec(const ePoint3& p)
{
    return Vec(double(p.x), double(p.y), double(p.z));
}

// The matrix that turns as eQuat::xform does: its columns are the turned axes.
Eigen::Matrix3d matrixOf(const eQuat& q)
{
    Eigen::Matrix3d m;
    m.col(0) = vec(q * ePoint3(1, 0, 0));
    m.col(1) = vec(q * ePoint3(0, 1, 0));
    m.col(2) = vec(q * ePoint3(0, 0, 1));
    return m;
}

// Rotation and translation only. A scale has to be multiplied into the shape's sizes by the
// caller.
fcl::Transform3d transformOf(const eQuat& q, const Vec& at)
{
    fcl::Transform3d t = fcl::Transform3d::Identity();
    t.linear() = matrixOf(q);
    t.translation() = at;
    return t;
}

// A frame's point in world space, in double.
Vec worldOf(const eSRP& frame, const ePoint3& p)
{
    return matrixOf(frame.rotation) * (vec(p) * double(frame.scale)) + vec(frame.position);
}

struct Placed {
    std::shared_ptr<fcl::CollisionGeometryd> geometry;
    fcl::Transform3d transform;
};

// Keeps a size above zero after negative growth: a radius of 0 shrunk by 1e-4 becomes 1e-9 and not
// a negative number.
double positive(double v)
{
    return std::max(v, 1e-9);
}

// A cylinder standing on base along axis q·z, fcl's centred on its middle.
Placed cylinder(const eQuat& q, const Vec& base, double radius, double height)
{
    // The third column is where the rotation takes +z. An upright cylinder of height 3 on a base
    // at z = 0 is therefore centred at z = 1.5.
    const Vec axis = matrixOf(q).col(2);
    return {std::make_shared<fcl::Cylinderd>(positive(radius), positive(height)),
            transformOf(q, base + axis * (height * 0.5))};
}

// The query's shape grown by grow on every side.
Placed queryShape(const Case& c, double grow)
{
    // Growth is in world units and moves both caps as well as the side. For an upright cylinder of
    // height 2 centred at z = 0, a growth of 0.02 puts the base at -1.02 and makes the height
    // 2.04, so the middle stays where it was.
    switch (c.shape) {
    case Shape::Sphere:
        return {std::make_shared<fcl::Sphered>(positive(c.radius + grow)),
                transformOf(eQuat(0, 0, 0, 1), vec(c.centre))};
    case Shape::Cylinder:
        return cylinder(eQuat(0, 0, 0, 1), vec(c.centre) - Vec(0, 0, c.height * 0.5 + grow), c.radius + grow,
                        c.height + 2 * grow);
    case Shape::OCylinder: {
        // The placement's scale applies to radius and height but not to grow, which is added
        // afterwards because it is already in world units.
        const double s = c.placement.scale;
        const Vec axis = matrixOf(c.placement.rotation).col(2);
        return cylinder(c.placement.rotation, vec(c.placement.position) - axis * grow, c.radius * s + grow,
                        c.height * s + 2 * grow);
    }
    case Shape::Box:
    default: {
        // Only the differences between the box's corners count, in either order; its centre is
        // c.position. A box from 1 to 3 on each axis is the same shape here as one from -1 to 1.
        const double hx = std::fabs(c.box.max.x - c.box.min.x) * 0.5, hy = std::fabs(c.box.max.y - c.box.min.y) * 0.5,
                     hz = std::fabs(c.box.max.z - c.box.min.z) * 0.5;
        return {std::make_shared<fcl::Boxd>(positive(2 * (hx + grow)), positive(2 * (hy + grow)),
                                            positive(2 * (hz + grow))),
                transformOf(c.rotation, vec(c.position))};
    }
    }
}

std::array<Vec, 3> worldCorners(const Case& c)
{
    return {worldOf(c.frame, c.corners[0]), worldOf(c.frame, c.corners[1]), worldOf(c.frame, c.corners[2])};
}

Placed targetShape(const Case& c)
{
    // Sizes use the scale's magnitude, so a negative scale could not give a negative radius or
    // height.
    const double s = std::fabs(double(c.frame.scale));
    switch (c.target) {
    case Target::SphereNode:
        return {std::make_shared<fcl::Sphered>(positive(c.targetRadius * s)),
                transformOf(eQuat(0, 0, 0, 1), vec(c.frame.position))};
    case Target::CylinderNode:
        return cylinder(c.frame.rotation, vec(c.frame.position), c.targetRadius * s, c.targetHeight * s);
    case Target::Triangle:
    default: {
        // The corners go into the model in world space, which is why its transform is the
        // identity; placing it by the frame again would move the triangle twice. endModel has to
        // follow the triangle, as it builds the tree that FCL searches.
        const std::array<Vec, 3> w = worldCorners(c);
        auto model = std::make_shared<fcl::BVHModel<fcl::OBBRSSd>>();
        model->beginModel(1, 3);
        model->addTriangle(w[0], w[1], w[2]);
        model->endModel();
        return {model, fcl::Transform3d::Identity()};
    }
    }
}

// Only the query shape grows, never the target. The default request is enough because the answer
// is just yes or no.
bool exactContact(const Case& c, double grow)
{
    const Placed a = queryShape(c, grow), b = targetShape(c);
    fcl::CollisionObjectd oa(a.geometry, a.transform), ob(b.geometry, b.transform);
    fcl::CollisionRequestd request;
    fcl::CollisionResultd result;
    fcl::collide(&oa, &ob, request, result);
    return result.isCollision();
}

// How far apart the shapes are (0 when they meet), for the fault lines.
double exactDistance(const Case& c)
{
    const Placed a = queryShape(c, 0), b = targetShape(c);
    fcl::CollisionObjectd oa(a.geometry, a.transform), ob(b.geometry, b.transform);
    fcl::DistanceRequestd request;
    request.enable_nearest_points = false;
    fcl::DistanceResultd result;
    fcl::distance(&oa, &ob, request, result);
    // Overlapping shapes can come back with a negative distance, which is reported as 0.
    return std::max(result.min_distance, 0.0);
}

// The tolerances our test adds, as a range of growth of the query shape
// within which its answer may flip.
void marginOf(const Case& c, double& lo, double& hi)
{
    // Rounding alone, for shapes that just touch. Sphere and cylinder nodes keep this range, and
    // so does the box against a triangle.
    lo = -1e-4;
    hi = 1e-4;
    if (c.target != Target::Triangle)
        return;
    if (c.shape == Shape::Sphere)
        hi = 0.01 + 2e-4;
    else if (c.shape == Shape::Cylinder || c.shape == Shape::OCylinder) {
        // Radial r² + 0.01 and (r + 0.01)², heights 0.01 and 0.02, in the
        // cylinder's own units.
        const double s = c.shape == Shape::OCylinder ? c.placement.scale : 1.0;
        // The wider of the radial and height margins is used, then scaled to world units. At r = 1
        // the radial term is about 0.005, so 0.02 wins; at r = 0.2 it is about 0.0236 and wins
        // itself, giving about 0.0356 under a scale of 1.5.
        const double r = c.radius;
        hi = std::max(std::sqrt(r * r + 0.01) - r, 0.02) * s + 2e-4;
        lo = -2e-4 * s;
    }
}

// The sphere's centre projected onto the triangle's plane lies beyond both
// edge lines at some corner.
bool beyondACorner(const Case& c)
{
    const std::array<Vec, 3> w = worldCorners(c);
    const Vec n = (w[1] - w[0]).cross(w[2] - w[0]).normalized();
    const Vec centre = vec(c.centre);
    // Dropping the centre along the unit normal leaves a point in the triangle's plane, so the
    // tests below are two-dimensional.
    const Vec q = centre - n * n.dot(centre - w[0]);
    bool beyond[3]; // beyond the edge opposite corner i
    for (int i = 0; i < 3; ++i) {
        const Vec& a = w[(i + 1) % 3];
        const Vec& b = w[(i + 2) % 3];
        // m lies in the plane at right angles to the edge. Comparing the side q is on with the
        // side corner i is on makes the result independent of the triangle's winding.
        const Vec m = (b - a).cross(n);
        beyond[i] = m.dot(q - a) * m.dot(w[i] - a) < 0;
    }
    // The edges opposite the other two corners meet at corner i. For corners (0,0), (1,0) and
    // (0,1), the point (-1,-1) is beyond both edges at the first corner and gives true, while
    // (-1,0.5) is beyond one edge only and gives false.
    for (int i = 0; i < 3; ++i)
        if (beyond[(i + 1) % 3] && beyond[(i + 2) % 3])
            return true;
    return false;
}

// Testing the three corners is enough, since a box is convex and holds the whole triangle once it
// holds them.
bool triangleInsideBox(const Case& c)
{
    const std::array<Vec, 3> w = worldCorners(c);
    // The transpose of a rotation is its inverse, so this takes world offsets into the box's own
    // axes, where each can be compared with a half side.
    const Eigen::Matrix3d back = matrixOf(c.rotation).transpose();
    const Vec h(std::fabs(c.box.max.x - c.box.min.x) * 0.5, std::fabs(c.box.max.y - c.box.min.y) * 0.5,
                std::fabs(c.box.max.z - c.box.min.z) * 0.5);
    for (const Vec& p : w) {
        const Vec l = back * (p - vec(c.position));
        if (std::fabs(l.x()) > h.x() + 1e-4 || std::fabs(l.y()) > h.y() + 1e-4 || std::fabs(l.z()) > h.z() + 1e-4)
            return false;
    }
    return true;
}

// A triangle corner lies less than 0.01 (the cylinder's units) beyond its
// top or bottom: the clip keeps it in the polygon and cuts its edges at the
// height itself, which on a shallow edge lands beyond the corner.
bool cornerInClipMargin(const Case& c)
{
    const std::array<Vec, 3> w = worldCorners(c);
    double top, bottom;
    for (const Vec& p : w) {
        // Height along the cylinder's axis in its own units. The upright cylinder is measured from
        // its centre, so its ends are at plus and minus half the height; the oriented one is
        // measured from its base, so they are at 0 and the height.
        double z;
        if (c.shape == Shape::Cylinder) {
            z = p.z() - c.centre.z;
            top = c.height * 0.5;
        } else {
            z = (matrixOf(c.placement.rotation).transpose() * (p - vec(c.placement.position))).z() / c.placement.scale;
            top = c.height;
        }
        bottom = c.shape == Shape::Cylinder ? -top : 0.0;
        // The limit is slightly wider than the 0.01 margin to allow for rounding. With a top at 1,
        // a corner at 1.005 counts and one at 1.02 does not; a corner exactly at 1 does not count
        // either.
        if ((z > top && z < top + 0.0101) || (z < bottom && z > bottom - 0.0101))
            return true;
    }
    return false;
}

// The two cylinders do not both stand upright: the pair is decided by the
// side lines.
bool crossingCylinders(const Case& c)
{
    const Vec a1 = c.shape == Shape::OCylinder ? matrixOf(c.placement.rotation).col(2) : Vec(0, 0, 1);
    const Vec a2 = matrixOf(c.frame.rotation).col(2);
    // Both axes must be within about 2.5 degrees of +z to count as upright. Two parallel cylinders
    // that lean together, or one standing upside down, therefore count as crossing.
    return !(std::fabs(a1.dot(a2)) > 0.999 && a1.z() > 0.999 && a2.z() > 0.999);
}

eQuat randomTurn(tracescene::Random& rng)
{
    // Uniform over rotations (Shoemake).
    const float u1 = rng.uniform(0, 1), u2 = rng.uniform(0, 6.2831853f), u3 = rng.uniform(0, 6.2831853f);
    // The squares of a and b add up to 1, so the quaternion has unit length without being
    // normalised: u1 = 0.25 gives about 0.866 and 0.5.
    const float a = std::sqrt(1 - u1), b = std::sqrt(u1);
    return eQuat(a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3));
}

// Uniform in a cube and not a ball, so a point can be up to about 1.73 × reach from the origin.
ePoint3 randomPoint(tracescene::Random& rng, float reach)
{
    return ePoint3(rng.uniform(-reach, reach), rng.uniform(-reach, reach), rng.uniform(-reach, reach));
}

} // namespace

const char* bandName(Band band)
{
    // In the order of Band, which also indexes Tally::banded; a new band needs an entry here and
    // room there.
    static const char* names[] = {"none", "margin", "corner", "inside", "side line", "clip margin"};
    return names[int(band)];
}

// The order and number of draws decide what a seed means: adding or removing one changes the cases
// that follow, and the case numbers in earlier fault lines no longer point to the same input.
Case randomCase(tracescene::Random& rng)
{
    Case c;
    c.shape = Shape(rng.next() % 4);
    // A box is paired with triangles only; the other shapes meet all three targets.
    c.target = c.shape == Shape::Box ? Target::Triangle : Target(rng.next() % 3);
    c.radius = rng.uniform(0.2f, 1.5f);
    c.height = rng.uniform(0.3f, 3.0f);
    switch (c.shape) {
    case Shape::Sphere:
    case Shape::Cylinder:
        c.centre = randomPoint(rng, 0.5f);
        break;
    case Shape::OCylinder:
        // A quarter of the oriented cylinders stand upright, a pose that random turns would hardly
        // ever produce.
        c.placement = eSRP(rng.next() % 4 == 0 ? eQuat(0, 0, 0, 1) : randomTurn(rng), randomPoint(rng, 0.5f),
                           rng.uniform(0.6f, 1.6f));
        break;
    case Shape::Box: {
        const ePoint3 h(rng.uniform(0.2f, 1.5f), rng.uniform(0.2f, 1.5f), rng.uniform(0.2f, 1.5f));
        // A quarter of the boxes have corners that are not symmetric about their own origin, while
        // the reference still centres them on position.
        const ePoint3 offset = rng.next() % 4 == 0 ? randomPoint(rng, 3) : ePoint3(0, 0, 0);
        c.box = eBox3(offset - h, offset + h);
        c.rotation = randomTurn(rng);
        c.position = randomPoint(rng, 0.5f);
        break;
    }
    }
    const bool upright = rng.next() % 4 == 0;
    c.frame = eSRP(upright ? eQuat(0, 0, 0, 1) : randomTurn(rng), randomPoint(rng, 2.5f), rng.uniform(0.5f, 2.0f));
    c.targetRadius = rng.uniform(0.2f, 1.5f);
    c.targetHeight = rng.uniform(0.3f, 3.0f);
    // Small and large triangles, in the frame's units.
    const float size = (rng.next() % 5 == 0 ? 8.0f : 2.0f) / c.frame.scale;
    for (ePoint3& p : c.corners)
        p = randomPoint(rng, size);
    return c;
}

std::string describe(const Case& c)
{
    static const char* shapes[] = {"sphere", "cylinder", "ocylinder", "box"};
    static const char* targets[] = {"triangle", "sphere node", "cylinder node"};
    char line[1024];
    // Nine significant digits are enough to recover a float exactly, so points and rotations can
    // be typed back in to repeat a case.
    const auto p = [](const ePoint3& v) {
        char s[96];
        std::snprintf(s, sizeof s, "(%.9g %.9g %.9g)", double(v.x), double(v.y), double(v.z));
        return std::string(s);
    };
    const auto q = [](const eQuat& v) {
        char s[112];
        std::snprintf(s, sizeof s, "[%.9g %.9g %.9g %.9g]", double(v.x), double(v.y), double(v.z), double(v.w));
        return std::string(s);
    };
    std::string query;
    switch (c.shape) {
    case Shape::Sphere:
        query = "r " + std::to_string(c.radius) + " at " + p(c.centre);
        break;
    case Shape::Cylinder:
        query = "r " + std::to_string(c.radius) + " h " + std::to_string(c.height) + " at " + p(c.centre);
        break;
    case Shape::OCylinder:
        query = "r " + std::to_string(c.radius) + " h " + std::to_string(c.height) + " placed " +
                q(c.placement.rotation) + p(c.placement.position) + " x" + std::to_string(c.placement.scale);
        break;
    case Shape::Box:
        query = "box " + p(c.box.min) + "-" + p(c.box.max) + " turned " + q(c.rotation) + " at " + p(c.position);
        break;
    }
    std::string target = std::string(targets[int(c.target)]) + " in " + q(c.frame.rotation) + p(c.frame.position) +
                         " x" + std::to_string(c.frame.scale);
    if (c.target == Target::Triangle)
        target += " corners " + p(c.corners[0]) + p(c.corners[1]) + p(c.corners[2]);
    else
        target += " r " + std::to_string(c.targetRadius) + " h " + std::to_string(c.targetHeight);
    std::snprintf(line, sizeof line, "%s %s against %s", shapes[int(c.shape)], query.c_str(), target.c_str());
    return line;
}

// Only the frame is held by a counted reference. The other three are plain pointers to nodes
// attached under it, and the destructor does not delete them itself.
struct Checker::Parts {
    eRef<eTransform> frame{new eTransform("frame", nullptr)};
    eTriMesh* mesh = nullptr;
    eSphNode* sphere = nullptr;
    eCylNode* cylinder = nullptr;
};

Checker::Checker() : parts(new Parts)
{
    parts->frame->setNoCollisionFlags(0);
    parts->mesh = new eTriMesh;
    // A placeholder triangle that fixes the vertex count at three; ours overwrites the positions
    // for each triangle case.
    parts->mesh->setGeoSet(tracescene::geoSet({ePoint3(0, 0, 0), ePoint3(1, 0, 0), ePoint3(0, 1, 0)}));
    parts->sphere = new eSphNode;
    parts->cylinder = new eCylNode;
    for (eGeometry* g : {static_cast<eGeometry*>(parts->mesh), static_cast<eGeometry*>(parts->sphere),
                         static_cast<eGeometry*>(parts->cylinder)}) {
        g->setNoCollisionFlags(0);
        parts->frame->attachChild(g, -1);
    }
}

Checker::~Checker()
{
    delete parts;
}

// Answers with the engine's query. Everything the chosen target depends on is written before the
// query runs, because the nodes still hold the values of an earlier case.
bool Checker::ours(const Case& c)
{
    parts->frame->setWorld(c.frame);
    eNode* target;
    switch (c.target) {
    case Target::Triangle: {
        // Exactly three positions exist, from the constructor, so the copy fills the array without
        // running past it.
        ePoint3* p = parts->mesh->getGeoSet()->positions[0]->data;
        std::copy(c.corners.begin(), c.corners.end(), p);
        target = parts->mesh;
        break;
    }
    case Target::SphereNode:
        parts->sphere->radius = c.targetRadius;
        // The node's box depends on its radius; without this flag the query could be tested
        // against the box of an earlier case.
        parts->sphere->flags |= NODE_BOX_DIRTY;
        target = parts->sphere;
        break;
    case Target::CylinderNode:
    default:
        parts->cylinder->radius = c.targetRadius;
        parts->cylinder->height = c.targetHeight;
        parts->cylinder->flags |= NODE_BOX_DIRTY;
        target = parts->cylinder;
        break;
    }
    std::unique_ptr<eIsectAction> q;
    switch (c.shape) {
    case Shape::Sphere: {
        auto* s = new eSphereIsectAction;
        s->radius = c.radius;
        s->centre = c.centre;
        q.reset(s);
        break;
    }
    case Shape::Cylinder: {
        auto* s = new eCylinderIsectAction;
        s->radius = c.radius;
        s->height = c.height;
        s->centre = c.centre;
        q.reset(s);
        break;
    }
    case Shape::OCylinder: {
        auto* s = new eOCylinderIsectAction;
        s->radius = c.radius;
        s->height = c.height;
        s->placement = c.placement;
        q.reset(s);
        break;
    }
    case Shape::Box:
    default:
        q.reset(new eBoxIsectAction(c.box, c.position, c.rotation));
        break;
    }
    q->continueAfterHit = 1;
    // The query starts at the target and not at the frame, since all three nodes share that frame
    // and the other two would add contacts of their own.
    target->isect(*q);
    return q->hitFlag;
}

// The bands are tried in order and the first that fits is kept. The corner, inside and side line
// bands explain only a contact we miss, and the clip margin only one we add, so a disagreement in
// the other direction stays a fault.
Verdict Checker::judge(const Case& c)
{
    Verdict v{ours(c), exactContact(c, 0), Band::None};
    if (v.ours == v.exact)
        return v;
    double lo, hi;
    marginOf(c, lo, hi);
    // The exact answer changes within the tolerance range. A sphere of radius 1 whose centre is
    // 1.005 above a triangle's interior misses at -0.0001 but touches at +0.0102, so a contact
    // reported by our skin falls in this band.
    if (exactContact(c, lo) != exactContact(c, hi))
        v.band = Band::Margin;
    else if (!v.ours && c.shape == Shape::Sphere && c.target == Target::Triangle && beyondACorner(c))
        v.band = Band::Corner;
    else if (v.ours && c.target == Target::Triangle &&
             (c.shape == Shape::Cylinder || c.shape == Shape::OCylinder) && cornerInClipMargin(c))
        v.band = Band::ClipMargin;
    else if (!v.ours && c.shape == Shape::Box && triangleInsideBox(c))
        v.band = Band::Inside;
    else if (!v.ours && c.target == Target::CylinderNode && c.shape != Shape::Sphere && crossingCylinders(c))
        v.band = Band::SideLine;
    return v;
}

// The same seed gives the same cases, so a longer run begins with those of a shorter one.
Tally check(long count, uint32_t seed, int maxShown)
{
    Tally t;
    Checker checker;
    tracescene::Random rng(seed);
    for (long i = 0; i < count; ++i) {
        const Case c = randomCase(rng);
        const Verdict v = checker.judge(c);
        ++t.cases;
        // Counts the reference's contacts, whatever our query answered.
        t.contacts += v.exact;
        if (v.ours == v.exact)
            continue;
        if (v.band != Band::None) {
            ++t.banded[int(v.band)];
            continue;
        }
        ++t.faultCount;
        ++t.faultsBy[int(c.shape)][int(c.target)];
        // The limit applies only to the stored lines; the fault counts go on. The distance is
        // worked out only for the lines that are kept.
        if (int(t.faults.size()) < maxShown)
            t.faults.push_back("case " + std::to_string(i) + ": ours " + (v.ours ? "contact" : "none") +
                               ", exact " + (v.exact ? "contact" : "none") + " (" +
                               std::to_string(exactDistance(c)) + " apart): " + describe(c));
    }
    return t;
}

} // namespace queryscene
