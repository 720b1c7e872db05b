#include "render/Quantizer.h"

#include "core/Logf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kMaxBoxes = 256;
// Pixel counts and the averages' sums stay inside 32 bits: 255 · 2²⁴ < 2³².
constexpr int64_t kMaxPixels = int64_t(1) << 24;
// The channels in the order a cut tries them; the earlier wins a tie.
constexpr int kCutOrder[4] = {2, 1, 0, 3};

// A colour as a 32-bit word, byte 0 most significant.
inline uint32_t colourWord(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline int colourByte(uint32_t word, int byte) { return int(word >> (24 - 8 * byte)) & 0xFF; }

// One distinct colour and how many pixels have it.
struct HistEntry {
    uint32_t colour;
    uint32_t count;
};

} // namespace

eBSPNode::~eBSPNode()
{
    delete left;
    delete right;
}

struct eQuantizer::Impl {
    // Search state of getPalIndexBSP.
    int32_t searchRadius = 0;
    uint32_t bestDist = 0;
    int32_t bestIndex = 0;

    std::vector<HistEntry> hist;
    std::vector<HistEntry> scratch;
    std::vector<uint32_t> work;
    std::vector<unsigned char> out;
    int32_t width = 0, height = 0;
    int32_t distinct = 0, wanted = 0;
    uint32_t totalPixels = 0;
    eCContainer boxes[kMaxBoxes];
    Cut cuts[kMaxBoxes] = {};
    eBSPNode* root = nullptr;
    unsigned char* palette = nullptr;
    int boxCount = 0;
    uint32_t sq[256][256]; // [a][b] = (b − a)²

    Impl()
    {
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b)
                sq[a][b] = uint32_t((b - a) * (b - a));
    }
    ~Impl() { deleteTree(); }

    void deleteTree()
    {
        delete root;
        root = nullptr;
        for (eCContainer& b : boxes)
            b.leaf = nullptr;
    }

    void sortWork();
    void fit(eCContainer* box);
    void orderForCut(const eCContainer* box, int axis);
    void process();
    void createPal(int first);
    void remapColors(const unsigned char* pixels);
    void getPalIndexBSP(const eBSPNode* node, const int* colour);
};

// The work copy in descending order, by four counting passes of one byte each,
// lowest first. Equal colours are equal words, so the order is fully defined.
void eQuantizer::Impl::sortWork()
{
    std::vector<uint32_t> tmp(work.size());
    for (int shift = 0; shift < 32; shift += 8) {
        size_t start[256] = {};
        for (uint32_t c : work)
            start[255 - ((c >> shift) & 0xFF)]++;
        size_t at = 0;
        for (size_t& s : start) {
            const size_t n = s;
            s = at;
            at += n;
        }
        for (uint32_t c : work)
            tmp[start[255 - ((c >> shift) & 0xFF)]++] = c;
        work.swap(tmp);
    }
}

void eQuantizer::Impl::fit(eCContainer* box)
{
    uint32_t c = hist[box->first].colour;
    for (int j = 0; j < 4; ++j)
        box->min[j] = box->max[j] = uint8_t(colourByte(c, j));
    for (int i = box->first + 1; i < box->end; ++i) {
        c = hist[i].colour;
        for (int j = 0; j < 4; ++j) {
            uint8_t v = uint8_t(colourByte(c, j));
            box->min[j] = std::min(box->min[j], v);
            box->max[j] = std::max(box->max[j], v);
        }
    }
    // 32-bit product: only the full 256⁴ box wraps to 0, and it counts as the largest.
    uint32_t v = 1;
    for (int j : kCutOrder)
        v *= uint32_t(box->max[j] - box->min[j] + 1);
    box->volume = v == 0 ? 0xFFFFFFFFu : v;
}

