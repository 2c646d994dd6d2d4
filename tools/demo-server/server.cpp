/*
 * Runs the listening socket, the poll() loop and the buffers of all clients on one thread. Listen
 * must succeed before Run, whose turns read, write, remove closed connections and then accept new
 * ones. ReadFrom gathers bytes in a connection's input, ProcessInput cuts them into frames for
 * HandleFrame, and replies and pushes wait in output until Run calls Flush. Close releases the
 * socket and marks the connection, but the object stays in connections_ until RemoveClosed, so
 * references and iterators held during a turn remain valid.
 */
#include "server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "demo_protocol.h"
#include "server_log.h"
#include "session_crypto.h"

namespace demo {
namespace {

constexpr int kPollIntervalMs = 200;  // how often the stop flag is looked at
constexpr std::size_t kReadChunk = 64 * 1024;
// With kReadChunk this bounds one turn of a client to 16 * 65536 bytes, which is 1 MiB.
constexpr int kReadsPerTurn = 16;
constexpr int kAcceptPauseMs = 100;
// Lower than kMaxOutputBacklog on purpose of effect: a paused client causes no more replies, but
// pushes from other clients in its room can still grow its output towards the second limit.
constexpr std::size_t kReadPauseBacklog = 4 * 1024 * 1024;   // stop reading a client that does not read
constexpr std::size_t kMaxOutputBacklog = 16 * 1024 * 1024;  // close a client that never reads

// Joins two draws, because one draw yields an unsigned int, which has 32 bits on the usual
// platforms.
std::uint64_t RandomSeed() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

bool SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// The buffer has the IPv6 size, which also holds an IPv4 text. An address of another family is
// shown as "? port 0".
std::string Describe(const sockaddr_storage& address) {
  char host[INET6_ADDRSTRLEN] = "?";
  std::uint16_t port = 0;
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, host, sizeof host);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, host, sizeof host);
    port = ntohs(v6.sin6_port);
  }
  return std::string(host) + " port " + std::to_string(port);
}

std::string Prefix(int connectionId) { return "connection " + std::to_string(connectionId) + ": "; }

}  // namespace

// The initialisers read options_ because the parameter has been moved from. That relies on
// options_ being declared before dealer_ and slots_, since members are initialised in declaration
// order. A given seed goes to both; without one, each gets its own random seed.
Server::Server(ServerOptions options)
    : options_(std::move(options)),
      dealer_(options_.seed ? *options_.seed : RandomSeed()),
      slots_(options_.seed ? *options_.seed : RandomSeed()) {}

Server::~Server() {
  for (auto& [id, connection] : connections_) {
    WipeKey(connection->key);
    if (connection->fd >= 0) ::close(connection->fd);
  }
  if (listener_ >= 0) ::close(listener_);
}

bool Server::Listen() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(options_.port);
  if (const int status = getaddrinfo(options_.host.c_str(), service.c_str(), &hints, &found); status != 0) {
    LogLine("cannot resolve host " + options_.host + ": " + gai_strerror(status));
    return false;
  }
  std::string failure = "no address";
  // A host name may resolve to several addresses. The loop stops at the first one that can be
  // bound, so the server listens on a single address.
  for (addrinfo* candidate = found; candidate != nullptr && listener_ < 0; candidate = candidate->ai_next) {
    const int fd = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC, candidate->ai_protocol);
    if (fd < 0) continue;
    const int on = 1;
    // Lets a restarted server bind its port while old connections still linger in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, candidate->ai_addr, candidate->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0 &&
        SetNonBlocking(fd)) {
      listener_ = fd;
    } else {
      // The text is taken before close, which may overwrite errno.
      failure = std::strerror(errno);
      ::close(fd);
    }
  }
  freeaddrinfo(found);
  if (listener_ < 0) {
    LogLine("cannot listen on " + options_.host + " port " + service + ": " + failure);
    return false;
  }
  // With port 0 the system has chosen the port during bind, so the real number has to be read back
  // from the socket.
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
  port_ = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(bound).sin6_port)
                                      : ntohs(reinterpret_cast<sockaddr_in&>(bound).sin_port);
  return true;
}

