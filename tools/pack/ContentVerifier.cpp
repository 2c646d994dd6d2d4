/*
 * Checks a served content folder over HTTP, then prints what a device at a given app version and
 * revision would do with it. VerifyContent starts libcurl and runs one Verifier: the info is
 * fetched first, its paths lead to the Lua list and the bundle list, and their entries lead to the
 * files whose MD5s are compared. With a public key, the info and the current lists must pass their
 * signature check before they are parsed. A failure up to the lists ends the run; later ones
 * gather in problems_ and make the result false. FillVerifyDefaults completes the options from the
 * packer's options and the channel record.
 */
#include "ContentVerifier.h"

#include "ContentPacker.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <zip.h>

#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "boot/HotUpdateData.h"
#include "boot/UpdatePlan.h"
#include "boot/VersionFiles.h"
#include "log/CommonUtils.h"

namespace pack {
namespace {

// 2 GiB (2147483648 bytes), the ceiling for one response body and for one unpacked zip entry. The
// cast keeps the shift out of int, where 2 << 30 would overflow.
constexpr std::size_t kMaxBody = std::size_t(2) << 30;

// Outcome of one GET. ok needs both a finished transfer and status 200; otherwise error holds the
// reason, and body may still hold a partial download or an error page, so callers test ok first.
struct Fetched {
  bool ok = false;
  long status = 0;
  std::string body;
  std::string error;
};

// libcurl's write callback, called repeatedly as data arrives. Returning a count other than the
// one offered makes the transfer fail, so an oversized body reaches Get's caller as an ordinary
// fetch error.
size_t Collect(char* data, size_t size, size_t count, void* target) {
  auto* body = static_cast<std::string*>(target);
  if (body->size() + size * count > kMaxBody) return 0;  // aborts the transfer
  body->append(data, size * count);
  return size * count;
}

// One GET. A redirect is followed only to the same scheme.
Fetched Get(const std::string& url, const VerifyOptions& options) {
  Fetched result;
  std::unique_ptr<CURL, void (*)(CURL*)> easy(curl_easy_init(), curl_easy_cleanup);
  if (!easy) {
    result.error = "libcurl cannot start";
    return result;
  }
  // A prefix test: rfind from position 0 can match only at the start. The result picks the scheme
  // allowed for redirects, so an https address cannot be led down to plain http.
  const bool https = url.rfind("https://", 0) == 0;
  curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http");
  curl_easy_setopt(easy.get(), CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
  // Together with the next option this ends a transfer that stays below 1 byte per second for
  // lowSpeedSeconds. There is no limit on the total time, so a large file on a slow but moving
  // link can still finish.
  curl_easy_setopt(easy.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_LOW_SPEED_TIME, options.lowSpeedSeconds);
  curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &result.body);
  // The CA file replaces libcurl's bundle file; the system's CA folder stays in use.
  if (options.caFile) curl_easy_setopt(easy.get(), CURLOPT_CAINFO, options.caFile->c_str());
  const CURLcode code = curl_easy_perform(easy.get());
  // Read even after a failed transfer; status stays 0 when no response code was received.
  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &result.status);
  if (code != CURLE_OK) {
    result.error = curl_easy_strerror(code);
  } else if (result.status != 200) {
    result.error = "HTTP " + std::to_string(result.status);
  } else {
    result.ok = true;
  }
  return result;
}

// Lower-case hex, high half of the byte first: 0xAF gives 10 then 15, so "af". CheckFiles compares
// this text exactly, so upper-case digits in a list would count as a difference.
std::string Md5(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

// Owns an Ed25519 key read from a PEM file. A file that cannot be opened, does not parse or holds
// another key type leaves key_ null, which valid() reports; Run tests that before the first
// Verify.
class PublicKey {
 public:
  explicit PublicKey(const std::filesystem::path& file) {
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(file.c_str(), "rb"), std::fclose);
    if (in) key_ = PEM_read_PUBKEY(in.get(), nullptr, nullptr, nullptr);
    if (key_ != nullptr && EVP_PKEY_id(key_) != EVP_PKEY_ED25519) {
      EVP_PKEY_free(key_);
      key_ = nullptr;
    }
  }
  // EVP_PKEY_free accepts null, so an invalid key needs no special case. Copying is deleted
  // because two owners would free the same key twice.
  ~PublicKey() { EVP_PKEY_free(key_); }
  PublicKey(const PublicKey&) = delete;
  PublicKey& operator=(const PublicKey&) = delete;
  bool valid() const { return key_ != nullptr; }
  bool Verify(const std::string& message, const std::string& signature) const {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 hashes internally, so the digest argument is null and the whole message goes through
    // the one-shot EVP_DigestVerify; the update and final calls do not support it. Only a return
    // of 1 means a match: 0 and negative values are both refused.
    return context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key_) == 1 &&
           EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  }

