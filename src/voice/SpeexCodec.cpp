/*
 * Turns captured float samples into Speex packets and packets back into floats. Samples queue in
 * chunkBuffer until a 20 ms frame can be cut, scaled to 16 bits and encoded; the packet carries
 * its rate in kHz, which later selects the decoder. Each rate has its own encoder and decoder
 * whose state runs on from frame to frame, so packets of one message must be decoded in order and
 * the state renewed between messages. Decoded audio lands in one shared output array that the next
 * successful decode overwrites.
 */
#include "voice/SpeexCodec.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include <speex/speex.h>

#include "base/Logger.h"
#include "voice/TempArray.h"

// One encoder and one decoder for one band mode, each with its bit buffer.
// One encoder and one decoder for one band mode, each with its bit buffer.
// Either can be made anew with the same settings (once per recording or
// message): after SPEEX_RESET_STATE the output still differed from a fresh
// state's, a new state does not.
struct SpeexCodec::codecWrapper {
  codecWrapper(const SpeexMode* speexMode, int sampleRate, bool vbrOn, int qualityLevel)
      : mode(speexMode), rate(sampleRate), vbr(vbrOn), quality(qualityLevel) {
    speex_bits_init(&encodeBits);
    speex_bits_init(&decodeBits);
    MakeEncoder();
    MakeDecoder();
  }
  ~codecWrapper() {
    speex_encoder_destroy(encoder);
    speex_decoder_destroy(decoder);
    speex_bits_destroy(&encodeBits);
    speex_bits_destroy(&decodeBits);
  }
  // The wrapper owns raw Speex handles, and a copy would destroy them a second time.
  codecWrapper(const codecWrapper&) = delete;
  codecWrapper& operator=(const codecWrapper&) = delete;

  // The pointer is null on the first call, from the constructor, so nothing is destroyed then. A
  // new state starts with the library's defaults, which is why every setting is applied again
  // here.
  void MakeEncoder() {
    if (encoder != nullptr) speex_encoder_destroy(encoder);
    encoder = speex_encoder_init(mode);
    int value = quality;
    speex_encoder_ctl(encoder, SPEEX_SET_QUALITY, &value);
    value = vbr ? 1 : 0;
    speex_encoder_ctl(encoder, SPEEX_SET_VBR, &value);
    if (vbr) {
      // Speex reads this one setting through a float pointer, unlike the int settings around it.
      float vbrQuality = static_cast<float>(quality);
      speex_encoder_ctl(encoder, SPEEX_SET_VBR_QUALITY, &vbrQuality);
    }
    value = rate;
    speex_encoder_ctl(encoder, SPEEX_SET_SAMPLING_RATE, &value);
  }
  void MakeDecoder() {
    if (decoder != nullptr) speex_decoder_destroy(decoder);
    decoder = speex_decoder_init(mode);
    int value = rate;
    speex_decoder_ctl(decoder, SPEEX_SET_SAMPLING_RATE, &value);
    // Zero switches off the decoder's perceptual enhancement.
    value = 0;
    speex_decoder_ctl(decoder, SPEEX_SET_ENH, &value);
  }

  const SpeexMode* mode;
  int rate;
  bool vbr;
  int quality;
  void* encoder = nullptr;
  void* decoder = nullptr;
  SpeexBits encodeBits;
  SpeexBits decodeBits;
};

// Any value other than 0 and 2 gives the wideband rate, so an unknown mode still yields a usable
// one.
int SpeexCodec::FrequencyProvider::GetFrequency(int mode) const {
  switch (mode) {
    case 0:
      return 8000;
    case 2:
      return 32000;
    default:
      return 16000;
  }
}

ChunkBuffer::ChunkBuffer() : samples(FastList<float>::Obtain()) {}

void ChunkBuffer::AddSamples(const BigArray<float>& incomingSamples) {
  samples->AddRange(incomingSamples.Items(), incomingSamples.Length());
}

// All or nothing: the size of destination sets the frame length, and a shorter remainder stays
// queued. With 500 samples buffered and a size of 320, the first call takes 320 and the second
// returns false with 180 left.
bool ChunkBuffer::RetrieveChunk(std::vector<float>& destination) {
  const int length = static_cast<int>(destination.size());
  if (samples->Count() < length) return false;
  std::copy_n(samples->Items(), length, destination.begin());
  samples->RemoveRange(0, length);
  return true;
}

int SpeexCodec::FrameSize(int frequency) {
  switch (frequency) {
    case 8000:
      return 160;
    case 16000:
      return 320;
    case 32000:
      return 640;
    default:
      return 0;
  }
}

// Speex qualities run from 0 to 10. Both maps are keyed by Hz and must hold the same rates, since
// a rate found in one is looked up in the other with at(), which throws on a missing key.
SpeexCodec::SpeexCodec(bool vbr, int quality) {
  quality = std::clamp(quality, 0, 10);
  encoders[8000] = std::make_unique<codecWrapper>(&speex_nb_mode, 8000, vbr, quality);
  encoders[16000] = std::make_unique<codecWrapper>(&speex_wb_mode, 16000, vbr, quality);
  encoders[32000] = std::make_unique<codecWrapper>(&speex_uwb_mode, 32000, vbr, quality);
  frameSizes = {{8000, 160}, {16000, 320}, {32000, 640}};
}

SpeexCodec::~SpeexCodec() = default;

// All three rates are renewed, whichever the next recording uses. Samples waiting in chunkBuffer
// are not touched.
void SpeexCodec::ResetEncoders() {
  for (auto& [rate, wrapper] : encoders) wrapper->MakeEncoder();
}

