// cdrprobe DISC [-o OUT] [-png DIR]: loads the sample disc's camera
// collision scene (output/levels/cdr/cdr.ar, see cdrscene/cdrScene.h) as the
// level load does and asks the camera collision query, for a table of wanted
// eyes and target points at its stations, which response it chooses. Each
// row prints the response code and name, the clip mask, the corrected eye
// and the query's answer, to OUT or the standard output. With -png, DIR gets
// a top view of each station: the outline of each query's clip volume
// (dim), the clipped polygons the queries gathered (grey), the target point
// (white), the wanted eyes (blue) and the corrected eyes (green for a true
// answer, orange for false) with their lines of sight.
// Every query runs with a fresh response context over the colliders the
// broad phase lists for a box around its eye and target point.
#include "cdrscene/cdrScene.h"
#include "image/image.h"
#include "labText.h"
#include "levelLoad.h"

#include "collision/ALBox.h"
#include "game/camera/cameraCDR.h"
#include "render/Observer.h"
#include "scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace cdrscene;
using CDR = ecameraCDR;

FILE* out = stdout;

// One query: where, the flags and the step.
struct Row {
    int station;
    const char* what;
    ePoint3 eyeShift; // from the station's usual wanted eye
    bool tuning, skipWater, skipShapes;
    float tuningRadius, dt;
};

const Row kRows[] = {
    {Open, "free view", {0, 0, 0}, false, false, false, 0, 1},
    {Open, "tuning, free view: the eye grows back", {0, 0, 0}, true, false, false, 1000, 1},
    {Open, "tuning, free view at dt 0: no growth", {0, 0, 0}, true, false, false, 1000, 0},
    {Water, "water sheet", {0, 0, 0}, false, false, false, 0, 1},
    {Water, "water sheet", {0, 0, 0}, false, true, false, 0, 1},
    {Pillar, "pillar on the R side", {0, 0, 0}, false, false, false, 0, 1},
    {PillarL, "pillar on the L side", {0, 0, 0}, false, false, false, 0, 1},
    {LowWall, "low wall across the R half", {0, 0, 0}, false, false, false, 0, 1},
    {LowWallL, "low wall across the L half", {0, 0, 0}, false, false, false, 0, 1},
    {Ceiling, "ceiling slab over the R half", {0, 0, 0}, false, false, false, 0, 1},
    {CeilingL, "ceiling slab over the L half", {0, 0, 0}, false, false, false, 0, 1},
    {Post, "narrow post on the R side", {0, 0, 0}, false, false, false, 0, 1},
    {PostL, "narrow post on the L side", {0, 0, 0}, false, false, false, 0, 1},
    {SideSlabs, "wide slab L, narrow slab R", {0, 0, 0}, false, false, false, 0, 1},
    {SideSlabsL, "wide slab R, narrow slab L", {0, 0, 0}, false, false, false, 0, 1},
    {CeilingWide, "ceiling slab over the whole width", {0, 0, 0}, false, false, false, 0, 1},
    {Corridor, "corridor", {0, 0, 0}, false, false, false, 0, 1},
    {WallAcross, "wall across", {0, 0, 0}, false, false, false, 0, 1},
    {WallAcross, "wall across, tuning: too deep for one step", {0, 0, 0}, true, false, false, 1000, 1},
    {WallAcross, "wall across, tuning at dt 0", {0, 0, 0}, true, false, false, 1000, 0},
    {WallNear, "wall across near the target point", {0, 0, 0}, false, false, false, 0, 1},
    {SepR, "far wall, pillar on the R side near the target point", {0, 0, 0}, false, false, false, 0, 1},
    {SepL, "far wall, pillar on the L side near the target point", {0, 0, 0}, false, false, false, 0, 1},
    {Shapes, "sphere and cylinder beside the line", {0, 0, 0}, false, false, false, 0, 1},
    {Shapes, "sphere and cylinder beside the line", {0, 0, 0}, false, false, true, 0, 1},
    {NearOnly, "near-only wall 150 in front of the eye", {0, 0, 0}, false, false, false, 0, 1},
    {NearOnly, "near-only wall 20 in front of the eye", {0, 130, 0}, false, false, false, 0, 1},
    {GadgetOff, "collision mesh, heroResponse off", {0, 0, 0}, false, false, false, 0, 1},
    {GadgetOn, "collision mesh, heroResponse on", {0, 0, 0}, false, false, false, 0, 1},
};