 private:
  EVP_PKEY* key_ = nullptr;
};

// One named entry of a zip held in memory.
std::optional<std::string> ZipEntry(const std::string& bytes, const std::string& name) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer. It reads straight from bytes, which must therefore
  // stay alive and unchanged until the archive is discarded.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  zip_error_fini(&error);
  if (archive == nullptr) {
    // A successful open takes over the source; after a failed one it still belongs to the caller
    // and has to be freed here.
    if (source) zip_source_free(source);
    return std::nullopt;
  }
  std::optional<std::string> content;
  zip_stat_t stat;
  // The declared size is checked before the allocation below, so an entry that claims kMaxBody or
  // more yields nothing instead of a huge buffer.
  if (zip_stat(archive, name.c_str(), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) && stat.size < kMaxBody) {
    std::string data(stat.size, '\0');
    if (zip_file_t* file = zip_fopen(archive, name.c_str(), 0)) {
      // A short or failed read leaves content empty, so the caller gets the full entry or nothing.
      if (zip_fread(file, data.data(), data.size()) == static_cast<zip_int64_t>(data.size())) content = std::move(data);
      zip_fclose(file);
    }
  }
  // Closes the archive without writing anything back, and releases the source with it.
  zip_discard(archive);
  return content;
}

// The bundle list: the text asset "BundleVersion" of the bundle "Info" in Info.zip.
std::optional<std::string> BundleListOf(const std::string& infoZip) {
  // Two zips are nested here: Info.zip holds Info.assetbundle, itself a zip, whose bundle.json
  // maps asset keys to entry names. The list text is read from the entry named by the first
  // matching record.
  const auto bundle = ZipEntry(infoZip, "Info.assetbundle");
  if (!bundle) return std::nullopt;
  const auto index = ZipEntry(*bundle, "bundle.json");
  if (!index) return std::nullopt;
  // With exceptions turned off, malformed JSON gives a discarded value, which fails the is_object
  // test below and ends as "nothing".
  const auto records = nlohmann::json::parse(*index, nullptr, false);
  if (!records.is_object() || !records.contains("assets") || !records["assets"].is_array()) return std::nullopt;
  for (const auto& record : records["assets"]) {
    if (record.is_object() && record.value("key", "") == "BundleVersion" && record.contains("entry") &&
        record["entry"].is_string()) {
      return ZipEntry(*bundle, record["entry"].get<std::string>());
    }
  }
  return std::nullopt;
}

// The two parsed lists of one revision. PrintDecisionAndPlan compares the server's current pair
// with the pair of the revision the device holds.
struct Lists {
  std::vector<FileVersionStruct> lua, bundles;
};

// One verification run. Methods add what they find to problems_, and Run turns that into the
// printed report and the final result.
class Verifier {
 public:
  explicit Verifier(const VerifyOptions& options) : options_(options) {
    if (options.publicKey) key_ = std::make_unique<PublicKey>(*options.publicKey);
  }

  bool Run(std::string& error) {
    if (key_ && !key_->valid()) return Stop(error, "the public key is not an Ed25519 public key in PEM form");
    const std::string address = options_.infoUrl + "?channel=" + options_.channel;
    const Fetched info = Get(address, options_);
    if (!info.ok) return Stop(error, "the info " + address + ": " + info.error);
    // The ".sig" goes before the query, not at the end of the address: channel 2001_dev asks for
    // "<infoUrl>.sig?channel=2001_dev". The check covers the bytes as received, ahead of any JSON
    // parsing.
    if (!CheckSignature("the info", address, options_.infoUrl + ".sig?channel=" + options_.channel, info.body))
      return Stop(error, problems_.back());
    const auto hot = HotUpdateData::FromJson(info.body);
    if (!hot) return Stop(error, "the info " + address + " is not a hot-update info object");
    // A static member, so it also applies to the copy of the info made later for the held
    // revision. It is set before the first GetLuaPath or GetBundlePath call.
    HotUpdateData::osFolder = options_.os;
    std::printf("info %s: Version %s (min %s), SvnVersion %d (min %d), ServerURL %s\n", address.c_str(),
                hot->Version.c_str(), hot->MinVersion.c_str(), hot->SvnVersion, hot->MinSvnVersion,
                hot->ServerURL.c_str());

    const auto lists = FetchLists(*hot, true);
    // FetchLists records its reason before it returns nothing, so the last problem is the one that
    // stopped it.
    if (!lists) return Stop(error, problems_.back());
    CheckFiles(*hot, *lists);
    PrintDecisionAndPlan(*hot, *lists);
    for (const auto& problem : problems_) std::printf("problem: %s\n", problem.c_str());
    // error carries the count and the first problem; the full list has already been printed above.
    if (!problems_.empty()) error = std::to_string(problems_.size()) + " problem(s), the first: " + problems_.front();
    return problems_.empty();
  }

