/*
 * Turns a decoded WAV file into a running stream of capture samples. The constructor loads and
 * mixes the file once, StartCapture prepares a copy at the asked rate and resets the counters, and
 * Pump works out how many samples are due and passes that number to Deliver. delivered_ counts
 * from the start of the capture and includes the silence after the file's end, so it is both the
 * read index and the progress along the clock.
 */
#include "engine/audio/file/file_audio.h"

#include <algorithm>
#include <filesystem>

#include <speex/speex_resampler.h>

#include "engine/time/time.h"

namespace kelvo {

namespace {

// Averages each interleaved frame, so 6 stereo samples become 3 mono ones. channels must not be
// zero; wav::Parse accepts only 1 to 8.
std::vector<float> MixDown(const wav::WavData& data) {
  std::vector<float> mono(data.samples.size() / data.channels);
  for (std::size_t i = 0; i < mono.size(); ++i) {
    float sum = 0.0f;
    for (int c = 0; c < data.channels; ++c) sum += data.samples[i * data.channels + c];
    mono[i] = sum / static_cast<float>(data.channels);
  }
  return mono;
}

std::vector<float> Resample(const std::vector<float>& input, int from, int to) {
  if (from == to || input.empty()) return input;
  int error = 0;
  SpeexResamplerState* state = speex_resampler_init(1, static_cast<spx_uint32_t>(from), static_cast<spx_uint32_t>(to),
                                                    SPEEX_RESAMPLER_QUALITY_DESKTOP, &error);
  if (state == nullptr) return {};
  // Zeros after the input flush the filter, so the file's end is not lost;
  // skipping the leading zeros keeps its start in place.
  std::vector<float> padded(input);
  padded.resize(input.size() + static_cast<std::size_t>(speex_resampler_get_input_latency(state)), 0.0f);
  // The division rounds down: 1000 samples from 44100 to 16000 Hz give 362. The 64 spare entries
  // are room for extra output, which the resize below trims.
  const std::size_t wanted = input.size() * static_cast<std::size_t>(to) / static_cast<std::size_t>(from);
  std::vector<float> output(wanted + 64);
  auto inLen = static_cast<spx_uint32_t>(padded.size());
  auto outLen = static_cast<spx_uint32_t>(output.size());
  speex_resampler_skip_zeros(state);
  speex_resampler_process_float(state, 0, padded.data(), &inLen, output.data(), &outLen);
  output.resize(std::min<std::size_t>(outLen, wanted));
  speex_resampler_destroy(state);
  return output;
}

}  // namespace

FileAudioBackend::FileAudioBackend(std::string wavPath, Pace pace, int samplesPerFrame)
    : path_(std::move(wavPath)), pace_(pace), samplesPerFrame_(std::max(1, samplesPerFrame)) {
  wav::WavData data;
  if (!wav::Read(path_, &data, &loadError_)) return;
  source_.channels = 1;
  source_.frequency = data.frequency;
  source_.samples = MixDown(data);
}

std::vector<std::string> FileAudioBackend::CaptureDevices() {
  if (!loadError_.empty()) return {};
  return {"file:" + std::filesystem::path(path_).filename().string()};
}

void FileAudioBackend::CaptureCaps(const std::string&, int* minFrequency, int* maxFrequency) {
  *minFrequency = 0;
  *maxFrequency = 0;
}

bool FileAudioBackend::StartCapture(const std::string&, int frequency, std::shared_ptr<CaptureSink> sink,
                                    std::string* error) {
  if (!loadError_.empty()) {
    if (error) *error = loadError_;
    return false;
  }
  capture_ = Resample(source_.samples, source_.frequency, frequency);
  frequency_ = frequency;
  sink_ = std::move(sink);
  startTime_ = Time::realtimeSinceStartupAsDouble();
  delivered_ = 0;
  return true;
}

void FileAudioBackend::StopCapture() { sink_.reset(); }

void FileAudioBackend::Pump() {
  if (!sink_) return;
  std::size_t target = delivered_ + static_cast<std::size_t>(samplesPerFrame_);
  if (pace_ == Pace::RealTime) {
    // The target comes from the total elapsed time, so rounding does not add up over frames. At
    // 16000 Hz, 0.5 s gives 8000; with 7680 delivered, 320 are due.
    double elapsed = Time::realtimeSinceStartupAsDouble() - startTime_;
    target = static_cast<std::size_t>(std::max(0.0, elapsed) * frequency_);
  }
  if (target > delivered_) Deliver(target - delivered_);
}

void FileAudioBackend::Deliver(std::size_t count) {
  // What is left of the file goes first, then zeros: with 100 samples remaining and 320 due, the
  // sink gets 100 and then 220.
  if (delivered_ < capture_.size()) {
    std::size_t run = std::min(count, capture_.size() - delivered_);
    sink_->Write(capture_.data() + delivered_, run);
    delivered_ += run;
    count -= run;
  }
  if (count > 0) {
    silence_.assign(count, 0.0f);
    sink_->Write(silence_.data(), count);
    delivered_ += count;
  }
}

}  // namespace kelvo
