/*
 * Makes random text keys and decrypts AES request bodies with them. The key's length alone picks
 * the cipher, through one switch that both the length check and the decryption consult, so the two
 * cannot disagree. Decryption reports a failure in its result, and hands plain bytes out only
 * after the padding has been checked.
 */
#include "session_crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <string_view>

namespace demo {
namespace {

constexpr std::string_view kKeyAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kAesBlock = 16;

const EVP_CIPHER* CipherForKey(std::size_t length) {
  switch (length) {
    case 16:
      return EVP_aes_128_ecb();
    case 24:
      return EVP_aes_192_ecb();
    case 32:
      return EVP_aes_256_ecb();
    default:
      return nullptr;
  }
}

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

}  // namespace

bool IsAesKeyLength(std::size_t length) { return CipherForKey(length) != nullptr; }

std::string MakeSessionKey(std::size_t length) {
  // Rejection sampling keeps every letter equally likely: 248 = 4 * 62.
  constexpr unsigned kAcceptBelow = 256 - 256 % kKeyAlphabet.size();
  std::string key;
  key.reserve(length);
  unsigned char pool[64];
  while (key.size() < length) {
    if (RAND_bytes(pool, sizeof pool) != 1) {
      WipeKey(key);
      return {};
    }
    for (unsigned char byte : pool) {
      // Byte 61 gives '9' and byte 62 starts over at 'A'. Bytes 248 to 255 are dropped, since they
      // would favour A to H. The size test ignores the rest of the pool once the key is full.
      if (byte < kAcceptBelow && key.size() < length) key.push_back(kKeyAlphabet[byte % kKeyAlphabet.size()]);
    }
  }
  OPENSSL_cleanse(pool, sizeof pool);
  return key;
}

void WipeKey(std::string& key) {
  // The bytes go first, because clear() only resets the length.
  if (!key.empty()) OPENSSL_cleanse(key.data(), key.size());
  key.clear();
}

DecryptResult DecryptBody(const std::string& key, std::span<const std::uint8_t> cipher) {
  DecryptResult result;
  const EVP_CIPHER* algorithm = CipherForKey(key.size());
  if (algorithm == nullptr) {
    result.failure = "no session key";
    return result;
  }
  // PKCS#7 adds at least one byte, so even an empty text encrypts to one block.
  if (cipher.empty() || cipher.size() % kAesBlock != 0) {
    result.failure = "encrypted body length is not a positive multiple of 16";
    return result;
  }
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
  if (!context) {
    result.failure = "cipher context unavailable";
    return result;
  }
  // The spare block is room OpenSSL may need while decrypting; the resize at the end trims it.
  result.plain.resize(cipher.size() + kAesBlock);
  int written = 0;
  int finalWritten = 0;
  const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
  if (EVP_DecryptInit_ex(context.get(), algorithm, nullptr, keyBytes, nullptr) != 1 ||
      EVP_DecryptUpdate(context.get(), result.plain.data(), &written, cipher.data(), static_cast<int>(cipher.size())) !=
          1) {
    result.plain.clear();
    result.failure = "decryption failed";
    return result;
  }
  // The last block is held back until here, where its padding is checked and removed: 32 bytes
  // with 5 of padding give 16, then 11.
  if (EVP_DecryptFinal_ex(context.get(), result.plain.data() + written, &finalWritten) != 1) {
    OPENSSL_cleanse(result.plain.data(), result.plain.size());
    result.plain.clear();
    result.failure = "bad padding";
    return result;
  }
  result.plain.resize(static_cast<std::size_t>(written + finalWritten));
  result.ok = true;
  return result;
}

}  // namespace demo
