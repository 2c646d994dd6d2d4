// The URL cache's hit path for a 1 MB image (the request answered from the
// local copy: read, decode, report) next to reading and decoding the same
// file directly. The hit path's deliberate 0.03 s answer delay is set to 0
// here: the figure is the work. Five rounds of 20 requests each; medians.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/core/player.h"
#include "engine/fs/fs.h"
#include "engine/log/log.h"
#include "engine/render/texture.h"
#include "engine/time/time.h"
#include "res/WWWFileUtil.h"

namespace {

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Milliseconds from the given point until now, as a fraction. Both sides of the comparison are
// timed with it.
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// Takes the vector by value, so the sort leaves the caller's order alone. It needs at least one
// value; for 20 it returns index 10, the upper of the middle two.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("usage: res_url_cache_bench\n  a 1 MB cached image: the cache's hit path next to read and decode\n");
    return 0;
  }
  if (argc > 1) {
    std::fprintf(stderr, "res_url_cache_bench: unknown option %s\n", argv[1]);
    return 2;
  }
  kelvo::Log::SetEnabled(false);
  // The process id in the name gives runs at the same time a folder each, which matters because
  // the whole folder is deleted at the end.
  const stdfs::path root = stdfs::temp_directory_path() / ("url_cache_bench." + std::to_string(::getpid()));
  stdfs::create_directories(root);
  kelvo::Application::SetTemporaryCacheFolder(root.string());
  kelvo::Time::UseDeterministicClock();
  // A 512 x 512 picture of noise: about 1 MB of PNG.
  kelvo::Texture2D picture(512, 512);
  // A fixed seed gives the same picture, and so the same work, on each run.
  std::mt19937 random(3);
  // Random colour bytes hardly compress: 512 * 512 * 3 = 786,432 bytes of noise stay about that
  // size in the PNG, while the constant alpha shrinks to little.
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x)
      picture.SetPixel32(x, y,
                         {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                          static_cast<std::uint8_t>(random()), 255});
  const std::string png = picture.EncodeToPNG();
  const stdfs::path file = root / "img" / "noise.png";
  // The img folder has to exist before the file is put into it.
  kelvo::fs::EnsureDirectory(file.parent_path());
  kelvo::fs::AtomicReplace(file, png);
  std::printf("cached image: %zu bytes\n", png.size());

  WWWFileUtil::CachedImageDelaySeconds = 0;
  int answered = 0;
  // Counts successful answers only. The lambda keeps a reference to answered, which lives in main
  // and so outlasts the rounds.
  WWWFileUtil::textureDownloaded.Add(
      [&answered](const std::string&, int code, const std::shared_ptr<kelvo::Texture2D>&) {
        if (code == WWWFileUtil::kSuccess) ++answered;
      });
  for (int round = 1; round <= 5; ++round) {
    // Fresh lists for each round, so each printed median rests on its own 20 samples.
    std::vector<double> hit, direct;
    for (int i = 0; i < 20; ++i) {
      const auto start = Clock::now();
      // Noted before the request goes out, so an answer given during the call itself would also be
      // seen.
      const int before = answered;
      // The second argument is the file written above, so a local copy is there for each request.
      // Player::Step then runs frames until the callback has counted the answer, and those frames
      // are part of the hit time.
      WWWFileUtil::Instance()->DownloadTexture("http://127.0.0.1:9/img/noise.png", file.string());
      while (answered == before) kelvo::Player::Step(1.0 / 30);
      hit.push_back(Ms(start));

      const auto again = Clock::now();
      // Read from disk again in each pass, so both sides include the file access and start from
      // the same state of the system's file cache.
      auto bytes = kelvo::fs::ReadFile(file);
      auto texture = std::make_shared<kelvo::Texture2D>(2, 2);
      texture->LoadImage(*bytes);
      direct.push_back(Ms(again));
    }
    // h / d is the cache's overhead: 1.000 would mean that the request costs no more than reading
    // and decoding.
    const double h = Median(hit), d = Median(direct);
    std::printf("round %d: hit path %.3f ms, read and decode %.3f ms, ratio %.3f\n", round, h, d, h / d);
  }
  // The player is reset before the cache folder is removed from under it.
  kelvo::Player::Reset();
  stdfs::remove_all(root);
  return 0;
}
