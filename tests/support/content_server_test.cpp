// The test content server against libcurl: nginx over TLS with the test CA,
// and every fault of the proxy as a client sees it.

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "support/fault_proxy.h"
#include "support/files.h"
#include "support/nginx_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"

namespace testing_support {
namespace {

// The transfer result and the HTTP status are separate: a connection cut in mid-body gives
// CURLE_PARTIAL_FILE together with status 200. Status stays 0 if no response arrived.
struct Fetched {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
};

size_t Append(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  // libcurl takes any count other than the one it passed as a write error and aborts the transfer.
  // Bytes appended before a failure stay in the body, which the fault table relies on.
  return size * count;
}

struct FetchOptions {
  bool follow = false;
  std::string range;
  long lowSpeedSeconds = 0;
};

Fetched Fetch(const std::string& url, const TestCertificates& certs, const FetchOptions& options = {}) {
  Fetched result;
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_CAINFO, certs.caFile.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &result.body);
  // Upper limit for the whole transfer, so a server that hangs fails a test instead of blocking
  // the suite.
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, 20L);
  // Keeps libcurl from using signals for time-outs, which matters because one test calls Fetch
  // from a second thread.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  if (options.follow) {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    // A fetch that starts on https may only be redirected to https. A redirect to http then ends
    // in CURLE_UNSUPPORTED_PROTOCOL, with the 302 still readable as the status.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, url.rfind("https", 0) == 0 ? "https" : "http,https");
  }
  if (!options.range.empty()) curl_easy_setopt(easy, CURLOPT_RANGE, options.range.c_str());
  if (options.lowSpeedSeconds > 0) {
    // Gives up once the transfer stays below 1 byte per second for the given number of seconds,
    // reported as CURLE_OPERATION_TIMEDOUT. With 0 only the 20-second limit applies.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, options.lowSpeedSeconds);
  }
  result.code = curl_easy_perform(easy);
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
  curl_easy_cleanup(easy);
  return result;
}

// The start state is fixed, so each call with the same size returns the same bytes and Data() can
// rebuild the file's content for comparison. The unsigned arithmetic wraps by definition, and the
// shift skips the low bits, which repeat after short periods in such a generator.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  unsigned state = 12345;
  for (char& c : bytes) c = static_cast<char>((state = state * 1103515245 + 12345) >> 16);
  return bytes;
}

// One folder, certificate set and nginx serve the whole suite, so tests must leave the shared
// content alone; those that need files of their own write them under other names in folder_.
class ContentServerE2E : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempDir();
    certs_ = MakeTestCertificates(*folder_ / "tls");
    WriteText(*folder_ / "content/rev/1/data.bin", Pattern(100000));
    WriteText(*folder_ / "content/other.txt", "the other file\n");
    nginx_ = new NginxServer({*folder_ / "nginx", *folder_ / "content", certs_});
  }
  static void TearDownTestSuite() {
    // The server goes first, because its run directory and content lie inside the folder that is
    // deleted next.
    delete nginx_;
    delete folder_;
  }
  static std::string Data() { return Pattern(100000); }

  static TempDir* folder_;
  static TestCertificates certs_;
  static NginxServer* nginx_;
};
TempDir* ContentServerE2E::folder_ = nullptr;
TestCertificates ContentServerE2E::certs_;
NginxServer* ContentServerE2E::nginx_ = nullptr;

TEST_F(ContentServerE2E, NginxServesTheContentOverTlsWithTheTestCa) {
  const Fetched found = Fetch(nginx_->baseUrl() + "/rev/1/data.bin", certs_);
  EXPECT_EQ(found.code, CURLE_OK);
  EXPECT_EQ(found.status, 200);
  // Compared as a bool, so a mismatch does not print 100,000 bytes of binary data.
  EXPECT_TRUE(found.body == Data());
  const Fetched missing = Fetch(nginx_->baseUrl() + "/rev/9/data.bin", certs_);
  EXPECT_EQ(missing.status, 404);
  EXPECT_TRUE(nginx_->AccessLogShows("\"GET /rev/9/data.bin HTTP/1.1\"")) << nginx_->AccessLog();
  EXPECT_NE(nginx_->AccessLog().find("404 "), std::string::npos) << nginx_->AccessLog();

  // A second, unrelated CA: the client now trusts only that one, so nginx's certificate must fail
  // verification.
  TestCertificates strangers = MakeTestCertificates(*folder_ / "other-ca");
  EXPECT_EQ(Fetch(nginx_->baseUrl() + "/other.txt", strangers).code, CURLE_PEER_FAILED_VERIFICATION);
}

