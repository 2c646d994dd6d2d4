// Resumable downloads, redirects and the low-speed abort against a real
// nginx over TLS with a test CA, through the fault-injecting proxy.

#include <openssl/evp.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/web/download_file.h"
#include "engine/web/web_request.h"
#include "support/fault_proxy.h"
#include "support/files.h"
#include "support/nginx_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"

namespace {

namespace stdfs = std::filesystem;
using testing_support::FaultProxy;
using testing_support::FaultRule;

constexpr std::size_t kSize = 300000;

std::string Pattern() {
  std::string bytes(kSize, '\0');
  unsigned state = 7;
  for (char& c : bytes) c = static_cast<char>((state = state * 1103515245 + 12345) >> 16);
  return bytes;
}

class ResumeE2E : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing_support::TempDir();
    certs_ = testing_support::MakeTestCertificates(*folder_ / "tls");
    testing_support::WriteText(*folder_ / "content/rev/1/data.bin", Pattern());
    nginx_ = new testing_support::NginxServer({*folder_ / "nginx", *folder_ / "content", certs_});
    proxy_ = new FaultProxy({certs_, nginx_->port()});
    kelvo::WebRequest::SetExtraCAFile(certs_.caFile.string());
  }
  static void TearDownTestSuite() {
    kelvo::WebRequest::SetExtraCAFile("");
    delete proxy_;
    delete nginx_;
    delete folder_;
  }
  void SetUp() override {
    proxy_->ClearFaults();
    proxy_->ClearRequests();
    stdfs::remove_all(*folder_ / "out");
    stdfs::create_directories(*folder_ / "out");
  }
  static stdfs::path Target() { return *folder_ / "out/data.bin"; }
  static std::string Md5() { return testing_support::Md5Hex(Pattern()); }

  // One resumable attempt at the proxy's copy of the file.
  static std::shared_ptr<kelvo::WebRequest> Fetch(const std::string& path = "/rev/1/data.bin",
                                                  const std::string& md5 = Md5()) {
    auto request = kelvo::WebRequest::Get(proxy_->baseUrl() + path);
    request->SetResumableDownloadFile(Target(), md5);
    request->SetConnectTimeoutMs(2000);
    request->SetLowSpeedAbort(1024, 1);
    request->Send();
    EXPECT_TRUE(request->WaitBlocking(20));
    return request;
  }

  static testing_support::TempDir* folder_;
  static testing_support::TestCertificates certs_;
  static testing_support::NginxServer* nginx_;
  static FaultProxy* proxy_;
};
testing_support::TempDir* ResumeE2E::folder_ = nullptr;
testing_support::TestCertificates ResumeE2E::certs_;
testing_support::NginxServer* ResumeE2E::nginx_ = nullptr;
FaultProxy* ResumeE2E::proxy_ = nullptr;

// A cut-off transfer keeps its bytes; the retry asks only for the rest and
// the digest runs over the whole file.
TEST_F(ResumeE2E, ACutTransferResumesWithARangeAndChecksTheWholeFile) {
  proxy_->SetFault("/rev/1/data.bin", FaultRule::DropAfter(120000).Times(1));
  const auto cut = Fetch();
  EXPECT_NE(cut->errorKind(), kelvo::WebErrorKind::None);
  EXPECT_FALSE(stdfs::exists(Target()));
  const stdfs::path partial = kelvo::DownloadFile::PartialPath(Target());
  ASSERT_TRUE(stdfs::exists(partial));
  const auto kept = stdfs::file_size(partial);
  EXPECT_GT(kept, 0u);

  const auto resumed = Fetch();
  EXPECT_EQ(resumed->errorKind(), kelvo::WebErrorKind::None) << resumed->error();
  EXPECT_EQ(resumed->responseCode(), 206);
  EXPECT_EQ(resumed->downloadedBytes(), kSize - kept);
  EXPECT_EQ(resumed->downloadMd5(), Md5());
  EXPECT_TRUE(testing_support::ReadText(Target()) == Pattern());
  EXPECT_FALSE(stdfs::exists(partial));
  const auto requests = proxy_->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].range, "");
  EXPECT_EQ(requests[1].range, "bytes=" + std::to_string(kept) + "-");
}

// A partial answer that starts elsewhere than the range asked is refused and
// the kept bytes stay: without an expected digest (the app package) the
// misplaced bytes were appended and the file put in place as whole.
TEST_F(ResumeE2E, APartialAnswerThatStartsElsewhereIsRefused) {
  proxy_->SetFault("/rev/1/data.bin", FaultRule::DropAfter(120000).Times(1));
  EXPECT_NE(Fetch("/rev/1/data.bin", "")->errorKind(), kelvo::WebErrorKind::None);
  const stdfs::path partial = kelvo::DownloadFile::PartialPath(Target());
  ASSERT_TRUE(stdfs::exists(partial));
  const auto kept = stdfs::file_size(partial);

  proxy_->SetFault("/rev/1/data.bin", FaultRule::RangeFromStart().Times(1));
  const auto misplaced = Fetch("/rev/1/data.bin", "");
  EXPECT_EQ(misplaced->errorKind(), kelvo::WebErrorKind::Protocol) << misplaced->error();
  EXPECT_NE(misplaced->error().find("does not start at byte " + std::to_string(kept)), std::string::npos)
      << misplaced->error();
  EXPECT_FALSE(stdfs::exists(Target()));
  EXPECT_EQ(stdfs::file_size(partial), kept);

  const auto resumed = Fetch("/rev/1/data.bin", "");
  EXPECT_EQ(resumed->errorKind(), kelvo::WebErrorKind::None) << resumed->error();
  EXPECT_TRUE(testing_support::ReadText(Target()) == Pattern());
}

