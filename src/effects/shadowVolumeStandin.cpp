// Temporary: the volume classes' least stand-in until their own source lands.
#include "effects/shadows.h"

#include "render/TriMesh.h"

E_REGISTER_CLASS(eShadowCtrl, 0x38ad0303, eNode, &eNode::handler)
E_REGISTER_CLASS(eSimpleShadow, 0x38ad0301, eNode, &eNode::handler)
E_REGISTER_CLASS(eShadowVolume, 0x38ad0302, eSimpleShadow, &eNode::handler)

ePoint3 viewLightPos(0.0f, 0.0f, 0.0f);
int _EdgeCount = 0;
bool eShadowCtrl::_WasBegin = false;
unsigned char eSimpleShadow::_ShadowCount = 0;

eShadowCtrl::eShadowCtrl(bool begin) : isBegin(begin) {}
void eShadowCtrl::innerDraw(eDrawContext*) {}
void eShadowCtrl::recomputeSphBound() {}
eSimpleShadow::eSimpleShadow() {}
// Draws the volume once and leaves 1 in _ShadowCount as a mark that a shadow was drawn; it is a
// flag, not a tally.
void eSimpleShadow::innerDraw(eDrawContext* dc)
{
    _ShadowCount = 1;
    drawShadowVolume(dc);
}
void eSimpleShadow::recomputeSphBound() {}
void eSimpleShadow::drawCap(ePoint3*, int, bool) {}
void eSimpleShadow::drawShadowVolume(eDrawContext*) {}
eShadowVolume::eShadowVolume() {}
// A null mesh is accepted and leaves the geo set null too.
eShadowVolume::eShadowVolume(eTriMesh* m) : mesh(m), geoSet(m ? static_cast<eGeoSet*>(m->geoSet) : nullptr) {}
eShadowVolume::~eShadowVolume() { delete[] volumeData; }
void eShadowVolume::recomputeSphBound() {}
// Draws nothing and adds one to _EdgeCount per call, whatever the mesh holds.
void eShadowVolume::drawShadowVolume(eDrawContext*) { ++_EdgeCount; }
void eShadowVolume::preDrawShadowVolume(eDrawContext*) {}
void eShadowVolume::postDrawShadowVolume(eDrawContext*) {}
void eShadowVolume::processTriangles() {}
// Reports every edge as outside and leaves both output points unwritten, so they must not be read
// after the call.
bool eShadowVolume::clipEdge(ePoint3&, ePoint3&, const ePoint3&, const ePoint3&) { return false; }
void eShadowVolume::drawBoundary() {}
void eShadowVolume::process(eGeoSet*, const ePoint3&, const ePoint3&, const ePoint3&) {}
