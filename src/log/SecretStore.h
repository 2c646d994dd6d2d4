#pragma once
// A small store for secrets (the remembered password): name -> value pairs
// kept encrypted with AES-256-GCM in one file. The 32-byte key is random,
// made on the first write, and kept in its own file of mode 0600 outside the
// data folder. Every write re-encrypts the whole store under a fresh 12-byte
// nonce and replaces the file atomically. Values never reach a log line.
//
// A store file that cannot be decrypted (lost key, damaged file) counts as
// empty, with a warning log line; the next write starts it over.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

class SecretStore {
 public:
  SecretStore(std::filesystem::path keyFile, std::filesystem::path storeFile);

  std::optional<std::string> Get(const std::string& name) const;
  bool Has(const std::string& name) const { return Get(name).has_value(); }
  // False (with an error log line) when the key or the store cannot be written.
  bool Set(const std::string& name, const std::string& value);
  bool Remove(const std::string& name);
  bool Clear();

  const std::filesystem::path& keyFile() const { return keyFile_; }
  const std::filesystem::path& storeFile() const { return storeFile_; }

 private:
  using Entries = std::map<std::string, std::string>;
  std::optional<std::string> LoadKey() const;
  std::optional<std::string> LoadOrCreateKey();
  Entries Load() const;
  bool Save(const Entries& entries);

  std::filesystem::path keyFile_;
  std::filesystem::path storeFile_;
};
