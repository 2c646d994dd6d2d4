/*
 * Turns the command line into a ShellOptions and then checks the paths it names against the disk.
 * One table drives both parsing and help: ParseShellOptions finds an option's entry there, takes
 * the next argument if the entry wants a value, and lets the entry's function write into the
 * options. The small parsers and the checks share one convention: an empty string means success,
 * other text is the reason for refusal. Parsing touches no files; CheckShellFolders runs
 * afterwards on the parsed result, skips paths left empty as not given, and stops at the first
 * reason.
 */
#include "PlayerOptions.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Reads `text` as a whole number into `out`; the reason on failure.
std::string ParseCount(const std::string& text, int& out) {
  // Parsed wider than int so that a value just above INT_MAX is still read and gets the clearer
  // message: 3000000000 fits here, exceeds 2147483647 and is reported as too large.
  long long value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range || (result.ec == std::errc() && value > INT_MAX)) {
    return text + " is too large (at most " + std::to_string(INT_MAX) + ")";
  }
  // from_chars stops at the first character it cannot use, so the end pointer must be checked too:
  // "12x" yields 12 with the pointer at "x" and is refused. Empty text, a leading space and a
  // leading "+" fail as well, and "-5" parses but is below 0.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 0) {
    return "needs a whole number of at least 0, not \"" + text + "\"";
  }
  // Written only after every test has passed, so a refused text leaves the caller's value as it
  // was.
  out = static_cast<int>(value);
  return {};
}

// Reads a decimal number with a point whatever the locale is, for example "0.02". Unlike
// ParseCount it refuses 0, which is the field's starting value and so stands for an option that
// was not given.
std::string ParseSeconds(const std::string& text, double& out) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
  if (result.ec == std::errc::result_out_of_range) return text + " is out of range";
  // from_chars accepts "inf" and "nan" as numbers, so the finite test is needed beside the range
  // test; a NaN would pass "out <= 0" because comparisons with it are false.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(out) || out <= 0) {
    return "needs a positive number of seconds, not \"" + text + "\"";
  }
  return {};
}

// Refusing an empty value keeps the empty string free to mean "not given", which CheckShellFolders
// and CheckOptionFiles rely on when they decide what to check.
std::string NotEmpty(const std::string& text, std::string& out) {
  if (text.empty()) return "needs a non-empty value";
  out = text;
  return {};
}

// "ADDRESS:PORT", split at the last colon so that "::1:7000" works; the
// address may also be written in brackets ("[::1]:7000").
std::string ParseServer(const std::string& text, std::string& address, int& port) {
  const std::size_t colon = text.rfind(':');
  const std::string usage = "needs ADDRESS:PORT (for example 127.0.0.1:7000), not \"" + text + "\"";
  // A colon at position 0, as in ":7000", leaves no address, so it is refused like a missing
  // colon.
  if (colon == std::string::npos || colon == 0) return usage;
  std::string host = text.substr(0, colon);
  // For "[::1]:7000" the last colon is at 5, the host part is "[::1]", and stripping the brackets
  // gives "::1". The test for emptiness comes after this step because "[]" becomes empty only
  // here.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty()) return usage;
  const std::string portText = text.substr(colon + 1);
  int value = 0;
  const auto result = std::from_chars(portText.data(), portText.data() + portText.size(), value);
  // Port 0 is refused, which lets a gameServerPort of 0 mean that no server was given. Text after
  // the digits and an empty port part fail here too.
  if (result.ec != std::errc() || result.ptr != portText.data() + portText.size() || value < 1 || value > 65535) {
    return "needs a port from 1 to 65535 after the colon, not \"" + portText + "\"";
  }
  // Address and port are stored together once both are valid, so a refusal never leaves a new
  // address with an old port.
  address = host;
  port = value;
  return {};
}

