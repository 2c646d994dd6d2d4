// Network limits come from the build settings; bad values keep the defaults.

#include "core/NetworkSettings.h"

#include <fstream>

#include <gtest/gtest.h>

#include "core/BuildSettings.h"
#include "core/core_world.h"
#include "engine/web/web_request.h"
#include "net/http/VantorHttpClient.h"
#include "net/tcp/TcpClient.h"

namespace {

using Marlo::Net::VantorHttpClient;
using Marlo::TCP::TcpClient;

class NetworkSettingsTest : public core_test::CoreWorld {
 protected:
  void SetUp() override {
    CoreWorld::SetUp();
    saved_ = {TcpClient::Settings.ConnectTimeoutMs,      TcpClient::Settings.SendTimeoutMs,
              TcpClient::Settings.ReceiveHighWaterBytes, VantorHttpClient::RequestTimeoutMs,
              VantorHttpClient::FormPostTimeoutMs,       kelvo::WebRequest::DefaultMaxBodyBytes()};
  }
  void TearDown() override {
    TcpClient::Settings.ConnectTimeoutMs = saved_.connect;
    TcpClient::Settings.SendTimeoutMs = saved_.send;
    TcpClient::Settings.ReceiveHighWaterBytes = saved_.highWater;
    VantorHttpClient::RequestTimeoutMs = saved_.request;
    VantorHttpClient::FormPostTimeoutMs = saved_.formPost;
    kelvo::WebRequest::SetDefaultMaxBodyBytes(saved_.maxBody);
    CoreWorld::TearDown();
  }
  bool Load(const std::string& json) {
    std::ofstream(temp / "settings.json") << json;
    return BuildSettings::LoadOverride(temp / "settings.json");
  }
  struct Saved {
    std::int32_t connect, send;
    std::int64_t highWater;
    long request, formPost;
    std::uint64_t maxBody;
  } saved_{};
};

TEST_F(NetworkSettingsTest, SetValuesReachTheirClasses) {
  ASSERT_TRUE(Load(R"({"ConnectTimeoutMs": 2500, "SendTimeoutMs": 4000, "ReceiveHighWaterBytes": 1048576,
                       "RequestTimeoutMs": 7000, "FormPostTimeoutMs": 9000, "MaxWebBodyBytes": 4096})"));
  ApplyNetworkSettings();
  EXPECT_EQ(2500, TcpClient::Settings.ConnectTimeoutMs);
  EXPECT_EQ(4000, TcpClient::Settings.SendTimeoutMs);
  EXPECT_EQ(1048576, TcpClient::Settings.ReceiveHighWaterBytes);
  EXPECT_EQ(7000, VantorHttpClient::RequestTimeoutMs);
  EXPECT_EQ(9000, VantorHttpClient::FormPostTimeoutMs);
  EXPECT_EQ(4096u, kelvo::WebRequest::DefaultMaxBodyBytes());
}

TEST_F(NetworkSettingsTest, UnsetAndOutOfRangeValuesKeepTheDefaults) {
  ASSERT_TRUE(Load(R"({"ConnectTimeoutMs": 0, "SendTimeoutMs": -5, "RequestTimeoutMs": 99999999999,
                       "FormPostTimeoutMs": "soon", "MaxWebBodyBytes": true})"));
  testing_support::LogCapture log;
  ApplyNetworkSettings();
  EXPECT_EQ(saved_.connect, TcpClient::Settings.ConnectTimeoutMs);
  EXPECT_EQ(saved_.send, TcpClient::Settings.SendTimeoutMs);
  EXPECT_EQ(saved_.request, VantorHttpClient::RequestTimeoutMs);
  EXPECT_EQ(saved_.formPost, VantorHttpClient::FormPostTimeoutMs);
  EXPECT_EQ(saved_.maxBody, kelvo::WebRequest::DefaultMaxBodyBytes());
  EXPECT_EQ(saved_.highWater, TcpClient::Settings.ReceiveHighWaterBytes);  // not set at all
  EXPECT_EQ(3, log.Count(kelvo::LogType::Warning, "is out of range")) << log.Dump();
  // A value of the wrong type warns the same way.
  EXPECT_EQ(1, log.Count(kelvo::LogType::Warning, "FormPostTimeoutMs is not a whole number")) << log.Dump();
  EXPECT_EQ(1, log.Count(kelvo::LogType::Warning, "MaxWebBodyBytes is not a whole number")) << log.Dump();
}

TEST_F(NetworkSettingsTest, AFractionIsNoWholeNumberAndTheFileIsRefused) {
  // 2.5 fails at the load itself, a step earlier than an out-of-range whole number, which loads
  // and is dropped when the settings are applied.
  EXPECT_FALSE(Load(R"({"ConnectTimeoutMs": 2.5})"));
}

}  // namespace
