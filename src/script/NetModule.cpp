#include "script/NetModule.h"

#include <functional>

#include "net/http/VantorHttpClient.h"
#include "net/tcp/TcpClient.h"
#include "script/LuaModule.h"

namespace LuaFramework {

namespace {

constexpr const char* kOnSocket = "LuaAPI.Tcp.OnSocket";
constexpr const char* kHttpNotify = "LuaAPI.Http.OnNotify";

template <class Delegate, class Fn>
std::function<void()> Hook(Delegate& list, Fn fn) {
  const auto token = list.Add(std::move(fn));
  return [&list, token] { list.Remove(token); };
}

}  // namespace

NetModule::~NetModule() { OnRelease(); }

LuaModule* NetModule::lua() {
  if (!_lua && owner) _lua = dynamic_cast<LuaModule*>(owner->FindModule(LuaModule::kName));
  return _lua;
}

bool NetModule::Initialize(Marlo::IGameModuleManager* registry) {
  owner = registry;
  TcpCallMethod("OnStart", {});
  auto* tcp = Marlo::TCP::TcpClient::getInstance();
  unhooks.push_back(Hook(tcp->ReceiveTcpHanler, [this](const std::shared_ptr<Marlo::TCP::InputPacket>& pack) { TcpCallMethod(pack); }));
  unhooks.push_back(Hook(tcp->TcpErrorHandler, [this](const std::string& error) { TcpErrorHandler(error); }));
  auto* http = Marlo::Net::VantorHttpClient::getInstance();
  unhooks.push_back(Hook(http->ReceiveHttpHandler, [this](const std::string& id, const std::string& json) { HandleHttpCmd(id, json); }));
  unhooks.push_back(Hook(http->ReceiveHttpBytesHandler,
                         [this](const std::string& id, const std::string& bytes) { HandleHttpBytesCmd(id, bytes); }));
  unhooks.push_back(Hook(http->HttpErrorHandler, [this](const std::string& url, const std::string& error) { OnHttpError(url, error); }));
  unhooks.push_back(Hook(http->ReceiveNetDetectionHandler, [this](const std::string& res) { NetDetectionHandler(res); }));
  return true;
}

void NetModule::OnRelease() {
  for (const auto& unhook : unhooks) unhook();
  unhooks.clear();
  _lua = nullptr;
  owner = nullptr;
}

void NetModule::OnUpdate(float, float) {
  if (!TcpNetworkErorr.empty()) {
    TcpCallMethod("OnSocket", {static_cast<long long>(kConnectionLost), 0LL, TcpNetworkErorr});
    TcpNetworkErorr.clear();
  }
  if (!HttpNetError.empty()) {
    TcpCallMethod("OnSocket", {static_cast<long long>(kHttpError), HttpErrorUrl, HttpNetError});
    HttpNetError.clear();
  }
  if (!NetDetectionRes.empty()) {
    TcpCallMethod("OnSocket", {static_cast<long long>(kNetDetection), 0LL, NetDetectionRes});
    NetDetectionRes.clear();
  }
}

Marlo::ScriptValues NetModule::TcpCallMethod(const std::string& func, const Marlo::ScriptValues& args) {
  LuaModule* host = lua();
  return host ? host->CallFunction("LuaAPI.Tcp." + func, args) : Marlo::ScriptValues{};
}

Marlo::ScriptValues NetModule::HttpCallMethod(const std::string& func, const Marlo::ScriptValues& args) {
  LuaModule* host = lua();
  return host ? host->CallFunction("LuaAPI.Http." + func, args) : Marlo::ScriptValues{};
}

void NetModule::TcpCallMethod(const std::shared_ptr<Marlo::TCP::InputPacket>& pack) {
  LuaModule* host = lua();
  if (host && pack) host->CallFunction(kOnSocket, *pack);
}

void NetModule::TcpErrorHandler(const std::string& error) { TcpNetworkErorr = error; }

void NetModule::HandleHttpCmd(const std::string& id, const std::string& json) {
  if (LuaModule* host = lua()) host->CallFunction(kHttpNotify, {id, json});
}

void NetModule::HandleHttpBytesCmd(const std::string& id, const std::string& bytes) {
  if (LuaModule* host = lua()) host->CallFunction(kHttpNotify, id, bytes);
}

void NetModule::OnHttpError(const std::string& url, const std::string& error) {
  HttpErrorUrl = url;
  HttpNetError = error;
}

void NetModule::NetDetectionHandler(const std::string& res) { NetDetectionRes = res; }

}  // namespace LuaFramework
