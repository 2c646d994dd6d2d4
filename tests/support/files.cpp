/*
 * Moves whole files between disk and strings and hashes strings with OpenSSL. Files are opened in
 * binary mode both ways, so line endings and zero bytes survive a round trip. FileTree reads its
 * contents through ReadText, so an unreadable file shows up there as the marker text.
 */
#include "support/files.h"

#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace testing_support {
namespace {

std::string DigestHex(const EVP_MD* kind, const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, kind, nullptr);
  std::string text;
  char pair[3];
  for (unsigned i = 0; i < length; ++i) {
    // Two digits and the terminator fill the three chars; the zero padding keeps byte 10 as "0a",
    // so the text is twice the digest's length.
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    text += pair;
  }
  return text;
}

}  // namespace

void WriteText(const std::filesystem::path& path, const std::string& text) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<unreadable " + path.string() + ">";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::map<std::string, std::string> FileTree(const std::filesystem::path& root) {
  std::map<std::string, std::string> tree;
  std::error_code error;
  // The error_code overloads end the walk instead of throwing, so a missing root gives an empty
  // map.
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file()) tree[it->path().lexically_relative(root).generic_string()] = ReadText(it->path());
  }
  return tree;
}

std::string Md5Hex(const std::string& bytes) { return DigestHex(EVP_md5(), bytes); }
std::string Sha256Hex(const std::string& bytes) { return DigestHex(EVP_sha256(), bytes); }

}  // namespace testing_support
