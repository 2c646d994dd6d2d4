// Bodies streamed to files and the in-memory cap, against a real HTTP
// server on loopback.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/fs/fs.h"
#include "engine/web/download_file.h"
#include "engine/web/loopback_server.h"
#include "support/files.h"
#include "support/temp_dir.h"

using kelvo::WebErrorKind;
using kelvo::WebRequest;
using web_test::Gate;
using web_test::LoopbackServer;
using web_test::PumpUntil;
using web_test::PumpUntilDone;

namespace {

using testing_support::Md5Hex;

// Runs web requests against a loopback HTTP server and checks what they leave on disk, in memory
// and in the error text. The fixture registers routes that send a large body whole, cut short or
// held halfway, starts the server on its own thread, and gives each test a new folder and target
// path. A test sends a request and then pumps it on its own thread, because a transfer moves on
// only while it is pumped. Failure tests put an old file in place first, then compare both its
// content and the folder listing. The last two tests need no server.
constexpr std::size_t kBlobSize = 8 * 1024 * 1024;
// The blob is a whole number of pieces (8 MiB / 64 KiB = 128), and its midpoint is the start of
// piece 64. The handlers below rely on both: a fixed-size write never runs past the blob, and an
// exact comparison with the halfway offset does hit.
constexpr std::size_t kPiece = 64 * 1024;

// Bytes that are not all alike, so a misplaced or lost piece changes the digest.
std::string MakeBlob(std::size_t size) {
  std::string blob(size, '\0');
  std::uint32_t state = 12345;
  for (char& c : blob) {
    // Unsigned arithmetic wraps by definition, and the fixed seed gives the same blob on each run.
    state = state * 1103515245u + 12345u;
    // Takes the top byte because the low bits of such a generator repeat after short periods.
    c = static_cast<char>(state >> 24);
  }
  return blob;
}

// Every name in the folder (to see stray temporary files).
std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // directory_iterator gives no particular order, so sorting is what makes the list comparable
  // with a fixed one.
  std::sort(names.begin(), names.end());
  return names;
}

// A missing or unreadable file turns into a marker text, so a comparison fails with a readable
// value instead of dereferencing an empty optional.
std::string Content(const std::filesystem::path& file) { return kelvo::fs::ReadFile(file).value_or("<unreadable>"); }

class DownloadToFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& http = server_.http();
    // Sends the blob in pieces; `cutAt` (when set) drops the connection
    // there, `holdAt` waits for the gate there.
    const auto serve = [this](std::optional<std::size_t> cutAt, std::optional<std::size_t> holdAt) {
      // The offsets are captured by value because the handler runs on a server thread long after
      // serve has returned.
      return [this, cutAt, holdAt](const httplib::Request&, httplib::Response& response) {
        // The full size is announced up front, so a connection that closes early is seen by the
        // client as a short body, not as a normal end.
        response.set_content_provider(kBlobSize, "application/octet-stream",
                                      [this, cutAt, holdAt](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                        // Returning false makes httplib give up the response. For
                                        // /cut, pieces 0 to 63 go out (4 MiB) and the call at
                                        // offset 4194304 ends it.
                                        if (cutAt && offset >= *cutAt) return false;
                                        // The wait is bounded and its result ignored: if nobody
                                        // opens the gate, the handler just goes on sending.
                                        if (holdAt && offset == *holdAt) gate_.Wait();
                                        return sink.write(blob_.data() + offset, kPiece);
                                      });
      };
    };
    http.Get("/blob", serve(std::nullopt, std::nullopt));
    http.Get("/cut", serve(kBlobSize / 2, std::nullopt));
    http.Get("/held", serve(std::nullopt, kBlobSize / 2));
    http.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
      response.status = 404;
      response.set_content("nothing here", "text/plain");
    });
    http.Get("/small", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(std::string(4096, 's'), "application/octet-stream");
    });
    http.Get("/moved", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/blob");
      response.set_content("moved to /blob", "text/plain");
    });
    http.Get("/to-local-file", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("file:///etc/hostname");
    });
    server_.Start();
    folder_ = temp_ / "bundles";
    std::filesystem::create_directories(folder_);
    target_ = folder_ / "ui.assetbundle";
  }
  void TearDown() override {
    // Must come before Stop, which joins the server thread: a handler still held at the gate would
    // delay that until its own wait runs out.
    gate_.Open();
    server_.Stop();
    // The default cap is shared by all requests in the process, so a value set by one test would
    // otherwise reach the next.
    WebRequest::SetDefaultMaxBodyBytes(0);
  }

  // Returns with the request merely sent; the caller has to pump it before looking at the result.
  std::shared_ptr<WebRequest> Download(const std::string& path, std::string expectedMd5 = {}) {
    auto request = WebRequest::Get(server_.url(path));
    request->SetDownloadFile(target_, std::move(expectedMd5));
    request->Send();
    return request;
  }

  // Never changes after construction, so the server threads read it without a lock.
  const std::string blob_ = MakeBlob(kBlobSize);
  testing_support::TempDir temp_;
  std::filesystem::path folder_;
  std::filesystem::path target_;
  Gate gate_;
  // Declared last so that it is destroyed first: its destructor joins the server thread while the
  // gate and blob used by the handlers still exist.
  LoopbackServer server_;
};

