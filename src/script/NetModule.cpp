/*
 * Carries network events to the script functions under LuaAPI.Tcp and LuaAPI.Http, either live
 * from the TCP and HTTP clients or from a recorded session. Initialize picks the source and hooks
 * the live handlers; OnRelease undoes that. Packets and HTTP replies reach the scripts inside
 * their handler, while connection losses, HTTP errors and detection results are parked in strings
 * until the next OnUpdate. With a recorder open, live events are also written under the kind names
 * that Replay later dispatches on.
 */
#include "script/NetModule.h"

#include <functional>

#include "engine/log/log.h"
#include "engine/time/time.h"
#include "net/http/VantorHttpClient.h"
#include "net/tcp/TcpClient.h"
#include "script/LuaModule.h"
#include "script/NetSession.h"
#include "script/SocketEntry.h"

namespace LuaFramework {

namespace {

constexpr const char* kHttpNotify = "LuaAPI.Http.OnNotify";

// The returned closure keeps a reference to the list, so the list must outlive it. Calling the
// closure removes just the handler added here.
template <class Delegate, class Fn>
std::function<void()> Hook(Delegate& list, Fn fn) {
  const auto token = list.Add(std::move(fn));
  return [&list, token] { list.Remove(token); };
}

}  // namespace

NetModule::NetModule() = default;
NetModule::~NetModule() { OnRelease(); }

// The lookup is cached once it succeeds; a failed one is tried again on the next call. Without an
// owner, before Initialize or after OnRelease, the result is null and callers drop their event.
LuaModule* NetModule::lua() {
  if (!_lua && owner) _lua = dynamic_cast<LuaModule*>(owner->FindModule(LuaModule::kName));
  return _lua;
}

bool NetModule::Initialize(Marlo::IGameModuleManager* registry) {
  owner = registry;
  // Sent ahead of the replay branch, so the scripts get OnStart in both modes, before this module
  // hooks a handler.
  TcpCallMethod("OnStart", {});
  auto* tcp = Marlo::TCP::TcpClient::getInstance();
  if (replay) {
    // The recording stands in for the server and the web: nothing live is heard.
    replaying = replay;
    kelvo::Log::Info("NetModule: replaying a recorded network session");
    return true;
  }
  bool ready = true;
  if (!recordPath.empty()) {
    std::string error;
    recorder = NetRecorder::Open(recordPath, error);
    if (!recorder) {
      kelvo::Log::Error("NetModule: " + error);
      // A recording that can't be opened doesn't stop the setup: the live hooks below are still
      // added, and only the result tells of the failure.
      ready = false;
    } else {
      // Hooked only while recording, since a connect is noted here but not passed to the scripts
      // by this module.
      unhooks.push_back(
          Hook(tcp->TcpConnectHandler, [this](const std::string&) { Record("connect", nlohmann::json::object()); }));
    }
  }
  unhooks.push_back(Hook(tcp->ReceiveTcpHanler,
                         [this](const std::shared_ptr<Marlo::TCP::InputPacket>& pack) { TcpCallMethod(pack); }));
  unhooks.push_back(Hook(tcp->TcpErrorHandler, [this](const std::string& error) { TcpErrorHandler(error); }));
  auto* http = Marlo::Net::VantorHttpClient::getInstance();
  unhooks.push_back(Hook(http->ReceiveHttpHandler,
                         [this](const std::string& id, const std::string& json) { HandleHttpCmd(id, json); }));
  unhooks.push_back(Hook(http->ReceiveHttpBytesHandler,
                         [this](const std::string& id, const std::string& bytes) { HandleHttpBytesCmd(id, bytes); }));
  unhooks.push_back(Hook(http->HttpErrorHandler,
                         [this](const std::string& url, const std::string& error) { OnHttpError(url, error); }));
  unhooks.push_back(
      Hook(http->ReceiveNetDetectionHandler, [this](const std::string& res) { NetDetectionHandler(res); }));
  return ready;
}

void NetModule::OnRelease() {
  // The hooked lambdas capture this, so they must leave the clients' lists before the object goes.
  // Clearing the list afterwards lets the destructor run this again after an explicit release.
  for (const auto& unhook : unhooks) unhook();
  unhooks.clear();
  recorder.reset();  // finishes the recording
  replaying.reset();
  _lua = nullptr;
  owner = nullptr;
}

void NetModule::OnUpdate(float, float) {
  if (replaying) {
    Replay(kelvo::Time::frameCount());
    return;
  }
  // An empty string means nothing is pending. Whatever is pending goes out in a fixed order, loss,
  // HTTP error, detection, whichever was reported first.
  if (!TcpNetworkErorr.empty()) {
    Record("loss", {{"text", TcpNetworkErorr}});
    TcpCallMethod("OnSocket", {static_cast<long long>(kConnectionLost), 0LL, TcpNetworkErorr});
    TcpNetworkErorr.clear();
  }
  if (!HttpNetError.empty()) {
    Record("httpError", {{"url", HttpErrorUrl}, {"text", HttpNetError}});
    TcpCallMethod("OnSocket", {static_cast<long long>(kHttpError), HttpErrorUrl, HttpNetError});
    HttpNetError.clear();
  }
  if (!NetDetectionRes.empty()) {
    Record("detection", {{"text", NetDetectionRes}});
    TcpCallMethod("OnSocket", {static_cast<long long>(kNetDetection), 0LL, NetDetectionRes});
    NetDetectionRes.clear();
  }
}

void NetModule::Record(const std::string& kind, nlohmann::json data) {
  // Without an open recorder the event is simply dropped, so handlers may call this
  // unconditionally.
  if (recorder) recorder->Record(kind, std::move(data));
}

void NetModule::DeliverPacket(const Marlo::TCP::InputPacket& pack) {
  LuaModule* host = lua();
  if (!host || !host->lua) return;
  // Only the first BodyLength() bytes of Body() count as the packet's body.
  const auto body = pack.Body().first(static_cast<std::size_t>(pack.BodyLength()));
  CallOnSocket(host->lua, pack.CommandID(), pack.ErrorCode(), reinterpret_cast<const char*>(body.data()), body.size());
}

// Live handlers aren't hooked in this mode, so the events recorded for this frame are the module's
// only input. Missing fields fall back to 0 or empty text: a packet with just "cmd" 1001 and a
// body is delivered with index, mark and error 0.
void NetModule::Replay(int frame) {
  for (const NetEvent& event : replaying->TakeFrame(frame)) {
    const auto text = [&](const char* key) { return event.data.value(key, std::string()); };
    if (event.kind == "packet") {
      const std::optional<std::string> body = FromHex(text("body"));
      if (!body) {
        // A bad body costs only this packet; the frame's later events still go out.
        kelvo::Log::Error("NetReplay: a packet of frame " + std::to_string(frame) + " has a body that is not hex");
        continue;
      }
      DeliverPacket(Marlo::TCP::InputPacket::FromFields(
          static_cast<std::uint16_t>(event.data.value("cmd", 0)), event.data.value("index", 0),
          static_cast<std::int16_t>(event.data.value("mark", 0)),
          static_cast<std::int16_t>(event.data.value("error", 0)),
          Marlo::TCP::ByteView(reinterpret_cast<const std::uint8_t*>(body->data()), body->size())));
    } else if (event.kind == "loss") {
      // Goes straight to OnSocket with the arguments OnUpdate uses live, without passing through
      // the pending strings.
      TcpCallMethod("OnSocket", {static_cast<long long>(kConnectionLost), 0LL, text("text")});
    } else if (event.kind == "httpError") {
      TcpCallMethod("OnSocket", {static_cast<long long>(kHttpError), text("url"), text("text")});
    } else if (event.kind == "detection") {
      TcpCallMethod("OnSocket", {static_cast<long long>(kNetDetection), 0LL, text("text")});
    } else if (event.kind == "http") {
      if (LuaModule* host = lua()) host->CallFunction(kHttpNotify, {text("id"), text("text")});
    } else if (event.kind == "httpBytes") {
      const std::optional<std::string> bytes = FromHex(text("body"));
      if (LuaModule* host = lua(); host && bytes) host->CallFunction(kHttpNotify, text("id"), *bytes);
    } else if (event.kind == "connect") {
      // Raises the client's own connect handler, so its other listeners see a connect as they
      // would live.
      Marlo::TCP::TcpClient::getInstance()->TcpConnectHandler(std::string());
    } else {
      kelvo::Log::Warning("NetReplay: unknown event kind \"" + event.kind + "\" in frame " + std::to_string(frame));
    }
  }
}

// The prefix completes the script name: "OnSocket" calls LuaAPI.Tcp.OnSocket. Without a script
// host the result is an empty list.
Marlo::ScriptValues NetModule::TcpCallMethod(const std::string& func, const Marlo::ScriptValues& args) {
  LuaModule* host = lua();
  return host ? host->CallFunction("LuaAPI.Tcp." + func, args) : Marlo::ScriptValues{};
}

Marlo::ScriptValues NetModule::HttpCallMethod(const std::string& func, const Marlo::ScriptValues& args) {
  LuaModule* host = lua();
  return host ? host->CallFunction("LuaAPI.Http." + func, args) : Marlo::ScriptValues{};
}

void NetModule::TcpCallMethod(const std::shared_ptr<Marlo::TCP::InputPacket>& pack) {
  if (!pack) return;
  // Checked here as well as in Record so that the body is turned into hex only when recording. Hex
  // is needed because a body may hold bytes that are not valid UTF-8 for a JSON string.
  if (recorder) {
    const auto body = pack->Body().first(static_cast<std::size_t>(pack->BodyLength()));
    Record("packet", {{"cmd", pack->CommandID()},
                      {"index", pack->IndexID()},
                      {"mark", pack->MarkCode()},
                      {"error", pack->ErrorCode()},
                      {"body", ToHex(std::string(reinterpret_cast<const char*>(body.data()), body.size()))}});
  }
  DeliverPacket(*pack);
}

// Only the latest text is kept: two losses between updates reach the scripts as one, with the
// second's text.
void NetModule::TcpErrorHandler(const std::string& error) { TcpNetworkErorr = error; }

void NetModule::HandleHttpCmd(const std::string& id, const std::string& json) {
  // Recorded before the scripts run, so the reply precedes events that their call may set off.
  Record("http", {{"id", id}, {"text", json}});
  if (LuaModule* host = lua()) host->CallFunction(kHttpNotify, {id, json});
}

void NetModule::HandleHttpBytesCmd(const std::string& id, const std::string& bytes) {
  Record("httpBytes", {{"id", id}, {"body", ToHex(bytes)}});
  if (LuaModule* host = lua()) host->CallFunction(kHttpNotify, id, bytes);
}

// URL and text are replaced together, so OnUpdate reports a matching pair.
void NetModule::OnHttpError(const std::string& url, const std::string& error) {
  HttpErrorUrl = url;
  HttpNetError = error;
}

void NetModule::NetDetectionHandler(const std::string& res) { NetDetectionRes = res; }

}  // namespace LuaFramework
