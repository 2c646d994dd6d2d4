#pragma once
// A fault-injecting HTTP proxy for tests of downloads: it listens on a free
// loopback port (TLS with the test CA's server certificate, or plain http),
// takes one request per connection, forwards it to an upstream server on
// loopback (the test's nginx, over TLS by default) and relays the answer, or
// spoils it when a rule matches the request's path.
//
//   testing_support::FaultProxy proxy({certs, nginx.port()});
//   proxy.SetFault("/rev/2/lua/*.zip", testing_support::FaultRule::FlipBytes(100).Times(1));
//   ... fetch proxy.baseUrl() + "/rev/2/lua/Game.zip": one flipped byte, the next fetch is clean
//   proxy.Requests()  // what arrived, in order, with the fault each one got
//
// Rules match the path without the query (fnmatch(3) patterns, '*' also
// crosses '/'); the first matching rule in the order they were set applies;
// setting a pattern again replaces its rule. Faults:
//   DropAfter(n)    the head and n body bytes, then the connection closes (no TLS close)
//   Reset()         the connection is reset (RST) as soon as the request is read
//   Status(code)    an answer with that status (404, 500, ...) and a short text body
//   TruncateBody(n) a well-formed answer whose body (and Content-Length) is cut to n bytes
//   FlipBytes(at)   the body byte at offset `at` (modulo the length) inverted; length kept
//   Stall(n, ms)    the head and n body bytes, then nothing for `ms`, then the connection closes
//   Redirect(to)    302 with Location `to` (an absolute URL or a path on this proxy)
//   RedirectToHttp() 302 to "http://127.0.0.1:<this port><same path and query>"
//   RangeFromStart() a request with a Range goes upstream asking "bytes=0-":
//                   a 206 that starts elsewhere than the range asked
// A stall after body bytes takes libcurl's low-speed abort about five seconds
// longer than a stall before any (it averages the speed over five seconds).
// `.Times(k)` applies a rule to the next k matching requests only (default: all).
//
// Threads: one accepting thread and one per open connection, all owned by the
// proxy and joined by Stop() or the destructor; Stop shuts the open client
// connections down, so no thread is left waiting, and a stall ends early when
// the proxy stops or the client hangs up. Every socket wait has a deadline
// (10 s). Request bodies are read by their Content-Length (no chunked
// uploads).
// The proxy sets SIGPIPE to ignored for the process (a client that hangs up
// must not kill the test). The public members are thread-safe.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/test_ca.h"

namespace testing_support {

enum class FaultKind {
  None,
  DropAfter,
  Reset,
  Status,
  TruncateBody,
  FlipBytes,
  Stall,
  Redirect,
  RedirectToHttp,
  RangeFromStart
};

struct FaultRule {
  FaultKind kind = FaultKind::None;
  size_t bytes = 0;      // DropAfter, Stall: body bytes sent first; TruncateBody: bytes kept; FlipBytes: offset
  int status = 0;        // Status: the code; Redirect: 302
  std::string location;  // Redirect: the Location header
  std::chrono::milliseconds stall{0};  // Stall: how long nothing is sent
  int times = -1;                      // matching requests left; -1 = all

  static FaultRule DropAfter(size_t bodyBytes);
  static FaultRule Reset();
  static FaultRule Status(int code);
  static FaultRule TruncateBody(size_t keptBytes);
  static FaultRule FlipBytes(size_t offset);
  static FaultRule Stall(size_t bodyBytes, std::chrono::milliseconds duration = std::chrono::seconds(30));
  static FaultRule Redirect(std::string location);
  static FaultRule RedirectToHttp();
  static FaultRule RangeFromStart();
  FaultRule Times(int count) const;
};

struct FaultProxyConfig {
  TestCertificates certs;   // certFile/keyFile presented when `tls`; caFile verifies an https upstream
  int upstreamPort = 0;     // the server on 127.0.0.1 the requests go to
  bool tls = true;          // false: the proxy speaks plain http to its clients
  bool upstreamTls = true;  // false: plain http to the upstream
};

struct ProxiedRequest {
  std::string method;  // "GET", "HEAD", ...
  std::string target;  // path and query as sent ("/info/?channel=2001")
  std::string range;   // the Range header, empty without one
  FaultKind fault = FaultKind::None;
  int upstreamStatus = 0;  // the upstream's status code; 0 when it was not asked
};

class FaultProxy {
 public:
  explicit FaultProxy(FaultProxyConfig config);  // throws std::runtime_error when it cannot listen
  ~FaultProxy();
  FaultProxy(const FaultProxy&) = delete;
  FaultProxy& operator=(const FaultProxy&) = delete;

  int port() const { return port_; }
  std::string baseUrl() const;  // "https://127.0.0.1:<port>" (or http://)

  void SetFault(const std::string& pathPattern, FaultRule rule);
  void ClearFaults();
  std::vector<ProxiedRequest> Requests() const;
  void ClearRequests();
  void Stop();  // idempotent; closes the listener, ends stalls, joins every thread

  struct Tls;  // OpenSSL contexts (internal)

 private:
  struct Connection {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  void AcceptLoop();
  void Serve(int fd);
  FaultRule TakeRule(const std::string& path);
  void Record(ProxiedRequest request);
  void ReapFinished(bool all);

  FaultProxyConfig config_;
  std::unique_ptr<Tls> tls_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  mutable std::mutex mutex_;  // guards rules_, requests_, connections_
  std::vector<std::pair<std::string, FaultRule>> rules_;
  std::vector<ProxiedRequest> requests_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::vector<int> openClients_;  // client sockets being served
};

}  // namespace testing_support