// Splits at the first "x" and reads both sides with ParseCount, replacing its reasons with one
// message for the whole value. "1280x720" gives 1280 and 720; "1280x720x2" fails because the
// second part is "720x2".
std::string ParseWindowSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find('x');
  int w = 0, h = 0;
  if (x == std::string::npos || !ParseCount(text.substr(0, x), w).empty() ||
      !ParseCount(text.substr(x + 1), h).empty() || w < 1 || h < 1 || w > 8192 || h > 8192) {
    return "needs WIDTHxHEIGHT (each 1..8192), not \"" + text + "\"";
  }
  width = w;
  height = h;
  return {};
}

// Collects the frames in a local list and replaces the old list only when all of them are valid,
// so giving the option twice keeps the later list instead of joining both. Order and duplicates
// are kept.
std::string ParseFrameList(const std::string& text, std::vector<int>& out) {
  std::vector<int> frames;
  std::size_t start = 0;
  // The "<=" makes an empty last piece count as a piece, so "" and "1," are refused. With "1,30"
  // the pieces start at 0 and 2, then start becomes 5, past the size of 4, and the loop ends.
  while (start <= text.size()) {
    // When no comma is left, find returns npos; min turns that into the end of the text, so the
    // last piece needs no special case and "comma + 1" cannot wrap around to 0.
    const std::size_t comma = std::min(text.find(',', start), text.size());
    int frame = 0;
    if (!ParseCount(text.substr(start, comma - start), frame).empty() || frame < 1) {
      return "needs frame numbers of at least 1 separated by commas, not \"" + text + "\"";
    }
    frames.push_back(frame);
    start = comma + 1;
  }
  out = std::move(frames);
  return {};
}

// "FRAME:NAME": a click at frame FRAME (at least 1) on the active object of
// that name, or at that path ("Root/Child/...").
std::string ParseClick(const std::string& text, std::vector<ScriptedClick>& out) {
  // The first colon ends the frame number, so the name may itself contain colons: "30:A:B" is
  // frame 30 and name "A:B".
  const std::size_t colon = text.find(':');
  int frame = 0;
  if (colon == std::string::npos || !ParseCount(text.substr(0, colon), frame).empty() || frame < 1 ||
      colon + 1 == text.size()) {
    return "needs FRAME:NAME (a frame of at least 1 and an object's name or Root/Child path), not \"" +
           text.substr(0, 80) + "\"";
  }
  // Appends instead of replacing, which is what makes the option repeatable; the clicks stay in
  // command-line order.
  out.push_back({frame, text.substr(colon + 1)});
  return {};
}

// One row of the option table. The parser and the usage text both read it, so a new option needs
// just a row here and a field in ShellOptions to be parsed and listed.
struct Option {
  const char* name;
  const char* alias;  // or nullptr
  // Also steers parsing: when it is not null, ParseShellOptions consumes the next argument as the
  // value, otherwise it passes an empty string to apply.
  const char* value;  // shown in the usage; nullptr for a switch
  const char* meaning;
  // Takes the value (empty for a switch); returns the reason it is refused.
  std::function<std::string(ShellOptions&, const std::string&)> apply;
};

