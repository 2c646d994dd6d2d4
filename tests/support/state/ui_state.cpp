// The UI helpers' process-wide state: the root and panel caches (before the
// resource manager they release), the language sources and caches, the
// fonts already treated and the tween path points.

#include "support/process_state.h"
#include "ui/DynamicFontFix.h"
#include "ui/IMO.h"
#include "ui/MultiLanguageUtil.h"
#include "ui/TweenUtil.h"

namespace testing_support {
namespace {

const StatePart kUi(ResetStage::Ui, [] {
  IMO::Reset();
  MultiLanguageUtil::Reset();
  DynamicFontFix::ResetAlreadyFixed();
  TweenUtil::ClearITweenPathPoint();
});

}  // namespace
}  // namespace testing_support
