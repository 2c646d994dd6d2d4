/*
 * Performs HTTP requests through libcurl without blocking the frame. A request is built by a
 * factory function, adjusted by setters and then sent, which sets up its easy handle and adds it
 * to one multi handle shared by the process. Pumping that handle, from the frame system or in a
 * blocking wait, runs the callbacks that store headers and pass body bytes to memory or to the
 * download file. Finished transfers then leave the table of active requests and are sorted into
 * success or one error kind. The shared handle and table have no lock, so use one thread.
 */
#include "engine/web/web_request.h"
#include "engine/digest/digest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "engine/core/player.h"
#include "engine/log/log.h"
#include "engine/web/download_file.h"

namespace kelvo {

namespace {

// tolower needs a value in the unsigned char range, so the casts keep bytes above 127 from
// arriving as negative numbers. The sizes are compared first because std::equal is given no end
// for b.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Used when the status line carries no reason phrase of its own. A code outside the table gives an
// empty text, which statusDescription passes on.
const char* StandardReason(long code) {
  switch (code) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 413:
      return "Payload Too Large";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "";
  }
}

// Whatever is not listed, such as too many redirects or a failed init, counts as Protocol. A write
// error gets here only when OnBodyBytes recorded no cause, since Finish deals with the other case
// first.
WebErrorKind KindOf(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return WebErrorKind::None;
    case CURLE_OPERATION_TIMEDOUT:
      return WebErrorKind::Timeout;
    case CURLE_ABORTED_BY_CALLBACK:
      return WebErrorKind::Aborted;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return WebErrorKind::Connection;
    default:
      return WebErrorKind::Protocol;
  }
}

// The first byte of "bytes FIRST-LAST/TOTAL"; nothing when it does not read.
std::optional<std::uint64_t> ContentRangeStart(std::string_view value) {
  constexpr std::string_view kUnit = "bytes ";
  if (value.substr(0, kUnit.size()) != kUnit) return std::nullopt;
  value.remove_prefix(kUnit.size());
  std::uint64_t first = 0;
  const auto [end, code] = std::from_chars(value.data(), value.data() + value.size(), first);
  if (code != std::errc() || end == value.data() + value.size() || *end != '-') return std::nullopt;
  return first;
}

// Read in Configure, so a change reaches requests sent later, not those already under way.
std::string g_caFile;       // empty = libcurl's built-in system bundle
std::string g_extraCaFile;  // beside the system's certificate folder
constexpr const char* kSystemCertificateFolder = "/etc/ssl/certs";
std::uint64_t g_defaultMaxBodyBytes = WebRequest::kDefaultMaxBodyBytes;

// One libcurl option, its failure kept as the first error text.
template <class Value>
bool SetOption(CURL* easy, CURLoption option, Value value, const char* name, std::string& error) {
  // The value goes through a C variadic call with no conversion, so its type must be exactly what
  // the option expects. That is why callers pass 1L and not 1, and a curl_off_t for the large
  // sizes.
  const CURLcode code = curl_easy_setopt(easy, option, value);
  if (code == CURLE_OK) return true;
  if (error.empty()) error = std::string("cannot set the request's ") + name + ": " + curl_easy_strerror(code);
  return false;
}

// Only http and https, also for redirect targets. Libcurl before 7.85 knows
// the bitmask form only; when neither form takes, the request must not run.
bool RestrictToHttp(CURL* easy, bool httpsOnlyRedirects, std::string& error) {
  // Starts as "unknown option" so that a build without the string options goes straight to the
  // bitmask form. A build that has them also falls back when the library loaded at run time does
  // not know them. Any other error skips the fallback and fails the request.
  CURLcode code = CURLE_UNKNOWN_OPTION;
#if LIBCURL_VERSION_NUM >= 0x075500
  code = curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  if (code == CURLE_OK) {
    code = curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, httpsOnlyRedirects ? "https" : "http,https");
  }
  if (code == CURLE_OK) return true;
