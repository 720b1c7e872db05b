// Random contact cases for the four query shapes (sphere, upright cylinder,
// oriented cylinder, box) against one triangle, sphere node or cylinder
// node, each answered by our query and by FCL (double precision, a tool- and
// test-only reference). Only whether a contact exists is compared. Our tests
// differ from exact geometry in known bands, which are told apart and not
// counted as faults:
//   - margin: the answer flips within the tolerances the tests add (the
//     sphere's 0.01 skin, the cylinder's 0.01/0.02 height and radial margins,
//     rounding of touching shapes);
//   - corner: the sphere's projected centre lies beyond both edge lines at a
//     triangle corner, where only the corner itself is tried;
//   - inside: a triangle wholly inside the box crosses nothing;
//   - side line: crossing cylinders are decided by one line of each side;
//   - clip margin: a triangle corner less than 0.01 beyond the cylinder's
//     top or bottom stays in the clipped polygon, whose cut at that height
//     then lies on the edge's line beyond the corner (far off a shallow edge).
#pragma once

#include "core/Point.h"
#include "core/Quat.h"
#include "core/SRP.h"
#include "tracescene/traceScene.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace queryscene {

enum class Shape { Sphere, Cylinder, OCylinder, Box };
enum class Target { Triangle, SphereNode, CylinderNode };

struct Case {
    Shape shape;
    Target target;
    // The query: radius and height (sphere, cylinders), centre (sphere,
    // upright cylinder), placement (oriented cylinder), box with rotation
    // and position.
    float radius = 0, height = 0;
    ePoint3 centre{0, 0, 0};
    eSRP placement{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1};
    eBox3 box{ePoint3(0, 0, 0), ePoint3(0, 0, 0)};
    eQuat rotation{0, 0, 0, 1};
    ePoint3 position{0, 0, 0};
    // The target's frame (its nearest transform), the triangle's corners in
    // it, or the node's radius and height.
    eSRP frame{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1};
    std::array<ePoint3, 3> corners{};
    float targetRadius = 0, targetHeight = 0;
};

enum class Band { None, Margin, Corner, Inside, SideLine, ClipMargin };
const char* bandName(Band band);

struct Verdict {
    bool ours;
    bool exact;
    Band band; // why they may differ (None when they agree or no band applies)
};

// Cases near the origin, about half of them in contact.
Case randomCase(tracescene::Random& rng);
std::string describe(const Case& c);

// Runs our query and the reference on one case. Holds a small scene whose
// nodes take each case's target.
class Checker {
public:
    Checker();
    ~Checker();
    Checker(const Checker&) = delete;
    Checker& operator=(const Checker&) = delete;

    bool ours(const Case& c);
    Verdict judge(const Case& c);

private:
    struct Parts;
    Parts* parts;
};

struct Tally {
    long cases = 0;
    long contacts = 0; // cases where the reference finds a contact
    long banded[6] = {};
    std::vector<std::string> faults; // disagreements outside every band
    long faultCount = 0;
    long faultsBy[4][3] = {}; // by query shape and target
};

// count random cases from seed; keeps the first maxShown faults' lines.
Tally check(long count, uint32_t seed, int maxShown);

} // namespace queryscene