// The table is built on the first call and never changes afterwards, so the pointers FindOption
// hands out stay valid. Its order is the order of the help text.
const std::vector<Option>& Options() {
  static const std::vector<Option> options = {
      {"--package", nullptr, "DIR", "the install package's packaged assets (an existing folder)",
       [](ShellOptions& o, const std::string& v) { return NotEmpty(v, o.packageDir); }},
      {"--data", nullptr, "DIR", "persistent data (created when missing)",
       [](ShellOptions& o, const std::string& v) { return NotEmpty(v, o.dataDir); }},
      {"--cache", nullptr, "DIR", "temporary cache (an existing, writable folder)",
       [](ShellOptions& o, const std::string& v) { return NotEmpty(v, o.cacheDir); }},
      {"--settings", nullptr, "FILE", "build settings JSON overriding the compiled-in channel settings",
       [](ShellOptions& o, const std::string& v) { return NotEmpty(v, o.settingsFile); }},
      {"--headless", nullptr, nullptr, "run without a window",
       [](ShellOptions& o, const std::string&) {
         // A switch has nothing to refuse, so it returns the empty string that means success.
         o.headless = true;
         return std::string();
       }},
      {"--frames", nullptr, "N", "stop after N frames (0, the default: run until quit)",
       [](ShellOptions& o, const std::string& v) { return ParseCount(v, o.frames); }},
      {"--fixed-dt", nullptr, "SECONDS", "step every frame by exactly SECONDS instead of real time",
       [](ShellOptions& o, const std::string& v) { return ParseSeconds(v, o.fixedDt); }},
      {"--run-scripts", nullptr, nullptr, "developer: enter the run state at once (the scripts start; no boot)",
       [](ShellOptions& o, const std::string&) {
         o.runScripts = true;
         return std::string();
       }},
      {"--ca-file", nullptr, "FILE", "trust this CA (PEM) beside the system's for this run (the boot's content server)",
       [](ShellOptions& o, const std::string& v) { return NotEmpty(v, o.caFile); }},
      {"--reachability", nullptr, "wifi|mobile|none",
       "the network the device reports (the boot's mobile-data and no-network branches)",
       [](ShellOptions& o, const std::string& v) {
         // The three words are matched exactly, including case; the caller later compares the
         // stored word with the same three, and an empty field leaves the reported network alone.
         if (v != "wifi" && v != "mobile" && v != "none") return "needs wifi, mobile or none, not \"" + v + "\"";
         o.reachability = v;
         return std::string();
       }},
      {"--log", nullptr, nullptr, "write the engine log (standard error) without turning developer mode on",
       [](ShellOptions& o, const std::string&) {
         o.log = true;
         return std::string();
       }},
      {"--quit-after-boot", nullptr, nullptr, "end in the frame after the boot entered the run state (tests, timings)",
       [](ShellOptions& o, const std::string&) {
         o.quitAfterBoot = true;
         return std::string();
       }},
      {"--answer-dialogs", nullptr, "confirm|cancel,...",
       "tests: press these buttons on the boot's dialogs, one per dialog shown, in turn",
       [](ShellOptions& o, const std::string& v) {
         std::vector<std::string> answers;
         std::size_t start = 0;
         // Splits as ParseFrameList does: "confirm,cancel" gives two answers, while an empty
         // piece, as in "confirm,", matches neither word and refuses the whole value.
         while (start <= v.size()) {
           const std::size_t comma = std::min(v.find(',', start), v.size());
           const std::string answer = v.substr(start, comma - start);
           if (answer != "confirm" && answer != "cancel") {
             return "needs confirm or cancel separated by commas, not \"" + v + "\"";
           }
           answers.push_back(answer);
           start = comma + 1;
         }
         o.dialogAnswers = std::move(answers);
         return std::string();
       }},
      {"--host-scenario", nullptr, "FILE", "scripted native host answers from this JSON scenario",
       [](ShellOptions& o, const std::string& v) { return NotEmpty(v, o.hostScenario); }},
      {"--record-host", nullptr, "FILE", "write every native host and SDK call of the run as a skeleton scenario",
       [](ShellOptions& o, const std::string& v) { return NotEmpty(v, o.recordHost); }},
      {"--record-net", nullptr, "FILE", "record what the network bridge hands the scripts, frame by frame",
       [](ShellOptions& o, const std::string& v) { return NotEmpty(v, o.recordNet); }},
      {"--replay-net", nullptr, "FILE", "replay such a recording in the same frames, without a server",
       [](ShellOptions& o, const std::string& v) { return NotEmpty(v, o.replayNet); }},
      {"--mic-file", nullptr, "WAV", "the microphone hears this WAV file (in real time) instead of an audio device",
       [](ShellOptions& o, const std::string& v) { return NotEmpty(v, o.micFile); }},
      {"--game-server", nullptr, "ADDRESS:PORT",
       "the game server the scripts connect to (AppConst.SocketAddress/SocketPort)",
       [](ShellOptions& o, const std::string& v) { return ParseServer(v, o.gameServerAddress, o.gameServerPort); }},
      {"--dump-lua-api", nullptr, "DIR",
       "write the scripts' API annotations (Lua language server format) into DIR and exit",
       [](ShellOptions& o, const std::string& v) { return NotEmpty(v, o.dumpLuaApi); }},
      {"--window", nullptr, "WxH", "the window's size in pixels (default 1280x720; also the screen when headless)",
       [](ShellOptions& o, const std::string& v) { return ParseWindowSize(v, o.windowWidth, o.windowHeight); }},
      {"--snapshot", nullptr, "DIR", "save the screen as DIR/frame-NNNNNN.png at the chosen frames",
       [](ShellOptions& o, const std::string& v) { return NotEmpty(v, o.snapshotDir); }},
      {"--snapshot-frames", nullptr, "N,N,...", "the frames --snapshot saves (default: the last of --frames, else 30)",
       [](ShellOptions& o, const std::string& v) { return ParseFrameList(v, o.snapshotFrames); }},
      {"--seed", nullptr, "N", "seed the engine's random source with N, so a run replays the same draws",
       [](ShellOptions& o, const std::string& v) {
         // Goes through a local because the field is optional: it stays unset when the text is
         // refused or the option is absent, so a seed of 0 can be told from no seed.
         int seed = 0;
         std::string why = ParseCount(v, seed);
         if (why.empty()) o.seed = seed;
         return why;
       }},
      {"--click", nullptr, "FRAME:NAME",
       "click the widget of that name (or Root/Child path) in frame FRAME through "
       "the event camera, as the mouse would (repeatable)",
       [](ShellOptions& o, const std::string& v) { return ParseClick(v, o.clicks); }},
      {"--help", "-h", nullptr, "print this help and exit",
       [](ShellOptions& o, const std::string&) {
         o.help = true;
         return std::string();
       }},
  };
  return options;
}