#endif
  if (code == CURLE_UNKNOWN_OPTION) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const long allowed = CURLPROTO_HTTP | CURLPROTO_HTTPS;
    code = curl_easy_setopt(easy, CURLOPT_PROTOCOLS, allowed);
    if (code == CURLE_OK) {
      code = curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS, httpsOnlyRedirects ? long{CURLPROTO_HTTPS} : allowed);
    }
#pragma GCC diagnostic pop
    if (code == CURLE_OK) return true;
  }
  error = std::string("cannot restrict the request to http and https: ") + curl_easy_strerror(code);
  return false;
}

bool IsSuccess(long status) { return status >= 200 && status < 300; }

}  // namespace

const char* WebErrorKindName(WebErrorKind kind) {
  switch (kind) {
    case WebErrorKind::None:
      return "None";
    case WebErrorKind::Connection:
      return "Connection";
    case WebErrorKind::Protocol:
      return "Protocol";
    case WebErrorKind::Timeout:
      return "Timeout";
    case WebErrorKind::Aborted:
      return "Aborted";
    case WebErrorKind::HttpStatus:
      return "HttpStatus";
    case WebErrorKind::BodyTooLarge:
      return "BodyTooLarge";
    case WebErrorKind::File:
      return "File";
    case WebErrorKind::Digest:
      return "Digest";
  }
  return "Unknown";
}

// The process-wide multi handle and the libcurl callbacks.
struct WebRequest::Private {
  struct Multi {
    CURLM* handle = nullptr;
    // Owns each request while its transfer runs, so a caller may drop its own pointer; libcurl
    // itself holds only raw pointers to the request.
    std::unordered_map<CURL*, std::shared_ptr<WebRequest>> active;

    Multi() {
      const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
      if (init != CURLE_OK) Log::Error(std::string("WebRequest: libcurl cannot start: ") + curl_easy_strerror(init));
      // Without a multi handle every request fails when it is added.
      handle = curl_multi_init();
    }
    ~Multi() {
      // Easy handles must leave the multi handle before either is cleaned up. Clearing the table
      // can then destroy requests, whose destructors free their easy handles, and the multi handle
      // goes last.
      for (auto& [easy, request] : active) curl_multi_remove_handle(handle, easy);
      active.clear();
      curl_multi_cleanup(handle);
    }
  };

  static Multi& multi() {
    static Multi instance;
    return instance;
  }

  // Returning less than was given stops the transfer (CURLE_WRITE_ERROR).
  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<WebRequest*>(user);
    return request->OnBodyBytes(std::string_view(data, size * count)) ? size * count : 0;
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    static_cast<WebRequest*>(user)->OnHeaderLine(std::string_view(data, size * count));
    return size * count;
  }

  // Moves finished transfers out of the multi handle.
  static void CollectFinished() {
    Multi& state = multi();
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(state.handle, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      // Handle and result are copied out now because message is no longer valid once the handle
      // has been removed.
      CURL* easy = message->easy_handle;
      const CURLcode code = message->data.result;
      auto found = state.active.find(easy);
      curl_multi_remove_handle(state.handle, easy);
      if (found == state.active.end()) continue;
      // The local pointer keeps the request alive through Finish after its table entry is gone. If
      // it is the last owner, the request is destroyed at the end of this pass.
      std::shared_ptr<WebRequest> request = std::move(found->second);
      state.active.erase(found);
      request->Finish(code);
    }
  }

  static void Perform() {
    int running = 0;
    const CURLMcode code = curl_multi_perform(multi().handle, &running);
    if (code != CURLM_OK)
      Log::Error(std::string("WebRequest: curl_multi_perform failed: ") + curl_multi_strerror(code));
    CollectFinished();
  }
};

WebRequest::WebRequest(std::string method, std::string url) : method_(std::move(method)), url_(std::move(url)) {
  Private::multi();  // global init before the first easy handle
  easy_ = curl_easy_init();
}

