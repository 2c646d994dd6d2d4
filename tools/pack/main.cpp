// pack: builds the install package's packaged assets and the content
// server's folder from a game folder. See tools/pack/README.md.

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "ContentPacker.h"
#include "ContentVerifier.h"
#include "slots/SlotsLint.h"

namespace {

// The option names appear in three places: this text, the kWithValue table and the if chain in
// main. A new option that takes a value has to be entered in all three; a plain switch is handled
// ahead of the table and needs no entry there.
constexpr const char* kUsage = R"(Usage: pack [options]

Builds, from a game folder, the install package's packaged assets and/or the
content server's folder. Same input, same bytes.

  --game DIR          the game folder (default: game)
  --overlay DIR       lay DIR over the game folder (files there replace or add
                      files of the same path); repeatable, in order
  --package DIR       write the packaged assets (DIR/<os>/..., DIR/CSLanguage/)
  --content DIR       write the content-server folder
  --os NAME           platform folder (default: android)
  --revision N        data revision of the hot-update info (default: the
                      channel record's Svn)
  --min-revision N    lowest data revision that may run (default: Svn)
  --version V         newest app version (default: the channel's Version)
  --min-version V     lowest app version that may run (default: Version)
  --timestamp N       the package's time stamp (default: derived from the
                      content, so changed content gives a new stamp)
  --server-url URL    where the content folder is served, ending in "/"
                      (default: http://127.0.0.1:8080/); the info points at
                      URL rev/<revision>/
  --info-path PATH    the info's address path (default:
                      version/upgrade/client_update_config): PATH?channel=Q
                      is served from PATH/Q.txt, else PATH/default.txt
  --local-hotfix NAME also write the local-hotfix info PATH/NAME/HotUpdate.txt
  --app-package FILE  copy an app package to app/<its name>; the info's
                      DownLoadURL points at it unless --download-url is given
  --download-url URL  where a new app package is offered
  --channel Q         write the hot-update info for the channel query value Q
                      ("2001_dev"); repeatable (default: the channel record's)
  --debug-files       also write the developer build's loose copies:
                      <os>/files.txt and every Lua file, plain, in <os>/lua/
  --sign KEY          sign the hot-update info and the file lists with the
                      Ed25519 private key in the PEM file KEY (<file>.sig)
  --verify URL        check a published content server instead of packing:
                      fetch the info at URL?channel=Q (Q: the first --channel,
                      else the game's channel record), its signatures (with
                      --public-key), both file lists and every file they name
                      (MD5), and print the decision and the download plan of
                      a device at --at-revision N (default 0) running
                      --app-version V (default: the channel record's Version)
  --public-key FILE   the Ed25519 public key (PEM) the signatures must match
  --ca-file FILE      a CA certificate to trust for --verify (a test server's)
  --progress / --no-progress
                      show a progress bar (default: when stderr is a terminal)
  -h, --help          show this text

Output folders must be empty or made by an earlier run of pack. A package
folder is cleared first; a content folder keeps the other revisions it holds
(the revision written is cleared) and gets the info last.
The content server's nginx configuration is tools/pack/nginx.conf.in.
)";

// Ends a run whose options cannot be used. main returns the result directly, so exit code 2 means
// a refused command line, while 1 means that the packing or the check itself failed.
int Refuse(const std::string& message) {
  std::fprintf(stderr, "pack: %s\n(pack --help lists the options)\n", message.c_str());
  return 2;
}

// Accepts the text only when from_chars consumes all of it and the value lies between low and
// high, both included; `out` is written on success alone. "42" gives 42, "42x" stops before the x
// and fails, "+5" fails because from_chars takes no plus sign, and a number too large for long
// long fails through the error code.
bool ParseInt(std::string_view text, long long low, long long high, long long& out) {
  long long value = 0;
  const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (code != std::errc() || end != text.data() + text.size() || text.empty()) return false;
  if (value < low || value > high) return false;
  out = value;
  return true;
}

// "1", "1.2", "1.2.10": what every device's version comparison reads (each
// part a 32-bit integer, so at most nine digits here).
bool DottedVersion(std::string_view text) {
  // Digits seen in the current part; a dot closes the part and starts the count again. ".1" fails
  // at its first dot and "1..2" at its second, because the count is still 0 there.
  std::size_t digits = 0;
  for (const char c : text) {
    if (c == '.') {
      if (digits == 0) return false;
      digits = 0;
    } else if (c < '0' || c > '9' || ++digits > 9) {
      // The count goes up inside the condition above, and only for a digit, because the two tests
      // before it short-circuit. "1234567890" therefore fails at its tenth digit.
      return false;
    }
  }
  // A trailing dot leaves the count at 0, so "1." fails here, as does an empty text.
  return digits > 0;
}

}  // namespace

// Reads the options from left to right, then either checks a published server or packs, never both
// in one run. A repeated option replaces its earlier value, except --overlay and --channel, which
// add to their lists in the order given.
int main(int argc, char** argv) {
  pack::PackOptions options;
  pack::VerifyOptions verify;
  // Set before the loop so that --progress and --no-progress can override it; the later of the two
  // wins.
  options.progress = ::isatty(STDERR_FILENO) != 0;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // Help ends the run at once, so options after it are not looked at, while a bad option before
    // it is refused first.
    if (option == "-h" || option == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (option == "--debug-files") {
      options.debugFiles = true;
      continue;
    }
    if (option == "--progress" || option == "--no-progress") {
      options.progress = option == "--progress";
      continue;
    }
    // Looking the name up here, before the next argument is touched, separates an unknown option
    // from a known one whose value is absent. The chain below then sees known names only and needs
    // no final else.
    static constexpr const char* kWithValue[] = {
        "--game",         "--overlay",     "--package",     "--content",      "--os",          "--revision",
        "--min-revision", "--version",     "--min-version", "--timestamp",    "--server-url",  "--download-url",
        "--channel",      "--sign",        "--info-path",   "--local-hotfix", "--app-package", "--verify",
        "--at-revision",  "--app-version", "--public-key",  "--ca-file"};
    bool known = false;
    for (const char* name : kWithValue) known = known || option == name;
    if (!known) return Refuse("unknown option " + option);
    if (i + 1 >= argc) return Refuse(option + " needs a value");
    // The next argument is taken as the value whatever it begins with, which is what lets
    // "--timestamp -5" work.
    const std::string value = argv[++i];
    long long number = 0;
    if (option == "--game") {
      options.game = value;
    } else if (option == "--overlay") {
      options.overlays.emplace_back(value);
    } else if (option == "--package") {
      options.package = value;
    } else if (option == "--content") {
      options.content = value;
    } else if (option == "--os") {
      // The name becomes one folder level under the output folder, so separators and the two dot
      // names are refused: they would lead to another place than a single folder below it.
      if (value.empty() || value.find_first_of("/\\") != std::string::npos || value == "." || value == "..") {
        return Refuse("--os needs a plain folder name, not \"" + value + "\"");
      }
      options.os = value;
    } else if (option == "--revision" || option == "--min-revision") {
      if (!ParseInt(value, 0, INT32_MAX, number))
        return Refuse(option + " needs a whole number >= 0, not \"" + value + "\"");
      (option == "--revision" ? options.revision : options.minRevision) = static_cast<int>(number);
    } else if (option == "--timestamp") {
      // Unlike a revision, a time stamp may be negative: the whole signed 32-bit range is
      // accepted, which keeps the cast below exact.
      if (!ParseInt(value, INT32_MIN, INT32_MAX, number)) {
        return Refuse("--timestamp needs a 32-bit whole number, not \"" + value + "\"");
      }
      options.timestamp = static_cast<std::int32_t>(number);
    } else if (option == "--version" || option == "--min-version") {
      // A version a device cannot compare stops every device's version check.
      if (!DottedVersion(value)) {
        return Refuse(option + " needs a dotted version of whole numbers (1.2.0), not \"" + value + "\"");
      }
      (option == "--version" ? options.version : options.minVersion) = value;
    } else if (option == "--server-url") {
      // The info points at this text followed by rev/<revision>/, so it has to end where a folder
      // name can begin.
      if (value.empty() || value.back() != '/') return Refuse("--server-url must end in \"/\", not \"" + value + "\"");
      options.serverUrl = value;
    } else if (option == "--download-url") {
      options.downloadUrl = value;
    } else if (option == "--channel") {
      options.channels.push_back(value);
    } else if (option == "--sign") {
      options.signKey = value;
    } else if (option == "--info-path") {
      options.infoPath = value;
    } else if (option == "--local-hotfix") {
      options.localHotfixProject = value;
    } else if (option == "--verify") {
      // rfind with a start of 0 can match only at the very beginning, which makes it a prefix
      // test. An empty value fails it too, so a non-empty infoUrl after the loop means that
      // --verify was given.
      if (value.rfind("https://", 0) != 0 && value.rfind("http://", 0) != 0) {
        return Refuse("--verify needs an http or https address, not \"" + value + "\"");
      }
      verify.infoUrl = value;
    } else if (option == "--at-revision") {
      if (!ParseInt(value, 0, INT32_MAX, number))
        return Refuse("--at-revision needs a whole number >= 0, not \"" + value + "\"");
      // The cast loses nothing, because ParseInt has already limited the number to INT32_MAX.
      verify.atRevision = static_cast<int>(number);
    } else if (option == "--app-version") {
      verify.appVersion = value;
    } else if (option == "--public-key" || option == "--ca-file") {
      // With an error_code, is_regular_file returns false on a failed lookup instead of throwing,
      // so an absent file and a folder are refused with the same message.
      std::error_code code;
      if (!std::filesystem::is_regular_file(value, code))
        return Refuse(option + " needs a file, not \"" + value + "\"");
      (option == "--public-key" ? verify.publicKey : verify.caFile) = value;
    } else if (option == "--app-package") {
      // As with the key files, a path that cannot be examined counts as no file.
      std::error_code code;
      if (!std::filesystem::is_regular_file(value, code))
        return Refuse("--app-package needs a file, not \"" + value + "\"");
      options.appPackage = value;
    }
  }
  // The mode is chosen after the whole command line is read, so --verify may stand before or after
  // the --channel and --game options it draws on.
  if (!verify.infoUrl.empty()) {
    if (options.package || options.content)
      return Refuse("--verify checks a server; it packs nothing (no --package or --content)");
    std::string error;
    // --channel and --game are stored in `options`, so the values the check still needs are filled
    // from there. This has to come before VerifyContent, and a failure counts as a refused command
    // line, exit code 2.
    if (!pack::FillVerifyDefaults(options, verify, error)) return Refuse(error);
    if (!pack::VerifyContent(verify, error)) {
      std::fprintf(stderr, "pack: verify FAILED: %s\n", error.c_str());
      return 1;
    }
    std::printf("pack: verified\n");
    return 0;
  }
  if (!options.package && !options.content) return Refuse("give --package DIR, --content DIR or both");
  // A package folder is cleared before it is written, while a content folder keeps its other
  // revisions, so one folder cannot serve as both.
  if (options.package && options.content && *options.package == *options.content) {
    return Refuse("--package and --content must be different folders");
  }
  pack::PackResult result;
  std::string error;
  // `result` is read only after success; on failure `error` is what gets printed.
  if (!pack::Pack(options, result, error)) {
    std::fprintf(stderr, "pack: %s\n", error.c_str());
    return 1;
  }
  // An empty signedFiles list means that nothing was signed, and the line then ends after the time
  // stamp.
  std::printf("pack: %d Lua archive(s), %d bundle(s), time stamp %d%s\n", result.luaArchives, result.bundles,
              result.timestamp, result.signedFiles.empty() ? "" : ", signed");
  // Authoring checks of the game's slot boards and tween calls: reported, not fatal.
  for (const std::string& finding : SlotsLint::CheckGameFolder(options.game / "Resources", options.game / "lua")) {
    // Findings leave the exit code at 0, so a script that looks only at the code does not notice
    // them. The paths checked lie in the game folder itself; files laid over it with --overlay are
    // outside these checks.
    std::fprintf(stderr, "pack: warning: %s\n", finding.c_str());
  }
  return 0;
}
