/*
 * These tests run WebRequest against servers on the loopback interface and check what each side
 * saw. A request is built by a static factory, configured, sent, and then driven to completion by
 * pumping: through PumpUntil and PumpUntilDone, through Player::Step, or inside WaitBlocking.
 * Handlers copy what they received into a mutex-guarded record that the test reads once the
 * request is done. Two gates let a test hold a response back, which makes timeout, abort and
 * progress repeatable. The active request count and the CA file belong to WebRequest as a whole,
 * so a test has to leave them as the next one expects.
 */
#include "engine/web/web_request.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/core/player.h"
#include "engine/routine/scheduler.h"
#include "engine/web/loopback_server.h"
#include "support/machine.h"
#include "support/temp_dir.h"

using kelvo::WebErrorKind;
using kelvo::WebRequest;
using web_test::Gate;
using web_test::LoopbackServer;
using web_test::PumpUntil;
using web_test::PumpUntilDone;

namespace {

// What the server saw of the last request.
struct Seen {
  // Handlers run on the server's threads while the test body reads on its own, so both sides take
  // this lock around the fields.
  std::mutex mutex;
  std::string method, body, contentType, customHeader;
  // Each call overwrites the previous record, so a test that sends several requests has to check
  // one before sending the next.
  void Record(const httplib::Request& request) {
    std::lock_guard lock(mutex);
    method = request.method;
    body = request.body;
    contentType = request.get_header_value("Content-Type");
    customHeader = request.get_header_value("X-Custom");
  }
};

// Routes are registered before Start, so no request can arrive at a half-built server. Only /hello
// and /echo record what they received; the other routes exist for their answers alone.
class WebRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WebRequest::InstallFrameSystem();
    auto& http = server_.http();
    http.Get("/hello", [this](const httplib::Request& request, httplib::Response& response) {
      seen_.Record(request);
      response.set_header("X-Answer", "42");
      response.set_content("hello world", "text/plain");
    });
    http.Post("/echo", [this](const httplib::Request& request, httplib::Response& response) {
      seen_.Record(request);
      response.set_content(request.body, "application/octet-stream");
    });
    http.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
      response.status = 404;
      response.set_content("nothing here", "text/plain");
    });
    // The two hops form a chain, /hop2 to /hop1 to /hello, so a request for /hop2 needs exactly
    // two redirects to reach a 200. The redirect limit tests depend on that length.
    http.Get("/hop2", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/hop1"); });
    http.Get("/hop1", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/hello"); });
    http.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
      slowGate_.Wait();
      response.set_content("late", "text/plain");
    });
    // The total size is declared up front, so the client gets a Content-Length to measure progress
    // against. The provider is called once per half: at offset 0 it writes 2097152 bytes at once,
    // and at offset 2097152 it waits for the gate before it writes the rest.
    http.Get("/big", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(kBigSize, "application/octet-stream",
                                    [this](size_t offset, size_t, httplib::DataSink& sink) {
                                      if (offset == kBigSize / 2) bigGate_.Wait();
                                      const std::string half(kBigSize / 2, 'x');
                                      sink.write(half.data(), half.size());
                                      return true;
                                    });
    });
    server_.Start();
  }
  // The gates open first so that a handler still waiting in /slow or /big can return; otherwise
  // stopping the server could wait on a blocked thread. This runs before the members are
  // destroyed, so the gates and seen_, which the handlers reach through this, still exist.
  void TearDown() override {
    slowGate_.Open();
    bigGate_.Open();
    server_.Stop();
  }

  // Has to stay even: the provider writes two blocks of half this size, and they must add up to
  // the declared length.
  static constexpr size_t kBigSize = 4 * 1024 * 1024;
  LoopbackServer server_;
  Seen seen_;
  Gate slowGate_;
  Gate bigGate_;
};

