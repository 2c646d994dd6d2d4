#pragma once
// Web requests over libcurl's multi interface.
//
// Every request shares one process-wide multi handle that is pumped without
// blocking once per frame (the frame loop's frame-start hook calls PumpAll) or
// directly by code and tests. A request is held by std::shared_ptr; while it
// is in flight the pump keeps it alive, so a caller may drop it early.
// Routines wait for a request with `co_await *request`.
//
// HTTP statuses of 400 and above complete the request with the response kept
// and an error of kind HttpStatus whose text is the status line
// ("HTTP/1.1 404 Not Found"). TLS peer and host verification is always on;
// the trusted CA file is a process-wide setting (default: the system bundle).
// Only http and https are spoken, also across redirects; a libcurl that
// cannot be told so makes every request fail instead. A request that starts
// on https follows redirects to https only (a step down to plain http fails
// the request).
//
// Bodies: kept in memory up to a cap (a process-wide setting, per request
// adjustable), past which the request fails with BodyTooLarge; or, after
// SetDownloadFile, streamed to a temporary file beside the target, digested
// on the way, and put in place only when the transfer ends cleanly with a
// 2xx status (and the digest matches when one is expected). A failed,
// aborted or dropped transfer leaves the old target and no temporary file.
// Only a 2xx answer is put in place: an unfollowed redirect fails the
// request (Protocol) and leaves the target too.
// Main thread only.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/routine/async_operation.h"

namespace kelvo {

enum class WebErrorKind {
  None = 0,
  Connection,  // refused, unreachable, name not resolved, TLS failure
  Protocol,    // malformed answer, bad URL, too many redirects, ...
  Timeout,
  Aborted,
  HttpStatus,    // the server answered with a status of 400 or above
  BodyTooLarge,  // the in-memory body would pass its cap
  File,          // the download file could not be written or put in place
  Digest,        // the downloaded bytes do not have the expected MD5
};

const char* WebErrorKindName(WebErrorKind kind);

class DownloadFile;

class WebRequest : public AsyncOperation, public std::enable_shared_from_this<WebRequest> {
 public:
  using Header = std::pair<std::string, std::string>;
  using FormFields = std::vector<std::pair<std::string, std::string>>;

  // One section of a multipart form. An empty name leaves the section
  // unnamed; a file name or content type is written only when set.
  struct MultipartPart {
    std::string name;
    std::string data;
    std::string fileName;
    std::string contentType;
  };

  static constexpr int kDefaultRedirectLimit = 32;
  static constexpr std::uint64_t kDefaultMaxBodyBytes = 64ull * 1024 * 1024;

  static std::shared_ptr<WebRequest> Get(std::string url);
  // Raw body; an empty content type sends none.
  static std::shared_ptr<WebRequest> Post(std::string url, std::string body, std::string contentType);
  // Fields url-encoded in the given order.
  static std::shared_ptr<WebRequest> PostForm(std::string url, const FormFields& fields);
  static std::shared_ptr<WebRequest> PostMultipart(std::string url, std::vector<MultipartPart> parts);
  static std::shared_ptr<WebRequest> Head(std::string url);

  ~WebRequest() override;
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // Set-up, before Send().
  void SetRequestHeader(std::string name, std::string value);
  // 0 = do not follow redirects; the answer of the first hop is the result.
  void SetRedirectLimit(int limit);
  int redirectLimit() const { return redirectLimit_; }
  // 0 = no time-out.
  void SetTimeout(int seconds) { SetTimeoutMs(static_cast<long>(seconds) * 1000); }
  void SetTimeoutMs(long milliseconds);
  // Deadline of the connection set-up (TCP and TLS); 0 = libcurl's default.
  void SetConnectTimeoutMs(long milliseconds) { connectTimeoutMs_ = std::max(0L, milliseconds); }
  // Ends the transfer (Timeout) when it moves fewer than `bytesPerSecond`
  // for `seconds` in a row; 0 seconds = no such abort.
  void SetLowSpeedAbort(long bytesPerSecond, long seconds) {
    lowSpeedBytes_ = std::max(0L, bytesPerSecond);
    lowSpeedSeconds_ = std::max(0L, seconds);
  }
  // The raw body of a POST replaced after the fact (content type left as set).
  void SetBody(std::string body);
  // Streams the response body to `target` (its folder must exist) instead
  // of memory; a non-empty `expectedMd5` (hex) must match the bytes
  // received or the target is left as it was (error kind Digest). The body
  // of any other than a 2xx answer stays in memory and never reaches the
  // file.
  void SetDownloadFile(std::filesystem::path target, std::string expectedMd5 = {});
  // The same, resumable: the bytes of an earlier cut-off attempt (kept
  // under DownloadFile::PartialPath) are asked for no more; the request
  // sends "Range: bytes=N-" and appends a 206 answer, or starts over on a
  // 200. A refused range (416) or a digest mismatch drops the partial file;
  // a 206 that starts elsewhere than the range asked fails (Protocol) and
  // keeps it.
  // Kept bytes that already have the expected digest are the whole file:
  // Send puts them in place without asking the server.
  void SetResumableDownloadFile(std::filesystem::path target, std::string expectedMd5 = {});
  // A clean download is not put in place: the finished file (digest
  // checked, not flushed) waits for the caller's TakeFinishedFile and
  // Commit, so a batch of files is flushed and renamed in one go. Dropped
  // untaken, a resumable file stays as the kept bytes of its target.
  void SetCommitLeftToCaller(bool leftToCaller) { commitLeftToCaller_ = leftToCaller; }
  std::unique_ptr<DownloadFile> TakeFinishedFile();
  // Cap of the in-memory body; 0 = the process-wide default.
  void SetMaxBodyBytes(std::uint64_t bytes) { maxBodyBytes_ = bytes; }