 private:
  bool Stop(std::string& error, const std::string& why) {
    error = why;
    return false;
  }

  // Without a key this returns true and fetches nothing, so callers need no branch of their own.
  // The signature is the raw response body: no trimming or text decoding is done before Verify.
  bool CheckSignature(const std::string& what, const std::string& address, const std::string& signatureAddress,
                      const std::string& bytes) {
    if (!key_) return true;
    const Fetched signature = Get(signatureAddress, options_);
    if (!signature.ok) {
      problems_.push_back("the signature of " + what + " (" + signatureAddress + "): " + signature.error);
      return false;
    }
    if (!key_->Verify(bytes, signature.body)) {
      problems_.push_back("the signature of " + what + " (" + address + ") does not match");
      return false;
    }
    std::printf("%s: signature good\n", what.c_str());
    return true;
  }

  // Both lists of the revision the info names (`checked`: with their
  // signatures), or nothing with the problem recorded.
  std::optional<Lists> FetchLists(const HotUpdateData& info, bool checked) {
    // Both lists have to be fetched, pass their signatures if checked, parse and be accepted by
    // UpdatePlanning; the first failure ends the function, so callers never see a half-filled
    // pair.
    Lists lists;
    const std::string luaAddress = info.GetLuaPath() + "Lua_MD5";
    const Fetched lua = Get(luaAddress, options_);
    if (!lua.ok) return Problem("the Lua list " + luaAddress + ": " + lua.error);
    if (checked && !CheckSignature("the Lua list", luaAddress, luaAddress + ".sig", lua.body)) return std::nullopt;
    std::string listError;
    const auto luaList = VersionFiles::ParseFileList(lua.body, &listError);
    if (!luaList)
      return Problem("the Lua list " + luaAddress + " does not read (a device stops with code 8): " + listError);
    // The names a device refuses before it fetches anything.
    try {
      // The plan is thrown away. The call is made for its exceptions, which turn a refused entry
      // into a problem here.
      UpdatePlan scratch;
      UpdatePlanning::AddLuaFiles(scratch, *luaList, {}, info.GetLuaPath());
    } catch (const std::exception& refused) {
      return Problem("the Lua list " + luaAddress + " is refused (a device stops with code 8): " + refused.what());
    }
    lists.lua = *luaList;

    const std::string infoZipAddress = info.GetBundlePath() + "Info.zip";
    const Fetched infoZip = Get(infoZipAddress, options_);
    if (!infoZip.ok) return Problem("the bundle list " + infoZipAddress + ": " + infoZip.error);
    if (checked && !CheckSignature("the bundle list", infoZipAddress, infoZipAddress + ".sig", infoZip.body))
      return std::nullopt;
    const auto bundleText = BundleListOf(infoZip.body);
    const auto bundleList = bundleText ? VersionFiles::ParseFileList(*bundleText, &listError) : std::nullopt;
    if (!bundleList)
      return Problem("the bundle list in " + infoZipAddress + " does not read (a device stops with code 9)");
    try {
      UpdatePlan scratch;
      UpdatePlanning::AddBundleFiles(scratch, *bundleList, nullptr, {}, info.GetBundlePath(), ".");
    } catch (const std::exception& refused) {
      return Problem("the bundle list in " + infoZipAddress +
                     " is refused (a device stops with code 9): " + refused.what());
    }
    lists.bundles = *bundleList;
    return lists;
  }

  // Records a problem and gives back nullopt, so a function returning an optional can report and
  // leave in one statement.
  std::nullopt_t Problem(const std::string& why) {
    problems_.push_back(why);
    return std::nullopt;
  }