// Looking up a response header ignores case, and an absent header reads as an empty string, so
// HasResponseHeader is the way to tell absent from empty.
TEST_F(WebRequestTest, GetDeliversBodyStatusAndHeadersBothWays) {
  auto request = WebRequest::Get(server_.url("/hello"));
  request->SetRequestHeader("X-Custom", "from client");
  request->Send();
  ASSERT_TRUE(PumpUntilDone(*request));

  EXPECT_EQ(request->errorKind(), WebErrorKind::None) << request->error();
  EXPECT_TRUE(request->error().empty());
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_EQ(request->text(), "hello world");
  EXPECT_EQ(request->GetResponseHeader("x-answer"), "42");
  EXPECT_EQ(request->GetResponseHeader("X-ANSWER"), "42");
  EXPECT_TRUE(request->HasResponseHeader("content-type"));
  EXPECT_FALSE(request->HasResponseHeader("X-Absent"));
  EXPECT_EQ(request->GetResponseHeader("X-Absent"), "");
  bool listed = false;
  // Unlike the lookup, the list is compared by exact spelling: it has to keep the name as the
  // server wrote it.
  for (const auto& [name, value] : request->responseHeaders()) listed = listed || (name == "X-Answer" && value == "42");
  EXPECT_TRUE(listed);
  EXPECT_FLOAT_EQ(request->downloadProgress(), 1.0f);
  std::lock_guard lock(seen_.mutex);
  EXPECT_EQ(seen_.method, "GET");
  EXPECT_EQ(seen_.customHeader, "from client");
}

// The echo route returns the body it received, so one request checks both directions: bytes()
// against what came back and seen_ against what the server got.
TEST_F(WebRequestTest, PostBodiesArriveAsBuilt) {
  struct Case {
    const char* label;
    std::shared_ptr<WebRequest> request;
    std::string body;
    std::string contentType;
  };
  // The length is passed explicitly because the literal holds a zero byte; without the 4 the
  // string would end after "a". The 0xff byte is not valid UTF-8, so the body also has to travel
  // as plain bytes.
  const std::string binary("a\0b\xff", 4);
  std::vector<Case> cases;
  cases.push_back({"raw", WebRequest::Post(server_.url("/echo"), binary, "application/octet-stream"), binary,
                   "application/octet-stream"});
  // Form values are percent-encoded byte by byte: the space becomes %20 rather than "+", "&"
  // becomes %26, "=" becomes %3D, and the three UTF-8 bytes of the last value become %E4%B8%AD.
  // Pairs keep the order given; they are not sorted by key.
  cases.push_back({"form",
                   WebRequest::PostForm(server_.url("/echo"), {{"name", "a b&c"}, {"x", "1=2"}, {"k", "\xe4\xb8\xad"}}),
                   "name=a%20b%26c&x=1%3D2&k=%E4%B8%AD", "application/x-www-form-urlencoded"});
  for (auto& c : cases) {
    c.request->Send();
    ASSERT_TRUE(PumpUntilDone(*c.request)) << c.label;
    EXPECT_EQ(c.request->errorKind(), WebErrorKind::None) << c.label << ": " << c.request->error();
    EXPECT_EQ(c.request->bytes(), c.body) << c.label;
    std::lock_guard lock(seen_.mutex);
    EXPECT_EQ(seen_.method, "POST") << c.label;
    EXPECT_EQ(seen_.body, c.body) << c.label;
    EXPECT_EQ(seen_.contentType, c.contentType) << c.label;
  }
}

