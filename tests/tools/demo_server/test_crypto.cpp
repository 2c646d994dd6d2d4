/*
 * Encrypts strings with AES in ECB mode through OpenSSL's EVP interface. Both public functions run
 * the same helper and differ only in whether padding is on; the key's length picks the cipher, and
 * failures surface as exceptions.
 */
#include "test_crypto.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace demo_test {
namespace {

const EVP_CIPHER* CipherFor(std::size_t keyLength) {
  switch (keyLength) {
    case 16: return EVP_aes_128_ecb();
    case 24: return EVP_aes_192_ecb();
    case 32: return EVP_aes_256_ecb();
    default: throw std::invalid_argument("AES keys are 16, 24 or 32 bytes");
  }
}

std::string Encrypt(std::string_view key, std::string_view plain, bool padding) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // Padding adds 1 to 16 bytes, so one spare block is enough: 5 bytes become 16, and 16 become 32.
  std::string cipher(plain.size() + 16, '\0');
  int written = 0;
  int finalWritten = 0;
  auto* out = reinterpret_cast<unsigned char*>(cipher.data());
  // The chain stops at the first failing step; without padding, the final call fails if the input
  // isn't whole blocks.
  const bool ok =
      context && EVP_EncryptInit_ex(context.get(), CipherFor(key.size()), nullptr,
                                    reinterpret_cast<const unsigned char*>(key.data()), nullptr) == 1 &&
      EVP_CIPHER_CTX_set_padding(context.get(), padding ? 1 : 0) == 1 &&
      EVP_EncryptUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(context.get(), out + written, &finalWritten) == 1;
  if (!ok) throw std::runtime_error("AES encryption failed");
  cipher.resize(static_cast<std::size_t>(written + finalWritten));
  return cipher;
}

}  // namespace

std::string EncryptEcb(std::string_view key, std::string_view plain) { return Encrypt(key, plain, true); }

std::string EncryptEcbUnpadded(std::string_view key, std::string_view plain) { return Encrypt(key, plain, false); }

}  // namespace demo_test
