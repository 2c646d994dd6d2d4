/*
 * Keeps the optional content bundles on disk in step with a server's version data. Initialize
 * loads the stored version data and hash records from the folder, which must be set beforehand.
 * CheckVersion only parks newer data in newer_, and ApplyNewerVersion stores it and puts it in
 * force. StartDownload turns a size query into transfers that tasks share. From there StartWaiting
 * fills the free slots, Finish verifies a file and frees its slot, and Notify lets the tasks
 * concerned recompute their status before the next waiting transfers start.
 */
#include "res/AssetVersionEngine.h"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>

#include "base/Logger.h"
#include "engine/fs/fs.h"
#include "engine/routine/routine.h"
#include "engine/routine/scheduler.h"
#include "engine/web/download_file.h"
#include "engine/web/web_request.h"

namespace {

namespace stdfs = std::filesystem;
using Json = nlohmann::json;
// Bounds both the local JSON files and the server's answer: 16 * 1024 * 1024 = 16777216 bytes.
constexpr std::uintmax_t kVersionDataCap = 16u * 1024 * 1024;

// Hashes in 64 KiB pieces, so a large bundle is never held in memory whole. Nothing is returned
// when the file cannot be opened or the digest cannot be set up.
std::optional<std::string> Sha256OfFile(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (context == nullptr || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) {
    EVP_MD_CTX_free(context);
    return std::nullopt;
  }
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last read comes up short and fails the stream but still delivers bytes, so the count
    // decides, not the stream state. A 100000-byte file gives 65536 and then 34464.
    if (in.gcount() > 0) EVP_DigestUpdate(context, buffer.data(), static_cast<std::size_t>(in.gcount()));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context, digest, &length);
  EVP_MD_CTX_free(context);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: byte 0xA7 becomes "a7". The digits are lower case and Finish compares text
    // exactly, so the hashes in the version data must be lower case too.
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 15]);
  }
  return hex;
}

// The version data's checked form: an object of bundles with a file, a size
// and a hash each, and an object of assets naming known bundles.
bool ValidVersionData(const Json& data, std::string& why) {
  // The order of the tests matters: a const json may not be indexed by a key it lacks, so contains
  // comes before each lookup.
  if (!data.is_object() || !data.contains("bundles") || !data["bundles"].is_object() || !data.contains("assets") ||
      !data["assets"].is_object()) {
    why = "not an object with \"bundles\" and \"assets\"";
    return false;
  }
  for (const auto& [name, bundle] : data["bundles"].items()) {
    // A missing member comes back as a JSON null and fails its type test, so absent and wrongly
    // typed members are refused alike.
    if (!bundle.is_object() || !bundle.value("file", Json()).is_string() || !bundle.value("hash", Json()).is_string() ||
        !bundle.value("size", Json()).is_number_integer()) {
      why = "bundle entry without file, size and hash";
      return false;
    }
    // The name is used directly as a file name in the download folder, so it may hold no slash and
    // not begin with a dot; "../x" and ".." are both refused.
    if (!kelvo::fs::Confine("/", bundle["file"].get<std::string>()) || name.find('/') != std::string::npos ||
        name.empty() || name[0] == '.') {
      why = "a bundle name or file that leaves its folder";
      return false;
    }
  }
  // Dependencies are not checked in this function, which is why BundlesOf tests each of them
  // before following it.
  for (const auto& [asset, bundle] : data["assets"].items()) {
    if (!bundle.is_string() || !data["bundles"].contains(bundle.get<std::string>())) {
      why = "an asset names an unknown bundle";
      return false;
    }
  }
  return true;
}

// Has three outcomes: a JSON null when the file does not exist, nothing plus a reason when it
// cannot be used, otherwise the parsed value. Callers rely on this to tell a first run from
// damage.
std::optional<Json> ReadJsonFile(const stdfs::path& path, std::string& why) {
  std::error_code code;
  if (!stdfs::exists(path, code)) return Json();
  // On an error file_size returns the largest possible value, so a size that cannot be read is
  // refused here as well.
  if (stdfs::file_size(path, code) > kVersionDataCap) {
    why = "larger than 16 MiB";
    return std::nullopt;
  }
  auto text = kelvo::fs::ReadFile(path, &why);
  if (!text) return std::nullopt;
  try {
    return Json::parse(*text);
  } catch (const std::exception& problem) {
    why = problem.what();
    return std::nullopt;
  }
}

