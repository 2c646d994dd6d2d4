#include "support/process_state.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace testing_support {
namespace {

std::vector<std::pair<ResetStage, void (*)()>>& parts() {
  static std::vector<std::pair<ResetStage, void (*)()>> list;
  return list;
}

}  // namespace

StatePart::StatePart(ResetStage stage, void (*reset)()) {
  parts().emplace_back(stage, reset);
  // Stable: parts of one stage keep the order their files list them in.
  std::stable_sort(parts().begin(), parts().end(),
                   [](const auto& a, const auto& b) { return static_cast<int>(a.first) < static_cast<int>(b.first); });
}

void ResetProcessState() {
  for (const auto& [stage, reset] : parts()) reset();
}

}  // namespace testing_support
