// Navigation points: placement nodes that the drawing passes never draw, with
// exactly the record of a transform.
#include "ai/naviPoint.h"
#include "archiveBytes.h"
#include "core/Cloner.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(NaviPoint, ConstructedAndCopied)
{
    eRef<eNaviPoint> p(new eNaviPoint);
    EXPECT_EQ(p->getType()->uid, 0xfacefaceu);
    EXPECT_EQ(eNaviPoint::_TypeInfo.parent, &eTransform::_TypeInfo);
    // Sharing the group's handler means that a point publishes no script names of its own.
    EXPECT_EQ(eNaviPoint::_TypeInfo.handler, eGroup::_TypeInfo.handler);
    EXPECT_EQ(p->flags & NODE_PASS_MASK, unsigned(NODE_PASS3));
    eTransform plain;
    // Compared with a plain transform, the constructor adds this one bit and changes no other
    // flag.
    EXPECT_EQ(p->flags, plain.flags | NODE_PASS3);

    p->setName("pt1");
    eCloner cloner(eCloner::CopyAll);
    eRef<eNaviPoint> copy(dynamic_cast<eNaviPoint*>(cloner.cloneObject(p)));
    // The cast gives null if the cloner made a plain transform, so this checks that the copy keeps
    // its class.
    ASSERT_NE(static_cast<eNaviPoint*>(copy), nullptr);
    EXPECT_EQ(std::string(*copy->getName()), "pt1");
}

TEST(NaviPoint, RecordIsATransformsRecord)
{
    eRef<eNaviPoint> p(new eNaviPoint);
    eRef<eTransform> t(new eTransform);
    // Both nodes get the same name, place and flags, so any difference in the bytes comes from the
    // class.
    for (eTransform* n : {static_cast<eTransform*>(p), static_cast<eTransform*>(t)}) {
        n->setName("pt2");
        eSRP place = n->getLocalSRP();
        place.position = ePoint3(1, 2, 3);
        n->setLocalSRP(place);
        // The flags word travels as it is, draw-pass bits included.
        n->flags = (n->flags & ~NODE_PASS_MASK) | NODE_PASS2;
    }
    fixture::Bytes a = saveBytes(p), b = saveBytes(t);
    ASSERT_EQ(a.size(), b.size());
    // Only the class id differs.
    const unsigned pid = eNaviPoint_ClassID, tid = eTransform_ClassID;
    // Tries each byte offset, because the id's place in the record is not assumed.
    for (size_t i = 0; i + 4 <= a.size(); ++i)
        if (std::memcmp(a.data() + i, &pid, 4) == 0)
            std::memcpy(a.data() + i, &tid, 4);
    EXPECT_EQ(a, b);

    eRef<eNaviPoint> back = loadAs<eNaviPoint>(saveBytes(p));
    // The constructor sets PASS3, so finding PASS2 shows that the stored word replaces it.
    EXPECT_EQ(back->flags & NODE_PASS_MASK, unsigned(NODE_PASS2));
    EXPECT_EQ(back->getLocalSRP().position.y, 2.0f);
}
