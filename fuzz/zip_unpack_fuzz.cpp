// Unpacking of untrusted archive bytes (a downloaded or damaged zip): any
// input ends in a result code, never a crash or a hang, and nothing lands
// outside the output folder.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/app/application.h"
#include "engine/log/log.h"
#include "res/ZipUtils.h"

namespace {

namespace stdfs = std::filesystem;

struct Scratch {
  stdfs::path root;
  Scratch() {
    char pattern[] = "/tmp/zip-unpack-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    root = pattern;
    // Crash reports of failed unpackings go to the scratch folder.
    kelvo::Application::SetTemporaryCachePath((root / "cache").string());
    kelvo::Log::SetEnabled(false);
    // A fixed, ample free space: the query itself is not under test.
    ZipUtils::SetFreeSpaceQuery([](const stdfs::path&) { return std::optional<std::uint64_t>(1ull << 34); });
  }
  ~Scratch() {
    std::error_code ignored;
    stdfs::remove_all(root, ignored);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  const stdfs::path out = scratch.root / "box" / "out";
  std::error_code ignored;
  stdfs::create_directories(out, ignored);
  const auto code = ZipUtils::DecompressFileGZipBytes(
      std::string_view(reinterpret_cast<const char*>(data), size), out.string());
  if (code != DecompressReturnCode::OK && code != DecompressReturnCode::FileError &&
      code != DecompressReturnCode::SpaceNotEnough) {
    std::abort();
  }
  // Only the output folder may have grown: "box" holds nothing else.
  for (const auto& item : stdfs::directory_iterator(scratch.root / "box")) {
    if (item.path() != out) std::abort();
  }
  stdfs::remove_all(scratch.root / "box", ignored);
  stdfs::remove_all(scratch.root / "cache", ignored);
  return 0;
}
