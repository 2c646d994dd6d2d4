#pragma once
// Command-line options of the desktop player, parsed from one table of
// options (name, value, meaning), which also writes the --help text.

#include <optional>
#include <string>
#include <vector>

// A scripted click: the pointer goes down on the widget named `path` (or at
// that path) in frame
// `frame` and up in the next one.
struct ScriptedClick {
  int frame = 0;
  std::string path;
};

struct ShellOptions {
  std::string packageDir;      // --package: the install package's packaged assets
  std::string dataDir;         // --data: persistent data
  std::string cacheDir;        // --cache: temporary cache
  std::string settingsFile;    // --settings: build settings override
  bool headless = false;       // --headless
  int frames = 0;              // --frames: 0 = until quit
  double fixedDt = 0.0;        // --fixed-dt: deterministic steps of this length
  bool help = false;           // --help / -h
  bool runScripts = false;     // --run-scripts: developer option: enter the run state at once, no boot
  std::string caFile;          // --ca-file: a CA trusted beside the system's for this run
  std::string reachability;    // --reachability wifi|mobile|none: what the device reports (empty: the real one)
  bool log = false;            // --log: the engine log on, without developer mode
  bool quitAfterBoot = false;  // --quit-after-boot: end once the run state has started the game
  std::vector<std::string> dialogAnswers;  // --answer-dialogs confirm,cancel,...: press these on the boot's dialogs
  std::string hostScenario;                // --host-scenario: scripted native host answers (JSON)
  std::string recordHost;                  // --record-host: the run's host and SDK calls as a skeleton scenario
  std::string recordNet;                   // --record-net: record what the network bridge hands the scripts
  std::string replayNet;                   // --replay-net: replay such a recording instead of the server
  std::string micFile;                     // --mic-file: the microphone hears this WAV file instead of a device
  std::string gameServerAddress;  // --game-server ADDRESS:PORT: where the scripts connect (AppConst.SocketAddress)
  int gameServerPort = 0;         // its port (AppConst.SocketPort); 0 when not given
  std::string dumpLuaApi;         // --dump-lua-api DIR: write the scripts' editor annotations there and exit
  int windowWidth = 1280;         // --window WxH
  int windowHeight = 720;
  std::string snapshotDir;            // --snapshot: PNGs of the screen go here
  std::vector<int> snapshotFrames;    // --snapshot-frames 1,30,...: when (default: the last of --frames, else 30)
  std::optional<int> seed;            // --seed N: the engine's random source starts from N
  std::vector<ScriptedClick> clicks;  // --click FRAME:NAME, in the order given
};

// Parses the arguments after the program name. On bad input returns nothing
// and puts the reason into `error` (it names an unknown option as unknown, a
// missing value, a number out of range).
std::optional<ShellOptions> ParseShellOptions(const std::vector<std::string>& args, std::string& error);

// The usage line and one line of meaning per option.
std::string ShellUsage();

// Checks the folders named on the command line before anything is written:
// --package must be an existing folder, --cache an existing folder this user
// can write to, --data a folder or a path one can be created at; --mic-file
// must be an existing, readable file. Empty when all is well, else the reason.
std::string CheckShellFolders(const ShellOptions& options);
