#pragma once
// SpeexCodec: the voice codec over libspeex. One encoder and one decoder per
// band mode (8000 Hz narrowband, 16000 Hz wideband, 32000 Hz ultra-wideband),
// all made with the same VBR and quality settings at construction; decoders
// run with perceptual enhancement off. Encoders keep libspeex's default
// complexity.
//
// Threads: main thread only; the chunk buffer and the shared output buffer
// are not guarded.

#include <map>
#include <memory>

#include "voice/AudioUtils.h"
#include "voice/IAudioCodec.h"

// Captured samples not yet cut into frames.
class ChunkBuffer {
 public:
  ChunkBuffer();
  void AddSamples(const BigArray<float>& incomingSamples);
  // False (and no change) when fewer samples than destination.size() are
  // buffered; else fills it with the oldest samples and removes them.
  bool RetrieveChunk(std::vector<float>& destination);
  void Clear() { samples->Clear(); }
  int Count() const { return samples->Count(); }

 private:
  FastList<float>::Ptr samples;
};

class SpeexCodec final : public IAudioCodec {
 public:
  class FrequencyProvider final : public IFrequencyProvider {
   public:
    // 8000 for 0, 32000 for 2, 16000 for every other value.
    int GetFrequency(int mode) const override;
  };

  SpeexCodec(bool vbr, int quality);
  ~SpeexCodec() override;
  SpeexCodec(const SpeexCodec&) = delete;
  SpeexCodec& operator=(const SpeexCodec&) = delete;

  void OnAudioAvailable(const BigArray<float>& rawPCM) override;
  std::optional<VoicePacketWrapper> GetNextEncodedFrame(int frequency) override;
  const BigArray<float>* DecodeFrame(const VoicePacketWrapper& data) override;
  const BigArray<float>* GenerateMissingFrame(int frequency) override;
  void ClearBufferedAudio() override { chunkBuffer.Clear(); }
  void ResetEncoders() override;
  void ResetDecoders() override;

  // Samples per 20 ms frame at `frequency` Hz; 0 for other rates.
  static int FrameSize(int frequency);
  int BufferedSamples() const { return chunkBuffer.Count(); }

 private:
  struct codecWrapper;
  const BigArray<float>* Decode(int rateCode, const VoicePacketWrapper* data);

  std::map<int, std::unique_ptr<codecWrapper>> encoders;
  std::map<int, int> frameSizes;
  ChunkBuffer chunkBuffer;
  BigArray<float> tempOutputArray{1024, 0};
  VoicePacketWrapper tempPacketWrapper;
};