// A routine awaits the request; only the frame loop pumps it.
TEST_F(WebRequestTest, RoutineAwaitsRequestAcrossFrames) {
  std::string got;
  bool finished = false;
  // The closure is kept in a named variable because a coroutine lambda reads its captures through
  // the closure object. Starting a temporary lambda would leave the routine with dangling captures
  // after its first suspension.
  auto fetch = [&]() -> kelvo::Routine {
    auto request = WebRequest::Get(server_.url("/hello"));
    request->Send();
    co_await *request;
    got = request->text();
    finished = true;
  };
  const kelvo::RoutineHandle handle = kelvo::RoutineScheduler::Start(fetch());
  // Bounds the loop, so a request that never completes fails the test instead of hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int frames = 0;
  while (!finished && std::chrono::steady_clock::now() < deadline) {
    kelvo::Player::Step(0.02);
    ++frames;
    // Gives the server's threads time to answer between frames, so the loop does not just spin.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(frames, 0);
  EXPECT_EQ(got, "hello world");
  // After a timeout the routine could still be suspended with references to the locals above, so
  // it is stopped before they go out of scope.
  kelvo::RoutineScheduler::Stop(handle);
}

// Compares the exact bytes on the wire, which is why it uses a server that keeps raw requests
// instead of the fixture's parsed ones. The first section has only content, so its header is a
// bare "form-data"; the second fills in name, file name and type, and each one shows up in its
// headers.
TEST(WebRequestMultipart, SectionsNamedAndUnnamedAsSent) {
  web_test::RawCaptureServer server;
  auto request = WebRequest::PostMultipart(server.url("/form"),
                                           {{"", "a=1&b=x", "", ""}, {"file", "PNG..", "pic.png", "image/png"}});
  request->Send();
  ASSERT_TRUE(PumpUntilDone(*request));
  ASSERT_EQ(request->errorKind(), WebErrorKind::None) << request->error();
  EXPECT_EQ(request->text(), "ok");

  const std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& raw = requests[0];
  const std::string typeHeader = "Content-Type: multipart/form-data; boundary=";
  const std::size_t typeAt = raw.find(typeHeader);
  ASSERT_NE(typeAt, std::string::npos) << raw;
  const std::size_t boundaryAt = typeAt + typeHeader.size();
  // The client picks the boundary, so the test reads it from the header, from just after
  // "boundary=" up to the line end, and builds the expected body with it.
  const std::string boundary = raw.substr(boundaryAt, raw.find("\r\n", boundaryAt) - boundaryAt);
  const std::string body = server.lastBody();
  // Each section starts with "--" and the boundary, and its content ends with a line break that
  // belongs to the delimiter. The closing delimiter has two more dashes.
  EXPECT_EQ(body, "--" + boundary + "\r\nContent-Disposition: form-data\r\n\r\na=1&b=x\r\n" + "--" + boundary +
                      "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"pic.png\"\r\n" +
                      "Content-Type: image/png\r\n\r\nPNG..\r\n--" + boundary + "--\r\n");
}

// The server answers HEAD from the GET route, so status and headers match a GET. Progress still
// has to end at 1 although no body bytes arrive.
TEST_F(WebRequestTest, HeadHasHeadersButNoBody) {
  auto request = WebRequest::Head(server_.url("/hello"));
  request->Send();
  ASSERT_TRUE(PumpUntilDone(*request));
  EXPECT_EQ(request->errorKind(), WebErrorKind::None) << request->error();
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_EQ(request->GetResponseHeader("X-Answer"), "42");
  EXPECT_TRUE(request->bytes().empty());
  EXPECT_FLOAT_EQ(request->downloadProgress(), 1.0f);
}

// The same two-hop chain is requested with three limits. The default limit reaches /hello. A limit
// of 0 means redirects are not followed, so the 302 itself is the result and counts as success. A
// limit of 1 follows /hop2 to /hop1 and then fails on the second redirect.
TEST_F(WebRequestTest, RedirectsFollowedWithinTheLimitOnly) {
  auto follow = WebRequest::Get(server_.url("/hop2"));
  auto stop = WebRequest::Get(server_.url("/hop2"));
  stop->SetRedirectLimit(0);
  auto tooFew = WebRequest::Get(server_.url("/hop2"));
  tooFew->SetRedirectLimit(1);
  for (auto* request : {&follow, &stop, &tooFew}) (*request)->Send();
  ASSERT_TRUE(PumpUntil([&] { return follow->isDone() && stop->isDone() && tooFew->isDone(); }));

  EXPECT_EQ(follow->responseCode(), 200);
  EXPECT_EQ(follow->text(), "hello world");
  // Only the headers of the final response are kept; the Location values of the hops must not leak
  // into it.
  EXPECT_EQ(follow->GetResponseHeader("Location"), "");

  EXPECT_EQ(stop->errorKind(), WebErrorKind::None) << stop->error();
  EXPECT_EQ(stop->responseCode(), 302);
  EXPECT_EQ(stop->GetResponseHeader("location"), "/hop1");

  EXPECT_EQ(tooFew->errorKind(), WebErrorKind::Protocol);
  EXPECT_FALSE(tooFew->error().empty());
}

// A 404 is a completed exchange: it is an HTTP error, not a network error, and the body stays
// readable. The error text is the status line itself.
TEST_F(WebRequestTest, HttpErrorStatusKeepsTheResponse) {
  auto request = WebRequest::Get(server_.url("/missing"));
  request->Send();
  ASSERT_TRUE(PumpUntilDone(*request));
  EXPECT_EQ(request->errorKind(), WebErrorKind::HttpStatus);
  EXPECT_TRUE(request->isHttpError());
  EXPECT_FALSE(request->isNetworkError());
  EXPECT_EQ(request->error(), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(request->responseCode(), 404);
  EXPECT_EQ(request->statusDescription(), "Not Found");
  EXPECT_EQ(request->text(), "nothing here");
}

// The gate stays closed until TearDown, so no answer can arrive before the 200 ms run out. A
// timeout counts as a network error because there is no HTTP status to report.
TEST_F(WebRequestTest, TimeoutEndsASlowRequest) {
  auto request = WebRequest::Get(server_.url("/slow"));
  request->SetTimeoutMs(200);
  request->Send();
  ASSERT_TRUE(PumpUntilDone(*request));
  EXPECT_EQ(request->errorKind(), WebErrorKind::Timeout) << request->error();
  EXPECT_TRUE(request->isNetworkError());
  EXPECT_FALSE(request->error().empty());
}

TEST_F(WebRequestTest, AbortEndsTheTransferAtOnce) {
  auto request = WebRequest::Get(server_.url("/slow"));
  request->Send();
  // Lets the transfer get under way; the closed gate makes sure it cannot finish during these
  // pumps.
  for (int i = 0; i < 20; ++i) WebRequest::PumpAll();
  EXPECT_FALSE(request->isDone());
  request->Abort();
  // Checked without another pump in between: Abort has to complete the request itself.
  EXPECT_TRUE(request->isDone());
  EXPECT_EQ(request->errorKind(), WebErrorKind::Aborted);
  EXPECT_EQ(request->error(), "Request aborted");
  EXPECT_EQ(WebRequest::ActiveCount(), 0u);
  request->Abort();  // a second abort changes nothing
  EXPECT_EQ(request->errorKind(), WebErrorKind::Aborted);
}

// Progress is sampled on every pump. The gate stops the transfer at 2097152 of 4194304 bytes,
// which is exactly 0.5, so the first wait can end while the request is certainly unfinished.
TEST_F(WebRequestTest, ProgressRisesFromContentLengthToOne) {
  auto request = WebRequest::Get(server_.url("/big"));
  EXPECT_FLOAT_EQ(request->downloadProgress(), 0.0f);
  request->Send();
  std::vector<float> seen;
  // The server holds the second half until the test has seen the first.
  ASSERT_TRUE(PumpUntil([&] {
    seen.push_back(request->downloadProgress());
    return request->downloadProgress() >= 0.5f;
  }));
  EXPECT_LT(request->downloadProgress(), 1.0f);
  EXPECT_FALSE(request->isDone());
  bigGate_.Open();
  ASSERT_TRUE(PumpUntil([&] {
    seen.push_back(request->downloadProgress());
    return request->isDone();
  }));
  EXPECT_EQ(request->errorKind(), WebErrorKind::None) << request->error();
  EXPECT_EQ(request->downloadedBytes(), kBigSize);
  EXPECT_FLOAT_EQ(request->downloadProgress(), 1.0f);
  EXPECT_FLOAT_EQ(request->progress(), 1.0f);
  // Equal neighbours are allowed because a pump may bring no new data; only a step backwards is an
  // error.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1], seen[i]) << "at sample " << i;
}

// Nothing here pumps, so WaitBlocking has to drive the transfer itself. It returns true once the
// request is done and false when its bound passes first.
TEST_F(WebRequestTest, WaitBlockingCompletesWithoutFramePumps) {
  auto request = WebRequest::PostForm(server_.url("/echo"), {{"a", "1"}});
  EXPECT_TRUE(request->WaitBlocking(10.0));
  EXPECT_EQ(request->text(), "a=1");

  auto slow = WebRequest::Get(server_.url("/slow"));
  EXPECT_FALSE(slow->WaitBlocking(0.1));  // gives up at its own bound
  // The wait gave up but the request is still in flight; aborting it keeps it out of the active
  // count that other tests expect to be zero.
  slow->Abort();
}

TEST_F(WebRequestTest, DroppedRequestStillCompletes) {
  // A weak pointer observes the request without owning it. It stays valid after the scope ends
  // only because the pump holds a reference, and it expires once the pump lets go after
  // completion.
  std::weak_ptr<WebRequest> watch;
  {
    auto request = WebRequest::Get(server_.url("/hello"));
    request->Send();
    watch = request;
  }
  ASSERT_FALSE(watch.expired());  // the pump keeps it alive in flight
  ASSERT_TRUE(PumpUntil([&] { return watch.expired(); }));
  EXPECT_EQ(WebRequest::ActiveCount(), 0u);
}

TEST(WebRequestErrors, ConnectionRefusedAndBadAddresses) {
  // A bound socket that never listens: connecting to it is refused.
  const int socketFd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(socketFd, 0);
  // The port stays zero, so the system picks a free one on bind, and getsockname reads back which.
  // The socket stays open until the end so that nothing else can take the port and accept the
  // connection.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string refusedUrl = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

  struct Case {
    std::string url;
    WebErrorKind kind;
  };
  // A well-formed http address that cannot be reached gives Connection, while an address that does
  // not parse or has another scheme gives Protocol. Names under .invalid are reserved and never
  // resolve.
  const std::vector<Case> cases = {
      {refusedUrl, WebErrorKind::Connection},
      {"http://no-such-host.invalid/", WebErrorKind::Connection},
      {"not a url at all", WebErrorKind::Protocol},
      {"file:///etc/hostname", WebErrorKind::Protocol},
  };
  for (const Case& c : cases) {
    auto request = WebRequest::Get(c.url);
    request->Send();
    // Even an unusable address fails through normal completion: Send does not throw, and the error
    // is read once the request is done.
    ASSERT_TRUE(PumpUntilDone(*request)) << c.url;
    EXPECT_EQ(request->errorKind(), c.kind) << c.url << ": " << request->error();
    EXPECT_FALSE(request->error().empty()) << c.url;
    // No HTTP response was received, so there is no status code to report.
    EXPECT_EQ(request->responseCode(), 0) << c.url;
  }
  ::close(socketFd);
}

// Real TLS on loopback with a certificate made for this test.
class WebRequestTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<LoopbackServer>(cert_.certFile, cert_.keyFile);
    server_->http().Get("/secure", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("secret-free", "text/plain");
    });
    server_->Start();
  }
  // The CA file is shared by all requests, so it is cleared here, or later tests would inherit
  // this certificate.
  void TearDown() override {
    server_->Stop();
    WebRequest::SetCAFile("");
  }
  // Declared before cert_, which is built from its path; members are initialized in this order.
  // The folder therefore also outlives the certificate object and the server.
  testing_support::TempDir folder_;
  web_test::SelfSignedCert cert_{folder_.path()};
  std::unique_ptr<LoopbackServer> server_;
};

