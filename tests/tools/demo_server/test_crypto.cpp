/*
 * Turns the byte-string arguments into Bytes, runs the cipher over them and copies the result back
 * into a string; the two public functions differ only in the padding flag they pass.
 */
#include "test_crypto.h"

#include "support/wire_codec.h"

namespace demo_test {
namespace {

std::string Encrypt(std::string_view key, std::string_view plain, bool padded) {
  const testing_support::Bytes cipher =
      testing_support::EncryptAesEcb(key, testing_support::Bytes(plain.begin(), plain.end()), padded);
  return std::string(cipher.begin(), cipher.end());
}

}  // namespace

std::string EncryptEcb(std::string_view key, std::string_view plain) { return Encrypt(key, plain, true); }

std::string EncryptEcbUnpadded(std::string_view key, std::string_view plain) { return Encrypt(key, plain, false); }

}  // namespace demo_test
