/*
 * Reads a hero from three text files and builds an actor from it: tracks, bones, a skinned mesh,
 * sheets, particle emitters and sounds. The readers fill a Hero whose bones are referred to by
 * index, so the skeleton has to be read before the body and the tracks. They check the input line
 * by line and end the program at the first bad one, which is why build uses the indices without
 * checking them again. build then makes nodes, curves and skin in the order of the bones and
 * tracks in Hero, and that shared order is what ties them together.
 */
#include "heroBuild.h"

#include "fxbuild/fxBuild.h"
#include "meshbuild/meshBuild.h"

#include "effects/emiter.h"

#include "render/Material.h"
#include "render/PhyTriMesh.h"
#include "render/TriMesh.h"
#include "scene/Animate.h"
#include "scene/Ctrl.h"
#include "scene/Pivot.h"
#include "script/Actor.h"
#include "sound/SndEmiter.h"
#include "sound/SoundCtrl.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace herobuild {

namespace {

// The file and line being read, for the message that stops the tool.
struct Where {
    // A reference, not a copy: a Where must not outlive the string it was made from.
    const std::string& file;
    int line;
};

// The format attribute lets the compiler check the arguments against the format string. Being
// noreturn, it may stand where a value would have to be returned, as at the end of boneIndex. Text
// beyond 511 characters is cut.
[[noreturn]] __attribute__((format(printf, 2, 3))) void fail(const Where& at, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "herobuild: %s line %d: %s\n", at.file.c_str(), at.line, text);
    std::exit(1);
}

// The words of each line without its comment ('#' to the end), with the
// line's number; blank lines are left out.
template <class F>
void eachLine(const std::string& file, const std::string& text, F&& onLine)
{
    std::istringstream in(text);
    std::string line;
    // Blank and comment lines are counted too, so the number matches the line an editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        // Handlers can read w[0] unchecked, since a line without words does not reach them.
        if (!w.empty())
            onLine(Where{file, number}, w);
    }
}

// n counts the keyword as well, so the message takes one off: a bone line has n = 6 and is said to
// take 5 values. It has to run before the later words are indexed.
void expectWords(const Where& at, const std::vector<std::string>& w, size_t n, const char* form)
{
    if (w.size() != n)
        fail(at, "'%s' takes %zu values (%s), not %zu", w[0].c_str(), n - 1, form, w.size() - 1);
}

// The whole word must be used up: "1.5x" stops at the x and is refused. strtof also accepts "nan"
// and "inf", which isfinite turns away, and sizes beyond a million either way are refused.
float number(const Where& at, const std::string& word)
{
    char* end = nullptr;
    const float v = std::strtof(word.c_str(), &end);
    if (word.empty() || *end != '\0' || !std::isfinite(v) || std::fabs(v) > 1.0e6f)
        fail(at, "'%s' is not a number", word.c_str());
    return v;
}

// For sizes and half widths: zero is refused as well, because it would flatten the shape.
float positive(const Where& at, const std::string& word)
{
    const float v = number(at, word);
    if (!(v > 0.0f))
        fail(at, "'%s' must be above 0", word.c_str());
    return v;
}

// Reads the three words from first on; the caller has checked the word count, so they exist.
ePoint3 point(const Where& at, const std::vector<std::string>& w, size_t first)
{
    return ePoint3(number(at, w[first]), number(at, w[first + 1]), number(at, w[first + 2]));
}

// "12.5" stops at the dot and is refused, as is 256. The range check makes the cast to one byte
// lossless.
unsigned char channel(const Where& at, const std::string& word)
{
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || v < 0 || v > 255)
        fail(at, "colour value '%s' is not a whole number from 0 to 255", word.c_str());
    return (unsigned char)v;
}

// Finds bones read so far, so in the skeleton a parent has to stand above its children. An unknown
// name ends the program.
int boneIndex(const Hero& hero, const Where& at, const std::string& name)
{
    for (size_t i = 0; i < hero.bones.size(); ++i)
        if (hero.bones[i].name == name)
            return int(i);
    fail(at, "no bone named '%s'", name.c_str());
}

