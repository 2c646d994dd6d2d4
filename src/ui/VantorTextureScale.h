#pragma once
// VantorTextureScale: resizes a texture in memory, by nearest pixel or by
// bilinear interpolation, in place.
//
// Threads: called on the main thread, which alone reads and writes the
// texture. The result rows are split into ranges; all but the last range run
// on worker threads that read the source pixels and write disjoint rows of
// the result. Finished ranges are counted under one mutex; the caller waits
// for the count and joins every worker before it returns, so no worker
// outlives the call. One scaling at a time (a second concurrent call waits).

#include <string>

namespace kelvo {
class Texture2D;
}

class VantorTextureScale {
 public:
  // Both return false (and log why, leaving the texture as it was) for a
  // result size below 1 x 1; Bilinear also for a source narrower or lower
  // than 2 pixels, which has no neighbour to blend with.
  static bool Point(kelvo::Texture2D& texture, int newWidth, int newHeight);
  static bool Bilinear(kelvo::Texture2D& texture, int newWidth, int newHeight);

  // Worker threads used for `rows` result rows: min(hardware threads, rows).
  static int ThreadCountFor(int rows);

 private:
  static bool ThreadedScale(kelvo::Texture2D& texture, int newWidth, int newHeight, bool useBilinear);
};
