/*
 * Keeps named secrets in one file, encrypted with AES-256-GCM under a random key held in a second
 * file. Each read decrypts the entire file into a map; Set and Remove change that map, and Save
 * encrypts it again and replaces the file. Nothing is cached between calls, so a change must
 * finish before the next one starts or one of them is lost. The key is created by the first Save,
 * never by a read. A store that cannot be opened reads as empty, and the next Set then replaces it
 * with the new value alone.
 */
#include "log/SecretStore.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>

#include "engine/fs/fs.h"
#include "engine/log/log.h"

namespace {

// AES-256 takes exactly 32 key bytes, and 16 bytes is the full length of a GCM tag.
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::string_view kMagic = "KSS1";
// This text is authenticated but not stored in the file. Changing it, or the magic above, makes
// existing stores unreadable.
constexpr std::string_view kAssociatedData = "kelvo secret store v1";

// Wipes a buffer holding key material or plain secrets when it goes away.
struct WipedString {
  std::string bytes;
  // OPENSSL_cleanse is used because a compiler may drop an ordinary memset on memory that is about
  // to be freed.
  ~WipedString() {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
  }
};

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Writes four bytes, lowest first: 300 becomes 2C 01 00 00. Lengths must fit in 32 bits, as higher
// bits are not written.
void AppendLength(std::string& out, std::size_t length) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((length >> shift) & 0xFF));
}

// Takes the four length bytes off `in` and succeeds only if that many bytes still follow.
// Deserialize depends on this, since remove_prefix past the end is undefined.
std::optional<std::size_t> ReadLength(std::string_view& in) {
  if (in.size() < 4) return std::nullopt;
  std::size_t length = 0;
  // The step through unsigned char matters: a signed byte of 0x80 or more would be extended with
  // ones and spoil the higher bits.
  for (int i = 0; i < 4; ++i) length |= static_cast<std::size_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  in.remove_prefix(4);
  if (length > in.size()) return std::nullopt;
  return length;
}

// Lengths instead of separators let names and values hold any byte. One entry "a" with value "xy"
// takes 4 + 1 + 4 + 2 = 11 bytes.
std::string Serialize(const std::map<std::string, std::string>& entries) {
  std::string out;
  for (const auto& [name, value] : entries) {
    AppendLength(out, name.size());
    out += name;
    AppendLength(out, value.size());
    out += value;
  }
  return out;
}

std::optional<std::map<std::string, std::string>> Deserialize(std::string_view in) {
  std::map<std::string, std::string> entries;
  // Empty input gives an empty map, which is the form Clear saves. An entry that is cut short
  // rejects the entire input rather than returning part of it.
  while (!in.empty()) {
    const auto nameLength = ReadLength(in);
    if (!nameLength) return std::nullopt;
    std::string name(in.substr(0, *nameLength));
    in.remove_prefix(*nameLength);
    const auto valueLength = ReadLength(in);
    if (!valueLength) return std::nullopt;
    entries[std::move(name)] = std::string(in.substr(0, *valueLength));
    in.remove_prefix(*valueLength);
  }
  return entries;
}

