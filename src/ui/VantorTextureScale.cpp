/*
 * Turns the texture's pixels into float colours, computes the result rows on several threads, and
 * hands the rounded bytes back to the texture together with the new size. The two public entries
 * differ only in the flag they pass to ThreadedScale, which checks the sizes, fills one ScaleJob
 * and gives each thread a RowRange to run through RunRange. The workers use that job by reference
 * while it lives on the caller's stack, so the wait and the joins must come before the result is
 * read and the function returns.
 */
#include "ui/VantorTextureScale.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/log/log.h"
#include "engine/math/color.h"
#include "engine/render/texture.h"

namespace {

// The state of one scaling, shared read-only by the workers except for
// finishCount.
struct ScaleJob {
  std::vector<kelvo::Color> texColors;  // source, rows bottom-up
  std::vector<kelvo::Color> newColors;  // result, w2 x new height
  int w = 0;
  int h = 0;
  int w2 = 0;
  // Source pixels advanced per result pixel along x; ratioY is the same for rows. A value below 1
  // enlarges, a value above 1 shrinks.
  float ratioX = 0;
  float ratioY = 0;
  bool bilinear = false;
  // Ranges completed so far, the caller's own included. Read and written only under mutex.
  int finishCount = 0;
  std::mutex mutex;
};

struct RowRange {
  int start = 0;
  int end = 0;  // one past the last row
};

// Blends each channel linearly: t = 0 gives a and t = 1 gives b. t is not clamped, so the callers
// keep it within range through their choice of base pixel.
kelvo::Color Lerp(const kelvo::Color& a, const kelvo::Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Takes the nearest lower source pixel. From 2 columns to 4 the ratio is 0.5, and result columns 0
// to 3 read source columns 0, 0, 1, 1.
void PointRows(ScaleJob& job, RowRange rows) {
  for (int y = rows.start; y < rows.end; ++y) {
    const int sourceRow = std::min(static_cast<int>(job.ratioY * static_cast<float>(y)), job.h - 1);
    // A double holds whole numbers exactly up to 2^53, so the cast below gives back the exact
    // index of the row's first pixel.
    const double rowStart = static_cast<double>(sourceRow) * job.w;
    for (int x = 0; x < job.w2; ++x) {
      // The column is taken on its own: added to the row start in single
      // precision, a large picture's index loses its low digits and can
      // leave the row.
      const int column = std::min(static_cast<int>(static_cast<double>(job.ratioX) * x), job.w - 1);
      job.newColors[static_cast<std::size_t>(y) * job.w2 + x] =
          job.texColors[static_cast<std::size_t>(rowStart) + column];
    }
  }
}

// Blends the four source pixels around each sample point. From 3 columns to 4 the ratio is 2 / 4 =
// 0.5; result column 3 lands on 1.5, so xFloor is 1, fx is 0.5 and columns 1 and 2 count equally.
void BilinearRows(ScaleJob& job, RowRange rows) {
  for (int y = rows.start; y < rows.end; ++y) {
    const float sy = static_cast<float>(y) * job.ratioY;
    // Kept one row short of the top: the blend reads the row above.
    const int yFloor = std::min(static_cast<int>(std::floor(sy)), job.h - 2);
    const int y1 = yFloor * job.w;
    const int y2 = (yFloor + 1) * job.w;
    const float fy = sy - static_cast<float>(yFloor);
    for (int x = 0; x < job.w2; ++x) {
      const float sx = static_cast<float>(x) * job.ratioX;
      const int xFloor = std::min(static_cast<int>(std::floor(sx)), job.w - 2);
      const float fx = sx - static_cast<float>(xFloor);
      const auto& src = job.texColors;
      // Two blends along x, one in each row, then one along y. With fy = 0 only row yFloor counts.
      const kelvo::Color top = Lerp(src[y1 + xFloor], src[y1 + xFloor + 1], fx);
      const kelvo::Color bottom = Lerp(src[y2 + xFloor], src[y2 + xFloor + 1], fx);
      job.newColors[static_cast<std::size_t>(y) * job.w2 + x] = Lerp(top, bottom, fy);
    }
  }
}

void RunRange(ScaleJob& job, RowRange rows) {
  if (job.bilinear) {
    BilinearRows(job, rows);
  } else {
    PointRows(job, rows);
  }
  // Counted only after the rows are written, so a full count means that every row is complete. The
  // lock also makes those writes visible to the thread that reads the count.
  const std::lock_guard lock(job.mutex);
  ++job.finishCount;
}

int FinishedRanges(ScaleJob& job) {
  const std::lock_guard lock(job.mutex);
  return job.finishCount;
}

// Clamps before scaling, so the cast cannot wrap, and rounds to the nearest byte: 0.5 becomes
// 127.5 and then 128.
std::uint8_t ToByte(float channel) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

// One scaling at a time: the rows of a job are spread over every core.
std::mutex& scalingInProgress() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

bool VantorTextureScale::Point(kelvo::Texture2D& texture, int newWidth, int newHeight) {
  return ThreadedScale(texture, newWidth, newHeight, false);
}

bool VantorTextureScale::Bilinear(kelvo::Texture2D& texture, int newWidth, int newHeight) {
  return ThreadedScale(texture, newWidth, newHeight, true);
}

int VantorTextureScale::ThreadCountFor(int rows) {
  // hardware_concurrency may return 0 when the number is unknown; that counts as one core.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Never more ranges than rows, so each range has at least one row: 8 cores and 3 rows give 3.
  return std::max(1, std::min(cores, rows));
}

bool VantorTextureScale::ThreadedScale(kelvo::Texture2D& texture, int newWidth, int newHeight, bool useBilinear) {
  const int width = texture.width();
  const int height = texture.height();
  if (newWidth < 1 || newHeight < 1 || width < 1 || height < 1) {
    kelvo::Log::Error("VantorTextureScale: cannot scale " + std::to_string(width) + "x" + std::to_string(height) +
                      " to " + std::to_string(newWidth) + "x" + std::to_string(newHeight));
    return false;
  }
  if (useBilinear && (width < 2 || height < 2)) {
    kelvo::Log::Error("VantorTextureScale.Bilinear: the source " + std::to_string(width) + "x" +
                      std::to_string(height) + " is smaller than 2x2");
    return false;
  }
  // Taken after the checks, so a refused call does not wait for a running one. Held until the
  // return, through the write to the texture.
  const std::lock_guard oneAtATime(scalingInProgress());

  ScaleJob job;
  job.texColors.reserve(static_cast<std::size_t>(width) * height);
  for (const kelvo::Color32& pixel : texture.pixels()) {
    job.texColors.push_back({pixel.r / 255.0f, pixel.g / 255.0f, pixel.b / 255.0f, pixel.a / 255.0f});
  }
  // Sized before any worker starts: the workers assign to existing elements and the storage never
  // moves under them.
  job.newColors.resize(static_cast<std::size_t>(newWidth) * newHeight);
  job.w = width;
  job.h = height;
  job.w2 = newWidth;
  job.bilinear = useBilinear;
  if (useBilinear) {
    // Bilinear steps over the gaps between pixels, one fewer than the pixels: 5 columns to 8 give
    // 4 / 8 = 0.5, while point scaling gives 5 / 8 = 0.625.
    job.ratioX = 1.0f / (static_cast<float>(newWidth) / static_cast<float>(width - 1));
    job.ratioY = 1.0f / (static_cast<float>(newHeight) / static_cast<float>(height - 1));
  } else {
    job.ratioX = static_cast<float>(width) / static_cast<float>(newWidth);
    job.ratioY = static_cast<float>(height) / static_cast<float>(newHeight);
  }

  const int ranges = ThreadCountFor(newHeight);
  // Rounded down; the last range takes the remainder. For 10 rows in 4 ranges the slice is 2:
  // workers get 0-2, 2-4 and 4-6, and the caller runs 6-10.
  const int slice = newHeight / ranges;
  std::vector<std::thread> workers;
  for (int i = 0; i + 1 < ranges; ++i) {
    const RowRange rows{i * slice, (i + 1) * slice};
    try {
      // std::thread copies its arguments, and a job with a mutex cannot be copied, hence std::ref.
      // The row range is copied.
      workers.emplace_back(RunRange, std::ref(job), rows);
    } catch (const std::system_error&) {
      // No thread to spare: the caller does this range itself.
      RunRange(job, rows);
    }
  }
  RunRange(job, {(ranges - 1) * slice, newHeight});
  while (FinishedRanges(job) < ranges) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Needed even after the full count: destroying a std::thread that is still joinable ends the
  // program.
  for (std::thread& worker : workers) worker.join();

  std::vector<kelvo::Color32> result;
  result.reserve(job.newColors.size());
  for (const kelvo::Color& c : job.newColors) result.push_back({ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)});
  texture.SetPixels32(newWidth, newHeight, std::move(result));
  return true;
}