WebRequest::~WebRequest() {
  // The easy handle goes first, because it still refers to the header list, the form and this
  // object's buffers.
  if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
  downloadFile_.reset();  // a transfer that never finished leaves no temporary file
  if (headerList_) curl_slist_free_all(static_cast<curl_slist*>(headerList_));
  if (mime_) curl_mime_free(static_cast<curl_mime*>(mime_));
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  return std::shared_ptr<WebRequest>(new WebRequest("GET", std::move(url)));
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, std::string contentType) {
  std::shared_ptr<WebRequest> request(new WebRequest("POST", std::move(url)));
  request->SetBody(std::move(body));
  request->contentType_ = std::move(contentType);
  return request;
}

std::shared_ptr<WebRequest> WebRequest::PostForm(std::string url, const FormFields& fields) {
  std::shared_ptr<WebRequest> request(new WebRequest("POST", std::move(url)));
  CURL* easy = static_cast<CURL*>(request->easy_);
  std::string body;
  // Names and values are percent-encoded one by one, so that only the separators added here stay
  // bare: the name "a b" with the value "1&2" becomes a%20b=1%262.
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    char* escapedName = curl_easy_escape(easy, name.data(), static_cast<int>(name.size()));
    char* escapedValue = curl_easy_escape(easy, value.data(), static_cast<int>(value.size()));
    body += escapedName ? escapedName : "";
    body += '=';
    body += escapedValue ? escapedValue : "";
    curl_free(escapedName);
    curl_free(escapedValue);
  }
  request->SetBody(std::move(body));
  request->contentType_ = "application/x-www-form-urlencoded";
  return request;
}

std::shared_ptr<WebRequest> WebRequest::PostMultipart(std::string url, std::vector<MultipartPart> parts) {
  std::shared_ptr<WebRequest> request(new WebRequest("POST", std::move(url)));
  request->parts_ = std::move(parts);
  return request;
}

std::shared_ptr<WebRequest> WebRequest::Head(std::string url) {
  return std::shared_ptr<WebRequest>(new WebRequest("HEAD", std::move(url)));
}

void WebRequest::SetRequestHeader(std::string name, std::string value) {
  requestHeaders_.emplace_back(std::move(name), std::move(value));
}

void WebRequest::SetRedirectLimit(int limit) { redirectLimit_ = std::max(0, limit); }

void WebRequest::SetTimeoutMs(long milliseconds) { timeoutMs_ = std::max(0L, milliseconds); }

void WebRequest::SetDownloadFile(std::filesystem::path target, std::string expectedMd5) {
  downloadTarget_ = std::move(target);
  expectedMd5_ = std::move(expectedMd5);
  resumable_ = false;
}

void WebRequest::SetResumableDownloadFile(std::filesystem::path target, std::string expectedMd5) {
  // SetDownloadFile turns resuming off, so the flag has to be set after this call.
  SetDownloadFile(std::move(target), std::move(expectedMd5));
  resumable_ = true;
}

// Gives null unless the commit was left to the caller and the download passed its checks. The file
// is not in place yet: destroying the returned object without Commit discards it.
std::unique_ptr<DownloadFile> WebRequest::TakeFinishedFile() { return std::move(finishedFile_); }

// A raw body and multipart parts exclude each other. Configure prefers the parts if there are any,
// so they are cleared here.
void WebRequest::SetBody(std::string body) {
  requestBody_ = std::move(body);
  hasBody_ = true;
  parts_.clear();
}