const Option* FindOption(const std::string& name) {
  for (const Option& option : Options()) {
    // The null test must come first, since comparing a std::string with a null pointer is
    // undefined behaviour and most rows have no alias.
    if (name == option.name || (option.alias && name == option.alias)) return &option;
  }
  return nullptr;
}

// A folder the current user can create files in. Tried for real: the
// permission bits say nothing for root or a read-only mount.
bool Writable(const fs::path& folder) {
  // mkstemp replaces the six X at the end in place, so it needs a writable buffer, and creates a
  // new file under a name not in use. An existing file in the folder is therefore never
  // overwritten by the probe.
  std::string probe = (folder / ".shell-write-probe-XXXXXX").string();
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

// Checks from the general to the particular, so that the message names the first thing that is
// wrong. The error_code overloads report a failed lookup as false instead of throwing.
std::string CheckExistingFolder(const char* option, const std::string& path, bool mustWrite) {
  std::error_code error;
  if (!fs::exists(path, error)) return std::string(option) + " " + path + ": no such folder";
  if (!fs::is_directory(path, error)) return std::string(option) + " " + path + ": not a folder";
  // A folder needs the read bit to be listed and the execute bit to reach the files inside it, so
  // both are asked for.
  if (::access(path.c_str(), R_OK | X_OK) != 0) return std::string(option) + " " + path + ": cannot be read";
  if (mustWrite && !Writable(path)) return std::string(option) + " " + path + ": cannot be written";
  return {};
}

// Unlike CheckOptionFile it refuses a missing file, and it sets no limit on the size. Callers that
// need both run this one first.
std::string CheckExistingFile(const char* option, const std::string& path) {
  std::error_code error;
  if (!fs::exists(path, error)) return std::string(option) + " " + path + ": no such file";
  if (fs::is_directory(path, error)) return std::string(option) + " " + path + ": a folder, not a file";
  // A device or a pipe would be read forever.
  if (!fs::is_regular_file(path, error)) return std::string(option) + " " + path + ": not a regular file";
  if (::access(path.c_str(), R_OK) != 0) return std::string(option) + " " + path + ": cannot be read";
  return {};
}

// Option files are read whole (settings, host scenario) or line by line
// (network recording): a device, a pipe or a huge file would hang the start
// or run it out of memory.
constexpr std::uintmax_t kOptionFileCap = 16u << 20;
// Written as MiB shifted to bytes: 256u << 20 is 268435456. CheckOptionFile shifts back by 20 for
// its message, so a cap should stay a whole number of MiB.
constexpr std::uintmax_t kRecordingCap = 256u << 20;
constexpr std::uintmax_t kSoundFileCap = 256u << 20;  // the --mic-file WAV, read whole

// An option file that exists must be a regular file of at most `cap` bytes;
// a missing one is left to its reader, which names it.
std::string CheckOptionFile(const char* option, const std::string& path, std::uintmax_t cap) {
  std::error_code error;
  // Asked once and used for both tests below. It follows symbolic links, so a link to a regular
  // file is accepted.
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) return {};
  if (!fs::is_regular_file(status)) return std::string(option) + " " + path + ": not a regular file";
  // Sets the error afresh, so the test below is about reading the size and not about the earlier
  // status call. A file of exactly `cap` bytes still passes.
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return std::string(option) + " " + path + ": cannot be read";
  if (size > cap) {
    return std::string(option) + " " + path + ": " + std::to_string(size) + " bytes, more than the " +
           std::to_string(cap >> 20) + " MiB such a file may have";
  }
  return {};
}