// The queries' box: an observer whose broad-phase box is set around each
// eye and target point, so that the broad phase lists what it overlaps.
class QueryBox {
public:
    explicit QueryBox(eScene* scene) : node(new eObserver)
    {
        node->setName("cdrBox");
        scene->attachChild(node, -1);
        new eALBox(node, eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    }
    // Around both points, with room for the volume behind the eye.
    eALBox* around(const ePoint3& a, const ePoint3& b)
    {
        const float m = 120;
        node->getALBox()->set(ePoint3(std::fmin(a.x, b.x) - m, std::fmin(a.y, b.y) - m, std::fmin(a.z, b.z) - m),
                              ePoint3(std::fmax(a.x, b.x) + m, std::fmax(a.y, b.y) + m, std::fmax(a.z, b.z) + m));
        return node->getALBox();
    }

private:
    eObserver* node;
};

// A top view of one station, one pixel a unit: x across, y up the picture.
class TopView {
public:
    static constexpr int kW = 400, kH = 500;
    static constexpr float kBelowY = -400; // the picture's bottom edge in y

    explicit TopView(const ePoint3& origin) : origin(origin)
    {
        image.width = kW;
        image.height = kH;
        image.rgba.assign(size_t(kW) * kH * 4, 0);
        for (size_t i = 0; i < image.rgba.size(); i += 4) {
            image.rgba[i] = image.rgba[i + 1] = image.rgba[i + 2] = 24;
            image.rgba[i + 3] = 255;
        }
    }
    void line(const ePoint3& a, const ePoint3& b, const uint8_t c[3])
    {
        const float ax = px(a), ay = py(a), bx = px(b), by = py(b);
        const int n = int(std::max(std::fabs(bx - ax), std::fabs(by - ay))) + 1;
        for (int i = 0; i <= n; ++i) {
            const float t = float(i) / float(n);
            dot(int(std::lround(ax + (bx - ax) * t)), int(std::lround(ay + (by - ay) * t)), c);
        }
    }
    void mark(const ePoint3& p, const uint8_t c[3])
    {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                dot(int(std::lround(px(p))) + dx, int(std::lround(py(p))) + dy, c);
    }
    // The outline of the last query's clip volume seen from above: its sides
    // from the target line out to the back face.
    void volume(const CDR::CameraIsectAction& q, const uint8_t c[3])
    {
        const ePoint3 s = q.side * CDR::kRadius, back = q.eye - q.fwd * q.depthR;
        line(q.target + s, back + s, c);
        line(q.target - s, back - s, c);
        line(back + s, back - s, c);
        line(q.target + s, q.target - s, c);
    }
    // Every polygon the last query kept.
    void polygons(const CDR::CameraIsectAction& q, const uint8_t c[3])
    {
        for (int i = 0; i < q.polyCount; ++i) {
            const CDR::PolyInfo& p = q.polys[i];
            for (int k = 0; k < p.count; ++k)
                line(p.point(k).pos(), p.point((k + 1) % p.count).pos(), c);
        }
    }
    Image image;

private:
    float px(const ePoint3& p) const { return p.x - origin.x + kW / 2.0f; }
    float py(const ePoint3& p) const { return float(kH) - (p.y - origin.y - kBelowY); }
    void dot(int x, int y, const uint8_t c[3])
    {
        if (x < 0 || y < 0 || x >= kW || y >= kH)
            return;
        uint8_t* d = &image.rgba[(size_t(y) * kW + x) * 4];
        d[0] = c[0];
        d[1] = c[1];
        d[2] = c[2];
    }
    ePoint3 origin;
};

constexpr uint8_t kDim[3] = {70, 70, 90}, kGrey[3] = {150, 150, 150}, kWhite[3] = {255, 255, 255}, kBlue[3] = {80, 140, 255},
                  kGreen[3] = {90, 230, 90}, kOrange[3] = {255, 150, 40};

std::string flags(const Row& row)
{
    std::string s;
    if (row.tuning) {
        char t[48];
        std::snprintf(t, sizeof t, ", tuning to %g", double(row.tuningRadius));
        s += t;
    }
    if (row.skipWater)
        s += ", skipping water";
    if (row.skipShapes)
        s += ", skipping shapes";
    return s;
}

int usage()
{
    std::fprintf(stderr, "usage: cdrprobe DISC [-o OUT] [-png DIR]\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const char* disc = nullptr;
    const char* file = nullptr;
    const char* pngDir = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc)
            file = argv[++i];
        else if (std::strcmp(argv[i], "-png") == 0 && i + 1 < argc)
            pngDir = argv[++i];
        else if (argv[i][0] != '-' && !disc)
            disc = argv[i];
        else
            return usage();
    }
    if (!disc)
        return usage();

