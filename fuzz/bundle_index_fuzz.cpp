// Asset bundles from outside (downloaded, or damaged on disk): any bytes in
// the bundle file give an open bundle or nothing with an error line, never a
// crash; every asset of a bundle that opens loads or fails cleanly. The
// index ("bundle.json" inside the zip) is the part under test: records of
// any shape and depth.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/bundle/asset_bundle.h"
#include "engine/log/log.h"

namespace {

namespace stdfs = std::filesystem;

struct Scratch {
  stdfs::path root;
  Scratch() {
    char pattern[] = "/tmp/bundle-index-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    root = pattern;
    kelvo::Log::SetEnabled(false);
  }
  ~Scratch() {
    std::error_code ignored;
    stdfs::remove_all(root, ignored);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  const stdfs::path file = scratch.root / "fuzzed_bundle";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (const auto bundle = kelvo::AssetBundle::LoadFromFile(file)) {
    for (const std::string& key : bundle->GetAllAssetNames()) (void)bundle->Contains(key);
    (void)bundle->LoadAllAssets();
    bundle->Unload(true);
  }
  return 0;
}
