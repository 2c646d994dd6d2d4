#pragma once
// Detached Ed25519 signatures of the content server's info and file lists
// (written by `tools/pack --sign`): the signature of a file at an address
// is served at the same address with ".sig" added to its path (the query
// stays). Plain functions; any thread.

#include <string>

namespace ContentSignature {

// The address of the signature of `url`: ".sig" inserted before the query.
std::string SignatureUrl(const std::string& url);

// Whether `signature` (64 raw bytes) is a valid Ed25519 signature of
// `bytes` under `publicKeyPem` (a PEM "PUBLIC KEY"). False, with the reason
// in `why`, for a bad key, a bad signature or a signature of the wrong size.
bool Verify(const std::string& publicKeyPem, const std::string& bytes, const std::string& signature,
            std::string* why = nullptr);

}  // namespace ContentSignature