// Bytes that do not belong to the file (a stale partial, flipped bytes) fail
// the digest and are dropped, so the next attempt starts over and succeeds.
TEST_F(ResumeE2E, WrongBytesFailTheDigestAndAreNotResumedFrom) {
  testing_support::WriteText(kelvo::DownloadFile::PartialPath(Target()), "stale bytes of another revision");
  const auto spoiled = Fetch();
  EXPECT_EQ(spoiled->errorKind(), kelvo::WebErrorKind::Digest);
  EXPECT_FALSE(stdfs::exists(Target()));
  EXPECT_FALSE(stdfs::exists(kelvo::DownloadFile::PartialPath(Target())));

  proxy_->SetFault("/rev/1/data.bin", FaultRule::FlipBytes(5000).Times(1));
  EXPECT_EQ(Fetch()->errorKind(), kelvo::WebErrorKind::Digest);
  const auto clean = Fetch();
  EXPECT_EQ(clean->errorKind(), kelvo::WebErrorKind::None) << clean->error();
  EXPECT_TRUE(testing_support::ReadText(Target()) == Pattern());
}

// A kill between the last byte and the rename leaves the whole file kept:
// it is put in place without asking the server again.
TEST_F(ResumeE2E, AWholeKeptFileIsPutInPlaceWithoutARequest) {
  testing_support::WriteText(kelvo::DownloadFile::PartialPath(Target()), Pattern());
  const auto kept = Fetch();
  EXPECT_EQ(kept->errorKind(), kelvo::WebErrorKind::None) << kept->error();
  EXPECT_TRUE(testing_support::ReadText(Target()) == Pattern());
  EXPECT_TRUE(proxy_->Requests().empty());
  EXPECT_FALSE(stdfs::exists(kelvo::DownloadFile::PartialPath(Target())));
}

// A download left to the caller is checked but not in place until its
// Commit; dropped untaken it stays as the whole kept bytes, which the next
// request hands over without asking the server.
TEST_F(ResumeE2E, ADownloadLeftToTheCallerIsInPlaceOnlyAfterItsCommit) {
  testing_support::WriteText(Target(), "the old file");
  const auto fetchLeft = [] {
    auto request = kelvo::WebRequest::Get(proxy_->baseUrl() + "/rev/1/data.bin");
    request->SetResumableDownloadFile(Target(), Md5());
    request->SetCommitLeftToCaller(true);
    request->Send();
    EXPECT_TRUE(request->WaitBlocking(20));
    return request;
  };
  const auto dropped = fetchLeft();
  EXPECT_EQ(dropped->errorKind(), kelvo::WebErrorKind::None) << dropped->error();
  EXPECT_TRUE(dropped->TakeFinishedFile() != nullptr);  // and dropped at once
  EXPECT_EQ(testing_support::ReadText(Target()), "the old file");
  EXPECT_TRUE(testing_support::ReadText(kelvo::DownloadFile::PartialPath(Target())) == Pattern());
  EXPECT_EQ(proxy_->Requests().size(), 1u);

  const auto again = fetchLeft();
  EXPECT_EQ(again->errorKind(), kelvo::WebErrorKind::None) << again->error();
  EXPECT_EQ(proxy_->Requests().size(), 1u) << "the whole kept bytes need no request";
  std::unique_ptr<kelvo::DownloadFile> file = again->TakeFinishedFile();
  ASSERT_TRUE(file != nullptr);
  EXPECT_EQ(testing_support::ReadText(Target()), "the old file");
  ASSERT_TRUE(file->Commit(false)) << file->error();
  EXPECT_TRUE(testing_support::ReadText(Target()) == Pattern());
  EXPECT_FALSE(stdfs::exists(kelvo::DownloadFile::PartialPath(Target())));
}

TEST_F(ResumeE2E, RedirectsStayOnHttps) {
  proxy_->SetFault("/moved.bin", FaultRule::Redirect("/rev/1/data.bin"));
  const auto followed = Fetch("/moved.bin");
  EXPECT_EQ(followed->errorKind(), kelvo::WebErrorKind::None) << followed->error();
  EXPECT_TRUE(testing_support::ReadText(Target()) == Pattern());

  stdfs::remove(Target());
  proxy_->SetFault("/down.bin", FaultRule::RedirectToHttp());
  const auto refused = Fetch("/down.bin");
  EXPECT_NE(refused->errorKind(), kelvo::WebErrorKind::None);
  EXPECT_FALSE(stdfs::exists(Target()));
  for (const auto& request : proxy_->Requests()) EXPECT_NE(request.target, "/down.bin?plain") << request.target;
}

// A server that stops sending is given up on after the low-speed window,
// far inside the test's own deadline.
TEST_F(ResumeE2E, AStalledTransferEndsAtTheLowSpeedAbort) {
  proxy_->SetFault("/rev/1/data.bin", FaultRule::Stall(0, std::chrono::seconds(30)).Times(1));
  const auto start = std::chrono::steady_clock::now();
  const auto stalled = Fetch();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(stalled->errorKind(), kelvo::WebErrorKind::Timeout) << stalled->error();
  EXPECT_LT(took, std::chrono::seconds(15));
  EXPECT_FALSE(stdfs::exists(Target()));
}

}  // namespace