void SpeexCodec::ResetDecoders() {
  for (auto& [rate, wrapper] : encoders) wrapper->MakeDecoder();
}

void SpeexCodec::OnAudioAvailable(const BigArray<float>& rawPCM) { chunkBuffer.AddSamples(rawPCM); }

// The queue stores no rate, so frequency must be the rate at which the buffered samples were
// delivered.
std::optional<VoicePacketWrapper> SpeexCodec::GetNextEncodedFrame(int frequency) {
  auto size = frameSizes.find(frequency);
  if (size == frameSizes.end()) {
    Logger::Error("[SpeexCodec] no encoder for " + std::to_string(frequency) + " Hz");
    return std::nullopt;
  }
  const int n = size->second;
  codecWrapper& wrapper = *encoders.at(frequency);

  std::vector<float> chunk = TempArray<float>::Obtain(static_cast<std::size_t>(n));
  if (!chunkBuffer.RetrieveChunk(chunk)) {
    TempArray<float>::Release(std::move(chunk));
    return std::nullopt;
  }
  tempPacketWrapper = VoicePacketWrapper();
  tempPacketWrapper.Frequency = static_cast<std::uint8_t>(frequency / 1000);

  std::vector<std::int16_t> pcm = TempArray<std::int16_t>::Obtain(static_cast<std::size_t>(n));
  // The cast cuts off the fraction: 0.5 becomes 16383.5 and is stored as 16383.
  for (int i = 0; i < n; ++i) {
    // Out-of-range samples are clamped so loud input saturates instead of
    // wrapping around to the opposite sign.
    pcm[i] = static_cast<std::int16_t>(std::clamp(chunk[i], -1.0f, 1.0f) * 32767.0f);
  }
  TempArray<float>::Release(std::move(chunk));

  std::vector<std::uint8_t> bytes = TempArray<std::uint8_t>::Obtain(static_cast<std::size_t>(2 * n));
  // Encoding appends to the bit buffer, so without this reset the packet would also contain the
  // frames before it.
  speex_bits_reset(&wrapper.encodeBits);
  speex_encode_int(wrapper.encoder, pcm.data(), &wrapper.encodeBits);
  // The write is capped at 2 * n bytes, the size of the uncompressed frame, and returns the count
  // written; only those m bytes go into the packet.
  const int m = speex_bits_write(&wrapper.encodeBits, reinterpret_cast<char*>(bytes.data()), 2 * n);
  TempArray<std::int16_t>::Release(std::move(pcm));

  tempPacketWrapper.RawData = VoicePacketWrapper::SpareRawData();
  tempPacketWrapper.RawData.assign(bytes.begin(), bytes.begin() + m);
  TempArray<std::uint8_t>::Release(std::move(bytes));
  // tempPacketWrapper is a member, so without the move its bytes would be copied into the result.
  return std::move(tempPacketWrapper);
}

const BigArray<float>* SpeexCodec::DecodeFrame(const VoicePacketWrapper& data) { return Decode(data.Frequency, &data); }

const BigArray<float>* SpeexCodec::GenerateMissingFrame(int frequency) { return Decode(frequency, nullptr); }

// Serves both real and lost frames: null data asks for concealment. The rate code is in kHz, so 16
// finds the 16000 entry, with n = 320 and room for 1280 samples.
const BigArray<float>* SpeexCodec::Decode(int rateCode, const VoicePacketWrapper* data) {
  auto found = encoders.find(rateCode * 1000);
  if (found == encoders.end()) {
    Logger::Error("[SpeexCodec] no decoder for rate code " + std::to_string(rateCode));
    return nullptr;
  }
  codecWrapper& wrapper = *found->second;
  const int n = frameSizes.at(rateCode * 1000);
  std::vector<std::int16_t> decoded = TempArray<std::int16_t>::Obtain(static_cast<std::size_t>(4 * n));
  int k = 0;
  if (data == nullptr) {
    // Given no bits, Speex extrapolates one frame from the decoder's state, so this must run on
    // the decoder that handled the frames before the gap.
    speex_decode_int(wrapper.decoder, nullptr, decoded.data());
    k = n;
  } else {
    speex_bits_read_from(&wrapper.decodeBits, reinterpret_cast<const char*>(data->RawData.data()),
                         static_cast<int>(data->RawData.size()));
    // The bytes may hold several frames; at most four fit the buffer. Fewer
    // than 8 bits left are the padding of the last one.
    while (k + n <= 4 * n && (k == 0 || speex_bits_remaining(&wrapper.decodeBits) >= 8)) {
      int status = speex_decode_int(wrapper.decoder, &wrapper.decodeBits, decoded.data() + k);
      // An error or the end of the stream stops the loop but keeps what came before: two good
      // frames at n = 320 leave k at 640. A failure on the first leaves k at 0.
      if (status != 0) break;
      k += n;
    }
  }
  if (k == 0) {
    TempArray<std::int16_t>::Release(std::move(decoded));
    return nullptr;  // nothing decodable: the caller treats the frame as lost
  }
  if (tempOutputArray.Length() != k) tempOutputArray.Resize(k);
  float* out = tempOutputArray.Items();
  // Divides by the encoder's scale factor, so 16383 comes back as about 0.49998.
  for (int i = 0; i < k; ++i) out[i] = static_cast<float>(decoded[i]) / 32767.0f;
  TempArray<std::int16_t>::Release(std::move(decoded));
  return &tempOutputArray;
}