// Returns the whole file as one string. There is no line to name when it cannot be opened, so it
// prints its own message instead of using fail.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "herobuild: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// Offsets are relative to the parent, and heads are summed up on the way: a root at 0 0 90 with a
// child offset of 0 0 10 puts the child's head at 0 0 100. The sum works in one pass because a
// parent is already in the list when its child is read.
void readSkeleton(Hero& hero, const std::string& name, const std::string& text)
{
    eachLine(name, text, [&](const Where& at, const std::vector<std::string>& w) {
        if (w[0] == "bone")
            expectWords(at, w, 6, "name, parent or '-', x, y, z");
        else if (w[0] == "pivot")
            expectWords(at, w, 7, "name, parent or '-', x, y, z, axis x, y or z");
        else
            fail(at, "unknown line '%s' (a skeleton has bone and pivot lines)", w[0].c_str());
        for (const Bone& b : hero.bones)
            if (b.name == w[1])
                fail(at, "bone '%s' is named twice", w[1].c_str());
        Bone b;
        b.name = w[1];
        b.offset = point(at, w, 3);
        if (w[0] == "pivot") {
            if (w[6] != "x" && w[6] != "y" && w[6] != "z")
                fail(at, "axis '%s' is not x, y or z", w[6].c_str());
            // Gives 0, 1 or 2 for x, y or z; the check above keeps other letters out. A value of 0
            // or more is what marks a bone as a pivot from here on.
            b.spinAxis = w[6][0] - 'x';
        }
        // Just one bone may go without a parent, and it has to come first, so the root has index
        // 0.
        if (w[2] == "-") {
            if (!hero.bones.empty())
                fail(at, "bone '%s' has no parent, but '%s' is the root already", w[1].c_str(),
                     hero.bones[0].name.c_str());
            b.head = b.offset;
        } else {
            if (hero.bones.empty())
                fail(at, "the first bone is the root: its parent is '-'");
            b.parent = boneIndex(hero, at, w[2]);
            b.head = hero.bones[size_t(b.parent)].head + b.offset;
        }
        // Tested before the push: with kMaxBones bones in the list, this one would get an index
        // past the skinning's last.
        if (int(hero.bones.size()) == ePhyTriMesh::kMaxBones)
            fail(at, "bone '%s' is one more than the skinning's %d", w[1].c_str(), ePhyTriMesh::kMaxBones);
        hero.bones.push_back(b);
    });
    if (hero.bones.empty())
        fail(Where{name, 0}, "no bones");
}

// Needs the skeleton in hero, for the bone names and for the heads that limbs run between. Sheet,
// emitter and noCollision lines are finished in their own branch, while box and limb lines go on
// to the shared colour code at the end.
void readBody(Hero& hero, const std::string& name, const std::string& text)
{
    eachLine(name, text, [&](const Where& at, const std::vector<std::string>& w) {
        if (w[0] == "sheet") {
            expectWords(at, w, 12, "name, bone, x, y, z, size x, y, red, green, blue, alpha");
            Sheet sh;
            sh.name = w[1];
            sh.bone = boneIndex(hero, at, w[2]);
            sh.at = point(at, w, 3);
            sh.sx = positive(at, w[6]);
            sh.sy = positive(at, w[7]);
            sh.colour = eRGBAColor{channel(at, w[8]), channel(at, w[9]), channel(at, w[10]), channel(at, w[11])};
            hero.sheets.push_back(sh);
            return;
        }
        if (w[0] == "emitter") {
            expectWords(at, w, 7, "name, bone, x, y, z, effect");
            Emitter e;
            e.name = w[1];
            e.bone = boneIndex(hero, at, w[2]);
            e.at = point(at, w, 3);
            e.effect = w[6];
            if (!fxbuild::isEffect(e.effect))
                fail(at, "unknown effect '%s' (wake, spray)", w[6].c_str());
            hero.emitters.push_back(e);
            return;
        }
        if (w[0] == "noCollision") {
            expectWords(at, w, 2, "the skin's no-collision bits");
            char* end = nullptr;
            const long v = std::strtol(w[1].c_str(), &end, 10);
            if (w[1].empty() || *end != '\0' || v < 0 || v > 255)
                fail(at, "no-collision bits '%s' are not a whole number from 0 to 255", w[1].c_str());
            // A second noCollision line replaces the first.
            hero.skinNoCollision = static_cast<unsigned short>(v);
            return;
        }
        Piece p;
        if (w[0] == "box") {
            expectWords(at, w, 11, "bone, x, y, z, size x, y, z, red, green, blue");
            p.bone = boneIndex(hero, at, w[1]);
            p.at = point(at, w, 2);
            p.size = ePoint3(positive(at, w[5]), positive(at, w[6]), positive(at, w[7]));
        } else if (w[0] == "limb") {
            expectWords(at, w, 8, "from bone, to bone, half width at each end, red, green, blue");
            p.limb = true;
            p.bone = boneIndex(hero, at, w[1]);
            p.to = boneIndex(hero, at, w[2]);
            if (p.to == p.bone)
                fail(at, "a limb from '%s' to itself", w[1].c_str());
            // The squared length is compared, so 1.0e-6 means heads closer than 0.001. Such a limb
            // would have no direction from which addLimb could work out its sides.
            const ePoint3 d = hero.bones[size_t(p.to)].head - hero.bones[size_t(p.bone)].head;
            if (d.x * d.x + d.y * d.y + d.z * d.z < 1.0e-6f)
                fail(at, "the heads of '%s' and '%s' meet: the limb has no length", w[1].c_str(), w[2].c_str());
            p.r0 = positive(at, w[3]);
            p.r1 = positive(at, w[4]);
        } else {
            fail(at, "unknown line '%s' (a body has box, limb, sheet, emitter and noCollision lines)", w[0].c_str());
        }
        // The colour is the last three words of either form: words 8 to 10 of a box line with 11
        // words, 5 to 7 of a limb line with 8.
        const size_t c = w.size() - 3;
        p.colour = eRGBAColor{channel(at, w[c]), channel(at, w[c + 1]), channel(at, w[c + 2]), 255};
        hero.pieces.push_back(p);
    });
    // Sheets and emitters do not count here: the skin mesh is made from the pieces alone and would
    // have no vertices.
    if (hero.pieces.empty())
        fail(Where{name, 0}, "no pieces");
}

