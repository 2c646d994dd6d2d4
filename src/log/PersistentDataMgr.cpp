/*
 * Sends each preference call to one of two places: the password key goes to SecretStore and the
 * other keys go to the engine's preference store. Both see the key with Version in front, so
 * Version must be settled before the first access, or values saved under another prefix are not
 * found. EnsurePrefs opens the preference store when it is first needed, and Secrets builds a new
 * SecretStore object for each use. File paths should be set before that first access, because a
 * store that is already open is not reopened.
 */
#include "log/PersistentDataMgr.h"

#include <sys/stat.h>

#include "engine/app/application.h"
#include "engine/fs/fs.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "log/SecretStore.h"

std::string PersistentDataMgr::Version;
std::string PersistentDataMgr::autoTypeKey = "LoginType";
std::string PersistentDataMgr::accountKey = "Account";
std::string PersistentDataMgr::passwordKey = "Password";

namespace {

// The static is built on the first call, so a setter works even during static initialization
// elsewhere. An empty path means the default location; the two functions below follow the same
// pattern.
std::filesystem::path& ConfiguredPreferenceFile() {
  static std::filesystem::path file;
  return file;
}

std::filesystem::path& ConfiguredKeyFile() {
  static std::filesystem::path file;
  return file;
}

std::filesystem::path& ConfiguredStoreFile() {
  static std::filesystem::path file;
  return file;
}

std::filesystem::path DataFolder() { return kelvo::Application::persistentDataFolder(); }

std::string Prefixed(const std::string& key) { return PersistentDataMgr::Version + key; }

// Expects the key without its prefix. With Version "v2" the prefixed form is "v2Password", which
// would not match and would send the password to the preference store.
bool IsPassword(const std::string& key) { return key == PersistentDataMgr::passwordKey; }

// Opens the engine's store on first use when the player has not.
bool EnsurePrefs() {
  // A store that is already open is used as it is, whatever preferenceFile() would return.
  if (kelvo::Prefs::IsOpen()) return true;
  const auto file = PersistentDataMgr::preferenceFile();
  std::string error;
  if (!kelvo::fs::EnsureDirectory(file.parent_path(), &error)) {
    kelvo::Log::Error("PersistentDataMgr: " + error);
    return false;
  }
  return kelvo::Prefs::Open(file);
}

SecretStore Secrets() {
  const auto keyFile = PersistentDataMgr::secretKeyFile();
  std::error_code code;
  // Only a folder that is missing here gets mode 0700; an existing one keeps its mode.
  if (!std::filesystem::exists(keyFile.parent_path(), code)) {
    kelvo::fs::EnsureDirectory(keyFile.parent_path());
    ::chmod(keyFile.parent_path().c_str(), 0700);
  }
  return SecretStore(keyFile, PersistentDataMgr::secretStoreFile());
}

// A password written in clear by an older build moves into the secret store.
void MovePlainPassword(const std::string& fullKey, SecretStore& secrets) {
  if (!EnsurePrefs() || !kelvo::Prefs::HasKey(fullKey)) return;
  const std::string plain = kelvo::Prefs::GetString(fullKey);
  // The plain copy is deleted only once the secret store holds a value. If Set fails, the plain
  // copy stays and the next access tries again. A secret that already exists wins and is not
  // overwritten.
  if (!secrets.Has(fullKey) && !secrets.Set(fullKey, plain)) return;
  kelvo::Prefs::DeleteKey(fullKey);
  kelvo::Log::Info("PersistentDataMgr: moved the stored password into the secret store");
}

// Each password access by key goes through here, so the move happens before the read, write or
// removal. Without it, DeleteKey could remove the secret and the next access would bring the old
// plain password back.
SecretStore PasswordStore(const std::string& fullKey) {
  SecretStore secrets = Secrets();
  MovePlainPassword(fullKey, secrets);
  return secrets;
}

void RefuseNumericPassword() {
  kelvo::Log::Warning("PersistentDataMgr: the password key holds text only; the number was not stored");
}

}  // namespace

int PersistentDataMgr::GetInt(const std::string& key, int defaultValue) {
  // For the password key the default comes back without opening the preference store.
  if (IsPassword(key) || !EnsurePrefs()) return defaultValue;
  return kelvo::Prefs::GetInt(Prefixed(key), defaultValue);
}

