/*
 * Spawns the server with its standard output on a pipe and its standard error in a log file, then
 * waits for the line that names the port. Stop ends and reaps the child and closes the pipe; it
 * runs on a failed start and in the destructor as well, and may be called repeatedly.
 */
#include "demo_server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace demo_test {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kStopTimeout = std::chrono::seconds(5);

}  // namespace

DemoServerProcess::~DemoServerProcess() { Stop(); }

std::string DemoServerProcess::Start(const std::vector<std::string>& arguments) {
  if (running()) return "already running";
  int pipeEnds[2];
  // Close-on-exec keeps these ends out of other spawned servers, where a stray write end would
  // hold off end of file.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return std::string("pipe: ") + std::strerror(errno);

  std::vector<std::string> words{DEMO_SERVER_PATH, "--port", "0"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into words, so words must be complete before this loop and outlive the spawn.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const std::string logPath = (folder_ / "server.log").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int spawned = posix_spawn(&pid_, DEMO_SERVER_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  // With the parent's write end closed, a server that exits early gives end of file here instead
  // of a full timeout.
  stdoutPipe_ = pipeEnds[0];
  // posix_spawn returns the error number itself and need not set errno.
  if (spawned != 0) {
    pid_ = -1;
    return std::string("posix_spawn: ") + std::strerror(spawned);
  }

  const std::optional<std::string> line = ReadFirstLine(kStartTimeout);
  const std::string prefix = "listening on ";
  // rfind at position 0 is a starts-with test.
  if (!line || line->rfind(prefix, 0) != 0) {
    Stop();
    return "no \"listening on\" line; log:\n" + LogText();
  }
  port_ = static_cast<std::uint16_t>(std::stoi(line->substr(prefix.size())));
  return {};
}

std::optional<std::string> DemoServerProcess::ReadFirstLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string line;
  while (line.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd watched{stdoutPipe_, POLLIN, 0};
    // A timeout or an interrupting signal goes back to the loop, which works out the time left
    // afresh, so the deadline holds.
    if (::poll(&watched, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[256];
    const ssize_t got = ::read(stdoutPipe_, buffer, sizeof buffer);
    if (got <= 0) return std::nullopt;  // the server ended before it printed the line
    line.append(buffer, static_cast<std::size_t>(got));
  }
  return line.substr(0, line.find('\n'));
}

std::optional<int> DemoServerProcess::Stop() {
  std::optional<int> result;
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
    int status = 0;
    pid_t ended = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs.
    while ((ended = ::waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    result = status;
    pid_ = -1;
  }
  if (stdoutPipe_ >= 0) {
    ::close(stdoutPipe_);
    // Keeps a second Stop from closing a descriptor number that has since been reused.
    stdoutPipe_ = -1;
  }
  return result;
}

std::string DemoServerProcess::LogText() const {
  std::ifstream file(folder_ / "server.log");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace demo_test
