// querydemo [--tris N] [--queries M] [--seed S]: builds a level of about N
// triangles (terrain, buildings, signs, trees of cylinder and sphere nodes)
// and runs M queries through it, the four shapes in turn (sphere, upright
// cylinder, oriented cylinder, box) near random triangles, printing every
// contact each reports.
//
// querydemo --check [--cases N] [--seed S]: N random cases of one query
// shape against one triangle, sphere node or cylinder node, our answer to
// "is there a contact" against FCL's. Disagreements inside the known bands
// (skin and margins, the sphere's corner rule, a triangle inside the box,
// the side lines of crossing cylinders) are counted; any other is printed,
// and the exit status is 1.
#include "collision/Plane.h"
#include "collision/QueryShapes.h"
#include "queryscene/queryCheck.h"
#include "render/TriMesh.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The limits shown here are written again in main's numberArg calls, so a change to one needs the
// same change in the other.
const char* const kUsage = "usage: querydemo [--tris N] [--queries M] [--seed S]   (N 100 to 1000000, M 1 to 100000)\n"
                         "       querydemo --check [--cases N] [--seed S]        (N 1 to 10000000)\n";

[[noreturn]] void usage()
{
    std::fputs(kUsage, stderr);
    std::exit(1);
}

long numberArg(const char* text, long lo, long hi)
{
    return tracescene::numberArg(text, lo, hi, kUsage);
}

// One reported hit, copied so that it outlives the query. When triangleForm is false only point
// has meaning: the other members are fillers, and print does not read them.
struct Contact {
    bool triangleForm;
    ePoint3 point;
    std::string geometry;
    int triangle;
    ePlane plane;
};

// Keeps what either hit reports, then answers as the query itself does.
template <class Query>
class Printing : public Query {
public:
    std::vector<Contact> got;

    using Query::Query;
    // The contact is stored before the base class runs, so the list holds what the query passed in
    // even though plane is a reference that the base could write to. The base's answer is returned
    // unchanged, so the traversal goes on as it would without the recording.
    int hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane) override
    {
        got.push_back({true, point, geometry ? std::string(*geometry->getName()) : "?", triangle, plane});
        return Query::hit(point, geometry, triangle, plane);
    }
    int hit(const ePoint3& point) override
    {
        got.push_back({false, point, "", 0, ePlane(ePoint3(0, 0, 0), 0)});
        return Query::hit(point);
    }
};

// Lists at most six contacts and then counts the rest: nine contacts give six lines and "... and 3
// more".
void print(const char* what, const std::vector<Contact>& got)
{
    std::printf("%s: %zu contact%s\n", what, got.size(), got.size() == 1 ? "" : "s");
    const size_t shown = got.size() < 6 ? got.size() : 6;
    for (size_t i = 0; i < shown; ++i) {
        const Contact& c = got[i];
        if (c.triangleForm)
            std::printf("  %-8s %5d  (%9.3f %9.3f %9.3f)  plane (%6.3f %6.3f %6.3f) %9.3f\n", c.geometry.c_str(),
                        c.triangle, double(c.point.x), double(c.point.y), double(c.point.z), double(c.plane.n.x),
                        double(c.plane.n.y), double(c.plane.n.z), double(c.plane.d));
        else
            std::printf("  shape          (%9.3f %9.3f %9.3f)\n", double(c.point.x), double(c.point.y),
                        double(c.point.z));
    }
    if (got.size() > shown)
        std::printf("  ... and %zu more\n", got.size() - shown);
}

