#pragma once
// Command-line options of the desktop player.

#include <optional>
#include <string>
#include <vector>

struct ShellOptions {
  std::string packageDir;   // --package: the install package's packaged assets
  std::string dataDir;      // --data: persistent data
  std::string cacheDir;     // --cache: temporary cache
  std::string settingsFile; // --settings: build settings override
  bool headless = false;    // --headless
  int frames = 0;           // --frames: 0 = until quit
  double fixedDt = 0.0;     // --fixed-dt: deterministic steps of this length
  std::string hostScenario; // --host-scenario: scripted native host answers (JSON)
  std::string recordNet;    // --record-net: record what the network bridge hands the scripts
  std::string replayNet;    // --replay-net: replay such a recording instead of the server
  bool runScripts = false;  // --run-scripts: enter the run state at once (developer option until the boot is built)
};

// Parses the arguments after the program name. On bad input returns nothing
// and puts the reason into `error`.
std::optional<ShellOptions> ParseShellOptions(const std::vector<std::string>& args, std::string& error);
std::string ShellUsage();
