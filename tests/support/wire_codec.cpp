#include "support/wire_codec.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace testing_support {
namespace {

void PutLittleEndian(Bytes& out, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t GetLittleEndian(const std::uint8_t* bytes, int width) {
  std::uint32_t value = 0;
  for (int i = 0; i < width; ++i) value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  return value;
}

const EVP_CIPHER* CipherFor(std::size_t keyLength) {
  switch (keyLength) {
    case 16:
      return EVP_aes_128_ecb();
    case 24:
      return EVP_aes_192_ecb();
    case 32:
      return EVP_aes_256_ecb();
    default:
      throw std::invalid_argument("AES keys are 16, 24 or 32 bytes");
  }
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

}  // namespace

Bytes LengthField(std::int32_t length) {
  Bytes field;
  PutLittleEndian(field, static_cast<std::uint32_t>(length), 4);
  return field;
}

Bytes MakeUnprefixedFrame(std::uint16_t command, std::int32_t index, std::int16_t mark, std::int16_t error,
                          const Bytes& body) {
  Bytes frame;
  PutLittleEndian(frame, command, 2);
  PutLittleEndian(frame, static_cast<std::uint32_t>(index), 4);
  PutLittleEndian(frame, static_cast<std::uint16_t>(mark), 2);
  PutLittleEndian(frame, static_cast<std::uint16_t>(error), 2);
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

Bytes MakeFrame(std::uint16_t command, std::int32_t index, std::int16_t mark, std::int16_t error, const Bytes& body) {
  Bytes frame = LengthField(static_cast<std::int32_t>(kFrameHeaderLength + body.size()));
  const Bytes rest = MakeUnprefixedFrame(command, index, mark, error, body);
  frame.insert(frame.end(), rest.begin(), rest.end());
  return frame;
}

std::int32_t ReadLengthField(const std::uint8_t* bytes) { return static_cast<std::int32_t>(GetLittleEndian(bytes, 4)); }

std::optional<WireFrame> ParseFrame(const std::uint8_t* bytes, std::size_t size) {
  if (size < kFrameHeaderLength) return std::nullopt;
  WireFrame frame;
  frame.command = static_cast<std::uint16_t>(GetLittleEndian(bytes, 2));
  frame.index = static_cast<std::int32_t>(GetLittleEndian(bytes + 2, 4));
  frame.mark = static_cast<std::int16_t>(GetLittleEndian(bytes + 6, 2));
  frame.error = static_cast<std::int16_t>(GetLittleEndian(bytes + 8, 2));
  frame.body.assign(bytes + kFrameHeaderLength, bytes + size);
  return frame;
}

Bytes EncryptAesEcb(std::string_view key, const Bytes& plain, bool padded) {
  const EVP_CIPHER* cipher = CipherFor(key.size());
  CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  Bytes out(plain.size() + 16);
  int written = 0;
  int tail = 0;
  const bool ok =
      context &&
      EVP_EncryptInit_ex(context.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()), nullptr) ==
          1 &&
      EVP_CIPHER_CTX_set_padding(context.get(), padded ? 1 : 0) == 1 &&
      EVP_EncryptUpdate(context.get(), out.data(), &written, plain.data(), static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(context.get(), out.data() + written, &tail) == 1;
  if (!ok) throw std::runtime_error("AES encryption failed");
  out.resize(static_cast<std::size_t>(written + tail));
  return out;
}

std::optional<Bytes> DecryptAesEcb(std::string_view key, const Bytes& cipherText) {
  const EVP_CIPHER* cipher = CipherFor(key.size());
  CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  Bytes plain(cipherText.size() + 16);
  int written = 0;
  int tail = 0;
  const bool ok = context &&
                  EVP_DecryptInit_ex(context.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                     nullptr) == 1 &&
                  EVP_DecryptUpdate(context.get(), plain.data(), &written, cipherText.data(),
                                    static_cast<int>(cipherText.size())) == 1 &&
                  EVP_DecryptFinal_ex(context.get(), plain.data() + written, &tail) == 1;
  if (!ok) return std::nullopt;
  plain.resize(static_cast<std::size_t>(written + tail));
  return plain;
}

}  // namespace testing_support
