// The game-server and HTTP classes as the scripts see them.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/CoroutineManager.h"
#include "engine/web/web_request.h"
#include "net/http/VantorHttpArgument.h"
#include "net/http/VantorHttpClient.h"
#include "net/tcp/NetRTT.h"
#include "net/tcp/Packet.h"
#include "net/tcp/TcpClient.h"
#include "net/utils/NetWorkUtils.h"
#include "script/bind/BindCore.h"
#include "script/bind/Registrations.h"

namespace LuaFramework::bind {

// Argument lists as {key, value} pairs, in the order they were added.
template <>
struct Conv<std::pair<std::string, std::string>> {
  // Leaves exactly one new value on the Lua stack: a two-element array table. The pair ("id", "7")
  // becomes t[1] = "id", t[2] = "7", so a script reads the key at index 1 and the value at index
  // 2, not by name.
  static void Push(lua_State* L, const std::pair<std::string, std::string>& pair) {
    // Room for two array slots and no hash slots is reserved up front, so the two stores below
    // need not grow the table.
    lua_createtable(L, 2, 0);
    Conv<std::string>::Push(L, pair.first);
    // The string just pushed is at -1 and the table at -2. lua_rawseti pops the string, which puts
    // the table back on top, so the same -2 is right for the second store as well. This holds as
    // long as the string conversion pushes exactly one value.
    lua_rawseti(L, -2, 1);
    Conv<std::string>::Push(L, pair.second);
    lua_rawseti(L, -2, 2);
  }
};

namespace {

using Marlo::Net::VantorHttpArgument;
using Marlo::Net::VantorHttpClient;
using Marlo::TCP::Bytes;
using Marlo::TCP::InputPacket;
using Marlo::TCP::NetRTT;
using Marlo::TCP::OutputPacket;
using Marlo::TCP::Packet;
using Marlo::TCP::TcpClient;
using WebRequestPtr = VantorHttpClient::WebRequestPtr;

void RegisterPackets(lua_State* L) {
  Class<Packet>(L, "Marlo.TCP.Packet")
      .Constructor<>()
      .ReadOnly("PacketLength", &Packet::PacketLength)
      .ReadOnly("BodyLength", &Packet::BodyLength)
      .ReadOnly("CommandID", &Packet::CommandID)
      .ReadOnly("Body", &Packet::Body)
      .ReadOnly("IndexID", &Packet::IndexID)
      .ReadOnly("MarkCode", &Packet::MarkCode)
      .Property("ErrorCode", &Packet::ErrorCode, &Packet::setErrorCode)
      .StaticReadOnly("PACK_LENGTH", [] { return Packet::PACK_LENGTH; })
      .StaticReadOnly("HEAD_LENGTH", [] { return Packet::HEAD_LENGTH; });

  Class<OutputPacket>(L, "Marlo.TCP.OutputPacket")
      .Base<Packet>()
      .Constructor<std::int32_t, std::int16_t, std::int32_t>({"cmdId", "mark", "size"})
      .Constructor<std::int32_t, std::int16_t, const Bytes&, std::int32_t>({"cmdId", "mark", "body", "size"})
      .Method("WriteByte", &OutputPacket::WriteByte, {"value"})
      .Method("WriteShort", &OutputPacket::WriteShort, {"value"})
      .Method("WriteInt", &OutputPacket::WriteInt, {"value"})
      .Method("WriteUint", &OutputPacket::WriteUint, {"value"})
      .Method("WriteLong", &OutputPacket::WriteLong, {"value"})
      .Method("WriteString", &OutputPacket::WriteString, {"value"})
      .Method("WriteByteBuffer", &OutputPacket::WriteByteBuffer, {"bytes", "size"})
      .Method("BufferData", &OutputPacket::BufferData)
      .ReadOnly("Capacity", &OutputPacket::Capacity)
      .StaticReadOnly("DefaultPacketSize", [] { return OutputPacket::DefaultPacketSize; })
      .Static("GetNextIndexID", [] { return OutputPacket::GetNextIndexID(); });

  Class<InputPacket>(L, "Marlo.TCP.InputPacket")
      .Base<Packet>()
      .Constructor<std::int32_t, Bytes>({"id", "input"})
      .Constructor<const Bytes&, bool>({"input", "isProtoBuf"})
      .Constructor<const Bytes&, std::int32_t, bool>({"input", "lenth", "isProtoBuf"})
      .Method("ReadByte", &InputPacket::ReadByte)
      .Method("ReadShort", &InputPacket::ReadShort)
      .Method("ReadInt", &InputPacket::ReadInt)
      .Method("ReadLong", &InputPacket::ReadLong)
      .Method("ReadString", &InputPacket::ReadString)
      .Method("ReadByteBuffer", &InputPacket::ReadByteBuffer, {"size"})
      .ReadOnly("Position", &InputPacket::Position);
}

// Takes the pointer by value and hands the same pointer back, so the check can sit inside the
// argument of TcpClient::send. The returned parameter is moved, not copied, so the check leaves
// the reference count as it was.
std::shared_ptr<OutputPacket> RequirePacket(std::shared_ptr<OutputPacket> packet) {
  // An empty pointer ends the call here with an exception, so the packet form of send does not
  // enter TcpClient::send without a packet.
  if (!packet) throw std::invalid_argument("the packet is nil");
  return packet;
}

void RegisterTcpClient(lua_State* L) {
  // There is one client per process: `New` gives it too (a second client
  // would be connected to nothing).
  Class<TcpClient>(L, "Marlo.TCP.TcpClient")
      .Factory([] { return TcpClient::getInstance(); })
      .Static("getInstance", [] { return TcpClient::getInstance(); })
      .Static("SetEncrypt", [](bool encrypt, const std::string& key) { TcpClient::SetEncrypt(encrypt, key); },
              {"encrypt", "key"})
      .Method("connectWithIP", &TcpClient::connectWithIP, {"serverIP", "serverPort"})
      .Method("connectWithName", &TcpClient::connectWithName, {"serverName", "serverPort"})
      .Method("disConnect", &TcpClient::disConnect)
      .Method("isConnected", &TcpClient::isConnected)
      .Static("send", [](std::int32_t id) { TcpClient::send(id); }, {"id"})
      .Static("send", [](std::shared_ptr<OutputPacket> packet) { TcpClient::send(RequirePacket(std::move(packet))); },
              {"pack"})
      .Static("sendPbf", [](std::int32_t id, std::string_view body) { TcpClient::sendPbf(id, body); }, {"id", "mes"})
      .Static("Encrypt", [](const Bytes& bytes, const std::string& key) { return TcpClient::Encrypt(bytes, key); },
              {"bytes", "key"})
      .Method("TickClient", &TcpClient::TickClient)
      .Listener("SendTcpHanler", &TcpClient::SendTcpHanler, {"outputPacket"})
      .Listener("ReceiveTcpHanler", &TcpClient::ReceiveTcpHanler, {"inputPacket"})
      .Listener("TcpErrorHandler", &TcpClient::TcpErrorHandler, {"err"})
      .Listener("TcpConnectHandler", &TcpClient::TcpConnectHandler, {"err"});
}

void RegisterNetRtt(lua_State* L) {
  Class<NetRTT>(L, "Marlo.TCP.NetRTT")
      .Factory([] { return NetRTT::Instance(); })  // the one recorder, as for the client
      .Instance([] { return NetRTT::Instance(); })
      .Method("OnDestroy", [](NetRTT&) {})
      .Method("Enable", &NetRTT::Enable)
      .Method("Disable", &NetRTT::Disable)
      .Method("Register", &NetRTT::Register, {"cmd", "rate"})
      .Method("Unregister", &NetRTT::Unregister, {"cmd"})
      .Method("GetRttList", &NetRTT::GetRttList)
      .Method("GetRTTListString", &NetRTT::GetRTTListString)
      .Method("ClearRTTList", &NetRTT::ClearRTTList)
      .Method("CheckDiscardList", &NetRTT::CheckDiscardList);
}

std::shared_ptr<kelvo::WebRequest> RequireRequest(std::shared_ptr<kelvo::WebRequest> request) {
  if (!request) throw std::invalid_argument("the web request is nil");
  if (request->sent()) throw std::invalid_argument("the web request was sent already");
  return request;
}

// The engine's web request, for VantorHttpClient.request: made, given
// headers and a body, then handed over; read once it is done.
void RegisterWebRequest(lua_State* L) {
  using kelvo::WebRequest;
  Class<WebRequest>(L, "WebRequest")
      .Static("Get", [](const std::string& url) { return WebRequest::Get(url); }, {"url"})
      .Static("Post",
              [](const std::string& url, const std::string& body, const std::string& contentType) {
                return WebRequest::Post(url, body, contentType);
              },
              {"url", "body", "contentType"})
      .Static("Head", [](const std::string& url) { return WebRequest::Head(url); }, {"url"})
      .Method("SetRequestHeader",
              [](WebRequest& self, const std::string& name, const std::string& value) {
                self.SetRequestHeader(name, value);
              },
              {"name", "value"})
      .Method("SetTimeout", [](WebRequest& self, int seconds) { self.SetTimeout(seconds); }, {"seconds"})
      .Method("GetResponseHeader",
              [](const WebRequest& self, const std::string& name) { return self.GetResponseHeader(name); }, {"name"})
      .ReadOnly("url", &WebRequest::url)
      .ReadOnly("method", &WebRequest::method)
      .ReadOnly("isDone", &WebRequest::isDone)
      .ReadOnly("downloadProgress", &WebRequest::downloadProgress)
      .ReadOnly("responseCode", [](const WebRequest& self) { return static_cast<std::int64_t>(self.responseCode()); })
      .ReadOnly("text", &WebRequest::text)
      .ReadOnly("error", &WebRequest::error)
      .ReadOnly("isNetworkError", &WebRequest::isNetworkError)
      .ReadOnly("isHttpError", &WebRequest::isHttpError);
}

void RegisterHttp(lua_State* L) {
  RegisterWebRequest(L);
  Class<VantorHttpArgument>(L, "Marlo.Net.VantorHttpArgument")
      .Constructor<std::string, std::string, std::string>({"protocol", "host", "api"})
      .Constructor<std::string, std::string, std::int32_t, std::string>({"protocol", "host", "port", "api"})
      .Constructor<std::string, std::string, std::string, std::int32_t, std::string>(
          {"cmdId", "protocol", "host", "port", "api"})
      .Method("addArgument",
              [](VantorHttpArgument& self, const std::string& key, const std::string& value) {
                return self.addArgument(key, value);
              },
              {"key", "value"})
      .Method("addArgument",
              [](VantorHttpArgument& self, const std::string& key, std::int32_t value) {
                return self.addArgument(key, value);
              },
              {"key", "value"})
      .Method(
          "addArgument",
          [](VantorHttpArgument& self, const std::string& key, float value) { return self.addArgument(key, value); },
          {"key", "value"})
      .Field("Protocol", &VantorHttpArgument::Protocol)
      .Field("Host", &VantorHttpArgument::Host)
      .Field("Port", &VantorHttpArgument::Port)
      .Field("API", &VantorHttpArgument::API)
      .ReadOnly("CommandID", &VantorHttpArgument::CommandID)
      .ReadOnly("Args", &VantorHttpArgument::Args);

  Class<VantorHttpClient>(L, "Marlo.Net.VantorHttpClient")
      .Factory([] { return VantorHttpClient::getInstance(); })  // the one client, as for TCP
      .Static("getInstance", [] { return VantorHttpClient::getInstance(); })
      .Method("post", [](VantorHttpClient& self, const VantorHttpArgument& argument) { self.post(argument); },
              {"argument"})
      .Method("post",
              [](VantorHttpClient& self, const std::string& id, const std::string& url, const std::string& data) {
                self.post(id, url, data);
              },
              {"id", "url", "data"})
      .Method("postChinese", &VantorHttpClient::postChinese, {"argument"})
      .Method("HttpPostRequest",
              [](VantorHttpClient& self, const VantorHttpArgument& argument) {
                return Marlo::CoroutineManager::AddCoroutine(self.HttpPostRequest(argument));
              },
              {"argument"})
      .Method("get", [](VantorHttpClient& self, const VantorHttpArgument& argument) { self.get(argument); },
              {"argument"})
      .Method("get", [](VantorHttpClient& self, const std::string& cmd, const std::string& url) { self.get(cmd, url); },
              {"cmd", "url"})
      .Method("getRedirectURL", &VantorHttpClient::getRedirectURL, {"cmd", "url"})
      .Method("request",
              [](VantorHttpClient& self, const std::string& id, const WebRequestPtr& webRequest, bool isByte) {
                return Marlo::CoroutineManager::AddCoroutine(self.request(id, RequireRequest(webRequest), isByte));
              },
              {"id", "webRequest", "isByte"})
      .Method("request",
              [](VantorHttpClient& self, const WebRequestPtr& webRequest, VantorHttpClient::RequestAction succAc,
                 VantorHttpClient::RequestAction failedAc) {
                return Marlo::CoroutineManager::AddCoroutine(
                    self.request(RequireRequest(webRequest), std::move(succAc), std::move(failedAc)));
              },
              {"webRequest", "succAc", "failedAc"})
      .Method("releaseMessage", &VantorHttpClient::releaseMessage)
      .Method("TestLuaToCs", &VantorHttpClient::TestLuaToCs, {"first", "second"})
      .Listener("HttpErrorHandler", &VantorHttpClient::HttpErrorHandler, {"id", "err"})
      .Listener("ReceiveHttpHandler", &VantorHttpClient::ReceiveHttpHandler, {"id", "json"})
      .Listener("ReceiveHttpBytesHandler", &VantorHttpClient::ReceiveHttpBytesHandler, {"id", "bytes"})
      .Listener("ReceiveNetDetectionHandler", &VantorHttpClient::ReceiveNetDetectionHandler, {"res"})
      .Field("__id", &VantorHttpClient::__id)
      .Field("__name", &VantorHttpClient::__name);
}

void RegisterNetWorkUtils(lua_State* L) {
  struct NetWorkUtilsClass {};
  Class<NetWorkUtilsClass>(L, "NetWorkUtils")
      .Constructor<>()
      .Static("OpenNetworkDetection", [](bool canSkip) { NetWorkUtils::OpenNetworkDetection(canSkip); }, {"canSkip"})
      .Static("IsConnectedNetwork", [] { return NetWorkUtils::IsConnectedNetwork(); })
      .Static("HasNetWorkPermission", [] { return NetWorkUtils::HasNetWorkPermission(); })
      .Static("RequestNetWorkPermission", [] { NetWorkUtils::RequestNetWorkPermission(); })
      .Static("PingCheck",
              [](const std::string& host, std::function<void(std::int32_t, const std::string&)> callback) {
                return Marlo::CoroutineManager::AddCoroutine(NetWorkUtils::PingCheck(host, std::move(callback)));
              },
              {"hostName", "callback"})
      .Static(
          "ResolveHostNameToIP",
          [](const std::string& host, std::string& error) { return NetWorkUtils::ResolveHostNameToIP(host, error); },
          {"host"});
}

}  // namespace

// The helpers above sit in the unnamed namespace, so other code registers the network classes
// through this function. Packets go first, ahead of TcpClient, whose send takes an OutputPacket.
void RegisterNetClasses(lua_State* L) {
  RegisterPackets(L);
  RegisterTcpClient(L);
  RegisterNetRtt(L);
  RegisterHttp(L);
  RegisterNetWorkUtils(L);
}

}  // namespace LuaFramework::bind