// A track line opens a track, and the move, turn and sound lines after it belong to that one until
// the next track line. The skeleton must be complete by now, as the lists of turns are sized by
// its bones.
void readTracks(Hero& hero, const std::string& name, const std::string& text)
{
    eachLine(name, text, [&](const Where& at, const std::vector<std::string>& w) {
        if (w[0] == "track") {
            expectWords(at, w, 4, "name, first frame, last frame");
            for (const Track& t : hero.tracks)
                if (t.name == w[1])
                    fail(at, "track '%s' is named twice", w[1].c_str());
            Track t;
            t.name = w[1];
            t.from = number(at, w[2]);
            t.to = number(at, w[3]);
            if (t.from < 0.0f || !(t.to > t.from))
                fail(at, "track '%s' needs frames 0 <= first < last", w[1].c_str());
            // Tracks may touch but not overlap: 0 to 30 and 30 to 60 pass, since 30 < 30 is false,
            // while 0 to 30 and 29 to 60 are refused.
            for (const Track& o : hero.tracks)
                if (t.from < o.to && o.from < t.to)
                    fail(at, "track '%s' overlaps track '%s'", w[1].c_str(), o.name.c_str());
            // One list of turns per bone, under the bone's index. Bones that do not turn keep an
            // empty list, which boneCurve answers with a resting curve.
            t.turns.resize(hero.bones.size());
            hero.tracks.push_back(t);
            return;
        }
        if (w[0] != "move" && w[0] != "turn" && w[0] != "sound")
            fail(at, "unknown line '%s' (tracks have track, move, turn and sound lines)", w[0].c_str());
        if (hero.tracks.empty())
            fail(at, "a key before the first track line");
        // The reference holds for the rest of this line, because nothing is added to hero.tracks
        // after it.
        Track& t = hero.tracks.back();
        if (w[0] == "sound") {
            expectWords(at, w, 4, "frame, sample, volume");
            SoundKey k{number(at, w[1]), w[2], number(at, w[3])};
            if (k.frame < t.from || k.frame > t.to)
                fail(at, "frame %g is outside track '%s' (%g to %g)", k.frame, t.name.c_str(), t.from, t.to);
            // Strictly later: two sounds on one frame of a track are refused.
            if (!t.sounds.empty() && !(k.frame > t.sounds.back().frame))
                fail(at, "frame %g does not follow the sound before it (%g)", k.frame, t.sounds.back().frame);
            if (!(k.volume >= 0.0f && k.volume <= 1.0f))
                fail(at, "volume %g is not between 0 and 1", k.volume);
            t.sounds.push_back(k);
            return;
        }
        Key k;
        // Points at the list this key goes into, so that move and turn keys share the range and
        // order checks below.
        std::vector<Key>* keys = nullptr;
        if (w[0] == "move") {
            expectWords(at, w, 5, "frame, x, y, z");
            k.frame = number(at, w[1]);
            k.value = point(at, w, 2);
            keys = &t.moves;
        } else {
            expectWords(at, w, 5, "bone, frame, axis x, y or z, degrees");
            const int bone = boneIndex(hero, at, w[1]);
            // build gives a pivot its spin curve in place of curves for the hero's tracks, so a
            // key here would have no effect.
            if (hero.bones[size_t(bone)].spinAxis >= 0)
                fail(at, "'%s' is a pivot: it turns on a track of its own", w[1].c_str());
            keys = &t.turns[size_t(bone)];
            k.frame = number(at, w[2]);
            if (w[3] != "x" && w[3] != "y" && w[3] != "z")
                fail(at, "axis '%s' is not x, y or z", w[3].c_str());
            k.axis = w[3][0] - 'x';
            k.degrees = number(at, w[4]);
            // The first key settles the axis for this bone and track; another track may use a
            // different one.
            if (!keys->empty() && keys->front().axis != k.axis)
                fail(at, "bone '%s' turns about one axis in a track", w[1].c_str());
        }
        // Both end frames are allowed, so a key can sit exactly on the first or the last frame.
        if (k.frame < t.from || k.frame > t.to)
            fail(at, "frame %g is outside track '%s' (%g to %g)", k.frame, t.name.c_str(), t.from, t.to);
        if (!keys->empty() && !(k.frame > keys->back().frame))
            fail(at, "frame %g does not follow the key before it (%g)", k.frame, keys->back().frame);
        keys->push_back(k);
    });
    if (hero.tracks.empty())
        fail(Where{name, 0}, "no tracks");
}