void Server::Run(const volatile std::sig_atomic_t& stopRequested) {
  std::vector<pollfd> watched;
  std::vector<int> ids;
  while (stopRequested == 0) {
    // Out of descriptors: leave new clients waiting in the backlog for a while
    // instead of spinning on a listener that stays readable.
    const bool acceptPaused = std::chrono::steady_clock::now() < acceptPausedUntil_;
    // watched and ids run in parallel: entry 0 is the listener, with the unused id 0 because
    // connection ids start at 1. With events 0 a paused listener does not wake poll for waiting
    // clients.
    watched.assign(1, pollfd{listener_, static_cast<short>(acceptPaused ? 0 : POLLIN), 0});
    ids.assign(1, 0);
    for (auto& [id, connection] : connections_) {
      short events = 0;
      if (!connection->closeWhenFlushed && connection->Pending() < kReadPauseBacklog) events |= POLLIN;
      // Asked for only while bytes are waiting, since an idle socket is nearly always writable and
      // would make poll return at once.
      if (connection->Pending() > 0) events |= POLLOUT;
      watched.push_back(pollfd{connection->fd, events, 0});
      ids.push_back(id);
    }
    const int ready = ::poll(watched.data(), watched.size(), kPollIntervalMs);
    // A signal interrupts poll with EINTR. That falls through to the continue below, and the loop
    // condition then sees the stop flag without waiting for the timeout.
    if (ready < 0 && errno != EINTR) {
      LogLine(std::string("poll failed: ") + std::strerror(errno));
      return;
    }
    if (ready <= 0) continue;
    for (std::size_t i = 1; i < watched.size(); ++i) {
      Connection* connection = Find(ids[i]);
      if (connection == nullptr || connection->closed) continue;
      // POLLHUP and POLLERR are reported even when not asked for. Reading then yields the end of
      // the stream or the error, and ReadFrom closes the connection accordingly.
      if (watched[i].revents & (POLLIN | POLLHUP | POLLERR)) ReadFrom(*connection);
    }
    // Replies and pushes may have gone to any connection: write what is due.
    for (auto& [id, connection] : connections_) {
      if (connection->closed) continue;
      if (connection->Pending() > 0) {
        Flush(*connection);
      } else if (connection->closeWhenFlushed) {
        Close(*connection, "all replies written");
      }
    }
    // Runs after both loops, since erasing from connections_ inside the write loop would
    // invalidate its iterator.
    RemoveClosed();
    if (watched[0].revents & POLLIN) AcceptClients();
  }
  LogLine("stopping");
}

void Server::AcceptClients() {
  for (;;) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // The waiting client stays in the backlog and keeps the listener readable, so Run stops
      // watching it until the pause is over.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        LogLine(std::string("accept failed, pausing new connections: ") + std::strerror(errno));
        acceptPausedUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAcceptPauseMs);
      } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED) {
        LogLine(std::string("accept failed: ") + std::strerror(errno));
      }
      return;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto connection = std::make_unique<Connection>();
    connection->id = nextConnectionId_++;
    connection->fd = fd;
    LogLine(Prefix(connection->id) + "opened from " + Describe(peer));
    // std::move is only a cast, so connection->id in the same call still reads the live object.
    // The map owns it from here on.
    connections_.emplace(connection->id, std::move(connection));
  }
}

