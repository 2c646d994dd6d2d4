/*
 * Exercises the HTTP client against loopback servers, from building an address and argument string
 * to delivering results. Most requests advance while a test steps engine frames, but postChinese
 * finishes within the call. Results collect in two message lists on the client until
 * releaseMessage passes them to the text or bytes listeners, so the usual order is request, wait,
 * release, compare. The client is a shared singleton with static time-outs, which is why the
 * fixture resets it before and after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/CoroutineManager.h"
#include "engine/core/player.h"
#include "engine/web/loopback_server.h"
#include "net/http/VantorHttpArgument.h"
#include "net/http/VantorHttpClient.h"
#include "support/engine_world.h"
#include "support/log_capture.h"

using Marlo::Net::VantorHttpArgument;
using Marlo::Net::VantorHttpClient;
using testing_support::LogCapture;

namespace {

using Delivery = std::pair<std::string, std::string>;  // (id, text or bytes)

TEST(VantorHttpArgumentTest, AddressAndArgumentString) {
  VantorHttpArgument plain("cmd", "example.com", "api/login");
  EXPECT_EQ(plain.Address(), "http://example.com:80/api/login");
  EXPECT_EQ(plain.CommandID(), "cmd");
  EXPECT_EQ(VantorHttpArgument("c", "h", 8080, "x").Address(), "http://h:8080/x");
  EXPECT_EQ(VantorHttpArgument("c", "https", "h", 443, "").Address(), "https://h:443/");

  // Arguments are joined in the order they were added, and a float loses an empty fraction (3.0f
  // gives 3). Nothing is escaped: p&q=r goes in as it is, so a receiver splitting on & would see
  // an extra argument q.
  EXPECT_TRUE(plain.addArgument("a", 1));
  EXPECT_TRUE(plain.addArgument("b", "x"));
  EXPECT_TRUE(plain.addArgument("f", 12.5f));
  EXPECT_TRUE(plain.addArgument("g", 3.0f));
  EXPECT_TRUE(plain.addArgument("v", "p&q=r"));
  EXPECT_EQ(plain.ArgumentString(), "a=1&b=x&f=12.5&g=3&v=p&q=r");
}

TEST(VantorHttpArgumentTest, DuplicateKeyIsRefusedAndFirstValueStays) {
  LogCapture log;
  VantorHttpArgument argument("cmd", "h", "api");
  // The second add returns false, leaves the string as it was and logs an error with the key in
  // quotes.
  EXPECT_TRUE(argument.addArgument("k", "first"));
  EXPECT_FALSE(argument.addArgument("k", "second"));
  EXPECT_EQ(argument.ArgumentString(), "k=first");
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "\"k\"")) << log.Dump();
}

// Listeners and route handlers capture the fixture's this pointer, so the listeners must be
// cleared and the server stopped before the members are destroyed. TearDown does both.
class HttpClientTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    client_ = VantorHttpClient::getInstance();
    // Results left in the singleton would be counted by Waiting(), and listeners left there would
    // receive this test's deliveries.
    ResetClient();
    client_->ReceiveHttpHandler.Add(
        [this](const std::string& id, const std::string& text) { texts_.emplace_back(id, text); });
    client_->ReceiveHttpBytesHandler.Add(
        [this](const std::string& id, const std::string& bytes) { bytes_.emplace_back(id, bytes); });

    auto& http = server_.http();
    http.Get("/hello", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("hello world", "text/plain");
    });
    http.Get("/missing", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    http.Post("/missing", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    http.Get("/moved",
             [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/elsewhere?x=1"); });
    const auto attachment = [](const httplib::Request&, httplib::Response& response) {
      response.set_header("content-disposition", "attachment; filename=\"blob.bin\"");
      // The explicit length keeps the zero byte; built from the literal alone, the string would
      // end after its first byte.
      response.set_content(std::string("\x01\x00\x02", 3), "application/octet-stream");
    };
    http.Get("/attachment", attachment);
    http.Post("/attachment", attachment);
    http.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(request.body, "text/plain");
    });
    http.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
      // Holds the reply back until the gate opens, so a request to /slow runs into the client's
      // time-out first.
      slowGate_.Wait();
      response.set_content("late", "text/plain");
    });
    server_.Start();
  }

  void TearDown() override {
    // Opened first so that a handler still waiting in /slow can return before the server is
    // stopped.
    slowGate_.Open();
    ResetClient();
    // These are static and outlive the fixture; without the reset, the 200 ms one test sets would
    // apply to the tests after it.
    VantorHttpClient::RequestTimeoutMs = 30000;
    VantorHttpClient::FormPostTimeoutMs = 20000;
    EngineTest::TearDown();
    server_.Stop();
  }

  void ResetClient() {
    client_->ReceiveHttpHandler.Clear();
    client_->ReceiveHttpBytesHandler.Clear();
    client_->HttpErrorHandler.Clear();
    client_->m_pMessageList1.clear();
    client_->m_pMessageList2.clear();
    // Makes list 1 the one that takes the next result. FormPostIsUrlEncodedFormAndSynchronous
    // relies on this when it looks into m_pMessageList1 directly.
    client_->m_iCurrentMessageList = 1;
  }

  // Which list holds a result depends on which was current when it was recorded, so both are
  // counted.
  std::size_t Waiting() const { return client_->m_pMessageList1.size() + client_->m_pMessageList2.size(); }

  // Steps frames (with a little real time for the server) until `count`
  // results wait in the lists.
  bool StepUntilWaiting(std::size_t count, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // The count covers everything not yet released, not just new arrivals. A test that starts a
    // second request before releasing the first must therefore wait for 2.
    while (Waiting() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      StepFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  VantorHttpClient* client_ = nullptr;
  web_test::LoopbackServer server_;
  // Declared after server_ and so destroyed before it, which means no handler may still be using
  // the gate once TearDown has ended.
  web_test::Gate slowGate_;
  std::vector<Delivery> texts_;
  std::vector<Delivery> bytes_;
};

TEST_F(HttpClientTest, GetWithArgumentsRequestsTheAddressUnescaped) {
  web_test::RawCaptureServer raw;
  VantorHttpArgument argument("login", "127.0.0.1", raw.port(), "api/user");
  argument.addArgument("a", 1);
  argument.addArgument("b", "x");
  argument.addArgument("v", "p&q=r");
  client_->get(argument);
  ASSERT_TRUE(StepUntilWaiting(1));

  const auto requests = raw.requests();
  ASSERT_EQ(requests.size(), 1u);
  // rfind with start position 0 can match at the beginning only, so this is a prefix check on the
  // request line. The & and = inside the value of v arrive unescaped.
  EXPECT_EQ(requests[0].rfind("GET /api/user?a=1&b=x&v=p&q=r HTTP/1.1\r\n", 0), 0u) << requests[0];
  client_->releaseMessage();
  EXPECT_EQ(texts_, (std::vector<Delivery>{{"login", "ok"}}));
}

TEST_F(HttpClientTest, NotFoundDeliversAnErrorResultOnTheNextPump) {
  LogCapture log;
  client_->get("news", server_.url("/missing"));
  ASSERT_TRUE(StepUntilWaiting(1));
  EXPECT_TRUE(texts_.empty());  // nothing before the pump

  client_->releaseMessage();
  // A failure reaches the ordinary text listener: the id gets the prefix "error:" and the text
  // carries the status line. The log entry has the same status line with different wording before
  // it.
  EXPECT_EQ(texts_, (std::vector<Delivery>{{"error:news", "HttpClient error : HTTP/1.1 404 Not Found"}}));
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "HttpClient request error : HTTP/1.1 404 Not Found")) << log.Dump();
}

TEST_F(HttpClientTest, ConnectionFailureAndTimeOutBecomeErrorResults) {
  // Set before the request is started; /slow cannot answer while the gate is shut, so a short
  // limit is enough.
  VantorHttpClient::RequestTimeoutMs = 200;
  client_->get("slow", server_.url("/slow"));
  client_->get("nohost", "http://no-such-host.invalid/");
  ASSERT_TRUE(StepUntilWaiting(2));
  client_->releaseMessage();
  ASSERT_EQ(texts_.size(), 2u);
  // The two failures may finish in either order, so each id is checked against both names. The
  // wording after the prefix comes from the transfer and only has to be non-empty.
  for (const auto& [id, text] : texts_) {
    EXPECT_TRUE(id == "error:slow" || id == "error:nohost") << id;
    EXPECT_EQ(text.rfind("HttpClient error : ", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("HttpClient error : ").size()) << text;
  }
}

TEST_F(HttpClientTest, RedirectLookupGivesLocationOrTheAddressItself) {
  const std::string plain = server_.url("/hello");
  client_->getRedirectURL("r1", server_.url("/moved"));
  // Waiting for r1 before starting r2 fixes the order of the two results, which the comparison
  // below depends on.
  ASSERT_TRUE(StepUntilWaiting(1));
  client_->getRedirectURL("r2", plain);
  ASSERT_TRUE(StepUntilWaiting(2));
  client_->releaseMessage();
  // The redirect is not followed: r1 gets the Location value as sent, still relative. r2 gets its
  // own address back because /hello does not redirect.
  EXPECT_EQ(texts_, (std::vector<Delivery>{{"redirect:r1", "/elsewhere?x=1"}, {"redirect:r2", plain}}));
}

TEST_F(HttpClientTest, MultipartPostCarriesOneUnnamedSection) {
  web_test::RawCaptureServer raw;
  VantorHttpArgument argument("upload", "127.0.0.1", raw.port(), "form");
  argument.addArgument("a", 1);
  argument.addArgument("b", "x");
  client_->post(argument);
  ASSERT_TRUE(StepUntilWaiting(1));

  const auto requests = raw.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("POST /form HTTP/1.1\r\n", 0), 0u) << requests[0];
  const std::string body = raw.lastBody();
  // The section header has no name field, and the whole argument string a=1&b=x is the section's
  // content. The closing "\r\n--" is the start of the boundary that follows it.
  EXPECT_NE(body.find("\r\nContent-Disposition: form-data\r\n\r\na=1&b=x\r\n--"), std::string::npos) << body;
  client_->releaseMessage();
  EXPECT_EQ(texts_, (std::vector<Delivery>{{"upload", "ok"}}));
}

TEST_F(HttpClientTest, FormPostIsUrlEncodedFormAndSynchronous) {
  web_test::RawCaptureServer raw;
  LogCapture log;
  VantorHttpArgument argument("chinese", "127.0.0.1", raw.port(), "post");
  argument.addArgument("name", "中文");
  argument.addArgument("n", 5);
  client_->postChinese(argument);
  // Recorded within the call: no frame has run.
  ASSERT_EQ(client_->m_pMessageList1.size(), 1u);

  const auto requests = raw.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].find("\r\nContent-Type: application/x-www-form-urlencoded;charset=utf8\r\n"), std::string::npos)
      << requests[0];
  // Despite the form content type, the UTF-8 bytes of the name are sent raw, with no
  // percent-encoding.
  EXPECT_EQ(raw.lastBody(), "name=中文&n=5");
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "StatusCode：200， description:OK")) << log.Dump();
  client_->releaseMessage();
  EXPECT_EQ(texts_, (std::vector<Delivery>{{"chinese", "ok"}}));
}

TEST_F(HttpClientTest, FormPostErrorsNeedAnErrorListener) {
  VantorHttpArgument missing("m", "127.0.0.1", server_.port(), "missing");
  client_->postChinese(missing);  // 404 without an error listener: nothing
  EXPECT_EQ(Waiting(), 0u);

  // The listener does nothing; its mere presence makes the client record the 404. The result still
  // arrives through the text listener, and its text has the reason "Not Found" without the status
  // line that get reports.
  client_->HttpErrorHandler.Add([](const std::string&, const std::string&) {});
  client_->postChinese(missing);
  client_->releaseMessage();
  EXPECT_EQ(texts_, (std::vector<Delivery>{{"error:m", "HttpClient error : Not Found"}}));

  // A failure the transfer itself reports ends the form POST without any
  // result, error listener or not.
  LogCapture log;
  // The .invalid domain is reserved and never resolves, so this fails in the transfer itself,
  // before there is an HTTP status.
  VantorHttpArgument unreachable("u", "no-such-host.invalid", 80, "x");
  client_->postChinese(unreachable);
  EXPECT_EQ(Waiting(), 0u);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "HttpPostRequest")) << log.Dump();
}

TEST_F(HttpClientTest, ContentDispositionOrRawPostGivesByteResults) {
  client_->get("file", server_.url("/attachment"));
  // The echo reply is plain text without a content-disposition header, yet it counts as bytes
  // because the request was posted with a raw body.
  client_->post("raw", server_.url("/echo"), std::string("\x00\xff\x10", 3));
  client_->postChinese(VantorHttpArgument("form", "127.0.0.1", server_.port(), "attachment"));
  ASSERT_TRUE(StepUntilWaiting(3));
  client_->releaseMessage();
  EXPECT_TRUE(texts_.empty());
  ASSERT_EQ(bytes_.size(), 3u);
  // The form POST is recorded within its call while the other two finish in either order, so
  // sorting by id gives a fixed sequence.
  std::sort(bytes_.begin(), bytes_.end());
  EXPECT_EQ(bytes_[0], Delivery("file", std::string("\x01\x00\x02", 3)));
  EXPECT_EQ(bytes_[1], Delivery("form", std::string("\x01\x00\x02", 3)));
  EXPECT_EQ(bytes_[2], Delivery("raw", std::string("\x00\xff\x10", 3)));
}

TEST_F(HttpClientTest, ResultsRecordedDuringDeliveryWaitForTheNextPump) {
  VantorHttpArgument first("A", "127.0.0.1", server_.port(), "echo");
  first.addArgument("v", "a");
  VantorHttpArgument second("B", "127.0.0.1", server_.port(), "echo");
  second.addArgument("v", "b");
  VantorHttpArgument late("D", "127.0.0.1", server_.port(), "echo");
  late.addArgument("v", "d");
  client_->postChinese(first);
  client_->postChinese(second);
  client_->ReceiveHttpHandler.Add([&](const std::string& id, const std::string&) {
    // Runs inside releaseMessage, while A is being delivered. D goes to the list not being walked,
    // so the walk over A and B is undisturbed and D shows up in the second pump.
    if (id == "A") client_->postChinese(late);  // records while delivering
  });

  client_->releaseMessage();
  EXPECT_EQ(texts_, (std::vector<Delivery>{{"A", "v=a"}, {"B", "v=b"}}));
  EXPECT_EQ(Waiting(), 1u);
  client_->releaseMessage();
  EXPECT_EQ(texts_, (std::vector<Delivery>{{"A", "v=a"}, {"B", "v=b"}, {"D", "v=d"}}));
  EXPECT_EQ(Waiting(), 0u);
}

TEST_F(HttpClientTest, UndeliverableResultsAreDropped) {
  VantorHttpArgument text("T", "127.0.0.1", server_.port(), "echo");
  client_->postChinese(text);
  client_->get("file", server_.url("/attachment"));
  ASSERT_TRUE(StepUntilWaiting(2));

  // The bytes listener is still registered here, yet the attachment is lost as well: without a
  // text listener the whole batch is discarded.
  client_->ReceiveHttpHandler.Clear();  // no text listener: everything goes
  client_->releaseMessage();
  EXPECT_EQ(Waiting(), 0u);
  EXPECT_TRUE(bytes_.empty());

  // A byte result with a text listener but no byte listener is dropped too.
  client_->ReceiveHttpHandler.Add(
      [this](const std::string& id, const std::string& value) { texts_.emplace_back(id, value); });
  client_->ReceiveHttpBytesHandler.Clear();
  client_->get("file", server_.url("/attachment"));
  ASSERT_TRUE(StepUntilWaiting(1));
  client_->releaseMessage();
  EXPECT_EQ(Waiting(), 0u);
  EXPECT_TRUE(texts_.empty());
}

TEST_F(HttpClientTest, RequestWithActionsCallsOneOfThem) {
  std::vector<std::string> calls;
  auto action = [&calls](const char* name) {
    return [&calls, name](const VantorHttpClient::WebRequestPtr& request) {
      calls.push_back(std::string(name) + ":" + std::to_string(request->responseCode()));
    };
  };
  // Kept in a vector so that completion can be polled with isDone(); Waiting() is no help because
  // this form puts nothing in the lists.
  const std::vector<VantorHttpClient::WebRequestPtr> requests = {kelvo::WebRequest::Get(server_.url("/hello")),
                                                                 kelvo::WebRequest::Get(server_.url("/missing")),
                                                                 kelvo::WebRequest::Get(server_.url("/missing"))};
  Marlo::CoroutineManager::AddCoroutine(client_->request(requests[0], action("ok"), action("failed")));
  Marlo::CoroutineManager::AddCoroutine(client_->request(requests[1], action("ok"), action("failed")));
  Marlo::CoroutineManager::AddCoroutine(client_->request(requests[2], action("ok"), nullptr));  // no failure action
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto allDone = [&] { return std::all_of(requests.begin(), requests.end(), [](auto& r) { return r->isDone(); }); };
  while (!allDone() && std::chrono::steady_clock::now() < deadline) {
    StepFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(allDone());
  StepFrames(2);  // the routines resume in the frames after completion
  // Completion order is open, so the calls are sorted. Three requests give two entries, since the
  // second 404 has no action to call.
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, (std::vector<std::string>{"failed:404", "ok:200"}));
  EXPECT_EQ(Waiting(), 0u);  // this form records nothing
}

}  // namespace