// Puts the request's settings on its easy handle. Each "ok &&" step is skipped after a failure, so
// the error names the first option that was refused. libcurl keeps pointers to errorBuffer_,
// requestBody_ and this object, not copies, so none of them may move or change until the transfer
// is over.
bool WebRequest::Configure(std::string& error) {
  CURL* easy = static_cast<CURL*>(easy_);
  // A request that begins over https may not be redirected to plain http.
  const bool httpsOnlyRedirects = url_.size() >= 8 && EqualsIgnoreCase(std::string_view(url_).substr(0, 8), "https://");
  bool ok = RestrictToHttp(easy, httpsOnlyRedirects, error);
  ok = ok && SetOption(easy, CURLOPT_URL, url_.c_str(), "URL", error);
  // Keeps libcurl from using signals for name-lookup time-outs, which would disturb a program with
  // several threads.
  ok = ok && SetOption(easy, CURLOPT_NOSIGNAL, 1L, "no-signal mode", error);
  ok = ok && SetOption(easy, CURLOPT_ERRORBUFFER, errorBuffer_, "error buffer", error);
  // Larger reads move big downloads on further per frame.
  ok = ok && SetOption(easy, CURLOPT_BUFFERSIZE, 256L * 1024L, "buffer size", error);
  ok = ok && SetOption(easy, CURLOPT_WRITEFUNCTION, &Private::OnBody, "body callback", error);
  ok = ok && SetOption(easy, CURLOPT_WRITEDATA, this, "body callback data", error);
  ok = ok && SetOption(easy, CURLOPT_HEADERFUNCTION, &Private::OnHeader, "header callback", error);
  ok = ok && SetOption(easy, CURLOPT_HEADERDATA, this, "header callback data", error);
  ok = ok && SetOption(easy, CURLOPT_PRIVATE, this, "private pointer", error);
  // Peer and host verification stay on whatever the CA setting is.
  ok = ok && SetOption(easy, CURLOPT_SSL_VERIFYPEER, 1L, "TLS peer verification", error);
  ok = ok && SetOption(easy, CURLOPT_SSL_VERIFYHOST, 2L, "TLS host verification", error);
  // The extra file is used together with the system folder and wins if both settings are present.
  // The plain CA file takes the place of libcurl's built-in bundle.
  if (!g_extraCaFile.empty()) {
    ok = ok && SetOption(easy, CURLOPT_CAINFO, g_extraCaFile.c_str(), "CA file", error);
    ok = ok && SetOption(easy, CURLOPT_CAPATH, kSystemCertificateFolder, "system CA folder", error);
  } else if (!g_caFile.empty()) {
    ok = ok && SetOption(easy, CURLOPT_CAINFO, g_caFile.c_str(), "CA file", error);
  }
  // A limit of 0 turns following off, and the 3xx answer itself is then the result.
  ok = ok && SetOption(easy, CURLOPT_FOLLOWLOCATION, redirectLimit_ > 0 ? 1L : 0L, "redirect mode", error);
  ok = ok && SetOption(easy, CURLOPT_MAXREDIRS, static_cast<long>(redirectLimit_), "redirect limit", error);
  ok = ok && SetOption(easy, CURLOPT_TIMEOUT_MS, timeoutMs_, "time-out", error);
  if (connectTimeoutMs_ > 0) {
    ok = ok && SetOption(easy, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs_, "connect time-out", error);
  }
  if (lowSpeedSeconds_ > 0) {
    // A limit of 0 would switch the check off in libcurl, hence at least 1 byte per second. A
    // transfer that stays below the limit for lowSpeedSeconds_ ends as Timeout.
    ok = ok && SetOption(easy, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, lowSpeedBytes_), "low-speed limit", error);
    ok = ok && SetOption(easy, CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds_, "low-speed time", error);
  }
  if (!ok) return false;

  if (method_ == "HEAD") {
    // Makes libcurl send HEAD and not wait for the body that a Content-Length header announces.
    ok = SetOption(easy, CURLOPT_NOBODY, 1L, "HEAD mode", error);
  } else if (method_ == "POST") {
    if (!parts_.empty()) {
      curl_mime* mime = curl_mime_init(easy);
      // Stored before it is filled, so that the destructor frees it after the early returns too.
      mime_ = mime;
      if (!mime) {
        error = "cannot build the multipart form";
        return false;
      }
      for (const MultipartPart& part : parts_) {
        curl_mimepart* section = curl_mime_addpart(mime);
        if (!section) {
          error = "cannot build the multipart form";
          return false;
        }
        if (!part.name.empty()) curl_mime_name(section, part.name.c_str());
        curl_mime_data(section, part.data.data(), part.data.size());
        if (!part.fileName.empty()) curl_mime_filename(section, part.fileName.c_str());
        if (!part.contentType.empty()) curl_mime_type(section, part.contentType.c_str());
      }
      ok = SetOption(easy, CURLOPT_MIMEPOST, mime, "multipart form", error);
    } else {
      ok = SetOption(easy, CURLOPT_POST, 1L, "POST mode", error);
      // The explicit size lets the body contain NUL bytes; without it libcurl would measure the
      // body with strlen.
      ok = ok && SetOption(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(requestBody_.size()), "body size",
                           error);
      ok = ok && SetOption(easy, CURLOPT_POSTFIELDS, requestBody_.data(), "body", error);
    }
  } else if (method_ != "GET") {
    ok = SetOption(easy, CURLOPT_CUSTOMREQUEST, method_.c_str(), "method", error);
  }
  if (!ok) return false;

  curl_slist* list = nullptr;
  const auto append = [&list](const std::string& line) {
    curl_slist* longer = curl_slist_append(list, line.c_str());
    // A failed append leaves the old list intact, so it is kept and can still be freed.
    if (longer) list = longer;
    return longer != nullptr;
  };
  // No "Expect: 100-continue" round trip before large bodies.
  bool appended = append("Expect:");
  bool hasContentType = false;
  for (const auto& [name, value] : requestHeaders_) {
    hasContentType = hasContentType || EqualsIgnoreCase(name, "Content-Type");
    appended = appended && append(name + ": " + value);
  }
  // For a multipart form libcurl writes the content type itself, because it chooses the boundary.
  // A Content-Type header set by the caller wins over contentType_.
  if (method_ == "POST" && parts_.empty() && !hasContentType) {
    // A bare "Content-Type:" makes libcurl drop its default form content type.
    appended = appended && append(contentType_.empty() ? "Content-Type:" : "Content-Type: " + contentType_);
  }
  headerList_ = list;
  if (!appended) {
    error = "cannot build the request headers";
    return false;
  }
  return SetOption(easy, CURLOPT_HTTPHEADER, list, "headers", error);
}

