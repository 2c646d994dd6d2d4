#pragma once
// The game server's side of the wire, written for the tests alone and
// independent of the shell's packets and cipher: frames (4-byte
// little-endian length = 10 + body length, then uint16 command id, int32
// index id, int16 mark code, int16 error code, all little-endian, then the
// body) and AES-ECB bodies with PKCS#7 padding (AES-128/192/256 by the
// key's length), through OpenSSL directly.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kFrameHeaderLength = 10;  // the command header after the length field

// Just a length field, for malformed streams.
Bytes LengthField(std::int32_t length);
// A frame as the server sends it: length field, command header, body.
Bytes MakeFrame(std::uint16_t command, std::int32_t index, std::int16_t mark, std::int16_t error, const Bytes& body);
// The same without the length field: what a receiver hands on after reading it.
Bytes MakeUnprefixedFrame(std::uint16_t command, std::int32_t index, std::int16_t mark, std::int16_t error,
                          const Bytes& body);

// The value of the 4-byte length field that `bytes` begins with.
std::int32_t ReadLengthField(const std::uint8_t* bytes);

struct WireFrame {
  std::uint16_t command = 0;
  std::int32_t index = 0;
  std::int16_t mark = 0;
  std::int16_t error = 0;
  Bytes body;
};
// Reads a frame without its length field; nothing when it is shorter than
// the command header.
std::optional<WireFrame> ParseFrame(const std::uint8_t* bytes, std::size_t size);
inline std::optional<WireFrame> ParseFrame(const Bytes& frame) { return ParseFrame(frame.data(), frame.size()); }

// AES-ECB with PKCS#7 padding; `padded` false leaves the padding out, so
// `plain` must be whole 16-byte blocks (for bodies whose padding is wrong).
// A key that is not 16, 24 or 32 bytes long throws std::invalid_argument.
Bytes EncryptAesEcb(std::string_view key, const Bytes& plain, bool padded = true);
// Nothing when the cipher text or its padding is not valid.
std::optional<Bytes> DecryptAesEcb(std::string_view key, const Bytes& cipherText);

}  // namespace testing_support
