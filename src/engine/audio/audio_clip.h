#pragma once
// AudioClip: a named block of float samples (interleaved channels) at one
// sampling rate. Clips are shared: the owner, the sources playing them and
// the audio device thread each hold a std::shared_ptr, so a clip dropped by
// its owner stays valid for a mixer that is still reading it.
//
// Threads: every member may be called from any thread; sample access is
// guarded by the clip's own lock.

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelvo {

class AudioClip {
 public:
  // A silent clip. Null (with an error line) when the length is below 1,
  // channels not 1..8 or the frequency not 1..384000.
  static std::shared_ptr<AudioClip> Create(std::string name, int lengthSamples, int channels, int frequency,
                                           bool stream = false);

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  int samples() const { return samples_; }  // sample frames (per channel)
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  bool stream() const { return stream_; }
  float length() const { return static_cast<float>(samples_) / static_cast<float>(frequency_); }

  // Reads `count` floats (count / channels sample frames, interleaved)
  // starting at sample frame `offsetSamples`; reading wraps around the end of
  // the clip to its beginning, as often as needed. False (with an error line,
  // nothing read) for a negative offset.
  bool GetData(float* data, std::size_t count, int offsetSamples) const;
  // Writes the same way; values are stored as given.
  bool SetData(const float* data, std::size_t count, int offsetSamples);
  bool GetData(std::vector<float>& data, int offsetSamples) const {
    return GetData(data.data(), data.size(), offsetSamples);
  }
  bool SetData(const std::vector<float>& data, int offsetSamples) {
    return SetData(data.data(), data.size(), offsetSamples);
  }

  struct ConstructionKey {
   private:
    friend class AudioClip;
    ConstructionKey() = default;
  };
  AudioClip(std::string name, int samples, int channels, int frequency, bool stream, ConstructionKey);

 private:
  std::string name_;
  int samples_;
  int channels_;
  int frequency_;
  bool stream_;
  mutable std::mutex mutex_;
  // calloc'd: a large clip's pages are taken from the system only when
  // samples are written (a playback clip made for the longest message costs
  // nothing until a message is decoded into it).
  struct FreeSamples {
    void operator()(float* samples) const { std::free(samples); }
  };
  std::unique_ptr<float[], FreeSamples> data_;
  std::size_t size_;  // floats: samples x channels
};

}  // namespace kelvo
