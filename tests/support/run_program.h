#pragma once
// Runs a program to its end with a deadline and collects what it wrote:
// for tests of the shipped programs' command lines.

#include <chrono>
#include <string>
#include <vector>

namespace testing_support {

struct ProgramResult {
  bool started = false;
  bool timedOut = false;  // killed at the deadline
  int exitCode = -1;      // the exit status, or -1 when it did not exit normally
  int signal = 0;         // the signal that ended it (0 when it exited)
  std::string out;        // standard output
  std::string err;        // standard error
};

ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                         std::chrono::milliseconds deadline = std::chrono::seconds(30));
// The same with extra environment variables ("NAME=value") beside this
// process's own.
ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                         std::chrono::milliseconds deadline, const std::vector<std::string>& extraEnvironment);

}  // namespace testing_support