const unsigned char* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }
unsigned char* Bytes(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

// nonce | tag | ciphertext, behind the magic.
std::optional<std::string> Encrypt(const std::string& key, const std::string& plain) {
  std::string nonce(kNonceSize, '\0');
  // A new nonce is drawn for each encryption, because GCM loses its protection when a nonce is
  // repeated under the same key.
  if (RAND_bytes(Bytes(nonce), static_cast<int>(nonce.size())) != 1) return std::nullopt;
  CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // GCM adds no padding, so the ciphertext is exactly as long as the plain text.
  std::string cipher(plain.size(), '\0');
  std::string tag(kTagSize, '\0');
  int length = 0;
  int finalLength = 0;
  // The order is fixed: choose the cipher, set the nonce length, then give key and nonce. The
  // associated data goes in with a null output before the plain text, and the tag can be fetched
  // only after the final call.
  const bool ok =
      context && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
      EVP_EncryptInit_ex(context.get(), nullptr, nullptr, Bytes(key), Bytes(nonce)) == 1 &&
      EVP_EncryptUpdate(context.get(), nullptr, &length, Bytes(kAssociatedData),
                        static_cast<int>(kAssociatedData.size())) == 1 &&
      EVP_EncryptUpdate(context.get(), Bytes(cipher), &length, Bytes(plain), static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(context.get(), Bytes(cipher) + length, &finalLength) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1;
  if (!ok) return std::nullopt;
  return std::string(kMagic) + nonce + tag + cipher;
}

std::optional<std::string> Decrypt(const std::string& key, std::string_view sealed) {
  // The fixed part is 4 + 12 + 16 = 32 bytes; checking it first keeps the substr calls below
  // within range.
  if (sealed.size() < kMagic.size() + kNonceSize + kTagSize || !sealed.starts_with(kMagic)) return std::nullopt;
  sealed.remove_prefix(kMagic.size());
  const std::string nonce(sealed.substr(0, kNonceSize));
  std::string tag(sealed.substr(kNonceSize, kTagSize));
  const std::string_view cipher = sealed.substr(kNonceSize + kTagSize);
  CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  WipedString plain{std::string(cipher.size(), '\0')};
  int length = 0;
  int finalLength = 0;
  // The expected tag must be set before the final call, which fails if the key, nonce, ciphertext
  // or associated data differ. Until then the decrypted bytes are unverified, so they are returned
  // only when every step succeeded.
  const bool ok = context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                  EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
                  EVP_DecryptInit_ex(context.get(), nullptr, nullptr, Bytes(key), Bytes(nonce)) == 1 &&
                  EVP_DecryptUpdate(context.get(), nullptr, &length, Bytes(kAssociatedData),
                                    static_cast<int>(kAssociatedData.size())) == 1 &&
                  EVP_DecryptUpdate(context.get(), Bytes(plain.bytes), &length, Bytes(cipher),
                                    static_cast<int>(cipher.size())) == 1 &&
                  EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
                  EVP_DecryptFinal_ex(context.get(), Bytes(plain.bytes) + length, &finalLength) == 1;
  if (!ok) return std::nullopt;
  return plain.bytes;
}

// The key file must be readable by its owner only; looser bits are tightened.
void TightenMode(const std::filesystem::path& file) {
  struct stat info {};
  // 077 selects the group and other bits: 0644 leaves 044 and is tightened, 0600 leaves 0 and is
  // kept.
  if (::stat(file.c_str(), &info) == 0 && (info.st_mode & 077) != 0) {
    kelvo::Log::Warning("SecretStore: key file \"" + file.string() + "\" was readable by others; mode set to 0600");
    ::chmod(file.c_str(), 0600);
  }
}

}  // namespace

SecretStore::SecretStore(std::filesystem::path keyFile, std::filesystem::path storeFile)
    : keyFile_(std::move(keyFile)), storeFile_(std::move(storeFile)) {}

std::optional<std::string> SecretStore::LoadKey() const {
  std::error_code code;
  // A missing key is normal before the first Save, so it is not logged.
  if (!std::filesystem::exists(keyFile_, code)) return std::nullopt;
  auto key = kelvo::fs::ReadFile(keyFile_);
  // OpenSSL reads 32 bytes from the key pointer whatever the string's size, so a shorter key must
  // not get through.
  if (!key || key->size() != kKeySize) {
    kelvo::Log::Warning("SecretStore: key file \"" + keyFile_.string() + "\" is unreadable or damaged");
    if (key) OPENSSL_cleanse(key->data(), key->size());
    return std::nullopt;
  }
  TightenMode(keyFile_);
  return key;
}

std::optional<std::string> SecretStore::LoadOrCreateKey() {
  // A damaged key counts as no key and is replaced, after which a store encrypted with the old one
  // can no longer be opened.
  if (auto key = LoadKey()) return key;
  std::string key(kKeySize, '\0');
  std::string error;
  // The checks stop at the first failure, so no file is written unless the random bytes were
  // obtained.
  if (RAND_bytes(Bytes(key), static_cast<int>(key.size())) != 1 ||
      !kelvo::fs::EnsureDirectory(keyFile_.parent_path(), &error) ||
      !kelvo::fs::AtomicReplaceWithMode(keyFile_, key, 0600, &error)) {
    kelvo::Log::Error("SecretStore: cannot create key file \"" + keyFile_.string() + "\": " + error);
    OPENSSL_cleanse(key.data(), key.size());
    return std::nullopt;
  }
  return key;
}

SecretStore::Entries SecretStore::Load() const {
  std::error_code code;
  if (!std::filesystem::exists(storeFile_, code)) return {};
  const auto sealed = kelvo::fs::ReadFile(storeFile_);
  // A missing key becomes an empty string, which the next line tests; a loaded key has 32 bytes
  // and is never empty.
  WipedString key{LoadKey().value_or("")};
  if (sealed && !key.bytes.empty()) {
    if (const auto plain = Decrypt(key.bytes, *sealed)) {
      WipedString wiped{*plain};
      if (auto entries = Deserialize(wiped.bytes)) return *entries;
    }
  }
  // Reached when either file cannot be read, the key is absent or damaged, the tag does not match,
  // or the entries are malformed.
  kelvo::Log::Warning("SecretStore: \"" + storeFile_.string() + "\" cannot be decrypted; its secrets are lost");
  return {};
}

bool SecretStore::Save(const Entries& entries) {
  WipedString key{LoadOrCreateKey().value_or("")};
  if (key.bytes.empty()) return false;
  WipedString plain{Serialize(entries)};
  const auto sealed = Encrypt(key.bytes, plain.bytes);
  std::string error;
  if (!sealed || !kelvo::fs::EnsureDirectory(storeFile_.parent_path(), &error) ||
      !kelvo::fs::AtomicReplaceWithMode(storeFile_, *sealed, 0600, &error)) {
    kelvo::Log::Error("SecretStore: cannot write \"" + storeFile_.string() + "\": " + error);
    return false;
  }
  return true;
}

std::optional<std::string> SecretStore::Get(const std::string& name) const {
  const Entries entries = Load();
  const auto found = entries.find(name);
  // An unknown name and an unreadable store look the same to the caller, while a stored empty
  // value comes back as an empty string.
  if (found == entries.end()) return std::nullopt;
  return found->second;
}

bool SecretStore::Set(const std::string& name, const std::string& value) {
  Entries entries = Load();
  entries[name] = value;
  return Save(entries);
}

bool SecretStore::Remove(const std::string& name) {
  Entries entries = Load();
  // Removing a name that is not there counts as success and leaves the file untouched.
  if (entries.erase(name) == 0) return true;
  return Save(entries);
}

bool SecretStore::Clear() {
  std::error_code code;
  if (!std::filesystem::exists(storeFile_, code)) return true;
  // Saves an encrypted empty map without loading the old one, so it also works on a store that can
  // no longer be decrypted. The key file stays in use.
  return Save({});
}
