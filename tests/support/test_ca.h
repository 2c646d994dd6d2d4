#pragma once
// A certificate authority made for one test, and a server certificate it
// signed for "localhost" and 127.0.0.1 (libcrypto; P-256 keys, valid from a
// minute ago for two days). Clients trust `caFile` (the shell's --ca-file,
// curl --cacert); servers (nginx, the fault proxy) present `certFile` with
// `keyFile`.
//
//   testing_support::TestCertificates certs = testing_support::MakeTestCertificates(dir / "tls");
//
// The folder is created; the files are "ca.pem", "server-cert.pem" and
// "server-key.pem" (the key mode 0600). Throws std::runtime_error on failure.

#include <filesystem>

namespace testing_support {

struct TestCertificates {
  std::filesystem::path caFile;    // the CA certificate (PEM)
  std::filesystem::path certFile;  // the server certificate (PEM), signed by the CA
  std::filesystem::path keyFile;   // the server's private key (PEM)
};

TestCertificates MakeTestCertificates(const std::filesystem::path& folder);

}  // namespace testing_support