TEST_F(ContentServerE2E, NginxTakesATemplateWithPlaceholders) {
  WriteText(*folder_ / "custom.conf.in",
            "pid @RUN@/nginx.pid;\nevents {}\nhttp {\n access_log off;\n client_body_temp_path @RUN@/tmp/b;\n"
            " proxy_temp_path @RUN@/tmp/p;\n fastcgi_temp_path @RUN@/tmp/f;\n uwsgi_temp_path @RUN@/tmp/u;\n"
            " scgi_temp_path @RUN@/tmp/s;\n server {\n  listen 127.0.0.1:@PORT@ ssl;\n  ssl_certificate @CERT@;\n"
            "  ssl_certificate_key @KEY@;\n  location = /port { return 200 \"@PORT@\"; }\n"
            "  location / { root @ROOT@; }\n }\n}\n");
  NginxServer custom({*folder_ / "custom-run", *folder_ / "content", certs_, *folder_ / "custom.conf.in"});
  // The template answers /port with its own @PORT@ value, which shows that the port filled in is
  // the one port() reports.
  EXPECT_EQ(Fetch(custom.baseUrl() + "/port", certs_).body, std::to_string(custom.port()));
  EXPECT_EQ(Fetch(custom.baseUrl() + "/other.txt", certs_).body, "the other file\n");
  custom.Stop();
  EXPECT_NE(Fetch(custom.baseUrl() + "/other.txt", certs_).code, CURLE_OK);
}

TEST_F(ContentServerE2E, NginxReportsABadTemplate) {
  WriteText(*folder_ / "broken.conf.in", "events {}\nhttp { nonsense_directive on; }\n");
  try {
    NginxServer broken({*folder_ / "broken-run", *folder_ / "content", certs_, *folder_ / "broken.conf.in"});
    ADD_FAILURE() << "a broken configuration started";
  } catch (const std::runtime_error& error) {
    // The constructor must throw with nginx's complaint in the text, so that a bad template can be
    // diagnosed from the exception alone.
    EXPECT_NE(std::string(error.what()).find("nonsense_directive"), std::string::npos) << error.what();
  }
}

// What a client sees of each fault on the 100,000-byte file.
TEST_F(ContentServerE2E, EveryFaultAsAClientSeesIt) {
  const std::string data = Data();
  std::string flipped = data;
  // XOR with 0xFF inverts all eight bits of byte 777, the result expected from FlipBytes(777). The
  // length stays 100,000.
  flipped[777] ^= static_cast<char>(0xFF);
  // Each case pairs a rule with what libcurl reports. A drop after 1000 bytes is noticed as a
  // partial file, while a body truncated to 5000 arrives as CURLE_OK, so only a check of the
  // content can reveal it. The stall case sets a 1-second low-speed limit, so it ends long before
  // the 20-second stall does.
  struct Case {
    const char* name;
    FaultRule rule;
    FetchOptions options;
    CURLcode code;
    long status;
    std::string body;
  } cases[] = {
      {"none", FaultRule{}, {}, CURLE_OK, 200, data},
      {"drop after 1000", FaultRule::DropAfter(1000), {}, CURLE_PARTIAL_FILE, 200, data.substr(0, 1000)},
      {"reset", FaultRule::Reset(), {}, CURLE_RECV_ERROR, 0, ""},
      {"404", FaultRule::Status(404), {}, CURLE_OK, 404, "injected 404\n"},
      {"500", FaultRule::Status(500), {}, CURLE_OK, 500, "injected 500\n"},
      {"truncated", FaultRule::TruncateBody(5000), {}, CURLE_OK, 200, data.substr(0, 5000)},
      {"flipped", FaultRule::FlipBytes(777), {}, CURLE_OK, 200, flipped},
      {"stall", FaultRule::Stall(0, std::chrono::seconds(20)), FetchOptions{false, "", 1}, CURLE_OPERATION_TIMEDOUT,
       200, ""},
      {"redirect followed", FaultRule::Redirect("/other.txt"), FetchOptions{true, "", 0}, CURLE_OK, 200,
       "the other file\n"},
      {"redirect not followed", FaultRule::Redirect("/other.txt"), {}, CURLE_OK, 302, "moved\n"},
      {"https to http refused", FaultRule::RedirectToHttp(), FetchOptions{true, "", 0}, CURLE_UNSUPPORTED_PROTOCOL, 302,
       ""},
  };
  FaultProxy proxy({certs_, nginx_->port()});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets its rule on the same pattern, and the newest must take effect. The pattern
    // has no query part, yet has to match the request below with "?channel=1"; the log keeps the
    // full target.
    proxy.SetFault("/rev/*/data.bin", c.rule);
    const Fetched got = Fetch(proxy.baseUrl() + "/rev/1/data.bin?channel=1", certs_, c.options);
    EXPECT_EQ(got.code, c.code) << curl_easy_strerror(got.code);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.body.size(), c.body.size());
    EXPECT_TRUE(got.body == c.body);
  }
  const std::vector<ProxiedRequest> seen = proxy.Requests();
  // At least one request per case, since a followed redirect can add another. Indices 0 and 1 are
  // still certain, because the first two cases make one request each.
  ASSERT_GE(seen.size(), std::size(cases));
  EXPECT_EQ(seen[0].target, "/rev/1/data.bin?channel=1");
  EXPECT_EQ(seen[1].fault, FaultKind::DropAfter);
  // nginx had answered normally; the drop was applied to its response on the way to the client.
  EXPECT_EQ(seen[1].upstreamStatus, 200);
}