float PersistentDataMgr::GetFloat(const std::string& key, float defaultValue) {
  if (IsPassword(key) || !EnsurePrefs()) return defaultValue;
  return kelvo::Prefs::GetFloat(Prefixed(key), defaultValue);
}

std::string PersistentDataMgr::GetString(const std::string& key, const std::string& defaultValue) {
  const std::string fullKey = Prefixed(key);
  // The default is also returned when the secret store cannot be decrypted, since that reads as
  // empty.
  if (IsPassword(key)) return PasswordStore(fullKey).Get(fullKey).value_or(defaultValue);
  if (!EnsurePrefs()) return defaultValue;
  return kelvo::Prefs::GetString(fullKey, defaultValue);
}

void PersistentDataMgr::SetInt(const std::string& key, int value) {
  if (IsPassword(key)) return RefuseNumericPassword();
  if (EnsurePrefs()) kelvo::Prefs::SetInt(Prefixed(key), value);
}

void PersistentDataMgr::SetFloat(const std::string& key, float value) {
  if (IsPassword(key)) return RefuseNumericPassword();
  if (EnsurePrefs()) kelvo::Prefs::SetFloat(Prefixed(key), value);
}

void PersistentDataMgr::SetString(const std::string& key, const std::string& value) {
  const std::string fullKey = Prefixed(key);
  if (IsPassword(key)) {
    if (!PasswordStore(fullKey).Set(fullKey, value)) {
      kelvo::Log::Error("PersistentDataMgr: the password could not be stored");
    }
    return;
  }
  if (EnsurePrefs()) kelvo::Prefs::SetString(fullKey, value);
}

bool PersistentDataMgr::HasKey(const std::string& key) {
  const std::string fullKey = Prefixed(key);
  if (IsPassword(key)) return PasswordStore(fullKey).Has(fullKey);
  return EnsurePrefs() && kelvo::Prefs::HasKey(fullKey);
}

void PersistentDataMgr::DeleteKey(const std::string& key) {
  const std::string fullKey = Prefixed(key);
  if (IsPassword(key)) {
    PasswordStore(fullKey).Remove(fullKey);
    return;
  }
  if (EnsurePrefs()) kelvo::Prefs::DeleteKey(fullKey);
}

void PersistentDataMgr::DeleteAll() {
  // Preferences go first, which also removes a plain password that was never moved. The secrets
  // are cleared even when the preference store cannot be opened.
  if (EnsurePrefs()) kelvo::Prefs::DeleteAll();
  Secrets().Clear();
}

void PersistentDataMgr::Save() {
  // Only preferences need this call; the secret store writes its file on each change.
  if (EnsurePrefs()) kelvo::Prefs::Save();
}

void PersistentDataMgr::SetPreferenceFile(std::filesystem::path file) { ConfiguredPreferenceFile() = std::move(file); }

// Both paths are replaced together, and passing an empty one returns that file to its default
// location.
void PersistentDataMgr::SetSecretStorePaths(std::filesystem::path keyFile, std::filesystem::path storeFile) {
  ConfiguredKeyFile() = std::move(keyFile);
  ConfiguredStoreFile() = std::move(storeFile);
}

std::filesystem::path PersistentDataMgr::preferenceFile() {
  const auto& file = ConfiguredPreferenceFile();
  return file.empty() ? DataFolder() / "prefs.db" : file;
}

std::filesystem::path PersistentDataMgr::secretKeyFile() {
  const auto& file = ConfiguredKeyFile();
  if (!file.empty()) return file;
  const auto data = DataFolder();
  // A data folder named "files" gives "files.keys" beside it, so a copy of the data folder alone
  // lacks the key. The data path must not end with a separator, or filename() is empty and the key
  // folder lands inside it.
  return data.parent_path() / (data.filename().string() + ".keys") / "secret.key";
}

std::filesystem::path PersistentDataMgr::secretStoreFile() {
  const auto& file = ConfiguredStoreFile();
  return file.empty() ? DataFolder() / "secrets.bin" : file;
}
