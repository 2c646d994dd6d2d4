#pragma once
// IAudioCodec: what a voice controller needs from a codec. Buffers handed
// out stay valid until the next decode call on the same codec.

#include <optional>

#include "voice/BigArray.h"
#include "voice/VoicePacketWrapper.h"

class IAudioCodec {
 public:
  virtual ~IAudioCodec() = default;
  // Appends captured samples to the buffer that frames are cut from.
  virtual void OnAudioAvailable(const BigArray<float>& rawPCM) = 0;
  // The next 20 ms frame at `frequency` Hz, encoded (Index 0), or nothing
  // when fewer samples than a frame are buffered.
  virtual std::optional<VoicePacketWrapper> GetNextEncodedFrame(int frequency) = 0;
  // The frame's samples in -1..1, or null when it cannot be decoded (unknown
  // rate code or data the codec reports corrupt): the frame is lost.
  virtual const BigArray<float>* DecodeFrame(const VoicePacketWrapper& data) = 0;
  // A concealment frame for a lost one at rate code `frequency`; null for
  // an unknown rate code.
  virtual const BigArray<float>* GenerateMissingFrame(int frequency) = 0;
  // Drops buffered samples not yet cut into frames (a new recording).
  virtual void ClearBufferedAudio() = 0;
  // Codec state carried from frame to frame goes back to its start: the
  // encoders at each recording, the decoders at each message, so nothing of
  // the previous one is heard in the next.
  virtual void ResetEncoders() = 0;
  virtual void ResetDecoders() = 0;
};