    ToolLoad load;
    eRef<eScene> scene = startDiscScene("cdrprobe", disc, kFile);
    if (!scene)
        return 1;
    if (!(out = openToolOutput("cdrprobe", file)))
        return 1;
    std::fprintf(out, "camera collision scene %s: \"%s\"\n", kFile, *scene->getDescription());
    std::fprintf(out, "each station: target point 100 over its origin, wanted eye 300 behind it along -y\n");
    QueryBox box(scene);
    CDR::CameraIsectAction& q = CDR::cameraIsectAction;
    for (int s = 0; s < kStations; ++s) {
        TopView view(origin(s));
        bool any = false;
        for (const Row& row : kRows) {
            if (row.station != s)
                continue;
            any = true;
            const ePoint3 wanted = wantedEye(s) + row.eyeShift;
            const ePoint3 t = target(s);
            CDR::ResponseContext context;
            ePoint3 eye;
            const bool answer = CDR::cameraCDR(eye, &context, wanted, wanted, t, t, box.around(wanted, t), 0.0f,
                                               row.tuning, row.skipWater, row.tuningRadius, row.skipShapes, row.dt);
            const int code = int(context._responseType);
            char mask[7];
            CDR::clipMaskToString(mask, q.clipMask);
            std::fprintf(out, "%s: %s%s, dt %g\n", kStationNames[s], row.what, flags(row).c_str(), double(row.dt));
            std::fprintf(out, "  wanted %s target %s\n", point(wanted).c_str(), point(t).c_str());
            std::fprintf(out, "  %d %s, clip %s, %d polygons, eye %s, answer %s\n", code, CDR::responseTypeName(code),
                         mask, q.polyCount, point(eye).c_str(), answer ? "true" : "false");
            view.volume(q, kDim);
            view.polygons(q, kGrey);
            view.line(t, eye, answer ? kGreen : kOrange);
            view.mark(wanted, kBlue);
            view.mark(eye, answer ? kGreen : kOrange);
            view.mark(t, kWhite);
        }
        if (pngDir && any) {
            std::string error;
            const std::string png = std::string(pngDir) + "/cdr_" + kStationNames[s] + ".png";
            if (!writePng(png, view.image, error)) {
                std::fprintf(stderr, "cdrprobe: %s\n", error.c_str());
                return 1;
            }
        }
    }
    if (std::fflush(out) != 0 || (out != stdout && std::fclose(out) != 0)) {
        std::fprintf(stderr, "cdrprobe: writing failed\n");
        return 1;
    }
    return 0;
}