// Takes effect once; later calls, and a call after Abort, do nothing. Failures finish the request
// on the spot, so it can already be done on return. Otherwise the transfer is only queued, and
// data moves when PumpAll or WaitBlocking next runs Perform.
void WebRequest::Send() {
  if (sent_ || done_) return;
  sent_ = true;
  if (!easy_) {
    Finish(CURLE_FAILED_INIT);
    return;
  }
  std::string error;
  if (!Configure(error)) {
    FinishWith(WebErrorKind::Protocol, std::move(error));
    return;
  }
  if (!downloadTarget_.empty()) {
    downloadFile_ = std::make_unique<DownloadFile>();
    const bool opened =
        resumable_ ? downloadFile_->OpenResumable(downloadTarget_) : downloadFile_->Open(downloadTarget_);
    if (!opened) {
      FinishWith(WebErrorKind::File, downloadFile_->error());
      return;
    }
    // An attempt cut off after its last byte (a kill before the rename)
    // left the whole file: nothing is left to fetch.
    if (resumable_ && downloadFile_->resumeOffset() > 0 && !expectedMd5_.empty() &&
        digest::SameHex(downloadFile_->md5(), expectedMd5_)) {
      // Fills in an answer as if the server had sent one, since CompleteDownloadFile accepts only
      // a 2xx status.
      responseCode_ = 200;
      statusLine_ = "HTTP/1.1 200 OK";
      receivedBytes_ = 0;
      done_ = true;
      CompleteDownloadFile();
      return;
    }
    if (resumable_ && downloadFile_->resumeOffset() > 0) {
      // With 1000 bytes kept (0 to 999) this asks for "bytes=1000-", everything from offset 1000
      // to the end.
      const std::string range = "Range: bytes=" + std::to_string(downloadFile_->resumeOffset()) + "-";
      curl_slist* longer = curl_slist_append(static_cast<curl_slist*>(headerList_), range.c_str());
      if (!longer) {
        FinishWith(WebErrorKind::Protocol, "cannot build the request headers");
        return;
      }
      headerList_ = longer;
      rangeStart_ = downloadFile_->resumeOffset();
      curl_easy_setopt(static_cast<CURL*>(easy_), CURLOPT_HTTPHEADER, longer);
    }
  }
  Private::Multi& state = Private::multi();
  CURL* easy = static_cast<CURL*>(easy_);
  const CURLMcode code = curl_multi_add_handle(state.handle, easy);
  if (code != CURLM_OK) {
    Finish(CURLE_FAILED_INIT);
    return;
  }
  // Needs the request to be held by a shared_ptr already, which the factory functions see to.
  state.active.emplace(easy, shared_from_this());
}

