/*
 * Builds the address of a detached signature and checks one with OpenSSL. Verify goes from cheap
 * checks to costly ones and leaves at the first that fails, with the reason in `why` if the caller
 * gave one; unique_ptr deleters free the OpenSSL objects on each of these exits.
 */
#include "boot/ContentSignature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace ContentSignature {

std::string SignatureUrl(const std::string& url) {
  // A fragment is kept behind the suffix as well: "info.json?v=3" becomes "info.json.sig?v=3".
  const std::size_t query = url.find_first_of("?#");
  if (query == std::string::npos) return url + ".sig";
  return url.substr(0, query) + ".sig" + url.substr(query);
}

bool Verify(const std::string& publicKeyPem, const std::string& bytes, const std::string& signature, std::string* why) {
  const auto fail = [why](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (signature.size() != 64) return fail("the signature is not 64 bytes long");
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size())), &BIO_free);
  if (!bio) return fail("cannot read the public key");
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                          &EVP_PKEY_free);
  if (!key) return fail("the public key setting is not a PEM public key");
  if (EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) return fail("the public key is not an Ed25519 key");
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // Ed25519 hashes internally, so the digest argument has to be null and the whole message goes
  // into one EVP_DigestVerify call.
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    return fail("cannot start the signature check");
  }
  const int verdict =
      EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // OpenSSL returns 0 for a mismatch and may return a negative value for other errors, so only 1
  // counts as valid.
  if (verdict != 1) return fail("the signature does not match");
  return true;
}

}  // namespace ContentSignature