// Both parameters are taken by value so that they live in the coroutine's frame; references could
// dangle once the caller has returned and the request is still running.
kelvo::Routine AwaitRequest(std::shared_ptr<kelvo::WebRequest> request, std::function<void()> then) {
  co_await *request;
  then();
}

}  // namespace

// ---- tasks ------------------------------------------------------------------------

float DownloadTask::progress() const {
  // With nothing to fetch there is no total to divide by, so the fraction is 1 on success and 0
  // otherwise.
  if (total_ <= 0) return status_ == EngineStatus::Success ? 1.0f : 0.0f;
  std::int64_t received = 0;
  for (const auto& transfer : transfers_) {
    std::int64_t bytes = transfer->received;
    // The stored count is only 0 or the full size, as Finish sets it; while a request runs, the
    // live count comes from the request. A queued transfer is also Processing but has no request
    // yet.
    if (transfer->status == EngineStatus::Processing && transfer->request) {
      bytes = static_cast<std::int64_t>(transfer->request->downloadedBytes());
    }
    // The cap keeps one transfer from counting for more than its share. With sizes 100 and 300,
    // the first complete and the second at 150, the result is 250 / 400 = 0.625.
    received += std::min(bytes, transfer->size);
  }
  return static_cast<float>(static_cast<double>(received) / static_cast<double>(total_));
}

// Derives the status from the transfers. An empty list is a Success, and a failure shows only once
// no transfer is Processing: one Failed beside one Processing still reads Processing. With several
// failures the last in the list supplies the error text.
void DownloadTask::Refresh() {
  bool all = true, failed = false;
  for (const auto& transfer : transfers_) {
    if (transfer->status == EngineStatus::Failed) {
      failed = true;
      error_ = transfer->bundle + ": " + transfer->error;
    }
    if (transfer->status != EngineStatus::Success) all = false;
  }
  const bool anyRunning = std::any_of(transfers_.begin(), transfers_.end(),
                                      [](const auto& t) { return t->status == EngineStatus::Processing; });
  status_ = all ? EngineStatus::Success : (failed && !anyRunning ? EngineStatus::Failed : EngineStatus::Processing);
  updated(*this);
}

// Transfers are shared, so the abort also reaches other tasks that wait for the same bundle.
void DownloadTask::Pause() {
  paused_ = true;
  for (const auto& transfer : transfers_) {
    if (transfer->status == EngineStatus::Processing && transfer->request) transfer->request->Abort();
  }
}

void DownloadTask::Resume() {
  if (!paused_) return;
  paused_ = false;
  Retry();
}

void DownloadTask::Retry() {
  if (engine_ == nullptr) return;
  status_ = EngineStatus::Processing;
  error_.clear();
  for (const auto& transfer : transfers_) {
    // Bundles that succeeded are left alone, and one that another task has already queued again is
    // Processing and passed over.
    if (transfer->status == EngineStatus::Failed || transfer->status == EngineStatus::Idle) engine_->Enqueue(transfer);
  }
  engine_->StartWaiting();
  // Comes last because StartWaiting can fail a transfer on the spot, and the status must reflect
  // that.
  Refresh();
}

// ---- the engine ---------------------------------------------------------------------

AssetVersionEngine& AssetVersionEngine::Instance() {
  static AssetVersionEngine* engine = new AssetVersionEngine();  // lives as long as the process
  return *engine;
}

// The base address, the folder and the offline and simulation switches are kept. Requests already
// running are not aborted; their Finish still comes later and finds the version data empty.
void AssetVersionEngine::Reset() {
  version_ = Json::object();
  newer_.reset();
  installed_.clear();
  inFlight_.clear();
  waiting_.clear();
  tasks_.clear();
  active_ = 0;
  peak_ = 0;
}

// The two files are judged separately, so damage to one does not discard the other. A missing file
// is normal and leaves the result true.
bool AssetVersionEngine::Initialize() {
  std::string why;
  bool ok = true;
  version_ = Json::object();
  installed_.clear();
  if (auto data = ReadJsonFile(folder_ / kVersionFile, why); !data) {
    Logger::Error("VersionManager: the local version data is damaged (" + why + "); starting without it");
    ok = false;
  } else if (!data->is_null()) {
    if (ValidVersionData(*data, why))
      version_ = std::move(*data);
    else {
      Logger::Error("VersionManager: the local version data is refused (" + why + ")");
      ok = false;
    }
  }
  // A missing file gives a JSON null, which enters neither branch and leaves no records, so every
  // bundle counts as not installed.
  if (auto records = ReadJsonFile(folder_ / kInstalledFile, why); records && records->is_object()) {
    for (const auto& [bundle, hash] : records->items()) {
      if (hash.is_string()) installed_[bundle] = hash.get<std::string>();
    }
  } else if (!records) {
    Logger::Error("VersionManager: the installed-bundle records are damaged (" + why + "); bundles are checked again");
    ok = false;
  }
  return ok;
}

