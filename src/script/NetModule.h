#pragma once
// "NetModule", the network bridge: turns what the TCP client, the HTTP client
// and the network detection report into calls of "LuaAPI.Tcp.OnStart",
// "LuaAPI.Tcp.OnSocket" and "LuaAPI.Http.OnNotify". Received packets and
// HTTP results reach the scripts at once, during the pumps; a connection
// loss, an HTTP error and a detection result wait in one slot each (a later
// report replaces an earlier one) for the module's next per-frame call. A
// slot is emptied only after its delivery returned, so a delivery that fails
// is repeated next frame. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/IGameModule.h"
#include "base/ScriptCall.h"

namespace Marlo::TCP {
class InputPacket;
}

namespace LuaFramework {

class LuaModule;
class NetRecorder;
class NetReplay;

class NetModule : public Marlo::IGameModule {
 public:
  static constexpr const char* kName = "NetModule";
  static constexpr int kConnectionLost = 60002;
  static constexpr int kHttpError = 60005;
  static constexpr int kNetDetection = 60006;

  NetModule();
  ~NetModule() override;

  // Developer options of the player: record what the bridge hands the
  // scripts to this file, or replay a recording instead of listening to the
  // TCP and HTTP clients.
  static inline std::string recordPath;
  static inline std::shared_ptr<NetReplay> replay;

  std::string Name() const override { return kName; }
  bool Initialize(Marlo::IGameModuleManager* owner) override;
  void OnRelease() override;
  void OnUpdate(float deltaTime, float unscaledDeltaTime) override;

  // The script host, fetched from the registry on first use and kept.
  LuaModule* lua();

  Marlo::ScriptValues TcpCallMethod(const std::string& func, const Marlo::ScriptValues& args);
  Marlo::ScriptValues HttpCallMethod(const std::string& func, const Marlo::ScriptValues& args);
  void TcpCallMethod(const std::shared_ptr<Marlo::TCP::InputPacket>& pack);
  void TcpErrorHandler(const std::string& error);
  void HandleHttpCmd(const std::string& id, const std::string& json);
  void HandleHttpBytesCmd(const std::string& id, const std::string& bytes);
  void OnHttpError(const std::string& url, const std::string& error);
  void NetDetectionHandler(const std::string& res);

  std::string TcpNetworkErorr;
  std::string HttpErrorUrl;
  std::string HttpNetError;
  std::string NetDetectionRes;

 private:
  void Record(const std::string& kind, nlohmann::json data);
  void DeliverPacket(const Marlo::TCP::InputPacket& pack);
  void Replay(int frame);

  Marlo::IGameModuleManager* owner = nullptr;
  std::unique_ptr<NetRecorder> recorder;
  std::shared_ptr<NetReplay> replaying;
  LuaModule* _lua = nullptr;
  std::vector<std::function<void()>> unhooks;
};

}  // namespace LuaFramework