  // Fetches each listed file and compares its MD5. A failure is recorded and the loop goes on, so
  // one run reports every bad file.
  void CheckFiles(const HotUpdateData& info, const Lists& lists) {
    int checked = 0;
    double megabytes = 0;
    auto check = [&](const std::string& what, const std::string& address, const std::string& md5) {
      const Fetched file = Get(address, options_);
      if (!file.ok) {
        problems_.push_back(what + " " + address + ": " + file.error);
        return;
      }
      // Counts downloads, not matches: a file with the wrong MD5 is still included in the number
      // and megabytes printed at the end.
      ++checked;
      megabytes += file.body.size() / (1024.0 * 1024.0);
      if (Md5(file.body) != md5) problems_.push_back(what + " " + address + ": the MD5 differs from its list's");
    };
    // The list names the archive without its extension, and the MD5 is that of the zip's own
    // bytes, not of the files inside.
    for (const auto& entry : lists.lua) check("Lua archive", info.GetLuaPath() + entry.name + ".zip", entry.md5);
    for (const auto& entry : lists.bundles) {
      // This entry is served as AssetBundle.zip, so its MD5 is taken over the zip. The continue
      // also skips the companion ".manifest" request made for the other bundles.
      if (entry.name == "AssetBundle") {
        check("manifest bundle", info.GetBundlePath() + "AssetBundle.zip", entry.md5);
        continue;
      }
      check("bundle", info.GetBundlePath() + entry.name, entry.md5);
      const std::string manifest = info.GetBundlePath() + entry.name + ".manifest";
      // Only its presence is tested: no MD5 is compared, and it is left out of the file count and
      // size.
      const Fetched companion = Get(manifest, options_);
      if (!companion.ok) problems_.push_back("the manifest " + manifest + ": " + companion.error);
    }
    std::printf("files: %d fetched (%.3f MB), %zu Lua archive(s), %zu bundle list entries\n", checked, megabytes,
                lists.lua.size(), lists.bundles.size());
  }

  // The outcome the shell's version check reaches, by its rules.
  std::string Decision(const HotUpdateData& info, std::string& plan) {
    // CompareVersion's exceptions are caught here, so an unreadable version becomes a recorded
    // problem and the decision "none", which also prevents a download plan. The minimum is tested
    // first because an app below it gets no data update at all.
    try {
      if (CommonUtils::CompareVersion(options_.appVersion, info.MinVersion) < 0)
        return "MustUpdateAPP (the app must be replaced)";
      const int app = CommonUtils::CompareVersion(options_.appVersion, info.Version);
      if (app < 0) {
        // A non-empty plan marks that a newer app is on offer; the revision rules below still
        // apply, and the final return puts "HaveNewerApp, then" in front of their answer.
        plan = "after the new-app question, if declined: ";
      } else if (app > 0) {
        return "NotHotUpdate (the app is newer than the server knows)";
      }
    } catch (const std::exception& failure) {
      problems_.push_back(std::string("a version does not compare (the device's version check stops): ") +
                          failure.what());
      return "none";
    }
    const int svn = options_.atRevision;
    std::string data;
    // Equality comes first, so a device already at SvnVersion has nothing to do even if
    // MinSvnVersion is higher. With SvnVersion 12 and MinSvnVersion 8, revision 7 must update, 10
    // is offered the update, 12 is left alone and 13 must go back to 12.
    if (svn == info.SvnVersion)
      data = "NotHotUpdate (nothing to do)";
    else if (svn < info.MinSvnVersion)
      data = "MustHotUpdateData (the data must be updated)";
    else if (svn < info.SvnVersion)
      data = "HaveNewerData (a data update is offered)";
    else
      data = "MustHotUpdateData (the server's older data replaces the device's)";
    return (plan.empty() ? "" : "HaveNewerApp, then ") + data;
  }

