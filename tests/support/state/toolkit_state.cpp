// The widget toolkit's process-wide state: the event camera's pointers and
// selection, and the loaded fonts.

#include "support/process_state.h"
#include "toolkit/DynamicFont.h"
#include "toolkit/UICamera.h"

namespace testing_support {
namespace {

const StatePart kToolkit(ResetStage::Toolkit, [] {
  kelvo::gui::UICamera::ResetState();
  kelvo::gui::FontLibrary::Reset();
});

}  // namespace
}  // namespace testing_support