TEST_F(DownloadToFileTest, LargeBodyLandsInTheFileNotInMemory) {
  ASSERT_TRUE(kelvo::fs::AtomicReplace(target_, "old bundle"));
  auto request = Download("/blob", Md5Hex(blob_));
  ASSERT_TRUE(PumpUntilDone(*request, std::chrono::seconds(60)));
  ASSERT_EQ(request->errorKind(), WebErrorKind::None) << request->error();
  EXPECT_TRUE(request->bytes().empty());
  EXPECT_EQ(request->downloadedBytes(), kBlobSize);
  EXPECT_EQ(request->downloadMd5(), Md5Hex(blob_));
  EXPECT_EQ(request->downloadFile(), target_);
  EXPECT_FLOAT_EQ(request->downloadProgress(), 1.0f);
  // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
  EXPECT_TRUE(Content(target_) == blob_) << "the file's bytes differ from the body";
  EXPECT_EQ(Entries(folder_), std::vector<std::string>{"ui.assetbundle"});
}

TEST_F(DownloadToFileTest, ExpectedDigestComparesWithoutRegardToCase) {
  std::string upper = Md5Hex(blob_);
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto request = Download("/blob", upper);
  ASSERT_TRUE(PumpUntilDone(*request, std::chrono::seconds(60)));
  EXPECT_EQ(request->errorKind(), WebErrorKind::None) << request->error();
  EXPECT_TRUE(Content(target_) == blob_);
}

