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
  int windowWidth = 1280;   // --window WxH
  int windowHeight = 720;
  std::string snapshotDir;        // --snapshot: PNGs of the screen go here
  std::vector<int> snapshotFrames; // --snapshot-frames 1,30,...: when (default: the last of --frames, else 30)
};

// Parses the arguments after the program name. On bad input returns nothing
// and puts the reason into `error`.
std::optional<ShellOptions> ParseShellOptions(const std::vector<std::string>& args, std::string& error);
std::string ShellUsage();
