#pragma once
// The app's stored preferences for the shell and the scripts, over the
// engine's preference store. Every key is prefixed with `Version` before it
// reaches the store.
//
// The value under `passwordKey` is a secret: it lives in the encrypted secret
// store (SecretStore), never in the preference table and never in a log line,
// while GetString/SetString/HasKey/DeleteKey/DeleteAll reach it as usual.
// A password that an older build left in the preference table is moved into
// the secret store on first use.

#include <filesystem>
#include <string>

class PersistentDataMgr {
 public:
  static std::string Version;      // "" : prefix of every key
  static std::string autoTypeKey;  // "LoginType"
  static std::string accountKey;   // "Account"
  static std::string passwordKey;  // "Password"

  static int GetInt(const std::string& key, int defaultValue = 0);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetInt(const std::string& key, int value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();  // every preference of the app, prefixed or not, and the secrets
  static void Save();

  // Where the preference database and the secret store live. Until set they
  // follow the engine's persistent data folder:
  //   <data>/prefs.db, <data>/secrets.bin and the key file <data>.keys/secret.key
  // (a folder beside the data folder, mode 0700, key file mode 0600).
  // The preference store is opened on first use when the player has not
  // opened it already.
  static void SetPreferenceFile(std::filesystem::path file);
  static void SetSecretStorePaths(std::filesystem::path keyFile, std::filesystem::path storeFile);
  static std::filesystem::path preferenceFile();
  static std::filesystem::path secretKeyFile();
  static std::filesystem::path secretStoreFile();
};