// Every way a download can go wrong leaves the old file and nothing else.
TEST_F(DownloadToFileTest, FailedTransfersLeaveTheOldFileAndNoTemporaryFile) {
  struct Case {
    const char* name;
    const char* path;
    std::string expectedMd5;
    bool abortHalfway;
    // None does not mean success in this table: it marks a row that expects a network error,
    // whatever its exact kind, and whose errorPart is not checked.
    WebErrorKind kind;
    const char* errorPart;
    int redirectLimit = WebRequest::kDefaultRedirectLimit;
  };
  // The 16-digit row guards against a comparison that stops at the shorter string: a correct
  // prefix of the digest must still fail.
  const std::vector<Case> cases = {
      {"wrong digest", "/blob", std::string(32, '0'), false, WebErrorKind::Digest, "expected 000"},
      {"the right digest cut short", "/blob", Md5Hex(blob_).substr(0, 16), false, WebErrorKind::Digest, "expected"},
      {"connection dropped mid-body", "/cut", {}, false, WebErrorKind::None, ""},
      {"error status", "/missing", {}, false, WebErrorKind::HttpStatus, "404"},
      {"redirect not followed", "/moved", {}, false, WebErrorKind::Protocol, "302", 0},
      // Last: the server's handler stays held until the test ends.
      {"aborted mid-body", "/held", {}, true, WebErrorKind::Aborted, "aborted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from the same old file, so damage done by one row cannot hide in or spill
    // into the next.
    ASSERT_TRUE(kelvo::fs::AtomicReplace(target_, "old bundle"));
    auto request = WebRequest::Get(server_.url(c.path));
    request->SetDownloadFile(target_, c.expectedMd5);
    request->SetRedirectLimit(c.redirectLimit);
    request->Send();
    if (c.abortHalfway) {
      // The server stops at exactly this offset, so the abort hits a transfer that has real bytes
      // behind it and cannot have finished yet.
      ASSERT_TRUE(PumpUntil([&] { return request->downloadedBytes() >= kBlobSize / 2; }));
      request->Abort();
    }
    ASSERT_TRUE(PumpUntilDone(*request, std::chrono::seconds(60)));
    if (c.kind == WebErrorKind::None) {
      EXPECT_TRUE(request->isNetworkError()) << WebErrorKindName(request->errorKind()) << ": " << request->error();
    } else {
      EXPECT_EQ(request->errorKind(), c.kind) << request->error();
      EXPECT_NE(request->error().find(c.errorPart), std::string::npos) << request->error();
    }
    EXPECT_TRUE(Content(target_) == "old bundle");
    EXPECT_EQ(Entries(folder_), std::vector<std::string>{"ui.assetbundle"});
  }
}

TEST_F(DownloadToFileTest, ErrorPageStaysInMemoryAndNewTargetIsNotCreated) {
  auto request = Download("/missing");
  ASSERT_TRUE(PumpUntilDone(*request));
  EXPECT_EQ(request->errorKind(), WebErrorKind::HttpStatus);
  EXPECT_EQ(request->text(), "nothing here");
  // An empty listing rules out both a created target and a leftover temporary file.
  EXPECT_TRUE(Entries(folder_).empty());
}

// A folder this process cannot create files in. Root ignores permission
// bits, so it gets a folder on a read-only file system instead.
std::filesystem::path UnwritableFolder(const std::filesystem::path& parent) {
  const auto folder = parent / "read-only";
  std::filesystem::create_directories(folder);
  ::chmod(folder.c_str(), 0555);
  const auto probe = folder / "probe";
  // Actually creating a file is the test, since the mode bits alone do not tell whether this user
  // is bound by them.
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return folder;
  ::close(fd);
  ::unlink(probe.c_str());
  // procfs lets nobody create files there, root included.
  return "/proc/self";
}

TEST_F(DownloadToFileTest, UnwritableFolderFailsAtOnceWithTheReason) {
  const auto folder = UnwritableFolder(temp_.path());
  auto request = WebRequest::Get(server_.url("/blob"));
  request->SetDownloadFile(folder / "ui.assetbundle");
  request->Send();
  // Checked without any pumping: the failure has to surface inside Send, before a transfer starts.
  EXPECT_TRUE(request->isDone());
  EXPECT_EQ(request->errorKind(), WebErrorKind::File);
  EXPECT_NE(request->error().find((folder / "ui.assetbundle").string()), std::string::npos) << request->error();
  EXPECT_EQ(WebRequest::ActiveCount(), 0u);
  EXPECT_FALSE(std::filesystem::exists(folder / "ui.assetbundle"));
  ::chmod((temp_ / "read-only").c_str(), 0755);
}

// The file-size limit makes writes fail part-way, as a full disk would.
TEST_F(DownloadToFileTest, WriteFailureMidTransferKeepsTheOldFile) {
  ASSERT_TRUE(kelvo::fs::AtomicReplace(target_, "old bundle"));
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // The default action of SIGXFSZ ends the process; once ignored, a write past the limit fails
  // with EFBIG instead.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit drops, to 2 MiB of the 8 MiB body. Lowering the hard limit could not be
  // undone without privileges.
  small.rlim_cur = kBlobSize / 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto request = Download("/blob");
  // Kept in a variable and asserted later, because a failing ASSERT returns at once and would
  // leave the limit on for the rest of the process.
  const bool done = PumpUntilDone(*request, std::chrono::seconds(60));
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previousHandler);
  ASSERT_TRUE(done);
  EXPECT_EQ(request->errorKind(), WebErrorKind::File) << request->error();
  EXPECT_NE(request->error().find("cannot write"), std::string::npos) << request->error();
  EXPECT_TRUE(Content(target_) == "old bundle");
  EXPECT_EQ(Entries(folder_), std::vector<std::string>{"ui.assetbundle"});
}