void WebRequest::Abort() {
  if (done_) return;
  Private::Multi& state = Private::multi();
  CURL* easy = static_cast<CURL*>(easy_);
  // Keep this object alive while it leaves the active table.
  std::shared_ptr<WebRequest> keep;
  auto found = state.active.find(easy);
  if (found != state.active.end()) {
    keep = std::move(found->second);
    state.active.erase(found);
    curl_multi_remove_handle(state.handle, easy);
  }
  // Also keeps a request that had not gone out yet from being sent later.
  sent_ = true;
  Finish(CURLE_ABORTED_BY_CALLBACK);
}

// Drives all active requests, not just this one, so others can finish during the wait. Running out
// of time does not abort: the result is false and the transfer can continue with later pumping. A
// time of 0 still sends the request and performs once.
bool WebRequest::WaitBlocking(double timeoutSeconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration<double>(std::max(0.0, timeoutSeconds));
  if (!sent_) Send();
  Private::Perform();
  while (!done_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    // Sleeps until a socket is ready, for at most 50 ms or what is left before the deadline,
    // instead of spinning.
    curl_multi_poll(Private::multi().handle, nullptr, 0, static_cast<int>(std::min<long long>(left, 50)), nullptr);
    Private::Perform();
  }
  return done_;
}

void WebRequest::InstallFrameSystem() { Player::SetFrameSystem(FrameSystem::WebRequests, &WebRequest::PumpAll); }

void WebRequest::PumpAll() {
  if (Private::multi().active.empty()) return;
  Private::Perform();
}

std::size_t WebRequest::ActiveCount() { return Private::multi().active.size(); }

void WebRequest::SetCAFile(std::string path) { g_caFile = std::move(path); }

void WebRequest::SetExtraCAFile(std::string path) { g_extraCaFile = std::move(path); }

const std::string& WebRequest::ExtraCAFile() { return g_extraCaFile; }

void WebRequest::SetDefaultMaxBodyBytes(std::uint64_t bytes) {
  g_defaultMaxBodyBytes = bytes == 0 ? kDefaultMaxBodyBytes : bytes;
}

std::uint64_t WebRequest::DefaultMaxBodyBytes() { return g_defaultMaxBodyBytes; }

