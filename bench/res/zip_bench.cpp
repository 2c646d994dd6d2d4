// First-run extraction of packaged archives: the shell's unpacking
// (ZipUtils::DecompressFileGZip of every archive named in ZipInfo.txt into
// the Lua or bundle folder) next to `unzip -o -q` of the same archives into
// the same kind of fresh folder, in the same run. Reported as a ratio
// (unzip time / shell time: above 1 the shell is faster).
//
// Two packages are measured, both built by tools/pack in this run:
//   demo    the demo game as it is (a few small archives)
//   scaled  the demo game with generated scripts laid over it (thousands of
//           files, tens of megabytes, half scrambled and half plain data),
//           the size of a real game's first start
//
// Usage: res_zip_bench --pack PATH [--game DIR] [--rounds N] [--quick]

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "boot/VersionFiles.h"
#include "engine/fs/fs.h"
#include "engine/log/log.h"
#include "res/ZipUtils.h"

extern char** environ;

namespace {

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "res_zip_bench: %s\n", what.c_str());
  std::exit(1);
}

int Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Archive {
  stdfs::path file;
  std::string folder;  // "lua" or "AssetBundle"
};

std::vector<Archive> PackagedArchives(const stdfs::path& package) {
  const auto text = kelvo::fs::ReadFile(package / "android" / "ZipInfo.txt");
  if (!text) Fail("no ZipInfo.txt in " + package.string());
  const auto paths = VersionFiles::ParseZipInfo(*text);
  if (!paths) Fail("ZipInfo.txt is not a list of paths");
  std::vector<Archive> archives;
  for (const auto& path : *paths) {
    archives.push_back({package / path, path.find("/ab/") != std::string::npos ? "AssetBundle" : "lua"});
  }
  return archives;
}