// The CA file must hold a PEM certificate: anything else would make every
// request of the boot fail TLS, far from the option that caused it.
std::string CheckCaFile(const std::string& path) {
  // Existence comes first because CheckOptionFile lets a missing file pass; the size limit comes
  // next because the whole file is then read into memory.
  if (auto reason = CheckExistingFile("--ca-file", path); !reason.empty()) return reason;
  if (auto reason = CheckOptionFile("--ca-file", path, kOptionFileCap); !reason.empty()) return reason;
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Looks for the opening marker anywhere, so text before the certificate is allowed. The
  // certificate itself is not parsed here.
  if (text.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
    return "--ca-file " + path + ": holds no PEM certificate (\"-----BEGIN CERTIFICATE-----\")";
  }
  return {};
}

// The recording is written while the shell runs: its folder must exist and
// take files, and the path must not name a folder or a device.
std::string CheckRecordTarget(const std::string& path) {
  std::error_code error;
  // Made absolute so that a bare name has a folder to check: the parent of "net.rec" alone would
  // be an empty path, while here it is the current folder.
  const fs::path target = fs::absolute(path, error);
  const fs::file_status status = fs::status(target, error);
  // A target that does not exist yet passes, since it will be created; an existing regular file
  // passes too.
  if (fs::exists(status) && !fs::is_regular_file(status)) return "--record-net " + path + ": not a regular file";
  const fs::path folder = target.parent_path();
  if (!fs::is_directory(folder, error)) return "--record-net " + path + ": no folder " + folder.string();
  if (!Writable(folder)) return "--record-net " + path + ": " + folder.string() + " cannot be written";
  return {};
}

// Covers the options that name files other than the microphone and CA files, which
// CheckShellFolders handles itself. Input files go through the size check, the recording target
// through the folder check.
std::string CheckOptionFiles(const ShellOptions& options) {
  if (!options.settingsFile.empty()) {
    if (auto reason = CheckOptionFile("--settings", options.settingsFile, kOptionFileCap); !reason.empty())
      return reason;
  }
  if (!options.hostScenario.empty()) {
    if (auto reason = CheckOptionFile("--host-scenario", options.hostScenario, kOptionFileCap); !reason.empty()) {
      return reason;
    }
  }
  if (!options.replayNet.empty()) {
    if (auto reason = CheckOptionFile("--replay-net", options.replayNet, kRecordingCap); !reason.empty()) return reason;
  }
  if (!options.recordNet.empty()) return CheckRecordTarget(options.recordNet);
  return {};
}

