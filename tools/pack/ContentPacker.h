#pragma once
// Builds, from a game folder, the install package's packaged assets and the
// content server's folder (layout in tools/pack/README.md). Same input, same
// bytes: folder walks are sorted, archives carry a fixed date, JSON keeps its
// order, and the package's time stamp is derived from the content unless
// given. Single-threaded.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pack {

struct PackOptions {
  std::filesystem::path game = "game";
  // Folders laid over the game folder in order: a file there replaces or adds
  // the file of the same relative path (a changed revision of the content).
  std::vector<std::filesystem::path> overlays;
  std::optional<std::filesystem::path> package;  // packaged assets root
  std::optional<std::filesystem::path> content;  // content-server folder
  std::string os = "android";
  std::optional<int> revision;     // SvnVersion; the channel record's Svn by default
  std::optional<int> minRevision;  // MinSvnVersion; the channel record's Svn by default
  std::optional<std::int32_t> timestamp;
  // Where the content folder is served at "/"; the info's ServerURL is this
  // plus "rev/<revision>/".
  std::string serverUrl = "http://127.0.0.1:8080/";
  std::string downloadUrl;  // default: the copied app package's address, if any
  // The info's address path below the server ("<infoPath>?channel=Q"); the
  // info files are "<infoPath>/<Q>.txt" and "<infoPath>/default.txt".
  std::string infoPath = "version/upgrade/client_update_config";
  // Also the local-hotfix info: "<infoPath>/<project>/HotUpdate.txt".
  std::optional<std::string> localHotfixProject;
  // An app package copied to "app/<its file name>" (the info's DownLoadURL).
  std::optional<std::filesystem::path> appPackage;
  std::string minVersion;  // the channel record's Version by default
  std::string version;     // the channel record's Version by default
  // Channel query values ("2001_dev"); the channel record's by default.
  std::vector<std::string> channels;
  std::optional<std::filesystem::path> signKey;  // Ed25519 private key (PEM)
  // Also the developer build's loose copies: "<os>/files.txt" and every Lua
  // file, plain, under "<os>/lua/".
  bool debugFiles = false;
  bool progress = false;
};

// What a run made, for the summary line and the tests.
struct PackResult {
  std::int32_t timestamp = 0;
  int luaArchives = 0;
  int bundles = 0;
  std::vector<std::filesystem::path> signedFiles;
};

// Runs the whole build. False with the reason in `error`; outputs may then
// be incomplete (they are rebuilt from scratch by the next run).
bool Pack(const PackOptions& options, PackResult& result, std::string& error);

}  // namespace pack
