#pragma once
// The HTTP client of the scripts, the hot-update check and the log upload.
//
// Every request runs as a routine on the app's routine host. Its outcome is
// appended to the current result list and handed to the listeners, in arrival
// order, by releaseMessage(), which the run state calls once per frame.
// Result ids: the caller's id on success, "error:" + id on failure,
// "redirect:" + id for a redirect lookup. Text results are std::string; byte
// results are std::string of bytes (what the scripts receive as byte
// strings). Main thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/delegate/multicast.h"
#include "engine/routine/routine.h"
#include "engine/web/web_request.h"
#include "net/http/VantorHttpArgument.h"

namespace Marlo::Net {

// Listener types.
using HttpEventHandler = kelvo::Multicast<const std::string& /*id*/, const std::string& /*json*/>;
using HttpErrorDelegate = kelvo::Multicast<const std::string& /*id*/, const std::string& /*err*/>;
using NetDetectionHandler = kelvo::Multicast<const std::string& /*res*/>;

// One waiting result. A result with Data set is a byte result; otherwise
// Result carries the text.
struct HttpResponseOwner {
  std::string CmdId;
  std::string Result;
  std::optional<std::string> Data;
};

class VantorHttpClient {
 public:
  using WebRequestPtr = std::shared_ptr<kelvo::WebRequest>;
  using RequestAction = std::function<void(const WebRequestPtr&)>;

  // Time-outs of the routine form (30 s) and the form POST (20 s); settable
  // so tests need not wait that long.
  static inline long RequestTimeoutMs = 30000;
  static inline long FormPostTimeoutMs = 20000;
  static constexpr const char* kErrorPrefix = "error:";
  static constexpr const char* kRedirectPrefix = "redirect:";

  static VantorHttpClient* getInstance();

  // GET of Address() + "?" + the argument string.
  void get(const VantorHttpArgument& argument);
  void get(const std::string& cmd, const std::string& url);
  // POST of a multipart form of one unnamed section holding the argument string.
  void post(const VantorHttpArgument& argument);
  // POST of `data` as the raw body ("application/octet-stream"); the answer is
  // always delivered as bytes.
  void post(const std::string& id, const std::string& url, const std::string& data);
  // Runs HttpPostRequest(argument) on the routine host.
  void postChinese(const VantorHttpArgument& argument);
  // The url-encoded form POST; waits for its answer synchronously (the frame
  // does not advance meanwhile). Returned for the caller to run.
  kelvo::Routine HttpPostRequest(VantorHttpArgument argument);
  // HEAD of `url` without following redirects; delivers ("redirect:" + cmd,
  // the "Location" header or `url` itself).
  void getRedirectURL(const std::string& cmd, const std::string& url);

  // Sends a prepared request and records its result under `id`.
  kelvo::Routine request(std::string id, WebRequestPtr webRequest, bool isByte);
  // Sends a prepared request and calls succAc or failedAc with it (each only
  // when given); records nothing.
  kelvo::Routine request(WebRequestPtr webRequest, RequestAction succAc, RequestAction failedAc);

  // Delivers every waiting result of the current list.
  void releaseMessage();

  void TestLuaToCs(std::int32_t, std::int32_t) {}

  HttpErrorDelegate HttpErrorHandler;
  std::deque<HttpResponseOwner> m_pMessageList1;
  std::deque<HttpResponseOwner> m_pMessageList2;
  std::int32_t m_iCurrentMessageList = 1;
  HttpEventHandler ReceiveHttpHandler;
  HttpEventHandler ReceiveHttpBytesHandler;
  // Raised by the network detection screen, not by this class.
  NetDetectionHandler ReceiveNetDetectionHandler;
  // Two free slots for the scripts; the client does not use them.
  std::string __id;
  std::string __name;

 private:
  VantorHttpClient() = default;

  void RecordText(std::string id, std::string text);
  void RecordBytes(std::string id, std::string bytes);
  void Record(HttpResponseOwner owner);
  kelvo::Routine RedirectLookup(std::string cmd, std::string url);
};

}  // namespace Marlo::Net