// When offline or without a base address, `done` runs before this method returns; otherwise it
// runs later from the routine. Offline is tested first and reports Success with 0.
void AssetVersionEngine::CheckVersion(long timeoutMs, std::function<void(EngineStatus, std::int64_t)> done) {
  if (offline || baseUrl_.empty()) {
    done(offline ? EngineStatus::Success : EngineStatus::Failed, 0);
    return;
  }
  auto request = kelvo::WebRequest::Get(baseUrl_ + kVersionFile);
  request->SetTimeoutMs(timeoutMs);
  request->SetConnectTimeoutMs(timeoutMs);
  request->SetMaxBodyBytes(kVersionDataCap);
  request->Send();
  kelvo::RoutineScheduler::Start(AwaitRequest(request, [this, request, done] {
    // Must precede the error test, so that a server without version data counts as having nothing
    // newer, whatever error kind the request carries.
    if (request->responseCode() == 404) {
      done(EngineStatus::Success, 0);  // no group content on this server
      return;
    }
    if (request->errorKind() != kelvo::WebErrorKind::None) {
      done(EngineStatus::Failed, 0);
      return;
    }
    std::string why;
    Json data;
    try {
      data = Json::parse(request->text());
    } catch (const std::exception& problem) {
      why = problem.what();
    }
    // A parse failure leaves its text in `why`, and the short circuit keeps the validation from
    // overwriting it.
    if (!why.empty() || !ValidVersionData(data, why)) {
      Logger::Error("VersionManager: the server's version data is refused (" + why + ")");
      done(EngineStatus::Failed, 0);
      return;
    }
    // Compares the whole content, not the version number: any differing member counts as newer,
    // while whitespace and key order do not.
    if (data == version_) {
      done(EngineStatus::Success, 0);
      return;
    }
    newer_ = std::move(data);
    done(EngineStatus::Success, static_cast<std::int64_t>(request->text().size()));
  }));
}

// Writes to disk before changing memory, so after a failure the old data stays in force and the
// call can be repeated. The installed records stay as they are; bundles whose hash changed simply
// stop matching in BundleInstalled.
bool AssetVersionEngine::ApplyNewerVersion() {
  if (!newer_) return true;
  std::string error;
  if (!kelvo::fs::EnsureDirectory(folder_, &error) ||
      !kelvo::fs::AtomicReplace(folder_ / kVersionFile, newer_->dump(), &error)) {
    Logger::Error("VersionManager: cannot store the version data: " + error);
    return false;
  }
  version_ = std::move(*newer_);
  // A moved-from optional still holds a value, so without the reset the next call would store the
  // emptied data.
  newer_.reset();
  return true;
}

// The version data's member `key`, or an empty object while there is none
// (a const json must never be indexed by a missing key).
static const Json& Member(const Json& data, const char* key) {
  // Static because a reference to it is returned and must outlive the call.
  static const Json empty = Json::object();
  const auto found = data.find(key);
  return found != data.end() && found->is_object() ? *found : empty;
}

// Walks depth first and appends a bundle after its dependencies, so the asset's own bundle is
// last. If b1 needs b2 and b3, and b2 needs b3, the order is b3, b2, b1. An unknown asset gives an
// empty list.
std::vector<std::string> AssetVersionEngine::BundlesOf(const std::string& asset) const {
  std::vector<std::string> order;
  const Json& assets = Member(version_, "assets");
  const Json& bundles = Member(version_, "bundles");
  const auto holder = assets.find(asset);
  if (holder == assets.end() || !holder->is_string() || !bundles.contains(holder->get<std::string>())) return order;
  std::set<std::string> seen;
  std::function<void(const std::string&)> visit = [&](const std::string& bundle) {
    if (!seen.insert(bundle).second) return;  // cycles end
    const Json& entry = bundles.at(bundle);
    for (const auto& dependency : entry.value("dependencies", Json::array())) {
      if (dependency.is_string() && bundles.contains(dependency.get<std::string>())) visit(dependency);
    }
    order.push_back(bundle);
  };
  visit(holder->get<std::string>());
  return order;
}