// Runs inside curl_multi_perform, possibly many times for one response. A false return makes
// libcurl end the transfer with CURLE_WRITE_ERROR, which says nothing about the reason, so the
// real cause is left in sinkErrorKind_ and sinkError_ for Finish.
bool WebRequest::OnBodyBytes(std::string_view bytes) {
  receivedBytes_ += bytes.size();
  long status = 0;
  curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_RESPONSE_CODE, &status);
  // An error page or an unfollowed redirect is an answer to show, not the
  // file asked for.
  if (downloadFile_ && IsSuccess(status)) {
    // These checks have to come before the first Write, which would otherwise mix kept bytes with
    // ones that do not follow them.
    if (!bodyStarted_) {
      bodyStarted_ = true;
      // A server that ignores the range sends the whole body again.
      if (downloadFile_->resumeOffset() > 0 && status != 206 && !downloadFile_->Restart()) {
        sinkErrorKind_ = WebErrorKind::File;
        sinkError_ = downloadFile_->error();
        return false;
      }
      // Appended bytes must continue the kept ones exactly (a file without
      // an expected digest has no other check).
      if (status == 206 && ContentRangeStart(GetResponseHeader("Content-Range")) != downloadFile_->resumeOffset()) {
        sinkErrorKind_ = WebErrorKind::Protocol;
        sinkError_ = "the partial answer to " + url_ + " does not start at byte " +
                     std::to_string(downloadFile_->resumeOffset()) + " (Content-Range \"" +
                     GetResponseHeader("Content-Range").substr(0, 80) + "\")";
        return false;
      }
      resumedBytes_ = status == 206 ? downloadFile_->resumeOffset() : 0;
    }
    if (downloadFile_->Write(bytes)) return true;
    sinkErrorKind_ = WebErrorKind::File;
    sinkError_ = downloadFile_->error();
    return false;
  }
  const std::uint64_t cap = maxBodyBytes_ > 0 ? maxBodyBytes_ : g_defaultMaxBodyBytes;
  // Tested before appending, so this function never takes body_ past the cap. Reaching it exactly
  // is allowed: with a cap of 100, 90 + 10 passes and 90 + 11 does not.
  if (body_.size() + bytes.size() > cap) {
    sinkErrorKind_ = WebErrorKind::BodyTooLarge;
    sinkError_ = "the response body of " + url_ + " passes the in-memory limit of " + std::to_string(cap) +
                 " bytes; download it to a file instead";
    return false;
  }
  body_.append(bytes);
  return true;
}
const std::string& WebRequest::CAFile() { return g_caFile; }

void WebRequest::OnHeaderLine(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.starts_with("HTTP/")) {
    // A new response begins (after a redirect or an interim answer).
    statusLine_ = std::string(trimmed);
    responseHeaders_.clear();
    contentLength_ = -1;
    return;
  }
  // Only the first colon separates, so "ETag: a:b" keeps "a:b" as its value. The blank line that
  // ends the headers has no colon and is dropped here.
  const std::size_t colon = trimmed.find(':');
  if (colon == std::string_view::npos) return;
  std::string name(Trim(trimmed.substr(0, colon)));
  std::string value(Trim(trimmed.substr(colon + 1)));
  if (EqualsIgnoreCase(name, "Content-Length")) {
    std::int64_t length = -1;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
    if (ec == std::errc() && length >= 0) contentLength_ = length;
  }
  responseHeaders_.emplace_back(std::move(name), std::move(value));
}

void WebRequest::Finish(int curlCode) {
  const auto code = static_cast<CURLcode>(curlCode);
  if (easy_) curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_RESPONSE_CODE, &responseCode_);
  if (code == CURLE_ABORTED_BY_CALLBACK) {
    FinishWith(WebErrorKind::Aborted, "Request aborted");
    return;
  }
  // Must come before the general branch below, which would report the write error as Protocol and
  // lose the recorded cause.
  if (code == CURLE_WRITE_ERROR && sinkErrorKind_ != WebErrorKind::None) {
    FinishWith(sinkErrorKind_, sinkError_);
    return;
  }
  if (code != CURLE_OK) {
    FinishWith(KindOf(code), errorBuffer_[0] ? std::string(errorBuffer_) : std::string(curl_easy_strerror(code)));
    return;
  }
  if (responseCode_ == 416 && downloadFile_)
    downloadFile_->DiscardPartial();  // the kept bytes do not fit the file any more
  // The body of an error page stays in body_ for the caller to read. A 3xx status passes as done
  // without an error, unless a file was asked for: CompleteDownloadFile then refuses it.
  if (responseCode_ >= 400) {
    std::string status = statusLine_;
    // HTTP/2 status lines carry no reason phrase.
    const std::string reason = statusDescription();
    // "HTTP/2 404" becomes "HTTP/2 404 Not Found"; a line that already ends in its reason is left
    // alone.
    if (!reason.empty() && !status.ends_with(reason)) status += " " + reason;
    FinishWith(WebErrorKind::HttpStatus, std::move(status));
    return;
  }
  done_ = true;
  if (downloadFile_) CompleteDownloadFile();
}

