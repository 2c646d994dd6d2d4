#pragma once
// A clean engine world with the app's roots in a temporary folder, open
// preferences and the core's class-wide
// state put back after each test.

#include <filesystem>
#include <functional>
#include <string>

#include "support/engine_world.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

class VarorAdiviz;

namespace core_test {

class CoreWorld : public testing_support::EngineTest {
 protected:
  void SetUp() override;

  // A root object on a fresh scene object (its creation steps run now).
  VarorAdiviz* CreateRoot();
  // Steps frames until `done` holds or `maxFrames` frames ran; false then.
  bool StepUntil(const std::function<bool()>& done, int maxFrames = 3000);
  // The lines of the crash reports written so far.
  std::string CrashReports() const;

  testing_support::TempDir temp;
  std::filesystem::path builtin;
};

}  // namespace core_test
