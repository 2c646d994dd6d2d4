#pragma once
// A private nginx for one test binary: started on a free loopback port with a
// configuration written into the test's own folder (pid, logs and temp
// folders there too; never the system service or /etc/nginx), serving a
// content folder over TLS with a test certificate, and stopped again.
//
//   testing_support::TestCertificates certs = testing_support::MakeTestCertificates(dir / "tls");
//   testing_support::NginxServer nginx({dir / "nginx", dir / "content", certs});
//   ... "https://127.0.0.1:" + std::to_string(nginx.port()) + "/file.txt"  (or nginx.baseUrl())
//
// The configuration is a template with these placeholders, replaced
// everywhere they occur:
//   @PORT@  the loopback port it listens on       @ROOT@  the content folder
//   @CERT@  the server certificate file            @KEY@   its private key
//   @RUN@   the run folder (config, pid, logs, temp paths)
// `templateFile` empty takes a built-in one that serves the content folder as
// it is; tools/pack's "nginx.conf.in" (the content server's own mapping)
// uses the same placeholders. The template must not set `daemon` or
// `master_process`: nginx runs in the foreground as one process, as the user
// who runs the test (so it reads the test's private folders).
//
// The constructor returns once the port accepts connections; on failure it
// throws std::runtime_error carrying nginx's error log. The destructor (or
// Stop) ends the process and waits for it. Not thread-safe; one thread owns it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/test_ca.h"

namespace testing_support {

struct NginxConfig {
  std::filesystem::path runFolder;          // created; holds nginx.conf, nginx.pid, error.log, access.log, tmp/
  std::filesystem::path contentRoot;        // the folder served at "/"
  TestCertificates certs;                   // certFile and keyFile are presented
  std::filesystem::path templateFile = {};  // empty: the built-in static template
};

class NginxServer {
 public:
  explicit NginxServer(NginxConfig config);
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  int port() const { return port_; }
  std::string baseUrl() const;  // "https://127.0.0.1:<port>"
  const std::filesystem::path& configFile() const { return configFile_; }
  std::string ErrorLog() const;   // what nginx wrote to its error log so far
  std::string AccessLog() const;  // one line per request: "<status> <bytes sent> \"<request line>\" \"<range>\""
  // nginx writes a request's line after the answer has gone out: waits (up
  // to `deadline`) until the access log holds `text`.
  bool AccessLogShows(const std::string& text, std::chrono::milliseconds deadline = std::chrono::seconds(2)) const;
  void Stop();  // idempotent

  // Writes `templateText` with the placeholders replaced (for tools that
  // start nginx themselves); exposed for tests of a template.
  static std::string Expand(std::string templateText, const NginxConfig& config, int port);

 private:
  bool StartOnce(int port);

  NginxConfig config_;
  std::filesystem::path configFile_;
  std::string templateText_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// A loopback TCP port that was free a moment ago (bound to port 0 and closed).
int FreeLoopbackPort();

}  // namespace testing_support