TEST_F(DownloadToFileTest, InMemoryBodiesHaveACap) {
  struct Case {
    std::uint64_t defaultCap;  // 0 = the built-in default
    std::uint64_t requestCap;  // 0 = the default
    WebErrorKind kind;
  };
  // The body is 4096 bytes, so the rows pin the edge: a cap of 4096 passes and 4095 fails. The
  // last two show that a request's own cap overrides the default in force, here 8192 over 1000.
  for (const Case& c :
       {Case{0, 0, WebErrorKind::None}, Case{0, 4096, WebErrorKind::None}, Case{0, 4095, WebErrorKind::BodyTooLarge},
        Case{1000, 0, WebErrorKind::BodyTooLarge}, Case{1000, 8192, WebErrorKind::None}}) {
    SCOPED_TRACE(std::to_string(c.defaultCap) + "/" + std::to_string(c.requestCap));
    WebRequest::SetDefaultMaxBodyBytes(c.defaultCap);
    auto request = WebRequest::Get(server_.url("/small"));
    request->SetMaxBodyBytes(c.requestCap);
    request->Send();
    ASSERT_TRUE(PumpUntilDone(*request));
    EXPECT_EQ(request->errorKind(), c.kind) << request->error();
    if (c.kind == WebErrorKind::None) {
      EXPECT_EQ(request->bytes().size(), 4096u);
    } else {
      EXPECT_NE(request->error().find("in-memory limit"), std::string::npos) << request->error();
    }
  }
}

TEST_F(DownloadToFileTest, RedirectToAnotherSchemeIsRefused) {
  auto request = WebRequest::Get(server_.url("/to-local-file"));
  request->Send();
  ASSERT_TRUE(PumpUntilDone(*request));
  EXPECT_TRUE(request->isNetworkError()) << WebErrorKindName(request->errorKind());
  // Had the redirect been followed, the local file's content would show up here.
  EXPECT_TRUE(request->bytes().empty());
}

TEST(WebRequestOptions, RefusedOptionFailsTheRequestWithItsName) {
  // libcurl refuses strings longer than 8 MB.
  auto request = WebRequest::Get("http://127.0.0.1/" + std::string(9 * 1024 * 1024, 'a'));
  request->Send();
  // The URL is refused while the request is being set up, so Send alone finishes it and no pumping
  // is needed.
  EXPECT_TRUE(request->isDone());
  EXPECT_EQ(request->errorKind(), WebErrorKind::Protocol);
  EXPECT_NE(request->error().find("cannot set the request's URL"), std::string::npos) << request->error();
  EXPECT_EQ(WebRequest::ActiveCount(), 0u);
}

TEST(DownloadFileTest, ExistingTargetKeepsItsModeAndDiscardRemovesTheTemporaryFile) {
  testing_support::TempDir temp;
  const auto target = temp / "secret.bin";
  ASSERT_TRUE(kelvo::fs::AtomicReplaceWithMode(target, "old", 0600));

  kelvo::DownloadFile discarded;
  ASSERT_TRUE(discarded.Open(target));
  ASSERT_TRUE(discarded.Write("partial"));
  EXPECT_TRUE(std::filesystem::exists(discarded.tempPath()));
  discarded.Discard();
  EXPECT_EQ(Entries(temp.path()), std::vector<std::string>{"secret.bin"});

  kelvo::DownloadFile file;
  ASSERT_TRUE(file.Open(target));
  ASSERT_TRUE(file.Write("new "));
  ASSERT_TRUE(file.Write("content"));
  // Written bytes must stay out of the target until Commit.
  EXPECT_TRUE(Content(target) == "old");
  ASSERT_TRUE(file.Commit()) << file.error();
  // The digest covers both writes in order, as if they had been one.
  EXPECT_EQ(file.md5(), Md5Hex("new content"));
  EXPECT_EQ(Content(target), "new content");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // The mask drops the file-type bits. A replacement created with ordinary permissions would show
  // up here as, say, 0644 and expose a private file.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(Entries(temp.path()), std::vector<std::string>{"secret.bin"});
}

}  // namespace
