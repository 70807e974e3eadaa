// The per-frame animation and skinning step allocates nothing: the tests' allocation counter
// replaces the global operator new in this program.
#include "AllocCounter.h"
#include "ModelFixtures.h"

using namespace modeltest;

TEST(FrameStep, AllocatesNothing) {
    MS3D m;
    ASSERT_TRUE(LoadBytes(&m, Encode(TwoJointModel())));
    m.InitialSetup();
    ASSERT_TRUE(m.UseDrawArrays()); // refilled by every UpdatePoints
    m.UpdatePoints();
    m.SetAnimation(0, 1, 1000, true, true);
    alloccount::Scope scope;
    for (int frame = 0; frame < 100; ++frame) {
        m.RevertPoints();
        m.Animate(1.0 / 35);
        m.UpdateSkeleton();
        m.UpdatePoints();
    }
    m.RestartAnim();
    m.SetAnimation(0, 1, 500, false, false);
    m.Animate(0.1);
    EXPECT_EQ(scope.allocations(), 0u);
}
