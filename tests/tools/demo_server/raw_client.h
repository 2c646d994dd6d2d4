#pragma once
// A blocking test client over a raw TCP socket, speaking frames through the
// tests' own codec (support/wire_codec.h) in byte strings. Every wait has a
// time-out.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace demo_test {

constexpr auto kReplyTimeout = std::chrono::milliseconds(5000);  // for what must arrive
constexpr auto kSilenceWait = std::chrono::milliseconds(300);    // for what must not

struct Frame {
  std::int32_t length = 0;
  std::uint16_t commandId = 0;
  std::int32_t indexId = 0;
  std::int16_t markCode = 0;
  std::int16_t errorCode = 0;
  std::string body;
};

// The frame's bytes: little-endian length (10 + body), command id, index id,
// mark code, error code 0, then the body.
std::string EncodeFrame(std::uint16_t commandId, std::int32_t indexId, std::string_view body,
                        std::int16_t markCode = 0);
std::string LittleEndian32(std::int32_t value);
std::int32_t ReadLittleEndian32(std::string_view bytes);

class RawClient {
 public:
  RawClient() = default;
  ~RawClient();
  RawClient(RawClient&& other) noexcept;
  RawClient& operator=(RawClient&& other) noexcept;
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  // Empty on success, else why it failed.
  std::string Connect(const std::string& host, std::uint16_t port);
  void Close();

  bool SendBytes(std::string_view bytes);
  bool Send(std::uint16_t commandId, std::int32_t indexId, std::string_view body, std::int16_t markCode = 0) {
    return SendBytes(EncodeFrame(commandId, indexId, body, markCode));
  }

  // Exactly `count` bytes, or nothing on time-out or close.
  std::optional<std::string> ReceiveBytes(std::size_t count, std::chrono::milliseconds timeout = kReplyTimeout);
  // One whole frame whose length field is at least 10.
  std::optional<Frame> Receive(std::chrono::milliseconds timeout = kReplyTimeout);

  // True when the server closes the connection within `timeout`; bytes that
  // arrive before are counted in `bytesBefore`.
  bool WaitForClose(std::chrono::milliseconds timeout = kReplyTimeout, std::size_t* bytesBefore = nullptr);
  // True when nothing arrives and the connection stays open for `wait`.
  bool StaysSilent(std::chrono::milliseconds wait = kSilenceWait);

 private:
  int fd_ = -1;
};

}  // namespace demo_test