// The order matters: body and tracks look bones up by name. Since a failure ends the program, a
// Hero that is returned has passed the checks of all three readers.
Hero read(const std::string& folder)
{
    Hero hero;
    readSkeleton(hero, folder + "/skeleton.txt", readFile(folder + "/skeleton.txt"));
    readBody(hero, folder + "/body.txt", readFile(folder + "/body.txt"));
    readTracks(hero, folder + "/tracks.txt", readFile(folder + "/tracks.txt"));
    return hero;
}

namespace {

const eQuat kIdentity(0, 0, 0, 1);

// Right-handed: x cross y gives z. Swapping the arguments flips the result, and with it a face's
// normal.
ePoint3 cross(const ePoint3& a, const ePoint3& b)
{
    return ePoint3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// A vector of length zero comes back unchanged instead of being divided by zero.
ePoint3 unit(const ePoint3& p)
{
    const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    return len > 0.0f ? ePoint3(p.x / len, p.y / len, p.z / len) : p;
}

// A corner of a quad: where it is and the bones that carry it.
struct Corner {
    ePoint3 p;
    ePhyVertex skin;
};

// Full weight on one bone; kNoBone marks the two unused places.
ePhyVertex rigid(int bone)
{
    return ePhyVertex{{(unsigned char)bone, ePhyTriMesh::kNoBone, ePhyTriMesh::kNoBone}, 0, {1, 0, 0}};
}

// wb is the share of bone b, and a gets the rest, so the weights add up to 1.
ePhyVertex blend(int a, int b, float wb)
{
    return ePhyVertex{{(unsigned char)a, (unsigned char)b, ePhyTriMesh::kNoBone}, 0, {1.0f - wb, wb, 0}};
}

// Collects the skin's geometry. The four vertex arrays grow together, so one index means the same
// corner in each of them. A quad adds four corners of its own even where it meets another, because
// a shared corner could not hold two flat normals; a box comes to 6 quads, 24 corners and 36
// indices.
struct Builder {
    std::vector<ePoint3> positions, normals;
    std::vector<eRGBAColor> colours;
    std::vector<ePhyVertex> skin;
    std::vector<unsigned short> indices;

    // Corners counter-clockwise seen from outside; a flat normal.
    void quad(const Corner (&c)[4], eRGBAColor colour)
    {
        // Made from the edges that leave corner 0: for corners (0,0), (1,0), (1,1), (0,1) in the
        // xy plane this is +z, towards the side they run counter-clockwise from.
        const ePoint3 n = unit(cross(c[1].p - c[0].p, c[3].p - c[0].p));
        // Indices have 16 bits. build counts the corners after the last piece and stops above
        // 65535, before the indices are used.
        const auto b = (unsigned short)positions.size();
        for (int k = 0; k < 4; ++k) {
            positions.push_back(c[k].p);
            normals.push_back(n);
            colours.push_back(colour);
            skin.push_back(c[k].skin);
        }
        // Two triangles, 0 2 1 and 0 3 2, wound the opposite way to the corners: clockwise from
        // the side the normal points to.
        for (int i : {0, 2, 1, 0, 3, 2})
            indices.push_back((unsigned short)(b + i));
    }

    // Eight corners of a hexahedron: bottom ring 0-3 and top ring 4-7, each
    // counter-clockwise seen from above (along the ring's axis).
    void hexahedron(const Corner (&v)[8], eRGBAColor colour)
    {
        // A side face joins edge i to j of the bottom ring with the same edge of the top ring; the
        // % 4 closes the ring from corner 3 back to 0.
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            quad({v[i], v[j], v[4 + j], v[4 + i]}, colour);
        }
        quad({v[7], v[6], v[5], v[4]}, colour);
        quad({v[0], v[1], v[2], v[3]}, colour);
    }
};

// The box is centred on the bone's head plus the piece's own offset, and lies along the axes of
// the bind pose. A size of 4 2 6 gives half sizes 2 1 3, so corner 0 is at the centre plus (-2,
// -1, -3). One bone carries it whole.
void addBox(Builder& out, const Hero& hero, const Piece& p)
{
    const ePoint3 c = hero.bones[size_t(p.bone)].head + p.at;
    const ePoint3 h(p.size.x / 2, p.size.y / 2, p.size.z / 2);
    const float ring[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    Corner v[8];
    for (int k = 0; k < 8; ++k) {
        const float z = k < 4 ? -h.z : h.z;
        v[k] = Corner{c + ePoint3(ring[k % 4][0] * h.x, ring[k % 4][1] * h.y, z), rigid(p.bone)};
    }
    out.hexahedron(v, p.colour);
}

// A limb in two segments: the first carried by its bone alone, the second
// blending towards the end bone, which carries half of the far ring.
void addLimb(Builder& out, const Hero& hero, const Piece& p)
{
    const ePoint3 a = hero.bones[size_t(p.bone)].head, b = hero.bones[size_t(p.to)].head;
    // The cross product with x shrinks to nothing for a limb lying along x, so from 0.9 on y is
    // used as the helper instead.
    const ePoint3 axis = unit(b - a);
    // Two sides across the axis; x stays across upright limbs.
    const ePoint3 side = std::fabs(axis.x) < 0.9f ? unit(cross(axis, ePoint3(1, 0, 0)))
                                                 : unit(cross(axis, ePoint3(0, 1, 0)));
    // Already of length 1, as side and axis are perpendicular unit vectors. In this order other,
    // side and axis are right-handed, so the rings run counter-clockwise about the axis, as the
    // side quads need.
    const ePoint3 other = cross(side, axis);
    const float ring[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // Makes the ring at fraction s of the way, with wTo as the end bone's share. The half width
    // runs evenly between the ends: r0 = 4 and r1 = 2 give 4 - 2 * 0.6 = 2.8 at s = 0.6.
    const auto corners = [&](float s, float wTo, Corner* dst) {
        const ePoint3 centre = a + (b - a) * s;
        const float r = p.r0 + (p.r1 - p.r0) * s;
        for (int k = 0; k < 4; ++k)
            dst[k] = Corner{centre + other * (ring[k][0] * r) + side * (ring[k][1] * r),
                            wTo > 0.0f ? blend(p.bone, p.to, wTo) : rigid(p.bone)};
    };
    Corner rings[3][4];
    corners(0.0f, 0.0f, rings[0]);
    // This ring ends the first segment and starts the second. As it is rigid, bending at the end
    // bone is confined to the last 40 percent of the limb.
    corners(0.6f, 0.0f, rings[1]);
    corners(1.0f, 0.5f, rings[2]);
    for (int s = 0; s < 2; ++s) {
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            out.quad({rings[s][i], rings[s][j], rings[s + 1][j], rings[s + 1][i]}, p.colour);
        }
    }
    out.quad({rings[2][3], rings[2][2], rings[2][1], rings[2][0]}, p.colour);
    out.quad({rings[0][0], rings[0][1], rings[0][2], rings[0][3]}, p.colour);
}

// The factor turns 90 degrees into 16384 and 360 into 65536; the cast drops the fraction, so 120
// becomes 21845.
eQuat turn(const Key& k)
{
    const ePoint3 axes[3] = {ePoint3(1, 0, 0), ePoint3(0, 1, 0), ePoint3(0, 0, 1)};
    return eQuat(axes[k.axis], int(k.degrees * 182.04445f), true);
}

// Hermite tangents that make each segment straight: a key's in tangent is
// the segment it ends, its out tangent the one it starts.
ePoint3LeafCtrl* moveCurve(const Track& t)
{
    auto* c = new ePoint3LeafCtrl;
    std::vector<Key> keys = t.moves;
    // A track without moves still gets a curve over its full span, one that stays at zero.
    if (keys.empty()) {
        keys.push_back(Key{t.from, ePoint3(0, 0, 0)});
        keys.push_back(Key{t.to, ePoint3(0, 0, 0)});
    }
    // A walk goes on from where each loop ends.
    c->afterType = OORT_RELATIVE_REPEAT;
    for (size_t i = 0; i < keys.size(); ++i) {
        // For x values 0, 10, 16 the middle key gets 10 as its in tangent and 6 as its out
        // tangent. The first key has no segment before it and uses its out tangent twice; the last
        // uses its in tangent twice.
        const ePoint3 in = i > 0 ? keys[i].value - keys[i - 1].value : ePoint3(0, 0, 0);
        const ePoint3 out = i + 1 < keys.size() ? keys[i + 1].value - keys[i].value : in;
        c->addKey(eKey<ePoint3>(keys[i].frame, keys[i].value, i > 0 ? in : out, out));
    }
    return c;
}

// Joins a resting position with the turns of one bone in one track. The position is the bone's
// offset from its parent, held by two equal keys with zero tangents, so turning does not shift the
// joint.
eCtrl<eSRP>* boneCurve(const Track& t, const Bone& bone, const std::vector<Key>& turns)
{
    auto* still = new ePoint3LeafCtrl;
    still->addKey(eKey<ePoint3>(t.from, bone.offset, ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    still->addKey(eKey<ePoint3>(t.to, bone.offset, ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    auto* rot = new eRotationLeafCtrl;
    if (turns.empty()) {
        rot->addKey(eKey<eQuat>(t.from, kIdentity, kIdentity, kIdentity));
        rot->addKey(eKey<eQuat>(t.to, kIdentity, kIdentity, kIdentity));
    }
    // A quaternion and its negative are the same rotation, so the sign is free to choose. Since
    // the short way is taken, neighbouring keys should lie less than 180 degrees apart: a step
    // from 0 to 270 goes round as -90. Starting from the identity applies this to the first key as
    // well.
    eQuat last = kIdentity;
    for (const Key& k : turns) {
        eQuat q = turn(k);
        // Each key on the side of the sphere of the one before: the short way.
        if (q.x * last.x + q.y * last.y + q.z * last.z + q.w * last.w < 0.0f)
            q = eQuat(-q.x, -q.y, -q.z, -q.w);
        rot->addKey(eKey<eQuat>(k.frame, q, q, q));
        last = q;
    }
    return new eSRPCombineCtrl(still, rot, nullptr);
}

// A pivot bone: its own track "spin" turns it once about its axis every 30
// frames, whatever the actor plays, and its own animate plays it.
ePivot* spinningPivot(const Bone& b, eGroup* parent)
{
    auto* pivot = new ePivot(eString(b.name.c_str()), parent);
    // Clears the default pivot bits and sets two in their place; flags outside that group stay as
    // they were.
    pivot->flags = (pivot->flags & ~unsigned(PIVOT_DEFAULT_FLAGS)) | PIVOT_SRP_INHERIT | PIVOT_CTRL_APPLIED;
    pivot->addTrack(new eTrack("spin", 0, 30, LOOP_REPEAT));
    // A stand-alone Track that is not added to anything: boneCurve reads its first and last frame,
    // and takes the turns as a separate argument.
    Track spin;
    spin.from = 0;
    spin.to = 30;
    std::vector<Key> turns;
    // Keys at frames 0, 10, 20 and 30 with 0, 120, 240 and 360 degrees. A key at each end alone
    // would be the same rotation twice and show no motion; steps of 120 stay below the half turn
    // at which the short way would reverse.
    for (int k = 0; k <= 3; ++k)
        turns.push_back(Key{10.0f * float(k), ePoint3(0, 0, 0), b.spinAxis, 120.0f * float(k)});
    pivot->ctrl = boneCurve(spin, b, turns);
    pivot->play(0, 0.0f, 0.0f);
    return pivot;
}

// A sheet's mesh under a placement of its own on its bone: untextured,
// drawn from both sides and blended by its colours' alpha.
void addSheet(const Sheet& sh, eTransform* bone)
{
    // The placement holds the sheet's position on the bone, which leaves the mesh in its own
    // coordinates.
    auto* place = new eTransform((sh.name + "Place").c_str(), bone);
    place->local = eSRP(kIdentity, sh.at, 1.0f);
    SavableGeoSet* set = meshbuild::floor(sh.sx, sh.sy, 1);
    // The floor mesh is reused for its shape; without texture coordinates and with one colour on
    // all its vertices, the sheet shows the colour from the text.
    set->numTexCoordArrays = 0;
    set->texCoords[0] = nullptr;
    for (int i = 0; i < set->vertexCount; ++i)
        set->colors->data[i] = sh.colour;
    auto* material = new eMaterial(static_cast<eTexture*>(nullptr));
    material->name = sh.name.c_str();
    material->flags = uint8_t(eMaterial::TWO_SIDED | (eMaterial::TM_BLEND << 1));
    material->state = new eMaterialState;
    eBox3 box;
    set->getBound(box);
    auto* mesh = new eTriMesh(sh.name.c_str(), place, material, box);
    mesh->setGeoSet(set);
    set->buildAB();
}

// The tracks' sound keys on an emitter at the actor's origin: the actor's
// animation picks the controller of the track it plays. Heard from the
// listener under the actor, so at full volume and centred.
void addSounds(const Hero& hero, Actor* actor)
{
    bool any = false;
    for (const Track& t : hero.tracks)
        any = any || !t.sounds.empty();
    // A hero without sound keys gets no emitter at all.
    if (!any)
        return;
    auto* emitter = new eSndEmiterOmni(200.0f, 800.0f);
    emitter->setName("sounds");
    for (const Track& t : hero.tracks) {
        // Stays null for a track without sounds, but is added all the same: the controllers are
        // matched to tracks by position, and skipping one would shift those after it.
        eRef<eSoundCtrl> ctrl;
        if (!t.sounds.empty()) {
            ctrl = new eSoundCtrl;
            ctrl->start = t.from;
            ctrl->end = t.to;
            // Sized before the loop, because the keys are written by index.
            ctrl->keys.create(int(t.sounds.size()), int(t.sounds.size()));
            for (size_t i = 0; i < t.sounds.size(); ++i) {
                eSoundKey& k = ctrl->keys.data[i];
                k.time = t.sounds[i].frame;
                k.name = t.sounds[i].sample.c_str();
                k.volume = t.sounds[i].volume;
            }
        }
        emitter->getSoundKeys().ctrls.add(ctrl);
    }
    actor->attachChild(emitter, -1);
}

} // namespace

// Expects a Hero that went through read, as bone indices are used unchecked. The nodes come first,
// since the skin, sheets and emitters all refer to them, and the mesh node comes last, since it
// needs the bound of the finished geometry. With sounds false the sound keys are left out.
Actor* build(const Hero& hero, const char* name, bool sounds)
{
    auto* actor = new Actor(name);
    for (const Track& t : hero.tracks)
        actor->addTrack(new eTrack(t.name.c_str(), t.from, t.to, LOOP_REPEAT));
    auto* root = new eSRPMultiCtrl;
    // The same order as the actor's tracks above, and as the curves of each bone below: track
    // number i has to mean the same in all of them.
    for (const Track& t : hero.tracks)
        root->addTrack(new eSRPCombineCtrl(moveCurve(t), nullptr, nullptr));
    actor->ctrl = static_cast<eCtrl<eSRP>*>(root);

    std::vector<eTransform*> nodes;
    for (size_t i = 0; i < hero.bones.size(); ++i) {
        const Bone& b = hero.bones[i];
        // A parent's node exists by now, because the reader puts parents before their children.
        // The root hangs on the actor itself.
        eGroup* parent = b.parent < 0 ? static_cast<eGroup*>(actor) : nodes[size_t(b.parent)];
        eTransform* node = b.spinAxis >= 0 ? spinningPivot(b, parent) : new eTransform(b.name.c_str(), parent);
        // The world placement uses the head, which is measured from the actor's origin; the line
        // after it then sets local to the offset from the parent.
        node->local = node->setWorld(eSRP(kIdentity, b.head, 1.0f));
        node->local = eSRP(kIdentity, b.offset, 1.0f);
        // A pivot already has its controller from spinningPivot, and setting one here would
        // replace the spin.
        if (b.spinAxis < 0) {
            auto* curves = new eSRPMultiCtrl;
            for (const Track& t : hero.tracks)
                curves->addTrack(boneCurve(t, b, t.turns[i]));
            node->ctrl = static_cast<eCtrl<eSRP>*>(curves);
        }
        nodes.push_back(node);
    }

    Builder geo;
    for (const Piece& p : hero.pieces)
        p.limb ? addLimb(geo, hero, p) : addBox(geo, hero, p);
    // Counted once the pieces are all in, so the message can give the full number.
    const int n = int(geo.positions.size());
    if (n > 65535) {
        std::fprintf(stderr, "herobuild: the body has %d corners, more than 65535\n", n);
        std::exit(1);
    }
    auto* set = new SavableGeoSet;
    set->vertexCount = n;
    set->positions[0] = new e3fXArray(n);
    set->normals[0] = new e3fXArray(n);
    // Untextured: the vertex colours alone, drawn in one pass.
    set->numTexCoordArrays = 0;
    set->colors = new eGeoArray<eRGBAColor>(n);
    auto* skin = new SavablePhyTriMesh;
    skin->bindPositions = new e3fXArray(n);
    skin->bindNormals = new e3fXArray(n);
    skin->physiqueVertices = new eGeoArray<ePhyVertex>(n);
    for (int i = 0; i < n; ++i) {
        // Set and skin have arrays of their own with the same values to begin with. Entry i of
        // physiqueVertices belongs to position i, so the order must not change between them.
        set->positions[0]->data[i] = skin->bindPositions->data[i] = geo.positions[size_t(i)];
        set->normals[0]->data[i] = skin->bindNormals->data[i] = geo.normals[size_t(i)];
        set->colors->data[i] = geo.colours[size_t(i)];
        skin->physiqueVertices->data[i] = geo.skin[size_t(i)];
    }
    auto* indices = new eGeoArray<unsigned short>(int(geo.indices.size()));
    for (size_t i = 0; i < geo.indices.size(); ++i)
        indices->data[i] = geo.indices[i];
    set->indices = indices;
    // Each bone's offset takes a bind-pose vertex to the bone's own space.
    for (size_t i = 0; i < hero.bones.size(); ++i) {
        eMatrix4 offset;
        // Elements 0, 5, 10 and 15 are the diagonal, so this is the identity; elements 12 to 14
        // then take the translation. Bones have no rotation in the bind pose, so moving by minus
        // the head is enough: with a head at z = 90, a vertex at z = 100 becomes 10.
        for (int e = 0; e < 16; ++e)
            offset.m[e] = e % 5 == 0 ? 1.0f : 0.0f;
        offset.m[12] = -hero.bones[i].head.x;
        offset.m[13] = -hero.bones[i].head.y;
        offset.m[14] = -hero.bones[i].head.z;
        // Added in the order of hero.bones, since the vertices name their bones by that index.
        skin->addBone(nodes[i], offset);
    }
    set->setModifier(skin);
    for (const Sheet& sh : hero.sheets)
        addSheet(sh, nodes[size_t(sh.bone)]);
    for (const Emitter& e : hero.emitters) {
        auto* place = new eTransform((e.name + "Place").c_str(), nodes[size_t(e.bone)]);
        place->local = eSRP(kIdentity, e.at, 1.0f);
        // readBody has checked the name with isEffect, so an unknown effect does not get this far.
        eParticleEmiter* effect = fxbuild::byName(e.effect);
        effect->setName(e.name.c_str());
        place->attachChild(effect, -1);
    }

    if (sounds)
        addSounds(hero, actor);

    auto* material = new eMaterial(static_cast<eTexture*>(nullptr));
    material->name = "pim";
    material->state = new eMaterialState;
    eBox3 box;
    // Taken from the bind pose, the positions the set holds at this point.
    set->getBound(box);
    auto* mesh = new eTriMesh("pimSkin", actor, material, box);
    mesh->setGeoSet(set);
    // Zero leaves the mesh's flags as its constructor set them.
    if (hero.skinNoCollision)
        mesh->setNoCollisionFlags(hero.skinNoCollision);
    set->buildAB();
    // The links back from the skin wait until here because the mesh node did not exist when the
    // skin was made.
    skin->ownerGeoSet = set;
    skin->meshNode = mesh;
    return actor;
}

} // namespace herobuild
