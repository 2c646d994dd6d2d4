#include "support/nginx_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {
namespace {

constexpr auto kStartDeadline = std::chrono::seconds(10);
constexpr auto kStopDeadline = std::chrono::seconds(5);
constexpr int kPortAttempts = 5;

// Serves the content folder as it is; what a test needs beyond that comes
// with its own template.
constexpr const char* kStaticTemplate = R"(# written by the test; started with -g "daemon off; master_process off;"
pid @RUN@/nginx.pid;
error_log @RUN@/error.log warn;
events { worker_connections 256; }
http {
  default_type application/octet-stream;
  log_format shell '$status $body_bytes_sent "$request" "$http_range"';
  access_log @RUN@/access.log shell;
  client_body_temp_path @RUN@/tmp/body;
  proxy_temp_path @RUN@/tmp/proxy;
  fastcgi_temp_path @RUN@/tmp/fastcgi;
  uwsgi_temp_path @RUN@/tmp/uwsgi;
  scgi_temp_path @RUN@/tmp/scgi;
  sendfile on;
  server {
    listen 127.0.0.1:@PORT@ ssl;
    server_name localhost;
    ssl_certificate @CERT@;
    ssl_certificate_key @KEY@;
    root @ROOT@;
    location / { try_files $uri =404; }
  }
}
)";

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

std::string NginxProgram() {
  for (const char* candidate : {"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"})
    if (access(candidate, X_OK) == 0) return candidate;
  throw std::runtime_error("nginx is not installed (scripts/setup installs nginx-light)");
}

}  // namespace

int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("cannot open a socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    throw std::runtime_error("cannot find a free loopback port");
  }
  close(fd);
  return ntohs(address.sin_port);
}

std::string NginxServer::Expand(std::string text, const NginxConfig& config, int port) {
  ReplaceAll(text, "@PORT@", std::to_string(port));
  ReplaceAll(text, "@ROOT@", std::filesystem::absolute(config.contentRoot).string());
  ReplaceAll(text, "@CERT@", std::filesystem::absolute(config.certs.certFile).string());
  ReplaceAll(text, "@KEY@", std::filesystem::absolute(config.certs.keyFile).string());
  ReplaceAll(text, "@RUN@", std::filesystem::absolute(config.runFolder).string());
  return text;
}

NginxServer::NginxServer(NginxConfig config) : config_(std::move(config)) {
  config_.runFolder = std::filesystem::absolute(config_.runFolder);
  configFile_ = config_.runFolder / "nginx.conf";
  std::filesystem::create_directories(config_.runFolder / "tmp");
  if (config_.templateFile.empty()) {
    templateText_ = kStaticTemplate;
  } else {
    templateText_ = ReadFile(config_.templateFile);
    if (templateText_.empty())
      throw std::runtime_error("nginx template missing or empty: " + config_.templateFile.string());
  }
  for (int attempt = 0; attempt < kPortAttempts; ++attempt)
    if (StartOnce(FreeLoopbackPort())) return;
  throw std::runtime_error("nginx did not start:\n" + ErrorLog());
}

NginxServer::~NginxServer() { Stop(); }

std::string NginxServer::baseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

std::string NginxServer::ErrorLog() const { return ReadFile(config_.runFolder / "error.log"); }
std::string NginxServer::AccessLog() const { return ReadFile(config_.runFolder / "access.log"); }

bool NginxServer::AccessLogShows(const std::string& text, std::chrono::milliseconds deadline) const {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (AccessLog().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// One try on one port: false when nginx ended before it listened (the port
// was taken in between, say); the caller tries another port.
bool NginxServer::StartOnce(int port) {
  std::ofstream(configFile_, std::ios::binary | std::ios::trunc) << Expand(templateText_, config_, port);
  const std::string program = NginxProgram();
  const std::string prefix = config_.runFolder.string() + "/", conf = configFile_.string(),
                    errorLog = (config_.runFolder / "error.log").string();
  std::vector<std::string> arguments = {
      program, "-p", prefix, "-c", conf, "-e", errorLog, "-g", "daemon off; master_process off;"};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);

  const auto end = std::chrono::steady_clock::now() + kStartDeadline;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return false;
    if (Accepts(port)) {
      pid_ = pid;
      port_ = port;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  throw std::runtime_error("nginx did not listen within 10 s:\n" + ErrorLog());
}

void NginxServer::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const auto end = std::chrono::steady_clock::now() + kStopDeadline;
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
}

}  // namespace testing_support
