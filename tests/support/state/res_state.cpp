// The resource layer's process-wide state: the resource manager's
// registries, the download groups and the free-space query.

#include "res/ResourceManager.h"
#include "res/VersionManager.h"
#include "res/ZipUtils.h"
#include "support/process_state.h"

namespace testing_support {
namespace {

const StatePart kRes(ResetStage::Res, [] {
  VersionManager::ResetGroups();
  Marlo::ResourceManager::ResetStaticState();
  ZipUtils::ResetFreeSpaceQuery();
});

}  // namespace
}  // namespace testing_support