// Each query is aimed at a world-space triangle of the level but run from the scene's root, so it
// may also meet neighbouring geometry. The triangle list must not be empty, as its size is the
// divisor when one is picked; main asks for at least 100 triangles.
int runScene(long tris, long count, uint32_t seed)
{
    const tracescene::Scene scene = tracescene::build(int(tris), false, seed);
    const std::vector<std::array<ePoint3, 3>> triangles = tracescene::worldTriangles(scene);
    std::printf("level: %d triangles in %zu meshes, %zu parts\n", scene.triangles, scene.meshes.size(),
                scene.parts.size());
    // Queries draw from their own stream: seed 1 builds the level and 2 starts the queries. The
    // largest seed main accepts still fits in 32 unsigned bits after the addition.
    tracescene::Random rng(seed + 1);
    long totals[4] = {}, hitQueries[4] = {};
    char what[256];
    for (long i = 0; i < count; ++i) {
        const std::array<ePoint3, 3>& t = triangles[rng.next() % triangles.size()];
        // The triangle's centroid, moved by up to 2 sideways, 1 down or 3 up. With radii from 0.5
        // to 3 this gives a mixture of hits and misses.
        const ePoint3 near = (t[0] + t[1] + t[2]) * (1.0f / 3.0f) +
                             ePoint3(rng.uniform(-2, 2), rng.uniform(-2, 2), rng.uniform(-1, 3));
        const float radius = rng.uniform(0.5f, 3), height = rng.uniform(1, 6);
        // Query 5 is an upright cylinder, for example, and the default 40 queries give ten of each
        // shape.
        const int kind = int(i % 4);
        std::vector<Contact> got;
        if (kind == 0) {
            Printing<eSphereIsectAction> q;
            q.radius = radius;
            q.centre = near;
            // Asks the query to carry on past its first contact, since the whole list is printed.
            q.continueAfterHit = 1;
            q.action(scene.root);
            got = q.got;
            std::snprintf(what, sizeof what, "sphere r %.2f at (%.2f %.2f %.2f)", double(radius), double(near.x),
                          double(near.y), double(near.z));
        } else if (kind == 1) {
            Printing<eCylinderIsectAction> q;
            q.radius = radius;
            q.height = height;
            q.centre = near;
            q.continueAfterHit = 1;
            q.action(scene.root);
            got = q.got;
            std::snprintf(what, sizeof what, "cylinder r %.2f h %.2f at (%.2f %.2f %.2f)", double(radius),
                          double(height), double(near.x), double(near.y), double(near.z));
        } else if (kind == 2) {
            Printing<eOCylinderIsectAction> q;
            q.radius = radius;
            q.height = height;
            // A turn about x in radians, up to about 69 degrees either way; the quaternion takes
            // half the angle. The placement is the middle of the cylinder's base, unlike the
            // upright cylinder's centre, and its scale of 1 leaves radius and height in world
            // units.
            const float lean = rng.uniform(-1.2f, 1.2f);
            q.placement = eSRP(eQuat(std::sin(lean * 0.5f), 0, 0, std::cos(lean * 0.5f)), near, 1);
            q.continueAfterHit = 1;
            q.action(scene.root);
            got = q.got;
            std::snprintf(what, sizeof what, "oriented cylinder r %.2f h %.2f leaning %.2f from (%.2f %.2f %.2f)",
                          double(radius), double(height), double(lean), double(near.x), double(near.y),
                          double(near.z));
        } else {
            const float turn = rng.uniform(0, 6.2831853f);
            // Half sides, so the box is 2 × radius by radius by height: radius 2 and height 4 give
            // a box of 4 x 2 x 4.
            const ePoint3 h(radius, radius * 0.5f, height * 0.5f);
            Printing<eBoxIsectAction> q(eBox3(-h, h), near, eQuat(0, 0, std::sin(turn * 0.5f), std::cos(turn * 0.5f)));
            q.continueAfterHit = 1;
            q.action(scene.root);
            got = q.got;
            std::snprintf(what, sizeof what, "box %.2f x %.2f x %.2f turned %.2f at (%.2f %.2f %.2f)",
                          double(2 * h.x), double(2 * h.y), double(2 * h.z), double(turn), double(near.x),
                          double(near.y), double(near.z));
        }
        print(what, got);
        totals[kind] += long(got.size());
        // Adds 1 for a query with at least one contact, however many it had.
        hitQueries[kind] += !got.empty();
    }
    // In the order of kind, which indexes the totals.
    const char* names[] = {"sphere", "cylinder", "oriented cylinder", "box"};
    for (int k = 0; k < 4; ++k)
        std::printf("%-18s %ld queries met something, %ld contacts\n", names[k], hitQueries[k], totals[k]);
    return 0;
}

// Prints at most 20 disagreements in full, while the counts below cover all of them.
int runCheck(long cases, uint32_t seed)
{
    const queryscene::Tally t = queryscene::check(cases, seed, 20);
    for (const std::string& line : t.faults)
        std::printf("%s\n", line.c_str());
    // Agreement is what remains after the faults and the five bands are taken away: 1000 cases
    // with 2 faults and 30 banded leave 968. banded[0] belongs to Band::None, which check never
    // counts there.
    std::printf("%ld cases, %ld in contact; agreed on %ld; within bands:", t.cases, t.contacts,
                t.cases - t.faultCount - t.banded[1] - t.banded[2] - t.banded[3] - t.banded[4] - t.banded[5]);
    for (int b = 1; b < 6; ++b)
        std::printf(" %s %ld%s", queryscene::bandName(queryscene::Band(b)), t.banded[b], b < 5 ? "," : "");
    std::printf("; %ld disagreement%s outside them\n", t.faultCount, t.faultCount == 1 ? "" : "s");
    // Both name lists follow the order of the Shape and Target enums, whose values index faultsBy.
    const char* shapes[] = {"sphere", "cylinder", "oriented cylinder", "box"};
    const char* targets[] = {"triangle", "sphere node", "cylinder node"};
    for (int s = 0; s < 4; ++s)
        for (int g = 0; g < 3; ++g)
            if (t.faultsBy[s][g])
                std::printf("  %s against %s: %ld\n", shapes[s], targets[g], t.faultsBy[s][g]);
    // Banded disagreements do not affect the exit status.
    return t.faultCount ? 1 : 0;
}

} // namespace

// Options may come in any order, and one that the chosen mode does not use is still parsed and
// range-checked.
int main(int argc, char** argv)
{
    bool checking = false;
    long tris = 20000, count = 40, cases = 100000, seed = 1;
    for (int i = 1; i < argc; ++i) {
        // The only option without a value, so it is handled before the test that another argument
        // follows.
        if (std::strcmp(argv[i], "--check") == 0) {
            checking = true;
            continue;
        }
        if (i + 1 >= argc)
            usage();
        if (std::strcmp(argv[i], "--tris") == 0)
            tris = numberArg(argv[++i], 100, 1000000);
        else if (std::strcmp(argv[i], "--queries") == 0)
            count = numberArg(argv[++i], 1, 100000);
        else if (std::strcmp(argv[i], "--cases") == 0)
            cases = numberArg(argv[++i], 1, 10000000);
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = numberArg(argv[++i], 0, 0x7FFFFFFF);
        else
            usage();
    }
    return checking ? runCheck(cases, uint32_t(seed)) : runScene(tris, count, uint32_t(seed));
}
