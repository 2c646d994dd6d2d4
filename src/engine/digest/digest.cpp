/*
 * Converts bytes to and from hex text and computes MD5 digests through OpenSSL's EVP interface.
 * Md5 owns one EVP context: Update feeds it, PeekHex finalizes a copy, and FinishHex finalizes the
 * context itself. Both end in DigestHex, which turns the raw digest into lower-case hex.
 */
#include "engine/digest/digest.h"

#include <openssl/evp.h>

#include <cctype>
#include <stdexcept>

namespace kelvo::digest {

namespace {

// Finalizing ends the context's use for updates, so a caller that wants to go on must pass a copy.
// MD5 yields 16 bytes, hence 32 digits.
std::string DigestHex(EVP_MD_CTX* context) {
  unsigned char value[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (EVP_DigestFinal_ex(context, value, &length) != 1) throw std::runtime_error("cannot finish an MD5 digest");
  return Hex(std::string_view(reinterpret_cast<const char*>(value), length));
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string Hex(std::string_view bytes, HexCase letters) {
  const char* digits = letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // Where char is signed, a byte like 0xAF is negative, and shifting it would index before the
    // start of digits.
    const auto byte = static_cast<unsigned char>(c);
    text += digits[byte >> 4];
    text += digits[byte & 0x0f];
  }
  return text;
}

// An empty text gives an empty string, not nullopt. Each pair makes one byte: "1f" is 1 * 16 + 15
// = 31.
std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = DigitValue(hex[i]);
    const int low = DigitValue(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

bool SameHex(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // std::tolower is undefined for negative values other than EOF, hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string Md5Hex(std::string_view bytes, HexCase letters) {
  Md5 md5;
  md5.Update(bytes);
  std::string hex = md5.FinishHex();
  if (letters == HexCase::Upper) {
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return hex;
}

Md5::Md5() : context_(EVP_MD_CTX_new()) {
  if (context_ == nullptr || EVP_DigestInit_ex(context_, EVP_md5(), nullptr) != 1) {
    // The destructor does not run when a constructor throws, so the context is freed here; freeing
    // null does nothing.
    EVP_MD_CTX_free(context_);
    throw std::runtime_error("cannot start an MD5 digest");
  }
}

Md5::~Md5() { EVP_MD_CTX_free(context_); }

void Md5::Update(std::string_view bytes) { EVP_DigestUpdate(context_, bytes.data(), bytes.size()); }

std::string Md5::PeekHex() const {
  EVP_MD_CTX* copy = EVP_MD_CTX_new();
  if (copy == nullptr) throw std::runtime_error("cannot copy an MD5 digest");
  std::string hex;
  try {
    if (EVP_MD_CTX_copy_ex(copy, context_) != 1) throw std::runtime_error("cannot copy an MD5 digest");
    hex = DigestHex(copy);
  } catch (...) {
    // The copy is a raw pointer, so it must be freed on the throwing path as well.
    EVP_MD_CTX_free(copy);
    throw;
  }
  EVP_MD_CTX_free(copy);
  return hex;
}

std::string Md5::FinishHex() { return DigestHex(context_); }

}  // namespace kelvo::digest
