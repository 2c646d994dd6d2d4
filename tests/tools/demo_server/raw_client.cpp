/*
 * Implements the blocking socket client on poll, recv and send, with the frame layout left to the
 * shared codec. Connect opens the descriptor that the other calls use, and Close or a move gives
 * it up. Receive builds on ReceiveBytes, first for the four length bytes and then for the rest of
 * the frame, both under one deadline. WaitForClose and StaysSilent watch the same socket for its
 * end or for the absence of traffic.
 */
#include "raw_client.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "support/wire_codec.h"

namespace demo_test {
namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // A negative time-out would make poll wait without limit, so a deadline already passed becomes
  // 0, which only checks the socket's present state.
  return left > 0 ? static_cast<int>(left) : 0;
}

std::string Text(const testing_support::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

std::string LittleEndian32(std::int32_t value) { return Text(testing_support::LengthField(value)); }

std::int32_t ReadLittleEndian32(std::string_view bytes) {
  // Reads four bytes without checking the size, so the view must hold at least that many.
  return testing_support::ReadLengthField(reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

std::string EncodeFrame(std::uint16_t commandId, std::int32_t indexId, std::string_view body, std::int16_t markCode) {
  const testing_support::Bytes bytes(body.begin(), body.end());
  // The codec takes the mark code before the error code; the literal 0 is the error code.
  return Text(testing_support::MakeFrame(commandId, indexId, markCode, 0, bytes));
}

RawClient::~RawClient() { Close(); }

// Leaving -1 behind keeps the moved-from client's destructor from closing the descriptor now owned
// here.
RawClient::RawClient(RawClient&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

RawClient& RawClient::operator=(RawClient&& other) noexcept {
  // Without this check a self-move would close its own connection.
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

std::string RawClient::Connect(const std::string& host, std::uint16_t port) {
  // Besides dropping an old connection, this sets fd_ to -1, which the loop below needs in order
  // to run at all.
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // Only numeric addresses are accepted, so no name lookup takes place and a host such as
  // "localhost" fails here.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (const int status = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); status != 0) {
    return gai_strerror(status);
  }
  std::string failure = "no address";
  // Stops at the first address that connects; otherwise the error of the last failed connect is
  // returned.
  for (addrinfo* candidate = found; candidate != nullptr && fd_ < 0; candidate = candidate->ai_next) {
    const int fd = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC, candidate->ai_protocol);
    if (fd < 0) continue;
    // Loopback connects finish at once or fail at once; a send time-out keeps writes bounded.
    timeval sendTimeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
    if (::connect(fd, candidate->ai_addr, candidate->ai_addrlen) == 0) {
      fd_ = fd;
    } else {
      failure = std::strerror(errno);
      ::close(fd);
    }
  }
  freeaddrinfo(found);
  return fd_ >= 0 ? std::string() : failure;
}

void RawClient::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool RawClient::SendBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a closed
    // peer into an error return instead of a SIGPIPE that would end the test process.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::optional<std::string> RawClient::ReceiveBytes(std::size_t count, std::chrono::milliseconds timeout) {
  // One deadline covers all rounds, so a peer that trickles single bytes cannot stretch the wait.
  const auto deadline = Clock::now() + timeout;
  std::string bytes;
  while (bytes.size() < count) {
    pollfd watched{fd_, POLLIN, 0};
    const int ready = ::poll(&watched, 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buffer[65536];
    // Never asks for more than is still missing, so bytes of a following frame stay in the socket
    // for the next call.
    const std::size_t want = std::min(sizeof buffer, count - bytes.size());
    const ssize_t got = ::recv(fd_, buffer, want, 0);
    if (got < 0 && errno == EINTR) continue;
    // Bytes already read are dropped with the failure, so the stream may no longer stand at a
    // frame boundary.
    if (got <= 0) return std::nullopt;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

std::optional<Frame> RawClient::Receive(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  const auto lengthField = ReceiveBytes(4, timeout);
  if (!lengthField) return std::nullopt;
  Frame frame;
  frame.length = ReadLittleEndian32(*lengthField);
  // The length counts what follows it: 2 + 4 + 2 + 2 header bytes plus the body, so a 5-byte body
  // gives 15. Checking here also keeps a negative value from turning into a huge size_t below.
  if (frame.length < 10 || frame.length > 65536) return std::nullopt;
  // The rest gets what remains of the time-out, but at least 1 ms even if the length field used it
  // all up.
  const auto rest = ReceiveBytes(static_cast<std::size_t>(frame.length),
                                 std::chrono::milliseconds(std::max(MillisecondsLeft(deadline), 1)));
  if (!rest) return std::nullopt;
  const auto parsed = testing_support::ParseFrame(reinterpret_cast<const std::uint8_t*>(rest->data()), rest->size());
  if (!parsed) return std::nullopt;
  frame.commandId = parsed->command;
  frame.indexId = parsed->index;
  frame.markCode = parsed->mark;
  frame.errorCode = parsed->error;
  frame.body = Text(parsed->body);
  return frame;
}

bool RawClient::WaitForClose(std::chrono::milliseconds timeout, std::size_t* bytesBefore) {
  const auto deadline = Clock::now() + timeout;
  std::size_t received = 0;
  for (;;) {
    pollfd watched{fd_, POLLIN, 0};
    const int ready = ::poll(&watched, 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[65536];
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // The count is stored on both outcomes, so a caller can read it after a time-out too.
      if (bytesBefore) *bytesBefore = received;
      return true;  // orderly close or reset
    }
    received += static_cast<std::size_t>(got);
  }
  if (bytesBefore) *bytesBefore = received;
  return false;
}

bool RawClient::StaysSilent(std::chrono::milliseconds wait) {
  pollfd watched{fd_, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&watched, 1, static_cast<int>(wait.count()));
  } while (ready < 0 && errno == EINTR);
  // Data and a close both make the socket readable, so either one ends the wait with a nonzero
  // result; only a full wait without events gives 0.
  return ready == 0;
}

}  // namespace demo_test
