#include "support/test_ca.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace testing_support {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

KeyPtr NewKey() {
  KeyPtr key(EVP_EC_gen("P-256"));
  if (!key) throw std::runtime_error("test CA: cannot make a key");
  return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!extension) throw std::runtime_error(std::string("test CA: bad extension ") + value);
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

void SetName(X509_NAME* name, const char* commonName) {
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
}

CertPtr NewCertificate(long serial, EVP_PKEY* subjectKey, const char* commonName) {
  CertPtr cert(X509_new());
  if (!cert) throw std::runtime_error("test CA: cannot make a certificate");
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2 * 24 * 3600);
  X509_set_pubkey(cert.get(), subjectKey);
  SetName(X509_get_subject_name(cert.get()), commonName);
  return cert;
}

template <typename Write>
void WritePem(const std::filesystem::path& path, mode_t mode, Write write) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("test CA: cannot write " + path.string());
  chmod(path.c_str(), mode);
  const int ok = write(file);
  const bool closed = std::fclose(file) == 0;
  if (!ok || !closed) throw std::runtime_error("test CA: cannot write " + path.string());
}

}  // namespace

TestCertificates MakeTestCertificates(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  TestCertificates files{folder / "ca.pem", folder / "server-cert.pem", folder / "server-key.pem"};

  KeyPtr caKey = NewKey();
  CertPtr ca = NewCertificate(1, caKey.get(), "shell test CA");
  X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
  AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  if (!X509_sign(ca.get(), caKey.get(), EVP_sha256())) throw std::runtime_error("test CA: cannot sign the CA");

  KeyPtr serverKey = NewKey();
  CertPtr server = NewCertificate(2, serverKey.get(), "localhost");
  X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
  AddExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
  AddExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  AddExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
  AddExtension(server.get(), ca.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  if (!X509_sign(server.get(), caKey.get(), EVP_sha256()))
    throw std::runtime_error("test CA: cannot sign the server certificate");

  WritePem(files.caFile, 0644, [&](FILE* f) { return PEM_write_X509(f, ca.get()); });
  WritePem(files.certFile, 0644, [&](FILE* f) { return PEM_write_X509(f, server.get()); });
  WritePem(files.keyFile, 0600,
           [&](FILE* f) { return PEM_write_PrivateKey(f, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr); });
  return files;
}

}  // namespace testing_support