// The certificate has to be valid for both the address and the host name, so each is tried with
// the test's own certificate as CA. Without that CA the same server must be refused.
TEST_F(WebRequestTlsTest, TrustedCaSucceedsUntrustedFails) {
  WebRequest::SetCAFile(cert_.certFile.string());
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    // Only this host is left out when the name does not resolve; the remaining checks still run,
    // and the test is marked as skipped in its last line.
    if (host == "localhost" && !testing_support::LocalhostResolves()) continue;  // said at the end
    auto trusted = WebRequest::Get("https://" + host + ":" + std::to_string(server_->port()) + "/secure");
    trusted->Send();
    ASSERT_TRUE(PumpUntilDone(*trusted)) << host;
    EXPECT_EQ(trusted->errorKind(), WebErrorKind::None) << host << ": " << trusted->error();
    EXPECT_EQ(trusted->text(), "secret-free") << host;
  }

  WebRequest::SetCAFile("");  // the system bundle does not know our certificate
  auto untrusted = WebRequest::Get(server_->url("/secure"));
  untrusted->Send();
  ASSERT_TRUE(PumpUntilDone(*untrusted));
  // A failed certificate check is reported as a connection error, and no part of the body may
  // reach the caller.
  EXPECT_EQ(untrusted->errorKind(), WebErrorKind::Connection) << untrusted->error();
  EXPECT_TRUE(untrusted->text().empty());
  if (!testing_support::LocalhostResolves()) GTEST_SKIP() << "\"localhost\" does not resolve on this machine";
}

}  // namespace