  void PrintDecisionAndPlan(const HotUpdateData& info, const Lists& lists) {
    std::string prefix;
    const std::string decision = Decision(info, prefix);
    std::printf("decision for app %s at revision %d: %s\n", options_.appVersion.c_str(), options_.atRevision,
                decision.c_str());
    // The decision is matched by its text: these two words appear just in the outcomes that
    // download data. Rewording Decision's strings would change whether a plan is printed.
    if (decision.find("HotUpdateData") == std::string::npos && decision.find("HaveNewerData") == std::string::npos)
      return;
    // What the device holds: revision N's lists when the server still has
    // them beside the new one (tools/pack keeps each under rev/<N>/).
    std::map<std::string, std::string> held;
    const std::string current = "rev/" + std::to_string(info.SvnVersion) + "/";
    std::optional<Lists> old;
    // The size test keeps the subtraction from wrapping around when ServerURL is shorter than the
    // suffix. If the address does not end in this revision's folder, the old one cannot be derived
    // and old stays empty.
    if (info.ServerURL.size() >= current.size() &&
        info.ServerURL.compare(info.ServerURL.size() - current.size(), current.size(), current) == 0) {
      HotUpdateData then = info;
      // Swaps the last folder: with SvnVersion 120 and atRevision 100, "<base>/rev/120/" becomes
      // "<base>/rev/100/".
      then.ServerURL = info.ServerURL.substr(0, info.ServerURL.size() - current.size()) + "rev/" +
                       std::to_string(options_.atRevision) + "/";
      const std::size_t before = problems_.size();
      // Fetched without signature checks, since these lists serve only to estimate the download.
      old = FetchLists(then, false);
      problems_.resize(before);  // an old revision that is gone is no fault of this one
    }
    if (old) {
      for (const auto& entry : old->lua) held[entry.name] = entry.md5;
      for (const auto& entry : old->bundles) held[entry.name] = entry.md5;
    }
    int files = 0;
    double megabytes = 0;
    std::string lines;
    // Adds an entry unless the device holds the same name with the same MD5. A held a=11, b=22
    // against a new a=11, b=33, c=44 gives two files, b and c. With no old lists, held is empty
    // and everything is counted.
    auto plan = [&](const char* kind, const FileVersionStruct& entry) {
      const auto found = held.find(entry.name);
      if (found != held.end() && found->second == entry.md5) return;
      ++files;
      megabytes += entry.SizeMB();
      lines += std::string("  ") + kind + " " + entry.name + " (" + entry.size + " MB)\n";
    };
    for (const auto& entry : lists.lua) plan("lua", entry);
    for (const auto& entry : lists.bundles) plan("bundle", entry);
    std::string removals;
    // Bundles whose name is missing from the new list are shown as removals. One that stays under
    // a new MD5 is not: it is already in the download lines. Lua archives are not looked at here.
    if (old) {
      for (const auto& entry : old->bundles) {
        bool kept = false;
        for (const auto& now : lists.bundles) kept = kept || now.name == entry.name;
        if (!kept) removals += "  remove bundle " + entry.name + "\n";
      }
    }
    std::printf("download plan from revision %d%s: %d file(s), %.3f MB\n%s%s", options_.atRevision,
                old ? "" : " (its lists are not on the server: every file)", files, megabytes, lines.c_str(),
                removals.c_str());
  }

  // A reference, not a copy: the options must outlive the Verifier, as they do in VerifyContent.
  const VerifyOptions& options_;
  // Null when no public key was given, which switches signature checks off. A key that was given
  // but could not be used is still non-null, so Run can tell the two cases apart.
  std::unique_ptr<PublicKey> key_;
  std::vector<std::string> problems_;
};

}  // namespace

bool FillVerifyDefaults(const PackOptions& pack, VerifyOptions& verify, std::string& error) {
  // os and the packer's first channel overwrite what verify held; the channel record further down
  // fills only fields that are still empty.
  verify.os = pack.os;
  if (!pack.channels.empty()) verify.channel = pack.channels.front();
  if (verify.channel.empty() || verify.appVersion.empty()) {
    std::error_code code;
    const std::filesystem::path record = pack.game / "Resources/Data/Channel.json";
    std::string text;
    if (std::filesystem::is_regular_file(record, code)) {
      std::FILE* file = std::fopen(record.c_str(), "rb");
      char buffer[4096];
      // Reading stops at the end of the file or once 65536 bytes are held. A file that did not
      // open leaves text empty.
      for (size_t got; file && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < 65536;)
        text.append(buffer, got);
      if (file) std::fclose(file);
    }
    // Empty or malformed text gives a discarded value rather than an exception, so a missing
    // record simply falls through to the errors below.
    const auto channel = nlohmann::json::parse(text, nullptr, false);
    if (channel.is_object()) {
      const std::string id = channel.value("ChannelID", ""), branch = channel.value("Branch", "");
      // ChannelID "2001" with Branch "dev" gives "2001_dev"; without a branch it is just "2001".
      // An empty ChannelID leaves the channel unset.
      if (verify.channel.empty() && !id.empty()) verify.channel = branch.empty() ? id : id + "_" + branch;
      if (verify.appVersion.empty()) verify.appVersion = channel.value("Version", "");
    }
  }
  if (verify.channel.empty()) {
    error = "--verify needs a channel: --channel Q, or a game folder with Resources/Data/Channel.json";
    return false;
  }
  if (verify.appVersion.empty()) {
    error = "--verify needs the device's app version: --app-version V";
    return false;
  }
  return true;
}

bool VerifyContent(const VerifyOptions& options, std::string& error) {
  // Has to come before the first Get. Each Get frees its own handle before it returns, so none is
  // left open when the cleanup runs, although the Verifier itself still exists then.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  Verifier verifier(options);
  const bool ok = verifier.Run(error);
  curl_global_cleanup();
  return ok;
}

}  // namespace pack