// The data folder may be new: then its nearest existing parent must take it.
std::string CheckDataFolder(const std::string& path) {
  std::error_code error;
  // Absolute first, so that the walk upwards also works for a relative path such as "data", whose
  // own parent path would be empty.
  fs::path probe = fs::absolute(path, error);
  if (fs::exists(probe, error)) {
    if (!fs::is_directory(probe, error)) return "--data " + path + ": not a folder";
    return Writable(probe) ? std::string() : "--data " + path + ": cannot be written";
  }
  // Climbs until something exists: for /srv/new/data with just /srv present it tries /srv/new,
  // then stops at /srv, and that is the folder that must be writable. Nothing is created on the
  // way.
  while (!probe.empty() && !fs::exists(probe, error)) {
    // The root is its own parent, so without this test a root that cannot be looked up would keep
    // the loop running forever.
    if (probe == probe.parent_path()) break;
    probe = probe.parent_path();
  }
  // The nearest existing ancestor can be a file, as for "notes.txt/data", and no folder can be
  // created below that.
  if (!fs::is_directory(probe, error)) return "--data " + path + ": " + probe.string() + " is not a folder";
  if (!Writable(probe)) return "--data " + path + ": cannot be created in " + probe.string();
  return {};
}

}  // namespace

std::string ShellUsage() {
  std::string text =
      "usage: shell [options]\n\nRuns the shell on an install package: the frame loop with the root object\n"
      "\"VarorAdiviz\" in the main scene \"Game\".\n\noptions:\n";
  for (const Option& option : Options()) {
    std::string left = std::string("  ") + option.name;
    if (option.alias) left += std::string(", ") + option.alias;
    if (option.value) left += std::string(" ") + option.value;
    // Pads the left part to a column of 22 characters: "  --help, -h" has 12 and gets 10 spaces. A
    // longer part such as "  --game-server ADDRESS:PORT", with 28, or one of exactly 22 gets two
    // spaces instead, so it never touches the meaning.
    if (left.size() < 22)
      left.resize(22, ' ');
    else
      left += "  ";
    text += left + option.meaning + "\n";
  }
  return text;
}

// Goes through the arguments from left to right and gives up at the first bad one, so `error`
// holds one reason. A repeated option applies again in order: for most the later value wins, while
// --click adds to its list.
std::optional<ShellOptions> ParseShellOptions(const std::vector<std::string>& args, std::string& error) {
  ShellOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    const Option* option = FindOption(name);
    if (!option) {
      // rfind with position 0 can match at the start alone, so this is a "begins with a dash" test
      // that does not search the rest of the text.
      error = name.rfind('-', 0) == 0 ? "unknown option " + name : "unexpected argument " + name;
      return std::nullopt;
    }
    std::string value;
    if (option->value) {
      if (i + 1 >= args.size()) {
        error = name + " needs a value (" + option->value + ")";
        return std::nullopt;
      }
      // Steps over the value so the loop does not take it for an option. It is taken whatever it
      // looks like, so a file name that begins with a dash can be given.
      value = args[++i];
    }
    if (std::string reason = option->apply(options, value); !reason.empty()) {
      error = name + " " + reason;
      return std::nullopt;
    }
  }
  // Tested after the loop because the two options may come in either order.
  if (!options.recordNet.empty() && !options.replayNet.empty()) {
    error = "--record-net and --replay-net cannot be used together";
    return std::nullopt;
  }
  return options;
}

std::string CheckShellFolders(const ShellOptions& options) {
  if (!options.packageDir.empty()) {
    // The package is just read, so it needs no write probe; the cache below does.
    if (auto reason = CheckExistingFolder("--package", options.packageDir, false); !reason.empty()) return reason;
  }
  if (!options.cacheDir.empty()) {
    if (auto reason = CheckExistingFolder("--cache", options.cacheDir, true); !reason.empty()) return reason;
  }
  if (!options.micFile.empty()) {
    if (auto reason = CheckExistingFile("--mic-file", options.micFile); !reason.empty()) return reason;
    // Runs second because it passes a missing file, which the existence check above has already
    // refused.
    if (auto reason = CheckOptionFile("--mic-file", options.micFile, kSoundFileCap); !reason.empty()) return reason;
  }
  if (auto reason = CheckOptionFiles(options); !reason.empty()) return reason;
  if (!options.caFile.empty()) {
    if (auto reason = CheckCaFile(options.caFile); !reason.empty()) return reason;
  }
  // Last, so its result can be returned as the result of the whole check.
  if (!options.dataDir.empty()) return CheckDataFolder(options.dataDir);
  return {};
}
