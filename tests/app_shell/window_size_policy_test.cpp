#include "app/windowing/domain/services/window_size_policy.h"

#include <gtest/gtest.h>

#include "app/windowing/domain/entities/window_state.h"

namespace zv {
namespace {

struct PolicyCase {
    QSizeF in;
    QSizeF expected;
    bool differs;  // whether the controller would resize the window
};

class WindowSizePolicyTest : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(WindowSizePolicyTest, ConstrainsToMinimumAndAspectLimit) {
    const auto& c = GetParam();
    const QSizeF out = WindowSizePolicy::constrain(c.in);
    EXPECT_NEAR(out.width(), c.expected.width(), 0.01);
    EXPECT_NEAR(out.height(), c.expected.height(), 0.01);
    EXPECT_EQ(sizesDiffer(c.in, out), c.differs);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WindowSizePolicyTest,
    ::testing::Values(PolicyCase{{2000, 1000}, {2000, 1212.12}, true},  // too wide: made taller
                      PolicyCase{{1000, 600}, {1188, 720}, true},       // below the minimum
                      PolicyCase{{1920, 1080}, {1920, 1163.64}, true},
                      PolicyCase{{1188, 720}, {1188, 720}, false},       // on the limit
                      PolicyCase{{1200, 2000}, {1200, 2000}, false},     // tall windows are fine
                      PolicyCase{{1189, 720.2}, {1189, 720.61}, false},  // within one pixel
                      PolicyCase{{1190, 720}, {1190, 721.21}, true},
                      PolicyCase{{500, 3000}, {1188, 3000}, true}));  // never narrower than 1188

TEST(WindowStateTest, CopyWithKeepsLeftOutFieldsAndTextForms) {
    const AppWindowState s =
        AppWindowState{}.copyWith(true, true, {}, false, {}, {}, QSizeF(10, 20), QPointF(3, 4));
    const AppWindowState t = s.copyWith({}, {}, true);
    EXPECT_TRUE(t.isInitialized);
    EXPECT_TRUE(t.isMaximized);
    EXPECT_TRUE(t.isMinimized);
    EXPECT_FALSE(t.isFocused);
    EXPECT_EQ(t.size, QSizeF(10, 20));
    EXPECT_EQ(t.position, QPointF(3, 4));
    EXPECT_EQ(toString(AppWindowEventType::closeRequested), "AppWindowEventType.closeRequested");
    EXPECT_EQ(toString(WindowResizeDirection::bottomLeft), "WindowResizeDirection.bottomLeft");
    EXPECT_EQ(code(WindowResizeDirection::top), 1);
    EXPECT_EQ(code(WindowResizeDirection::bottomRight), 8);
}

}  // namespace
}  // namespace zv
