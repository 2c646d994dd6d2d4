#include "support/fault_proxy.h"

#include <arpa/inet.h>
#include <fnmatch.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace testing_support {

namespace {

constexpr int kSocketTimeoutSeconds = 10;
constexpr size_t kMaxHead = 64 * 1024;
constexpr size_t kMaxUpstreamAnswer = size_t(1) << 30;

// One end of a connection, plain or TLS; blocking with the socket's time-outs.
// A client socket is closed by its serving thread's owner, not here.
class Stream {
 public:
  Stream(int fd, SSL* ssl, bool ownsSocket) : fd_(fd), ssl_(ssl), ownsSocket_(ownsSocket) {}
  ~Stream() {
    if (ssl_) SSL_free(ssl_);
    if (ownsSocket_ && fd_ >= 0) close(fd_);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Bytes read, 0 at the end, -1 on an error or a time-out.
  long ReadSome(char* buffer, size_t size) {
    if (ssl_) {
      const int got = SSL_read(ssl_, buffer, static_cast<int>(std::min<size_t>(size, 1 << 20)));
      if (got > 0) return got;
      return SSL_get_error(ssl_, got) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
    }
    return recv(fd_, buffer, size, 0);
  }
  bool WriteAll(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      const size_t chunk = std::min<size_t>(bytes.size() - sent, 1 << 20);
      long wrote = ssl_ ? SSL_write(ssl_, bytes.data() + sent, static_cast<int>(chunk))
                        : send(fd_, bytes.data() + sent, chunk, MSG_NOSIGNAL);
      if (wrote <= 0) return false;
      sent += static_cast<size_t>(wrote);
    }
    return true;
  }
  void CloseCleanly() {
    if (ssl_) SSL_shutdown(ssl_);
    shutdown(fd_, SHUT_WR);
  }
  // RST instead of FIN when the socket is closed: linger on with a zero
  // time-out.
  void Reset() {
    linger off{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &off, sizeof off);
  }
  // True when the peer has closed or sent something (a stall ends early).
  bool PeerGone() const {
    pollfd entry{fd_, POLLIN, 0};
    return poll(&entry, 1, 0) > 0;
  }
  int fd() const { return fd_; }

