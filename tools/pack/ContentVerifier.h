#pragma once
// The pre-publish check of a content server (pack --verify): fetches the
// hot-update info of a channel as a device would, checks the signatures
// (with a public key), reads both file lists and fetches every file they
// name to compare its MD5, and prints the decision and the download plan a
// device of a given app version at a given data revision would get. A
// half-uploaded or mis-signed revision is caught here, before players meet
// the fatal codes 8 and 9. Blocking (a command-line tool); every request has
// a connect time-out and a low-speed abort.

#include <filesystem>
#include <optional>
#include <string>

namespace pack {

struct VerifyOptions {
  std::string infoUrl;  // the info address without its query
  std::string channel;  // the channel query value
  std::string os = "android";
  std::string appVersion;                          // the device's app version
  int atRevision = 0;                              // the device's data revision
  std::optional<std::filesystem::path> publicKey;  // Ed25519 public key (PEM)
  std::optional<std::filesystem::path> caFile;     // a CA to trust beside the system's
  long connectTimeoutSeconds = 10;
  long lowSpeedSeconds = 20;  // abort below 1 byte/s for this long
};

struct PackOptions;
// The channel query value (the first --channel, else the game's channel
// record) and the app version (else the record's Version) for --verify, and
// the os folder. False with the reason when neither names a channel.
bool FillVerifyDefaults(const PackOptions& pack, VerifyOptions& verify, std::string& error);

// Prints the report to stdout; true when every check passed. `error` names
// the first failure that stopped the check early (the info or a list).
bool VerifyContent(const VerifyOptions& options, std::string& error);

}  // namespace pack