// Puts a clean download in place, or leaves the old target when its digest
// differs or the file cannot be finished.
void WebRequest::CompleteDownloadFile() {
  // Taken out of the member first, so that FinishWith finds no file and this function decides what
  // becomes of it. When it returns, the local object's destructor discards whatever was neither
  // committed nor handed over.
  std::unique_ptr<DownloadFile> file = std::move(downloadFile_);
  downloadMd5_ = file->md5();
  if (!IsSuccess(responseCode_)) {
    file->Discard();
    FinishWith(WebErrorKind::Protocol, "the answer to " + url_ + " was \"" + statusLine_ + "\", not the file; \"" +
                                           downloadTarget_.string() + "\" was left as it was");
    return;
  }
  if (!expectedMd5_.empty() && !digest::SameHex(downloadMd5_, expectedMd5_)) {
    file->DiscardPartial();  // wrong bytes must not be resumed from
    FinishWith(WebErrorKind::Digest, "the download of " + url_ + " has MD5 " + downloadMd5_ + ", expected " +
                                         expectedMd5_ + "; \"" + downloadTarget_.string() + "\" was left as it was");
    return;
  }
  // The request counts as done without an error here although the target is not in place yet; that
  // takes a Commit on the file from TakeFinishedFile.
  if (commitLeftToCaller_) {
    finishedFile_ = std::move(file);
    return;
  }
  if (!file->Commit()) FinishWith(WebErrorKind::File, file->error());
}

void WebRequest::FinishWith(WebErrorKind kind, std::string error) {
  done_ = true;
  errorKind_ = kind;
  error_ = std::move(error);
  // Destroying a resumable file only closes it, so the received bytes stay for the next attempt.
  // The digest is read first because it goes away with the object.
  if (downloadFile_) {
    if (downloadMd5_.empty()) downloadMd5_ = downloadFile_->md5();
    downloadFile_.reset();  // removes the temporary file
  }
}

float WebRequest::downloadProgress() const {
  if (done_ && (errorKind_ == WebErrorKind::None || errorKind_ == WebErrorKind::HttpStatus)) return 1.0f;
  if (contentLength_ <= 0) return 0.0f;
  // The Content-Length of a 206 answer covers only the remaining bytes, so the kept ones are added
  // on both sides. With 1000 kept, 4000 announced and 1000 received, this is 2000 / 5000 = 0.4.
  const double fraction = static_cast<double>(resumedBytes_ + receivedBytes_) /
                          static_cast<double>(resumedBytes_ + static_cast<std::uint64_t>(contentLength_));
  return static_cast<float>(std::min(1.0, fraction));
}

std::string WebRequest::statusDescription() const {
  // "HTTP/1.1 404 Not Found": the text after the code.
  const std::size_t first = statusLine_.find(' ');
  if (first != std::string::npos) {
    // "HTTP/2 404" has no second space, so the phrase comes from the table instead.
    const std::size_t second = statusLine_.find(' ', first + 1);
    if (second != std::string::npos) {
      std::string reason(Trim(std::string_view(statusLine_).substr(second + 1)));
      if (!reason.empty()) return reason;
    }
  }
  return StandardReason(responseCode_);
}

std::string WebRequest::GetResponseHeader(std::string_view name) const {
  for (const auto& [key, value] : responseHeaders_) {
    // The first match wins. A missing header and an empty one both give an empty text;
    // HasResponseHeader tells them apart.
    if (EqualsIgnoreCase(key, name)) return value;
  }
  return {};
}

bool WebRequest::HasResponseHeader(std::string_view name) const {
  return std::any_of(responseHeaders_.begin(), responseHeaders_.end(),
                     [&](const Header& header) { return EqualsIgnoreCase(header.first, name); });
}

// True for every failure except a status of 400 or above, so file, digest, size and abort errors
// count here too, whatever the name suggests.
bool WebRequest::isNetworkError() const {
  return errorKind_ != WebErrorKind::None && errorKind_ != WebErrorKind::HttpStatus;
}

}  // namespace kelvo