 private:
  int fd_;
  SSL* ssl_;
  bool ownsSocket_;
};

void SetTimeouts(int fd) {
  timeval timeout{kSocketTimeoutSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Reads up to the blank line after the head; `rest` gets what came after it.
bool ReadHead(Stream& stream, std::string& head, std::string& rest) {
  std::string data;
  char buffer[16384];
  while (true) {
    const size_t end = data.find("\r\n\r\n");
    if (end != std::string::npos) {
      head = data.substr(0, end + 4);
      rest = data.substr(end + 4);
      return true;
    }
    if (data.size() > kMaxHead) return false;
    const long got = stream.ReadSome(buffer, sizeof buffer);
    if (got <= 0) return false;
    data.append(buffer, static_cast<size_t>(got));
  }
}

// The value of a header (case-insensitive name), empty when absent.
std::string HeaderValue(const std::string& head, const std::string& name) {
  const std::string lowered = Lower(head), key = "\r\n" + Lower(name) + ":";
  const size_t at = lowered.find(key);
  if (at == std::string::npos) return {};
  size_t start = at + key.size();
  const size_t end = head.find("\r\n", start);
  while (start < end && (head[start] == ' ' || head[start] == '\t')) ++start;
  return head.substr(start, end - start);
}

// The head with header `name` set to `value` (replaced, or added before the blank line).
std::string WithHeader(const std::string& head, const std::string& name, const std::string& value) {
  const std::string lowered = Lower(head), key = "\r\n" + Lower(name) + ":";
  const size_t at = lowered.find(key);
  const std::string line = "\r\n" + name + ": " + value;
  if (at == std::string::npos) return head.substr(0, head.size() - 4) + line + "\r\n\r\n";
  const size_t end = head.find("\r\n", at + 2);
  return head.substr(0, at) + line + head.substr(end);
}

std::string ReasonPhrase(int code) {
  switch (code) {
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 307:
      return "Temporary Redirect";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

std::string SmallAnswer(int code, const std::string& extraHeaders, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(code) + " " + ReasonPhrase(code) + "\r\nContent-Type: text/plain\r\n" +
         extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

int StatusOf(const std::string& head) {
  const size_t space = head.find(' ');
  return space == std::string::npos ? 0 : std::atoi(head.c_str() + space + 1);
}

}  // namespace

struct FaultProxy::Tls {
  SSL_CTX* server = nullptr;
  SSL_CTX* client = nullptr;
  ~Tls() {
    if (server) SSL_CTX_free(server);
    if (client) SSL_CTX_free(client);
  }
};

namespace {
FaultRule MakeRule(FaultKind kind, size_t bytes = 0, int status = 0) {
  FaultRule rule;
  rule.kind = kind;
  rule.bytes = bytes;
  rule.status = status;
  return rule;
}
}  // namespace

FaultRule FaultRule::DropAfter(size_t bodyBytes) { return MakeRule(FaultKind::DropAfter, bodyBytes); }
FaultRule FaultRule::Reset() { return MakeRule(FaultKind::Reset); }
FaultRule FaultRule::Status(int code) { return MakeRule(FaultKind::Status, 0, code); }
FaultRule FaultRule::RangeFromStart() { return MakeRule(FaultKind::RangeFromStart); }
FaultRule FaultRule::TruncateBody(size_t keptBytes) { return MakeRule(FaultKind::TruncateBody, keptBytes); }
FaultRule FaultRule::FlipBytes(size_t offset) { return MakeRule(FaultKind::FlipBytes, offset); }
FaultRule FaultRule::Stall(size_t bodyBytes, std::chrono::milliseconds duration) {
  FaultRule rule = MakeRule(FaultKind::Stall, bodyBytes);
  rule.stall = duration;
  return rule;
}
FaultRule FaultRule::Redirect(std::string location) {
  FaultRule rule = MakeRule(FaultKind::Redirect, 0, 302);
  rule.location = std::move(location);
  return rule;
}
FaultRule FaultRule::RedirectToHttp() { return MakeRule(FaultKind::RedirectToHttp, 0, 302); }
FaultRule FaultRule::Times(int count) const {
  FaultRule copy = *this;
  copy.times = count;
  return copy;
}

FaultProxy::FaultProxy(FaultProxyConfig config) : config_(std::move(config)), tls_(std::make_unique<Tls>()) {
  signal(SIGPIPE, SIG_IGN);
  if (config_.tls) {
    tls_->server = SSL_CTX_new(TLS_server_method());
    if (!tls_->server || SSL_CTX_use_certificate_chain_file(tls_->server, config_.certs.certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls_->server, config_.certs.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
      throw std::runtime_error("fault proxy: cannot load " + config_.certs.certFile.string());
  }
  if (config_.upstreamTls) {
    tls_->client = SSL_CTX_new(TLS_client_method());
    if (!tls_->client || SSL_CTX_load_verify_locations(tls_->client, config_.certs.caFile.c_str(), nullptr) != 1)
      throw std::runtime_error("fault proxy: cannot load the CA " + config_.certs.caFile.string());
    SSL_CTX_set_verify(tls_->client, SSL_VERIFY_PEER, nullptr);
  }
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listenFd_, 64) != 0 || getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listenFd_ >= 0) close(listenFd_);
    throw std::runtime_error("fault proxy: cannot listen on loopback");
  }
  port_ = ntohs(address.sin_port);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

FaultProxy::~FaultProxy() { Stop(); }

std::string FaultProxy::baseUrl() const {
  return std::string(config_.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void FaultProxy::SetFault(const std::string& pathPattern, FaultRule rule) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& entry : rules_)
    if (entry.first == pathPattern) {
      entry.second = std::move(rule);
      return;
    }
  rules_.emplace_back(pathPattern, std::move(rule));
}

void FaultProxy::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  rules_.clear();
}

std::vector<ProxiedRequest> FaultProxy::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void FaultProxy::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

void FaultProxy::Stop() {
  if (stopping_.exchange(true)) return;
  if (acceptThread_.joinable()) acceptThread_.join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const int fd : openClients_) shutdown(fd, SHUT_RDWR);  // wakes a thread blocked on its client
  }
  ReapFinished(true);
  if (listenFd_ >= 0) close(listenFd_);
  listenFd_ = -1;
}

void FaultProxy::ReapFinished(bool all) {
  std::vector<std::unique_ptr<Connection>> finished;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto keep = std::partition(connections_.begin(), connections_.end(),
                               [all](const std::unique_ptr<Connection>& c) { return !all && !c->done; });
    std::move(keep, connections_.end(), std::back_inserter(finished));
    connections_.erase(keep, connections_.end());
  }
  for (auto& connection : finished) connection->thread.join();
}

void FaultProxy::AcceptLoop() {
  while (!stopping_) {
    pollfd entry{listenFd_, POLLIN, 0};
    if (poll(&entry, 1, 50) <= 0) {
      ReapFinished(false);
      continue;
    }
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    SetTimeouts(fd);
    auto connection = std::make_unique<Connection>();
    Connection* raw = connection.get();
    std::lock_guard<std::mutex> lock(mutex_);
    openClients_.push_back(fd);
    connections_.push_back(std::move(connection));
    raw->thread = std::thread([this, fd, raw] {
      Serve(fd);
      {
        // Closed under the lock, so Stop never shuts down a number that
        // another socket has taken since.
        std::lock_guard<std::mutex> done(mutex_);
        openClients_.erase(std::find(openClients_.begin(), openClients_.end(), fd));
        close(fd);
      }
      raw->done = true;
    });
  }
}

FaultRule FaultProxy::TakeRule(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [pattern, rule] : rules_) {
    if (rule.times == 0 || fnmatch(pattern.c_str(), path.c_str(), 0) != 0) continue;
    if (rule.times > 0) --rule.times;
    return rule;
  }
  return {};
}

