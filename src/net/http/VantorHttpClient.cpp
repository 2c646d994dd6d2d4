#include "net/http/VantorHttpClient.h"

#include <algorithm>
#include <cctype>

#include "base/CoroutineManager.h"
#include "base/Logger.h"
#include "engine/log/log.h"

namespace Marlo::Net {

namespace {

constexpr const char* kErrorTextPrefix = "HttpClient error : ";
// The wait leaves the request's own time-out a second to report itself.
constexpr double kFormPostWaitMarginSeconds = 1.0;

// std::toupper is undefined for negative values other than EOF, hence the unsigned char parameter.
std::string ToUpper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The form POST's rule: a header whose upper-cased name contains it.
bool HasHeaderContainingContentDisposition(const kelvo::WebRequest& request) {
  const auto& headers = request.responseHeaders();
  return std::any_of(headers.begin(), headers.end(), [](const kelvo::WebRequest::Header& header) {
    return ToUpper(header.first).find("CONTENT-DISPOSITION") != std::string::npos;
  });
}

void Start(kelvo::Routine routine) { Marlo::CoroutineManager::AddCoroutine(std::move(routine)); }

}  // namespace

VantorHttpClient* VantorHttpClient::getInstance() {
  static VantorHttpClient* instance = new VantorHttpClient();  // lives as long as the process
  return instance;
}

void VantorHttpClient::get(const VantorHttpArgument& argument) {
  // The "?" is written even when there are no arguments.
  const std::string url = argument.Address() + "?" + argument.ArgumentString();
  Start(request(argument.CommandID(), kelvo::WebRequest::Get(url), false));
}

void VantorHttpClient::get(const std::string& cmd, const std::string& url) {
  Start(request(cmd, kelvo::WebRequest::Get(url), false));
}

void VantorHttpClient::post(const VantorHttpArgument& argument) {
  auto web = kelvo::WebRequest::PostMultipart(argument.Address(), {{"", argument.ArgumentString(), "", ""}});
  Start(request(argument.CommandID(), std::move(web), false));
}

void VantorHttpClient::post(const std::string& id, const std::string& url, const std::string& data) {
  Start(request(id, kelvo::WebRequest::Post(url, data, "application/octet-stream"), true));
}

// HttpPostRequest takes its argument by value, so the routine owns a copy and the caller's object
// may go away before it finishes.
void VantorHttpClient::postChinese(const VantorHttpArgument& argument) { Start(HttpPostRequest(argument)); }

void VantorHttpClient::getRedirectURL(const std::string& cmd, const std::string& url) {
  Start(RedirectLookup(cmd, url));
}

kelvo::Routine VantorHttpClient::request(std::string id, WebRequestPtr webRequest, bool isByte) {
  webRequest->SetTimeoutMs(RequestTimeoutMs);
  webRequest->Send();
  co_await *webRequest;

  // A failed request with id "login" is recorded as "error:login", always as text, even when the
  // caller asked for bytes.
  if (webRequest->isNetworkError() || webRequest->isHttpError()) {
    RecordText(kErrorPrefix + id, kErrorTextPrefix + webRequest->error());
    Logger::Warning("HttpClient request error : " + webRequest->error());
    co_return;
  }
  // An error text without either failure flag is logged and ends the routine, so no result is
  // recorded for this id.
  if (!webRequest->error().empty()) {
    Logger::Error("requestHandler " + webRequest->error());
    co_return;
  }
  if (isByte || webRequest->HasResponseHeader("CONTENT-DISPOSITION")) {
    RecordBytes(std::move(id), webRequest->bytes());
  } else {
    RecordText(std::move(id), webRequest->text());
  }
}

kelvo::Routine VantorHttpClient::request(WebRequestPtr webRequest, RequestAction succAc, RequestAction failedAc) {
  webRequest->SetTimeoutMs(RequestTimeoutMs);
  webRequest->Send();
  co_await *webRequest;

  const bool failed = webRequest->isNetworkError() || webRequest->isHttpError();
  // A failure without failedAc passes silently: nothing is logged or recorded here.
  const RequestAction& action = failed ? failedAc : succAc;
  if (action) action(webRequest);
}

kelvo::Routine VantorHttpClient::HttpPostRequest(VantorHttpArgument argument) {
  std::string body;
  for (std::size_t i = 0; i < argument.Args().size(); ++i) {
    const auto& [key, value] = argument.Args()[i];
    body += (i == 0 ? "" : "&") + key + "=" + value;  // UTF-8 already
  }
  auto web =
      kelvo::WebRequest::Post(argument.Address(), std::move(body), "application/x-www-form-urlencoded;charset=utf8");
  web->SetTimeoutMs(FormPostTimeoutMs);

  // The answer is awaited inside this step: the frame does not advance.
  if (!web->WaitBlocking(FormPostTimeoutMs / 1000.0 + kFormPostWaitMarginSeconds)) web->Abort();

  if (web->isNetworkError()) {
    // No connection, time-out, abort: the request ends without a result.
    kelvo::Log::Error("HttpPostRequest " + argument.Address() + " failed: " + web->error());
    co_return;
  }
  kelvo::Log::Warning("StatusCode：" + std::to_string(web->responseCode()) +
                      "， description:" + web->statusDescription());

  if (web->responseCode() == 200) {
    if (HasHeaderContainingContentDisposition(*web)) {
      RecordBytes(argument.CommandID(), web->bytes());
    } else {
      RecordText(argument.CommandID(), web->text());
    }
  } else if (!HttpErrorHandler.empty()) {
    RecordText(kErrorPrefix + argument.CommandID(), kErrorTextPrefix + web->statusDescription());
  }
  web->Abort();
  co_await kelvo::WaitForEndOfFrame();
}

kelvo::Routine VantorHttpClient::RedirectLookup(std::string cmd, std::string url) {
  auto web = kelvo::WebRequest::Head(url);
  // With a limit of 0 the redirect answer itself comes back, and its "Location" header can be
  // read.
  web->SetRedirectLimit(0);
  web->Send();
  co_await *web;

  // There is no error branch: whenever the header is absent, for whatever reason, the caller gets
  // its own url back.
  std::string answer = web->HasResponseHeader("Location") ? web->GetResponseHeader("Location") : url;
  RecordText(kRedirectPrefix + cmd, std::move(answer));
}

void VantorHttpClient::RecordText(std::string id, std::string text) {
  // The empty Data marks a text result; releaseMessage chooses the listener by it.
  Record(HttpResponseOwner{std::move(id), std::move(text), std::nullopt});
}

void VantorHttpClient::RecordBytes(std::string id, std::string bytes) {
  // Data is set even for an empty body, so zero bytes still reach the byte listeners.
  Record(HttpResponseOwner{std::move(id), {}, std::move(bytes)});
}

void VantorHttpClient::Record(HttpResponseOwner owner) {
  (m_iCurrentMessageList == 1 ? m_pMessageList1 : m_pMessageList2).push_back(std::move(owner));
}

void VantorHttpClient::releaseMessage() {
  // Results recorded while delivering land in the other list: next frame.
  std::deque<HttpResponseOwner>& delivering = m_iCurrentMessageList == 1 ? m_pMessageList1 : m_pMessageList2;
  // The switch comes before the loop; otherwise a listener that causes new results could keep the
  // loop from ending.
  m_iCurrentMessageList = m_iCurrentMessageList == 1 ? 2 : 1;
  while (!delivering.empty()) {
    // The result is moved out and popped before any listener runs, so a nested releaseMessage
    // cannot deliver it twice.
    HttpResponseOwner owner = std::move(delivering.front());
    delivering.pop_front();
    // Without a ReceiveHttpHandler listener the result is dropped, byte results included, and is
    // not kept for a later one.
    if (ReceiveHttpHandler.empty()) continue;
    if (owner.Data) {
      if (!ReceiveHttpBytesHandler.empty()) ReceiveHttpBytesHandler(owner.CmdId, *owner.Data);
    } else {
      ReceiveHttpHandler(owner.CmdId, owner.Result);
    }
  }
}

}  // namespace Marlo::Net