// Orders a box's entries by the cut byte, descending, as the cut walks them.
// Equal bytes are ordered by the whole colour, descending as in the histogram,
// so the order is total and the cut cannot depend on how a sort treats ties.
// Only the cut's two sides matter afterwards (every later cut orders its box
// afresh, and bounds and averages ignore order), so a counting pass groups the
// entries by byte and only the group the walk can stop inside is sorted fully.
void eQuantizer::Impl::orderForCut(const eCContainer* box, int axis)
{
    const int shift = 24 - 8 * axis;
    uint32_t entries[256] = {}, pixels[256] = {};
    for (int i = box->first; i < box->end; ++i) {
        const uint32_t v = (hist[i].colour >> shift) & 0xFF;
        entries[v]++;
        pixels[v] += hist[i].count;
    }
    // The group where the running sum reaches half, or the last group.
    const uint32_t half = box->count / 2;
    int stop = -1;
    uint32_t sum = 0;
    for (int v = 255; v >= 0 && stop < 0; --v) {
        sum += pixels[v];
        if (entries[v] && (sum >= half || sum == box->count))
            stop = v;
    }
    uint32_t start[256];
    uint32_t at = 0;
    for (int v = 255; v >= 0; --v) {
        start[v] = at;
        at += entries[v];
    }
    scratch.resize(size_t(box->end - box->first));
    for (int i = box->first; i < box->end; ++i)
        scratch[start[(hist[i].colour >> shift) & 0xFF]++] = hist[i];
    std::copy(scratch.begin(), scratch.end(), hist.begin() + box->first);
    const auto groupEnd = hist.begin() + box->first + start[stop];
    std::sort(groupEnd - entries[stop], groupEnd,
              [](const HistEntry& a, const HistEntry& b) { return a.colour > b.colour; });
}

void eQuantizer::Impl::process()
{
    eCContainer& b0 = boxes[0];
    b0 = eCContainer();
    b0.first = 0;
    b0.end = distinct;
    b0.count = totalPixels;
    b0.leaf = root;
    root->box = &b0;
    fit(&b0);
    boxCount = 1;

    while (boxCount < wanted) {
        eCContainer* box = nullptr;
        if (boxCount % 3 == 0) {
            int best = 256;
            for (int i = 0; i < boxCount; ++i)
                if (boxes[i].end - boxes[i].first >= 2 && boxes[i].depth < best) {
                    best = boxes[i].depth;
                    box = &boxes[i];
                }
        } else {
            uint32_t best = 0;
            for (int i = 0; i < boxCount; ++i)
                if (boxes[i].end - boxes[i].first >= 2 && boxes[i].volume > best) {
                    best = boxes[i].volume;
                    box = &boxes[i];
                }
        }
        if (!box)
            break;

        int axis = kCutOrder[0];
        int span = -1;
        for (int j : kCutOrder)
            if (box->max[j] - box->min[j] > span) {
                span = box->max[j] - box->min[j];
                axis = j;
            }
        orderForCut(box, axis);

        const uint32_t half = box->count / 2;
        uint32_t sum = 0;
        int k = box->first;
        for (; k < box->end; ++k) {
            if (sum >= half || sum + hist[k].count == box->count)
                break;
            sum += hist[k].count;
        }

        const int threshold = colourByte(hist[k].colour, axis);
        cuts[boxCount - 1] = Cut{int(box - boxes), axis, threshold};
        box->depth++;
        eBSPNode* node = box->leaf;
        node->axis = axis;
        node->threshold = threshold;
        node->box = nullptr;
        node->left = new eBSPNode;
        node->right = new eBSPNode;
        node->left->parent = node->right->parent = node;

        eCContainer* nb = &boxes[boxCount];
        *nb = *box;
        nb->first = k;
        nb->count = box->count - sum;
        nb->leaf = node->right;
        node->right->box = nb;
        box->end = k;
        box->count = sum;
        box->leaf = node->left;
        node->left->box = box;

        fit(box);
        fit(nb);
        boxCount++;
    }
}

void eQuantizer::Impl::createPal(int first)
{
    for (int i = 0; i < boxCount; ++i) {
        eCContainer& b = boxes[i];
        b.palIndex = first + i;
        int s = 0;
        for (int j = 0; j < 4; ++j)
            s += (b.max[j] - b.min[j]) * (b.max[j] - b.min[j]);
        b.radius = int(0.5f * std::sqrt(float(s)));
        uint32_t sums[4] = {};
        for (int e = b.first; e < b.end; ++e)
            for (int j = 0; j < 4; ++j)
                sums[j] += uint32_t(colourByte(hist[e].colour, j)) * hist[e].count;
        for (int j = 0; j < 4; ++j)
            palette[4 * b.palIndex + j] = uint8_t(sums[j] / b.count);
    }
}

