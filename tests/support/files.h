#pragma once
// Small file helpers for tests: write a text (making its folders), read one
// back, list a folder's files with their contents, and digests as lower-case
// hex, computed with OpenSSL independently of the code under test.

#include <filesystem>
#include <map>
#include <string>

namespace testing_support {

void WriteText(const std::filesystem::path& path, const std::string& text);
// The whole file, or "<unreadable PATH>" so a failed comparison names it.
std::string ReadText(const std::filesystem::path& path);
// Every regular file below `root`: path relative to it ("a/b.txt") -> content.
std::map<std::string, std::string> FileTree(const std::filesystem::path& root);

std::string Md5Hex(const std::string& bytes);
std::string Sha256Hex(const std::string& bytes);

}  // namespace testing_support