void Server::ReadFrom(Connection& connection) {
  // A bounded number of reads per turn, so one busy client cannot starve the others.
  std::uint8_t chunk[kReadChunk];
  for (int reads = 0; reads < kReadsPerTurn; ++reads) {
    const ssize_t got = ::recv(connection.fd, chunk, sizeof chunk, 0);
    if (got > 0) {
      connection.input.insert(connection.input.end(), chunk, chunk + got);
      // A partly filled chunk suggests the socket is drained. If more arrives, poll reports it on
      // the next turn, so nothing is lost by stopping.
      if (static_cast<std::size_t>(got) < sizeof chunk) break;
      continue;
    }
    if (got == 0) {
      // Whole frames may have come in just before the end of the stream, so they are handled
      // before deciding whether replies are still due.
      ProcessInput(connection);
      if (connection.Pending() == 0) {
        Close(connection, "peer closed the connection");
      } else {
        connection.closeWhenFlushed = true;  // the peer may still read the last replies
      }
      return;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    Close(connection, std::string("read failed: ") + std::strerror(errno));
    return;
  }
  ProcessInput(connection);
}

void Server::ProcessInput(Connection& connection) {
  std::size_t start = 0;
  while (!connection.closed && !connection.closeWhenFlushed) {
    const DecodedFrame frame = DecodeFrame(std::span(connection.input).subspan(start));
    if (frame.status == FrameStatus::NeedMore) break;
    if (frame.status == FrameStatus::BadLength) {
      // The length field is the only way to find the next frame, so after a bad one the rest of
      // the stream cannot be split.
      Close(connection, "frame length " + std::to_string(frame.length) + " is outside 0.." +
                            std::to_string(kMaxFrameLength) + ", closing");
      return;
    }
    if (frame.status == FrameStatus::Short) {
      LogLine(Prefix(connection.id) + "dropped a frame of length " + std::to_string(frame.length) +
              ", shorter than the " + std::to_string(kHeaderLength) + "-byte header");
    } else {
      HandleFrame(connection, frame.header, frame.body);
    }
    start += frame.consumed;
    // Runs after HandleFrame, so the frame that reaches the --drop-after limit is still answered.
    // Frames shorter than the header count too.
    CountFrame(connection);
  }
  if (connection.closed || connection.closeWhenFlushed) {
    connection.input.clear();  // nothing more is read from this connection
  } else {
    connection.input.erase(connection.input.begin(), connection.input.begin() + static_cast<std::ptrdiff_t>(start));
  }
}

void Server::CountFrame(Connection& connection) {
  ++connection.framesReceived;
  if (options_.dropAfter > 0 && connection.framesReceived >= options_.dropAfter && !connection.closeWhenFlushed) {
    LogLine(Prefix(connection.id) + "closing after " + std::to_string(connection.framesReceived) +
            " frames (--drop-after)");
    connection.closeWhenFlushed = true;
  }
}

// Sends as much as the socket takes. outputSent marks how far that got, so a partial send needs no
// shifting of the buffer: with 100 bytes queued and 60 sent, Pending is 40 and the next send
// starts at byte 60.
void Server::Flush(Connection& connection) {
  while (connection.Pending() > 0) {
    const ssize_t sent =
        ::send(connection.fd, connection.output.data() + connection.outputSent, connection.Pending(), MSG_NOSIGNAL);
    if (sent > 0) {
      connection.outputSent += static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    Close(connection, std::string("write failed: ") + std::strerror(errno));
    return;
  }
  if (connection.Pending() == 0) {
    connection.output.clear();
    connection.outputSent = 0;
    // The last queued byte has gone out, so a close requested earlier can now happen.
    if (connection.closeWhenFlushed) Close(connection, "all replies written");
  } else if (connection.Pending() > kMaxOutputBacklog) {
    Close(connection, "the client does not read its frames, closing");
  }
}

// A second call does nothing, so callers need not check first. The room seat is kept until
// RemoveClosed calls LeaveRoom, which means Find can still return a closed connection during the
// turn.
void Server::Close(Connection& connection, const std::string& reason) {
  if (connection.closed) return;
  LogLine(Prefix(connection.id) + "closed: " + reason);
  connection.closed = true;
  WipeKey(connection.key);
  ::close(connection.fd);
  connection.fd = -1;
}

void Server::RemoveClosed() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (it->second->closed) {
      LeaveRoom(*it->second);
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

Server::Connection* Server::Find(int id) {
  const auto it = connections_.find(id);
  return it == connections_.end() ? nullptr : it->second.get();
}

// Only queues the frame; Run writes it later in the same turn. Handlers can therefore send to any
// connection without blocking or closing it.
void Server::SendFrame(Connection& connection, const FrameHeader& header, std::span<const std::uint8_t> body) {
  if (connection.closed || options_.stall) return;
  if (body.size() > kMaxBodyLength) {
    LogLine(Prefix(connection.id) + "dropped a frame of command " + std::to_string(header.commandId) +
            " above the frame limit");
    return;
  }
  if (options_.verbose) {
    LogLine(Prefix(connection.id) + "send command " + std::to_string(header.commandId) + " index " +
            std::to_string(header.indexId) + " error " + std::to_string(header.errorCode) + " body " +
            std::to_string(body.size()) + " bytes");
  }
  AppendFrame(connection.output, header, body);
}

void Server::Reply(Connection& connection, const FrameHeader& request, std::int16_t errorCode,
                   std::span<const std::uint8_t> body) {
  // The limit is 65536 - 10 = 65526 bytes. The replacement goes through Reply again, but its fixed
  // short message fits, so the recursion ends there.
  if (body.size() > kMaxBodyLength) {
    ReplyError(connection, request, error::kBadRequest, "the reply would exceed the frame limit");
    return;
  }
  SendFrame(connection, FrameHeader{request.commandId, request.indexId, 0, errorCode}, body);
}

void Server::ReplyJson(Connection& connection, const FrameHeader& request, const nlohmann::json& body) {
  const std::string text = body.dump();
  Reply(connection, request, 0, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void Server::ReplyError(Connection& connection, const FrameHeader& request, std::int16_t errorCode,
                        const std::string& message) {
  if (options_.verbose)
    LogLine(Prefix(connection.id) + "command " + std::to_string(request.commandId) + " refused: " + message);
  const std::string text = nlohmann::json{{"error", message}}.dump();
  Reply(connection, request, errorCode, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace demo