// Installed means that the recorded hash equals the one in force and the file exists; the file is
// not hashed again here. A new hash in the version data therefore makes the bundle due for
// download.
bool AssetVersionEngine::BundleInstalled(const std::string& bundle) const {
  const auto record = installed_.find(bundle);
  const Json& bundles = Member(version_, "bundles");
  if (record == installed_.end() || !bundles.contains(bundle)) return false;
  std::error_code code;
  return record->second == bundles.at(bundle).at("hash").get<std::string>() &&
         stdfs::is_regular_file(folder_ / bundle, code);
}

SizeQuery AssetVersionEngine::QuerySize(const std::vector<std::string>& assets) const {
  SizeQuery query;
  std::set<std::string> counted;
  for (const std::string& asset : assets) {
    const std::vector<std::string> bundles = BundlesOf(asset);
    // An unknown asset only clears `known`; the others are still counted.
    if (bundles.empty()) query.known = false;
    for (const std::string& bundle : bundles) {
      // Bundles shared between assets count once: two assets with bundles of 5 and 7 bytes and a
      // common one of 10 give 22, not 32.
      if (!counted.insert(bundle).second) continue;
      const std::int64_t size = Member(version_, "bundles").at(bundle).at("size").get<std::int64_t>();
      query.bundles.push_back(bundle);
      query.totalSize += size;
      if (!BundleInstalled(bundle)) query.downloadSize += size;
    }
  }
  return query;
}

bool AssetVersionEngine::IsDownloaded(const std::string& asset) const {
  if (simulation) return true;
  const std::vector<std::string> bundles = BundlesOf(asset);
  // The empty test is needed because all_of is true for an empty list, which would report an
  // unknown asset as downloaded.
  return !bundles.empty() &&
         std::all_of(bundles.begin(), bundles.end(), [this](const std::string& b) { return BundleInstalled(b); });
}

std::optional<std::filesystem::path> AssetVersionEngine::BundleFileOf(const std::string& asset) const {
  const std::vector<std::string> bundles = BundlesOf(asset);
  // The last entry is the bundle that holds the asset. Only that one is checked; IsDownloaded also
  // covers the dependencies.
  if (bundles.empty() || !BundleInstalled(bundles.back())) return std::nullopt;
  return folder_ / bundles.back();
}

// The query must match the version data in force, since looking up the size of a bundle it lacks
// throws. If everything is installed, the task has no transfers and is a Success at once.
std::shared_ptr<DownloadTask> AssetVersionEngine::StartDownload(const SizeQuery& query) {
  auto task = std::make_shared<DownloadTask>();
  task->engine_ = this;
  for (const std::string& bundle : query.bundles) {
    if (BundleInstalled(bundle)) continue;
    // The map holds weak references, so an entry revives only while a task, the queue or a running
    // request still owns the transfer.
    std::shared_ptr<BundleTransfer> transfer = inFlight_[bundle].lock();
    if (!transfer) {
      transfer = std::make_shared<BundleTransfer>();
      transfer->bundle = bundle;
      transfer->size = Member(version_, "bundles").at(bundle).at("size").get<std::int64_t>();
      inFlight_[bundle] = transfer;
      Enqueue(transfer);
    }
    task->total_ += transfer->size;
    task->transfers_.push_back(std::move(transfer));
  }
  // Registered before StartWaiting, so that Notify reaches this task if a transfer fails
  // immediately.
  tasks_.push_back(task);
  StartWaiting();
  task->Refresh();
  return task;
}

// Accepts only idle or failed transfers. The status becomes Processing already while waiting, so
// Refresh does not report a failure with work still queued.
void AssetVersionEngine::Enqueue(const std::shared_ptr<BundleTransfer>& transfer) {
  if (transfer->queued || transfer->status == EngineStatus::Processing || transfer->status == EngineStatus::Success)
    return;
  transfer->queued = true;
  transfer->status = EngineStatus::Processing;
  transfer->error.clear();
  waiting_.push_back(transfer);
}