double ShellRun(const std::vector<Archive>& archives, const stdfs::path& out) {
  const auto start = Clock::now();
  for (const auto& archive : archives) {
    if (ZipUtils::DecompressFileGZip(archive.file.string(), (out / archive.folder).string()) !=
        DecompressReturnCode::OK) {
      Fail("the shell could not unpack " + archive.file.string());
    }
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double UnzipRun(const std::vector<Archive>& archives, const stdfs::path& out) {
  const auto start = Clock::now();
  for (const auto& archive : archives) {
    if (Spawn({"unzip", "-o", "-q", archive.file.string(), "-d", (out / archive.folder).string()}) != 0) {
      Fail("unzip could not unpack " + archive.file.string());
    }
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::map<std::string, std::uintmax_t> Sizes(const stdfs::path& root) {
  std::map<std::string, std::uintmax_t> sizes;
  for (const auto& item : stdfs::recursive_directory_iterator(root)) {
    if (item.is_regular_file()) sizes[stdfs::relative(item.path(), root).string()] = item.file_size();
  }
  return sizes;
}

// Script-like text: lines of a small vocabulary, compressing about as well
// as real scripts.
void GenerateScripts(const stdfs::path& overlay, int folders, int filesPerFolder, std::size_t bytesPerFile) {
  static const char* kWords[] = {"local",  "function", "return", "end",     "if", "then",   "self", "table.insert",
                                 "player", "card",     "score",  "for",     "in", "ipairs", "nil",  "true",
                                 "false",  "=",        "..",     "(",       ")",  "{",      "}",    "seat",
                                 "round",  "deck",     "hand",   "tostring"};
  std::mt19937 random(20261224);
  for (int f = 0; f < folders; ++f) {
    // Every other folder lies in a plain (unscrambled, well compressing) data
    // folder; the rest are scrambled scripts, which hardly compress.
    const std::string module = "Module" + std::to_string(f);
    const stdfs::path folder =
        f % 2 == 0 ? overlay / "lua" / module / "Logic" : overlay / "lua/Game/Logic/Data" / module;
    stdfs::create_directories(folder);
    for (int i = 0; i < filesPerFolder; ++i) {
      std::string text;
      while (text.size() < bytesPerFile) {
        for (int w = 0; w < 9; ++w) {
          text += kWords[random() % (sizeof kWords / sizeof *kWords)];
          text += ' ';
        }
        text += std::to_string(random() % 1000) + "\n";
      }
      std::ofstream(folder / ("Part" + std::to_string(i) + ".lua"), std::ios::binary) << text;
    }
  }
}

struct Figures {
  double shellBest = 1e9, unzipBest = 1e9;
  std::vector<double> ratios;
};

Figures Measure(const std::vector<Archive>& archives, const stdfs::path& scratch, int rounds) {
  Figures figures;
  for (int round = 0; round < rounds; ++round) {
    // Alternate who goes first, so neither always finds a warmer cache.
    double shell = 0, unzip = 0;
    for (int turn = 0; turn < 2; ++turn) {
      const bool shellTurn = (round + turn) % 2 == 0;
      const stdfs::path out = scratch / (shellTurn ? "shell" : "unzip");
      stdfs::remove_all(out);
      stdfs::create_directories(out);  // unzip -d makes one folder level only
      (shellTurn ? shell : unzip) = shellTurn ? ShellRun(archives, out) : UnzipRun(archives, out);
    }
    figures.shellBest = std::min(figures.shellBest, shell);
    figures.unzipBest = std::min(figures.unzipBest, unzip);
    figures.ratios.push_back(unzip / shell);
  }
  if (Sizes(scratch / "shell") != Sizes(scratch / "unzip")) Fail("the shell and unzip unpacked different files");
  return figures;
}

void Report(const char* name, const std::vector<Archive>& archives, const stdfs::path& scratch, int rounds) {
  std::uintmax_t packed = 0;
  for (const auto& archive : archives) packed += stdfs::file_size(archive.file);
  const Figures figures = Measure(archives, scratch, rounds);
  std::uintmax_t unpacked = 0;
  std::size_t files = 0;
  for (const auto& [name, size] : Sizes(scratch / "shell")) {
    unpacked += size;
    ++files;
  }
  std::vector<double> ratios = figures.ratios;
  std::sort(ratios.begin(), ratios.end());
  std::printf(
      "%-7s %3zu archives, %6zu files, %8.2f MB packed, %8.2f MB unpacked | shell best %8.2f ms, unzip best %8.2f ms"
      " | ratio best/best %.2f, median %.2f (range %.2f-%.2f, %d rounds)\n",
      name, archives.size(), files, packed / 1048576.0, unpacked / 1048576.0, figures.shellBest * 1000,
      figures.unzipBest * 1000, figures.unzipBest / figures.shellBest, ratios[ratios.size() / 2], ratios.front(),
      ratios.back(), rounds);
}

}  // namespace

int main(int argc, char** argv) {
  std::string packTool;
  stdfs::path game = "game";
  int rounds = 9;
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "-h" || option == "--help") {
      std::puts(
          "Usage: res_zip_bench --pack PATH [--game DIR] [--rounds N] [--quick]\n"
          "First-run extraction by the shell next to unzip -o -q of the same archives (ratio > 1: shell faster).");
      return 0;
    }
    if (option == "--quick") {
      quick = true;
      continue;
    }
    if ((option == "--pack" || option == "--game" || option == "--rounds") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (option == "--pack") packTool = value;
      if (option == "--game") game = value;
      if (option == "--rounds") {
        char* end = nullptr;
        const long parsed = std::strtol(value.c_str(), &end, 10);
        if (*end != '\0' || parsed < 1 || parsed > 1000) Fail("--rounds needs a number from 1 to 1000, not " + value);
        rounds = static_cast<int>(parsed);
      }
      continue;
    }
    Fail("unknown option " + option + " (see --help)");
  }
  if (packTool.empty()) Fail("give --pack PATH (build/default/tools/pack/pack)");
  if (!stdfs::is_directory(game)) Fail(game.string() + " is not a folder");
  kelvo::Log::SetEnabled(false);

  char pattern[] = "/tmp/res-zip-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) Fail("cannot make a scratch folder");
  const stdfs::path scratch = pattern;
  const stdfs::path overlay = scratch / "overlay";
  if (quick) {
    GenerateScripts(overlay, 8, 60, 4096);
  } else {
    GenerateScripts(overlay, 24, 150, 6144);
  }
  if (Spawn({packTool, "--game", game.string(), "--package", (scratch / "demo").string(), "--no-progress"}) != 0 ||
      Spawn({packTool, "--game", game.string(), "--overlay", overlay.string(), "--package",
             (scratch / "scaled").string(), "--no-progress"}) != 0) {
    Fail("pack failed");
  }
  Report("demo", PackagedArchives(scratch / "demo"), scratch / "run-demo", rounds * 3);
  Report("scaled", PackagedArchives(scratch / "scaled"), scratch / "run-scaled", rounds);
  stdfs::remove_all(scratch);
  return 0;
}
