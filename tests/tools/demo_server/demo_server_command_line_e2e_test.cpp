// The demo server's command line: help, and each kind of bad argument named.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"

namespace {

// Runs the real program as a child process and checks its exit code and output: 0 with help text
// on standard output, 2 with a message on standard error for bad arguments.
TEST(DemoServerCommandLineE2E, HelpAndBadArguments) {
  const auto help = testing_support::RunProgram(DEMO_SERVER_PATH, {"--help"});
  ASSERT_TRUE(help.started);
  EXPECT_EQ(0, help.exitCode);
  EXPECT_NE(std::string::npos, help.out.find("--drop-after N")) << help.out;

  struct Case {
    std::vector<std::string> arguments;
    // Only a part of the error output, matched as a substring.
    std::string message;
  };
  // The numbers sit just past a limit, such as 65536 and 0, or overflow 64 bits, as the seed does.
  const std::vector<Case> cases = {
      {{"--bogus"}, "unknown option --bogus"}, {{"stray"}, "unexpected argument stray"},
      {{"--port"}, "--port needs a value"},    {{"--port", "65536"}, "too large (at most 65535)"},
      {{"--port", "-1"}, "whole number"},      {{"--seed", "99999999999999999999999"}, "too large"},
      {{"--drop-after", "0"}, "at least 1"},
  };
  for (const Case& c : cases) {
    const auto result = testing_support::RunProgram(DEMO_SERVER_PATH, c.arguments, std::chrono::seconds(10));
    ASSERT_TRUE(result.started);
    EXPECT_EQ(2, result.exitCode) << c.arguments[0];
    EXPECT_NE(std::string::npos, result.err.find(c.message)) << c.arguments[0] << ": " << result.err;
  }
}

}  // namespace
