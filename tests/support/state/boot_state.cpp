// The boot layer's process-wide state: the local hot-fix switch and its
// project name.

#include "boot/LocalHotfix.h"
#include "support/process_state.h"

namespace testing_support {
namespace {

const StatePart kBoot(ResetStage::Boot, [] {
  LocalHotfix::isLocalHotfix = false;
  LocalHotfix::ProjectName.clear();
});

}  // namespace
}  // namespace testing_support
