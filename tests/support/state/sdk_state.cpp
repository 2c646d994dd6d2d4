// The native bridges' process-wide state: queued host messages and their
// subscriptions, the bridges' class-wide records and the chosen host.

#include "sdk/HostMessages.h"
#include "sdk/NativeHost.h"
#include "sdk/SdkHookup.h"
#include "support/process_state.h"

namespace testing_support {
namespace {

const StatePart kSdk(ResetStage::Sdk, [] {
  Marlo::HostMessages::Reset();
  Marlo::Sdk::ResetBridges();
  Marlo::NativeHost::Set(nullptr);
});

}  // namespace
}  // namespace testing_support
