#include "render/GeoSet.h"

int eGeoSet::primType() const
{
    return (indices ? 16 : 0) + (stripLengths ? 2 : 1);
}

int eGeoSet::computeNumTris() const
{
    int n = indices ? indices->count : vertexCount;
    if (stripLengths)
        return n - 2 * stripLengths->count;
    return n / 3;
}

void eGeoSet::processTriAction(eTriAction* action)
{
    const unsigned short* seq = indices ? indices->data : nullptr;
    const int n = indices ? indices->count : vertexCount;
    auto vertex = [seq](int k) { return seq ? (int)seq[k] : k; };
    if (stripLengths) {
        int o = 0;
        for (int s = 0; s < stripLengths->count; ++s) {
            const int len = stripLengths->data[s];
            // Strip lengths come from files: one that runs past the sequence ends the walk.
            if (len > n - o)
                return;
            if (len >= 3) {
                int a = vertex(o), b = vertex(o + 1);
                for (int k = 2; k < len; ++k) {
                    const int c = vertex(o + k);
                    action->process(this, a, b, c);
                    (k & 1 ? b : a) = c;
                }
            }
            o += len;
        }
        return;
    }
    // Whole triples only: a count that is not a multiple of 3 leaves a partial one.
    for (int t = 0; 3 * t + 2 < n; ++t)
        action->process(this, vertex(3 * t), vertex(3 * t + 1), vertex(3 * t + 2));
}
