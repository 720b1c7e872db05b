// The extra-rotation controller a bone's animation is wrapped in: the extra
// rotation eases towards its target by the factor at each evaluation and
// multiplies the wrapped placement's rotation on the side the order flag
// chooses; without a wrapped controller the stored placement is used.
#include "gadgets/LookAtCtrl.h"

#include "game/hero/springtrunk.h"
#include "scene/Animate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expectQuat(const eQuat& a, const eQuat& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-6f);
    EXPECT_NEAR(a.y, b.y, 1e-6f);
    EXPECT_NEAR(a.z, b.z, 1e-6f);
    EXPECT_NEAR(a.w, b.w, 1e-6f);
}

TEST(ExtraRotMultiCtrl, EasesTowardsTheTargetAndMultipliesOnTheChosenSide)
{
    const eQuat own(eQuat(ePoint3(1, 0, 0), 4000, true));
    const eQuat target(eQuat(ePoint3(0, 0, 1), 12000, true));
    for (bool post : {false, true}) {
        SCOPED_TRACE(post);
        auto* rot = new eExactRotCtrl;
        rot->_value = own;
        eRef<eSRPCombineCtrl> anim(new eSRPCombineCtrl(nullptr, rot, nullptr));
        eRef<eExtraRotMultiCtrl> c(new eExtraRotMultiCtrl(static_cast<eCtrl<eSRP>*>(anim)));
        c->postRotation = post;
        c->setRot(target);

        eQuat eased;
        eased.lerp(eQuat(0, 0, 0, 1), target, 0.2f);
        const eSRP first = c->getValue(static_cast<eAnimate*>(nullptr));
        expectQuat(c->current, eased);
        expectQuat(first.rotation, post ? own * eased : eased * own);

        eQuat further;
        further.lerp(eased, target, 0.2f);
        c->getValue(static_cast<eAnimate*>(nullptr));
        expectQuat(c->current, further);
    }
}

TEST(ExtraRotMultiCtrl, WithoutAWrappedControllerTheStoredPlacementTurns)
{
    const eSRP stored(eQuat(0, 0, 0, 1), ePoint3(1, 2, 3), 2.0f);
    eRef<eExtraRotMultiCtrl> c(new eExtraRotMultiCtrl(stored));
    const eQuat q(eQuat(ePoint3(0, 1, 0), 8000, true));
    c->mulPostRot(q);
    expectQuat(c->target, q);
    c->factor = 1.0f;
    const eSRP p = c->getValue(static_cast<eAnimate*>(nullptr));
    expectQuat(p.rotation, q);
    EXPECT_EQ(p.position.y, 2.0f);
    EXPECT_EQ(p.scale, 2.0f);
    EXPECT_EQ(c->getValue(5.0f).position.z, 3.0f);
}

TEST(ExtraRotMultiCtrl, AFixedStepEasesPerTenthOfAUnitWhateverTheFrame)
{
    const eQuat target(eQuat(ePoint3(0, 0, 1), 12000, true));
    const struct {
        float frameStep;
        int frames, lerps;
    } cases[] = {
        {0.26f, 4, 10}, // the time short of a step waits for the next frame
        {1.05f, 1, 10},
        {0.05f, 1, 0},
    };
    const auto eased = [&](float frameStep, int frames) {
        eRef<eExtraRotMultiCtrl> ctrl(new eExtraRotMultiCtrl(eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f)));
        ctrl->fixedStep = true;
        ctrl->factor = 0.3f;
        ctrl->setRot(target);
        eAnimate anim;
        anim.lastStep = frameStep;
        for (int f = 0; f < frames; ++f)
            ctrl->getValue(&anim);
        return ctrl->current;
    };
    for (const auto& c : cases) {
        eQuat expected(0, 0, 0, 1);
        for (int k = 0; k < c.lerps; ++k)
            expected.lerp(expected, target, 0.17f * 0.3f);
        expectQuat(eased(c.frameStep, c.frames), expected);
    }
    expectQuat(eased(10.0f, 1), eased(4.0f, 1)); // at most 4 units count
}

} // namespace