void eQuantizer::Impl::getPalIndexBSP(const eBSPNode* node, const int* colour)
{
    if (node->box) {
        const unsigned char* p = palette + 4 * node->box->palIndex;
        uint32_t d = sq[colour[0]][p[0]] + sq[colour[1]][p[1]] + sq[colour[2]][p[2]] + sq[colour[3]][p[3]];
        if (d < bestDist) {
            bestDist = d;
            bestIndex = node->box->palIndex;
        }
        return;
    }
    const int c = colour[node->axis];
    if (c - searchRadius <= node->threshold)
        getPalIndexBSP(node->right, colour);
    if (c + searchRadius >= node->threshold)
        getPalIndexBSP(node->left, colour);
}

void eQuantizer::Impl::remapColors(const unsigned char* pixels)
{
    // The error of bytes 0 to 2, for this row and the next: a pixel only ever
    // passes error to its right and to the row below, so two rows hold all of it
    // and every sum is made in the same order as over a whole-image buffer.
    std::vector<float> rows(size_t(6) * width, 0.0f);
    float* cur = rows.data();
    float* next = cur + 3 * width;
    for (int y = 0; y < height; ++y) {
        const bool lastRow = y == height - 1;
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = pixels + 4 * (size_t(y) * width + x);
            float* e = cur + 3 * x;
            int c[4];
            for (int j = 0; j < 3; ++j)
                c[j] = std::clamp(int(float(p[j]) + e[j]), 0, 255);
            c[3] = p[3];

            const eBSPNode* n = root;
            while (!n->box)
                n = c[n->axis] > n->threshold ? n->left : n->right;
            searchRadius = n->box->radius / 2;
            bestDist = 0xFFFFFFFFu;
            bestIndex = 0;
            getPalIndexBSP(root, c);
            out[size_t(y) * width + x] = uint8_t(bestIndex);

            const unsigned char* q = palette + 4 * bestIndex;
            const bool lastCol = x == width - 1;
            for (int j = 0; j < 3; ++j) {
                const int err = c[j] - q[j];
                if (!lastCol)
                    e[3 + j] += float(err * 7) / 48.0f;
                if (!lastRow) {
                    if (!lastCol)
                        next[3 * (x + 1) + j] += float(err) / 48.0f;
                    if (x > 0)
                        next[3 * (x - 1) + j] += float(err * 3) / 48.0f;
                    next[3 * x + j] += float(err * 5) / 48.0f;
                }
            }
        }
        std::swap(cur, next);
        std::fill(next, next + 3 * width, 0.0f);
    }
}

eQuantizer::eQuantizer() : impl(new Impl)
{
    std::memset(palette, 0, sizeof palette);
    impl->palette = palette;
}

eQuantizer::~eQuantizer() { delete impl; }

const eQuantizer::Cut* eQuantizer::cuts() const { return impl->cuts; }

const eCContainer& eQuantizer::box(int i) const
{
    if (i < 0 || i >= boxCount)
        errorf("eQuantizer::box: no box %i (%i boxes)", i, boxCount);
    return impl->boxes[i];
}

void eQuantizer::quantize8(const unsigned char* pixels, int width, int height, int colours)
{
    if (!pixels)
        errorf("eQuantizer::quantize8: no pixels");
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxPixels)
        errorf("eQuantizer::quantize8: invalid size %i x %i", width, height);
    if (colours < 1 || colours > kMaxBoxes)
        errorf("eQuantizer::quantize8: invalid colour count %i (1 to %i)", colours, kMaxBoxes);

    Impl& q = *impl;
    q.deleteTree();
    std::memset(palette, 0, sizeof palette);
    q.width = width;
    q.height = height;
    q.wanted = colours;
    const size_t n = size_t(width) * height;
    q.totalPixels = uint32_t(n);

    q.work.resize(n);
    for (size_t i = 0; i < n; ++i)
        q.work[i] = colourWord(pixels + 4 * i);
    q.root = new eBSPNode;

    q.sortWork();
    q.hist.clear();
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && q.work[j] == q.work[i])
            ++j;
        q.hist.push_back(HistEntry{q.work[i], uint32_t(j - i)});
        i = j;
    }
    q.distinct = int32_t(q.hist.size());

    q.process();
    q.createPal(0);
    boxCount = q.boxCount;
    std::vector<uint32_t>().swap(q.work);
    std::vector<HistEntry>().swap(q.hist);
    std::vector<HistEntry>().swap(q.scratch);

    q.out.assign(n, 0);
    indices = q.out.data();
    q.remapColors(pixels);
    q.deleteTree();
}