  // Starts the transfer. A second call, or a call after Abort, does nothing.
  void Send();
  // Stops the transfer; the request completes with the error kind Aborted.
  void Abort();
  // Pumps every request until this one is done or the time-out passes.
  // Returns whether it is done. Blocks the calling thread.
  bool WaitBlocking(double timeoutSeconds);

  // AsyncOperation.
  bool isDone() const override { return done_; }
  float progress() const override { return downloadProgress(); }

  // Fraction of the body received: 0 until the length is known, 1 once the
  // request finished without a transport error.
  float downloadProgress() const;
  std::uint64_t downloadedBytes() const { return receivedBytes_; }
  // Where the range of a resumed download began; 0 when no range was asked.
  std::uint64_t rangeStart() const { return rangeStart_; }
  bool sent() const { return sent_; }

  const std::string& url() const { return url_; }
  const std::string& method() const { return method_; }

  // Response. responseCode() is 0 when no answer arrived.
  long responseCode() const { return responseCode_; }
  const std::string& statusLine() const { return statusLine_; }  // "HTTP/1.1 404 Not Found"
  std::string statusDescription() const;                         // "Not Found"
  // The in-memory body (empty for a body that went to a file).
  const std::string& bytes() const { return body_; }
  const std::string& text() const { return body_; }
  // The file download's target, empty when the body stays in memory.
  const std::filesystem::path& downloadFile() const { return downloadTarget_; }
  // Lower-case hex MD5 of the bytes written to the download file.
  const std::string& downloadMd5() const { return downloadMd5_; }
  // Case-insensitive; empty when absent (the first of repeated headers).
  std::string GetResponseHeader(std::string_view name) const;
  bool HasResponseHeader(std::string_view name) const;
  const std::vector<Header>& responseHeaders() const { return responseHeaders_; }

  // Errors: empty / None on success.
  const std::string& error() const { return error_; }
  WebErrorKind errorKind() const { return errorKind_; }
  bool isNetworkError() const;  // transport failures (not HttpStatus)
  bool isHttpError() const { return errorKind_ == WebErrorKind::HttpStatus; }

  // Process-wide.
  static void PumpAll();
  // Makes the frame move the transfers on (its "web requests" system);
  // the player's setup and the engine test fixture call it once.
  static void InstallFrameSystem();
  static std::size_t ActiveCount();
  // Trusted CA bundle for https; empty = the system bundle.
  static void SetCAFile(std::string path);
  static const std::string& CAFile();
  // A CA trusted beside the system's own (the system's certificate folder
  // stays in use); empty = none. Takes precedence over SetCAFile.
  static void SetExtraCAFile(std::string path);
  static const std::string& ExtraCAFile();
  // Default cap of in-memory bodies (kDefaultMaxBodyBytes unless set; 0
  // restores it).
  static void SetDefaultMaxBodyBytes(std::uint64_t bytes);
  static std::uint64_t DefaultMaxBodyBytes();

 private:
  struct Private;
  WebRequest(std::string method, std::string url);

  bool Configure(std::string& error);
  void Finish(int curlCode);
  void FinishWith(WebErrorKind kind, std::string error);
  void CompleteDownloadFile();
  bool OnBodyBytes(std::string_view bytes);
  void OnHeaderLine(std::string_view line);

  std::string method_;
  std::string url_;
  std::vector<Header> requestHeaders_;
  std::string requestBody_;
  bool hasBody_ = false;
  std::string contentType_;
  std::vector<MultipartPart> parts_;
  int redirectLimit_ = kDefaultRedirectLimit;
  long timeoutMs_ = 0;
  long connectTimeoutMs_ = 0;
  long lowSpeedBytes_ = 0;
  long lowSpeedSeconds_ = 0;
  bool resumable_ = false;
  std::uint64_t resumedBytes_ = 0;  // bytes of the target already on disk (206 answers)
  std::uint64_t rangeStart_ = 0;    // the "Range: bytes=N-" sent, 0 without one
  bool bodyStarted_ = false;
  std::uint64_t maxBodyBytes_ = 0;
  std::filesystem::path downloadTarget_;
  std::string expectedMd5_;
  bool commitLeftToCaller_ = false;
  std::unique_ptr<DownloadFile> downloadFile_;
  std::unique_ptr<DownloadFile> finishedFile_;  // a clean download left to the caller

  void* easy_ = nullptr;        // CURL*
  void* headerList_ = nullptr;  // curl_slist*
  void* mime_ = nullptr;        // curl_mime*
  char errorBuffer_[256] = {};

  bool sent_ = false;
  bool done_ = false;
  long responseCode_ = 0;
  std::string statusLine_;
  std::vector<Header> responseHeaders_;
  std::string body_;
  std::uint64_t receivedBytes_ = 0;
  std::string downloadMd5_;
  // Why a body callback stopped the transfer (None: it did not).
  WebErrorKind sinkErrorKind_ = WebErrorKind::None;
  std::string sinkError_;
  std::int64_t contentLength_ = -1;
  std::string error_;
  WebErrorKind errorKind_ = WebErrorKind::None;
};

}  // namespace kelvo
