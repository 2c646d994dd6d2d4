// The log layer's process-wide state: where the stored preferences, the
// secrets and the data files live, and the preference key prefix.

#include "log/CommonUtils.h"
#include "log/PersistentDataMgr.h"
#include "support/process_state.h"

namespace testing_support {
namespace {

const StatePart kLog(ResetStage::Log, [] {
  PersistentDataMgr::SetPreferenceFile({});
  PersistentDataMgr::SetSecretStorePaths({}, {});
  PersistentDataMgr::Version.clear();
  CommonUtils::SetFileRootPath("");
});

}  // namespace
}  // namespace testing_support
