#pragma once
// AES-ECB encryption as the shell's client does it, for building encrypted
// request bodies in the tests: the tests' own cipher (support/wire_codec.h)
// over byte strings.

#include <string>
#include <string_view>

namespace demo_test {

// AES-128/192/256 by the key's length, ECB, PKCS#7 padding.
std::string EncryptEcb(std::string_view key, std::string_view plain);

// The same without padding: `plain` must be whole 16-byte blocks. Lets a test
// build a body whose padding is wrong.
std::string EncryptEcbUnpadded(std::string_view key, std::string_view plain);

}  // namespace demo_test