void FaultProxy::Record(ProxiedRequest request) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(std::move(request));
}

void FaultProxy::Serve(int fd) {
  SSL* ssl = nullptr;
  if (tls_->server) {
    ssl = SSL_new(tls_->server);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      return;
    }
  }
  Stream client(fd, ssl, /*ownsSocket=*/false);
  std::string head, body;
  if (!ReadHead(client, head, body)) return;
  const size_t lineEnd = head.find("\r\n");
  const std::string requestLine = head.substr(0, lineEnd);
  const size_t firstSpace = requestLine.find(' '), secondSpace = requestLine.rfind(' ');
  if (firstSpace == std::string::npos || secondSpace <= firstSpace) return;
  ProxiedRequest request{requestLine.substr(0, firstSpace),
                         requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1), HeaderValue(head, "Range")};
  const std::string path = request.target.substr(0, request.target.find('?'));
  const size_t bodyLength = std::strtoul(HeaderValue(head, "Content-Length").c_str(), nullptr, 10);
  char buffer[65536];
  while (body.size() < bodyLength) {
    const long got = client.ReadSome(buffer, sizeof buffer);
    if (got <= 0) return;
    body.append(buffer, static_cast<size_t>(got));
  }
  const FaultRule rule = TakeRule(path);
  request.fault = rule.kind;

  switch (rule.kind) {
    case FaultKind::Reset:
      Record(request);
      client.Reset();
      return;
    case FaultKind::Status:
      Record(request);
      client.WriteAll(SmallAnswer(rule.status, "", "injected " + std::to_string(rule.status) + "\n"));
      client.CloseCleanly();
      return;
    case FaultKind::Redirect:
    case FaultKind::RedirectToHttp: {
      const std::string location = rule.kind == FaultKind::Redirect
                                       ? rule.location
                                       : "http://127.0.0.1:" + std::to_string(port_) + request.target;
      Record(request);
      client.WriteAll(SmallAnswer(rule.status, "Location: " + location + "\r\n", "moved\n"));
      client.CloseCleanly();
      return;
    }
    default:
      break;
  }

  // Forward with one request per connection, then spoil the answer if asked.
  const int upstreamFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(config_.upstreamPort));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  SetTimeouts(upstreamFd);
  SSL* upstreamSsl = nullptr;
  bool connected = connect(upstreamFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (connected && tls_->client) {
    upstreamSsl = SSL_new(tls_->client);
    SSL_set_fd(upstreamSsl, upstreamFd);
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(upstreamSsl), "127.0.0.1");
    connected = SSL_connect(upstreamSsl) == 1;
  }
  Stream upstream(upstreamFd, upstreamSsl, /*ownsSocket=*/true);
  std::string answer;
  const std::string forwarded =
      rule.kind == FaultKind::RangeFromStart && !request.range.empty() ? WithHeader(head, "Range", "bytes=0-") : head;
  if (connected && upstream.WriteAll(WithHeader(forwarded, "Connection", "close") + body)) {
    long got;
    while ((got = upstream.ReadSome(buffer, sizeof buffer)) > 0 && answer.size() < kMaxUpstreamAnswer)
      answer.append(buffer, static_cast<size_t>(got));
  }
  const size_t headEnd = answer.find("\r\n\r\n");
  if (headEnd == std::string::npos) {
    Record(request);
    client.WriteAll(SmallAnswer(502, "", "upstream gave no answer\n"));
    client.CloseCleanly();
    return;
  }
  std::string answerHead = answer.substr(0, headEnd + 4), answerBody = answer.substr(headEnd + 4);
  request.upstreamStatus = StatusOf(answerHead);
  Record(request);

  switch (rule.kind) {
    case FaultKind::DropAfter:
      client.WriteAll(answerHead + answerBody.substr(0, std::min(rule.bytes, answerBody.size())));
      return;  // closed without a TLS close or a clean end of the body
    case FaultKind::TruncateBody:
      answerBody.resize(std::min(rule.bytes, answerBody.size()));
      answerHead = WithHeader(answerHead, "Content-Length", std::to_string(answerBody.size()));
      break;
    case FaultKind::FlipBytes:
      if (!answerBody.empty()) answerBody[rule.bytes % answerBody.size()] ^= static_cast<char>(0xFF);
      break;
    case FaultKind::Stall: {
      if (!client.WriteAll(answerHead + answerBody.substr(0, std::min(rule.bytes, answerBody.size())))) return;
      const auto end = std::chrono::steady_clock::now() + rule.stall;
      while (!stopping_ && std::chrono::steady_clock::now() < end && !client.PeerGone())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return;
    }
    default:
      break;
  }
  client.WriteAll(answerHead + answerBody);
  client.CloseCleanly();
}

}  // namespace testing_support