TEST_F(ContentServerE2E, AFaultForSomeRequestsThenCleanWithRangesPassedOn) {
  FaultProxy proxy({certs_, nginx_->port()});
  // Times(1) uses the rule up on the first request, so the second fetch of the same file gets
  // through. The rule for /other.txt has no such limit and holds until ClearFaults.
  proxy.SetFault("*.bin", FaultRule::DropAfter(300).Times(1));
  proxy.SetFault("/other.txt", FaultRule::Status(500));
  EXPECT_EQ(Fetch(proxy.baseUrl() + "/rev/1/data.bin", certs_).code, CURLE_PARTIAL_FILE);
  // Resumes where the cut came: bytes 300 to the end, 99,700 of them, answered with 206. libcurl
  // turns "300-" into the header value "bytes=300-", which the proxy must pass on for nginx to
  // honour it.
  const Fetched resumed = Fetch(proxy.baseUrl() + "/rev/1/data.bin", certs_, FetchOptions{false, "300-", 0});
  EXPECT_EQ(resumed.code, CURLE_OK);
  EXPECT_EQ(resumed.status, 206);
  EXPECT_TRUE(resumed.body == Data().substr(300));
  EXPECT_EQ(proxy.Requests().back().range, "bytes=300-");
  EXPECT_EQ(Fetch(proxy.baseUrl() + "/other.txt", certs_).status, 500);
  proxy.ClearFaults();
  EXPECT_EQ(Fetch(proxy.baseUrl() + "/other.txt", certs_).body, "the other file\n");
}

TEST_F(ContentServerE2E, PlainHttpProxyAndAStallEndedByStop) {
  FaultProxy proxy({certs_, nginx_->port(), /*tls=*/false});
  EXPECT_EQ(proxy.baseUrl().rfind("http://", 0), 0u);
  EXPECT_EQ(Fetch(proxy.baseUrl() + "/other.txt", certs_).body, "the other file\n");
  proxy.SetFault("/other.txt", FaultRule::Stall(0, std::chrono::minutes(5)));
  // The stalled fetch is this proxy's second request, so the loop below waits for a count of 2.
  // Stopping sooner could come before there is a stall to end.
  std::thread client([&] { Fetch(proxy.baseUrl() + "/other.txt", certs_); });
  while (proxy.Requests().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto start = std::chrono::steady_clock::now();
  proxy.Stop();  // ends the stall; the client sees the connection close
  client.join();
  // The bound lies below Fetch's own 20-second limit and far below the 5-minute stall, so passing
  // it means that Stop ended the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// A client that connects and says nothing does not hold Stop for the
// sockets' ten-second time-out.
TEST_F(ContentServerE2E, StopDoesNotWaitForASilentClient) {
  FaultProxy proxy({certs_, nginx_->port()});
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(proxy.port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the proxy is in its TLS handshake now
  const auto start = std::chrono::steady_clock::now();
  proxy.Stop();
  // Three seconds is well under the ten-second socket time-out, so a Stop that waited for it would
  // fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  // Closed only after the measurement: an earlier close would end the handshake and hide a Stop
  // that waits.
  close(fd);
}

}  // namespace
}  // namespace testing_support
