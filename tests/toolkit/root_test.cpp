/*
 * Checks how UIRoot turns the screen size and its scaling style into an active height, and how its
 * transform scale and pixel size adjustment follow from that height. A table of cases sets the
 * fields, resizes the screen and steps one frame before reading the results. A separate test feeds
 * in a zero height and a negative width.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "toolkit/ui_world.h"

namespace kelvo::gui {
namespace {

struct RootCase {
  const char* name;
  UIRoot::Scaling style;
  bool fitWidth, fitHeight;
  int screenWidth, screenHeight;
  int activeHeight;
};

class UIRootScaling : public testing_support::UIWorld, public ::testing::WithParamInterface<RootCase> {};

TEST_P(UIRootScaling, ActiveHeightAndScaleFollowTheScreen) {
  const RootCase& c = GetParam();
  root_->scalingStyle = c.style;
  root_->fitWidth = c.fitWidth;
  root_->fitHeight = c.fitHeight;
  Screen::SetSize(c.screenWidth, c.screenHeight);
  StepFrames(1);  // the root follows in its Update
  EXPECT_EQ(root_->activeHeight(), c.activeHeight);
  // The active height always spans two world units: at 720 one design pixel is 2/720.
  EXPECT_FLOAT_EQ(root_->transform()->localScale().x, 2.0f / c.activeHeight);
  EXPECT_FLOAT_EQ(root_->pixelSizeAdjustment(), static_cast<float>(c.activeHeight) / c.screenHeight);
}

using S = UIRoot::Scaling;
// Fitting the width at 1024x768 needs 1280 x 768 / 1024 = 960. Fitting both takes the larger
// height: at 2340x1080 the width asks for about 591, so 720 wins. Flexible uses the screen height
// itself, held within 320..1536.
INSTANTIATE_TEST_SUITE_P(
    Styles, UIRootScaling,
    ::testing::Values(
        // Design 1280x720.
        RootCase{"fit_height_16_9", S::Constrained, false, true, 1920, 1080, 720},
        RootCase{"fit_height_4_3", S::Constrained, false, true, 1024, 768, 720},
        RootCase{"fit_width_4_3_shows_more_height", S::Constrained, true, false, 1024, 768, 960},
        RootCase{"fit_both_on_a_wide_phone_keeps_the_height", S::Constrained, true, true, 2340, 1080, 720},
        RootCase{"fit_both_on_4_3_keeps_the_width", S::Constrained, true, true, 1024, 768, 960},
        RootCase{"on_mobiles_is_constrained_on_desktop", S::ConstrainedOnMobiles, false, true, 800, 600, 720},
        RootCase{"flexible_is_pixel_perfect", S::Flexible, false, true, 1280, 900, 900},
        RootCase{"flexible_keeps_the_minimum", S::Flexible, false, true, 400, 200, 320},
        RootCase{"flexible_keeps_the_maximum", S::Flexible, false, true, 4000, 2000, 1536}),
    [](const ::testing::TestParamInfo<RootCase>& info) { return std::string(info.param.name); });

class UIRootTest : public testing_support::UIWorld {};

TEST_F(UIRootTest, DegenerateDesignSizesStayFinite) {
  root_->manualHeight = 0;
  root_->manualWidth = -5;
  root_->fitWidth = true;
  StepFrames(1);
  // The scale divides by the active height, so zero here would make it infinite.
  EXPECT_GT(root_->activeHeight(), 0);
  EXPECT_TRUE(std::isfinite(root_->transform()->localScale().x));
}

}  // namespace
}  // namespace kelvo::gui
