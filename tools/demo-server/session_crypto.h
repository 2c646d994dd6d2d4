#pragma once
// Session keys and the decryption of request bodies: AES in ECB mode with
// PKCS#7 padding, AES-128/192/256 chosen by the key's length (16/24/32 bytes).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace demo {

bool IsAesKeyLength(std::size_t length);

// A fresh random key of `length` printable ASCII letters and digits, drawn
// from OpenSSL's random generator. Empty if that generator fails.
std::string MakeSessionKey(std::size_t length);

// Overwrites a key before its memory is given back.
void WipeKey(std::string& key);

struct DecryptResult {
  bool ok = false;
  std::vector<std::uint8_t> plain;
  const char* failure = "";  // why it failed; never contains key or body bytes
};

DecryptResult DecryptBody(const std::string& key, std::span<const std::uint8_t> cipher);

}  // namespace demo
