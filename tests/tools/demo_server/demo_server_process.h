#pragma once
// Runs the demo-server binary as a child process on a free port: its first
// line of standard output names the port; its log goes to a file.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace demo_test {

class DemoServerProcess {
 public:
  DemoServerProcess() = default;
  ~DemoServerProcess();
  DemoServerProcess(const DemoServerProcess&) = delete;
  DemoServerProcess& operator=(const DemoServerProcess&) = delete;

  // Starts `demo-server --port 0 <arguments>` and waits for its port.
  // Empty on success, else why it failed.
  std::string Start(const std::vector<std::string>& arguments);

  // SIGTERM, then SIGKILL if it has not ended in time. The wait status, or
  // nothing when no process was running.
  std::optional<int> Stop();

  bool running() const { return pid_ > 0; }
  std::uint16_t port() const { return port_; }
  std::string LogText() const;  // everything it wrote to standard error so far

 private:
  std::optional<std::string> ReadFirstLine(std::chrono::milliseconds timeout);

  testing_support::TempDir folder_;
  pid_t pid_ = -1;
  int stdoutPipe_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace demo_test
