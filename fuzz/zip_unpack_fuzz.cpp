// Unpacking of untrusted archive bytes (a downloaded or damaged zip): any
// input ends in a result code, never a crash or a hang, and nothing lands
// outside the output folder: the whole scratch tree around it is compared
// before and after. An absolute entry name would land outside the scratch
// tree: the seeds hold one naming kEscapeProbe, which must never appear.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "engine/app/application.h"
#include "engine/log/log.h"
#include "res/ZipUtils.h"

namespace {

namespace stdfs = std::filesystem;

constexpr const char* kEscapeProbe = "/tmp/zip-unpack-fuzz-escaped";

struct Scratch {
  stdfs::path root;
  Scratch() {
    char pattern[] = "/tmp/zip-unpack-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    root = pattern;
    // Crash reports of failed unpackings go to the scratch folder.
    kelvo::Application::SetTemporaryCacheFolder((root / "cache").string());
    kelvo::Log::SetEnabled(false);
    // A fixed, ample free space: the query itself is not under test.
    ZipUtils::SetFreeSpaceQuery([](const stdfs::path&) { return std::optional<std::uint64_t>(1ull << 34); });
  }
  ~Scratch() {
    std::error_code ignored;
    stdfs::remove_all(root, ignored);
  }
};

// Everything in the scratch tree, folders included, as paths relative to it.
std::set<stdfs::path> TreeOf(const stdfs::path& root) {
  std::set<stdfs::path> paths;
  std::error_code error;
  for (auto it = stdfs::recursive_directory_iterator(root, stdfs::directory_options::none, error);
       !error && it != stdfs::recursive_directory_iterator(); it.increment(error)) {
    paths.insert(it->path().lexically_relative(root));
  }
  return paths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  // The output sits several folders deep, so an entry that climbs out by one
  // level or by several still lands inside the scratch tree and is seen.
  const stdfs::path inside = stdfs::path("a") / "b" / "c" / "d" / "out";
  const stdfs::path out = scratch.root / inside;
  std::error_code ignored;
  stdfs::create_directories(out, ignored);
  const std::set<stdfs::path> before = TreeOf(scratch.root);
  const auto code =
      ZipUtils::DecompressFileGZipBytes(std::string_view(reinterpret_cast<const char*>(data), size), out.string());
  if (code != DecompressReturnCode::OK && code != DecompressReturnCode::FileError &&
      code != DecompressReturnCode::SpaceNotEnough) {
    std::abort();
  }
  if (stdfs::exists(kEscapeProbe, ignored)) std::abort();
  // Only the output folder (and the crash reports) may have grown.
  for (const stdfs::path& path : TreeOf(scratch.root)) {
    if (before.contains(path)) continue;
    const auto first = path.begin();
    const bool inOutput = std::mismatch(inside.begin(), inside.end(), path.begin(), path.end()).first == inside.end();
    if (!inOutput && *first != "cache") std::abort();
  }
  stdfs::remove_all(scratch.root / "a", ignored);
  stdfs::remove_all(scratch.root / "cache", ignored);
  return 0;
}
