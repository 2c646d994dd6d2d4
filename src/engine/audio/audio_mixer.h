#pragma once
// AudioMixer: sums the playing audio sources into an output block at the
// device's rate. An output backend calls Mix from its device thread; a
// backend without output (null) never calls it, so sources then keep their
// position and stay playing.
//
// Clips at another rate than the device are resampled with libspeexdsp,
// one resampler per playing source.

#include <cstddef>

namespace kelvo {

class AudioMixer {
 public:
  // Fills `out` with `frames` interleaved frames of `channels` channels at
  // `frequency` Hz: the sum of every playing source times its volume.
  // Mono clips go to every channel; a clip with other channels than the
  // output maps channel i to output channel i % channels. Non-looping
  // sources stop at their clip's end. Any thread.
  static void Mix(float* out, std::size_t frames, int channels, int frequency);
};

}  // namespace kelvo
