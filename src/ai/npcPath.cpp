#include "ai/npcPath.h"

#include "ai/enemyMap.h"

E_REGISTER_CLASS(eNPCPathSegment, 0x12ba, eRefCounter, &eObject::handler)
E_REGISTER_CLASS(eNPCSegmentLine, 0x12bb, eNPCPathSegment, &eObject::handler)
E_REGISTER_CLASS(eNPCSegmentArc, 0x12bc, eNPCPathSegment, &eObject::handler)
E_REGISTER_CLASS(eNPCPath, 0x12bd, eRefCounter, &eObject::handler)

void eNPCPathSegment::serialize(eArchive&) {}
void eNPCPathSegment::serializeBase(eArchive&) {}
ePoint3 eNPCPathSegment::eval(float) { return ePoint3(0.0f, 0.0f, 0.0f); }

eNPCSegmentLine::eNPCSegmentLine(const ePoint3& a, const ePoint3& b) : start(a), end(b) {}
void eNPCSegmentLine::serialize(eArchive&) {}
ePoint3 eNPCSegmentLine::eval(float) { return start; }

void eNPCSegmentArc::serialize(eArchive&) {}
ePoint3 eNPCSegmentArc::eval(float) { return centre; }

eNPCPath::~eNPCPath() = default;
void eNPCPath::serialize(eArchive&) {}
void eNPCPath::addLineSegment(const ePoint3& a, const ePoint3& b) { segments.add(eRef<eNPCPathSegment>(new eNPCSegmentLine(a, b))); }
bool eNPCPath::addSegment(const ePoint3&, const ePoint3&, const ePoint3&, float, float, int, float&) { return false; }
int eNPCPath::getPos(float, ePoint3& p)
{
    p = ePoint3(0.0f, 0.0f, 0.0f);
    return POS_PAST_END;
}
float eNPCPath::getSpeedFactor(float) const { return 1.0f; }
ePoint3 eNPCPath::getEndPoint() { return ePoint3(0.0f, 0.0f, 0.0f); }
ePoint3 eNPCPath::getOutVector() const { return ePoint3(0.0f, 0.0f, 0.0f); }
bool eNPCPath::check(const eNPCMap*) { return false; }
void eNPCPath::draw(const float*, const eNPCMap*) {}