void AssetVersionEngine::StartWaiting() {
  while (active_ < kMaxPerHost && !waiting_.empty()) {
    std::shared_ptr<BundleTransfer> transfer = waiting_.front();
    // Leaves the queue before anything is notified: a handler of `updated` may call Retry, which
    // enters this method again.
    waiting_.erase(waiting_.begin());
    transfer->queued = false;
    const Json& bundles = Member(version_, "bundles");
    std::string error;
    // Newer version data may have been applied while the bundle waited.
    if (!bundles.contains(transfer->bundle)) error = "no longer in the version data";
    if (error.empty() && !kelvo::fs::EnsureDirectory(folder_, &error)) error = error.empty() ? "no folder" : error;
    if (!error.empty()) {
      transfer->status = EngineStatus::Failed;
      transfer->error = error;
      Notify(transfer->bundle);
      continue;
    }
    auto request = kelvo::WebRequest::Get(baseUrl_ + bundles.at(transfer->bundle).at("file").get<std::string>());
    request->SetResumableDownloadFile(folder_ / (transfer->bundle + ".download"));
    request->SetConnectTimeoutMs(10000);
    request->SetLowSpeedAbort(1, 30);
    transfer->request = request;
    ++active_;
    peak_ = std::max(peak_, active_);
    request->Send();
    // The callback owns the transfer, so the download is finished and recorded even if every task
    // that wanted it has been dropped.
    kelvo::RoutineScheduler::Start(AwaitRequest(request, [this, transfer] { Finish(transfer); }));
  }
}

void AssetVersionEngine::Finish(const std::shared_ptr<BundleTransfer>& transfer) {
  // Reset may have zeroed the count while this request ran, so it must not drop below zero.
  if (active_ > 0) --active_;
  // Moving empties the transfer's pointer, so progress and Pause no longer use the ended request,
  // while the local copy keeps it alive for its error text.
  const std::shared_ptr<kelvo::WebRequest> request = std::move(transfer->request);
  const stdfs::path staging = folder_ / (transfer->bundle + ".download");
  if (request->errorKind() != kelvo::WebErrorKind::None) {
    transfer->status = EngineStatus::Failed;
    transfer->error = request->error();
  } else if (!Member(version_, "bundles").contains(transfer->bundle)) {
    transfer->status = EngineStatus::Failed;
    transfer->error = "no longer in the version data";
  } else {
    // Taken from the data in force now, not at the start, so a version applied during the download
    // decides what is accepted.
    const std::string expected = Member(version_, "bundles").at(transfer->bundle).at("hash").get<std::string>();
    const std::optional<std::string> actual = Sha256OfFile(staging);
    std::error_code code;
    if (!actual || *actual != expected) {
      // The bad bytes must go, or the next attempt would resume from them. After a request error
      // the staging file is left in place for resuming.
      stdfs::remove(staging, code);
      transfer->status = EngineStatus::Failed;
      transfer->error = "refused by its SHA-256 (" + actual.value_or("unreadable").substr(0, 16) + "…)";
      Logger::Error("VersionManager: bundle " + transfer->bundle + " " + transfer->error);
    } else {
      // Both names are in one folder, so the rename replaces an older file in one step and no
      // partial bundle appears under the final name.
      stdfs::rename(staging, folder_ / transfer->bundle, code);
      installed_[transfer->bundle] = expected;
      if (code || !SaveInstalled()) {
        transfer->status = EngineStatus::Failed;
        transfer->error = code ? code.message() : "cannot record the bundle";
      } else {
        transfer->status = EngineStatus::Success;
        transfer->received = transfer->size;
      }
    }
  }
  if (transfer->status == EngineStatus::Failed) transfer->received = 0;
  Notify(transfer->bundle);
  // Runs on success and failure alike; without it the freed slot would stay empty and the queue
  // would stall.
  StartWaiting();
}

void AssetVersionEngine::Notify(const std::string& bundle) {
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return t.expired(); }), tasks_.end());
  // Iterates over a copy, because a handler may start a download and so grow tasks_ during the
  // loop. The lock then keeps the task alive while it refreshes.
  for (const auto& weak : std::vector<std::weak_ptr<DownloadTask>>(tasks_)) {
    std::shared_ptr<DownloadTask> task = weak.lock();
    if (!task) continue;
    const bool involved = std::any_of(task->transfers_.begin(), task->transfers_.end(),
                                      [&bundle](const auto& t) { return t->bundle == bundle; });
    if (involved) task->Refresh();
  }
}

// Rewrites the complete record file from memory each time, so entries for bundles that the version
// data no longer names are kept.
bool AssetVersionEngine::SaveInstalled() {
  Json records = Json::object();
  for (const auto& [bundle, hash] : installed_) records[bundle] = hash;
  std::string error;
  if (!kelvo::fs::AtomicReplace(folder_ / kInstalledFile, records.dump(), &error)) {
    Logger::Error("VersionManager: cannot record the installed bundles: " + error);
    return false;
  }
  return true;
}
