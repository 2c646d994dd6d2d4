#pragma once
// Hex text and MD5 digests: the one helper for every file list, download
// check, recorded byte string and script-facing digest. Any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace kelvo::digest {

enum class HexCase { Lower, Upper };

// Two hex digits per byte ("0a1f"), lower case unless asked.
std::string Hex(std::string_view bytes, HexCase letters = HexCase::Lower);
// The bytes of a hex text (either case); nothing for an odd length or a
// character that is no hex digit.
std::optional<std::string> FromHex(std::string_view hex);
// Whether two hex texts are the same digits, ignoring case.
bool SameHex(std::string_view a, std::string_view b);

// The MD5 digest of `bytes` as 32 hex digits.
std::string Md5Hex(std::string_view bytes, HexCase letters = HexCase::Lower);

// A running MD5 digest over pieces (files read in blocks, downloads).
// Throws std::runtime_error when the library cannot start or finish one.
class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  void Update(std::string_view bytes);
  // The digest of what was added so far; adding can go on.
  std::string PeekHex() const;
  // The digest of everything added; the digest cannot be updated after.
  std::string FinishHex();

 private:
  EVP_MD_CTX* context_;
};

}  // namespace kelvo::digest
