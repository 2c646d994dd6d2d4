// The content folder tools/pack writes, served by nginx with tools/pack's own
// configuration: every address the shell asks for answers what it must.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "boot/HotUpdateData.h"
#include "support/files.h"
#include "support/nginx_server.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"

namespace stdfs = std::filesystem;
using namespace testing_support;

namespace {

// What one request gave. A status of 0 means the transfer itself failed, which matches no expected
// status; an empty cacheControl means the reply had no such header or an empty one.
struct Answer {
  long status = 0;
  std::string body;
  std::string cacheControl;
};

// libcurl hands over the body piece by piece, so this appends rather than assigns. The data has no
// terminating NUL, and returning another length than size * count would abort the transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// Called by libcurl once per complete header line, the status line included. Lines of no interest
// leave the target alone but still return their full length, or the transfer would stop.
size_t ReadCacheControl(char* data, size_t size, size_t count, void* target) {
  const std::string line(data, size * count);
  // HTTP/2 carries field names in lower case, HTTP/1.1 commonly capitalised. Both spellings are 14
  // characters with the colon, so "Cache-Control: no-store" leaves "no-store" once the space and
  // line end are trimmed.
  if (line.rfind("Cache-Control:", 0) == 0 || line.rfind("cache-control:", 0) == 0) {
    std::string value = line.substr(14);
    while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    *static_cast<std::string*>(target) = value;
  }
  return size * count;
}

// Fetches one address with a fresh handle, so nothing carries over between cases. Redirects are
// not followed, and an HTTP error still counts as a completed transfer, so a 404 reaches the
// caller as 404.
Answer Get(const std::string& url, const TestCertificates& certs) {
  Answer answer;
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_CAINFO, certs.caFile.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer.body);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, ReadCacheControl);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &answer.cacheControl);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  if (curl_easy_perform(easy) == CURLE_OK) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_easy_cleanup(easy);
  return answer;
}

// Returns the wait status of std::system, not the exit code: on Linux an exit code of 1 reads as
// 256. The callers therefore compare with 0 alone.
int RunCommand(const std::string& command) { return std::system(command.c_str()); }

// Wraps the arguments in single quotes without escaping, so an argument must not contain a single
// quote itself. Standard output is dropped, while error messages stay visible in the test log.
std::string PackCommand(const std::vector<std::string>& args) {
  std::string command = PACK_PATH;
  for (const auto& arg : args) command += " '" + arg + "'";
  return command + " >/dev/null";
}

// Publishes two revisions into the folder nginx serves, then requests a table of addresses and
// compares status, body and Cache-Control with the files on disk. It ends by following the served
// info to the revision it names.
TEST(PackContentServerE2E, EveryAddressTheShellAsksForAnswersFromTheRightRevision) {
  TempDir dir;
  const TestCertificates certs = MakeTestCertificates(dir / "tls");
  const stdfs::path game = stdfs::path(SHELL_SOURCE_DIR) / "game";
  const stdfs::path content = dir / "content";
  ASSERT_EQ(RunCommand("openssl genpkey -algorithm ed25519 -out '" + (dir / "key.pem").string() + "'"), 0);
  // The content server's address is only known once nginx listens: pack with
  // a placeholder host first, then again with the real one (the folder is
  // served from "/", so the files do not move).
  NginxServer nginx({dir / "nginx", content, certs, stdfs::path(SHELL_SOURCE_DIR) / "tools/pack/nginx.conf.in"});
  const std::string base = nginx.baseUrl() + "/";
  // Revision 102 is packed last, so the info names it, while rev/101 must survive the second run
  // for its case in the table.
  for (const char* revision : {"101", "102"}) {
    ASSERT_EQ(RunCommand(PackCommand({"--game", game.string(), "--content", content.string(), "--no-progress",
                                      "--revision", revision, "--server-url", base, "--channel", "2001", "--channel",
                                      "2001_beta", "--sign", (dir / "key.pem").string(), "--local-hotfix", "cards"})),
              0);
  }
  // The beta channel has its own info; revision 101 stays in place beside 102.
  WriteText(content / "version/upgrade/client_update_config/2001_beta.txt",
            ReadText(content / "version/upgrade/client_update_config/2001.txt") + " ");
  // Read after both runs, so this text names revision 102. The beta copy has one extra space,
  // which tells the two apart by body.
  const std::string info = ReadText(content / "version/upgrade/client_update_config/default.txt");
  const std::string infoPath = base + "version/upgrade/client_update_config";

  struct Case {
    std::string address;
    long status;
    std::string body;  // empty: not compared
    std::string cacheControl;
  } cases[] = {
      {infoPath + "?channel=2001", 200, info, "no-store"},
      {infoPath + "?channel=2001_beta", 200, info + " ", "no-store"},
      {infoPath + "?channel=7777", 200, info, "no-store"},  // no file of its own: the default
      {infoPath + "?channel=bad.value", 404, "", "no-store"},
      {infoPath + "?channel=..%2F..%2Fetc", 404, "", "no-store"},
      {infoPath + "?channel=a%20b", 404, "", "no-store"},
      {infoPath + "?channel=2001&x=1", 200, info, "no-store"},
      {infoPath + ".sig?channel=2001", 200, ReadText(content / "version/upgrade/client_update_config/2001.txt.sig"),
       "no-store"},
      {infoPath + ".sig?channel=7777", 200, ReadText(content / "version/upgrade/client_update_config/default.txt.sig"),
       "no-store"},
      {infoPath, 404, "", ""},
      {infoPath + "/cards/HotUpdate.txt", 200, info, "no-store"},
      {base + "rev/102/lua/Lua_MD5", 200, ReadText(content / "rev/102/lua/Lua_MD5"), "no-store"},
      {base + "rev/102/lua/Lua_MD5.sig", 200, ReadText(content / "rev/102/lua/Lua_MD5.sig"), "no-store"},
      {base + "rev/102/lua/Game.zip", 200, ReadText(content / "rev/102/lua/Game.zip"), ""},
      {base + "rev/101/lua/Game.zip", 200, ReadText(content / "rev/101/lua/Game.zip"), ""},
      {base + "rev/102/ab/android/Info.zip", 200, ReadText(content / "rev/102/ab/android/Info.zip"), "no-store"},
      {base + "rev/102/ab/android/AssetBundle.zip", 200, "", ""},
      {base + "rev/102/ab/android/language", 200, ReadText(content / "rev/102/ab/android/language"), ""},
      {base + "rev/102/ab/android/language.manifest", 200, "", ""},
      {base + "rev/103/lua/Lua_MD5", 404, "", "no-store"},
      {base + "rev/102/lua/", 404, "", ""},  // no folder listings
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const Answer got = Get(c.address, certs);
    EXPECT_EQ(got.status, c.status);
    // Compared as one boolean because a body can be a zip archive; a mismatch then prints the
    // size, not the binary content.
    if (!c.body.empty()) {
      EXPECT_TRUE(got.body == c.body) << got.body.size() << " bytes";
    }
    EXPECT_EQ(got.cacheControl, c.cacheControl);
  }
  // The addresses built from the info's own fields, not ones assembled by the test, must lead to
  // revision 102.
  const auto served = HotUpdateData::FromJson(Get(infoPath + "?channel=2001", certs).body);
  ASSERT_NE(served, nullptr);
  EXPECT_EQ(served->SvnVersion, 102);
  EXPECT_EQ(served->GetLuaPath(), base + "rev/102/lua/");
  EXPECT_EQ(Get(served->GetBundlePath() + "Info.zip", certs).status, 200);
  EXPECT_EQ(nginx.ErrorLog().find("[emerg]"), std::string::npos) << nginx.ErrorLog();
}

// The code stays -1 when the pipe could not be opened or the command was ended by a signal.
struct CommandOutput {
  int code = -1;
  std::string text;
};

// Folds stderr into stdout, so messages from both streams are searched in one text. The pipe is
// read to its end before pclose, which waits for the process and gives its wait status.
CommandOutput Capture(const std::string& command) {
  CommandOutput run;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.text.append(buffer, got);
  const int status = ::pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// pack --verify against the server: a good publication passes with the
// decision and the plan of a device a revision behind; a changed file, a
// missing manifest and a wrong key are each named.
TEST(PackContentServerE2E, VerifyCatchesAHalfUploadedOrMisSignedRevision) {
  TempDir dir;
  const TestCertificates certs = MakeTestCertificates(dir / "tls");
  const stdfs::path content = dir / "content";
  const std::string key = (dir / "key.pem").string(), publicKey = (dir / "key.pub.pem").string();
  ASSERT_EQ(RunCommand("openssl genpkey -algorithm ed25519 -out '" + key + "'"), 0);
  ASSERT_EQ(RunCommand("openssl pkey -in '" + key + "' -pubout -out '" + publicKey + "'"), 0);
  // The one difference between the two revisions: a script under lua/Game, so of the Lua archives
  // Game alone changes and the plan from 101 to 102 has one file.
  WriteText(dir / "changes/lua/Game/Changed.lua", "return 'revision 102'\n");
  NginxServer nginx({dir / "nginx", content, certs, stdfs::path(SHELL_SOURCE_DIR) / "tools/pack/nginx.conf.in"});
  const std::string base = nginx.baseUrl() + "/";
  const stdfs::path game = stdfs::path(SHELL_SOURCE_DIR) / "game";
  ASSERT_EQ(RunCommand(PackCommand({"--game", game.string(), "--content", content.string(), "--revision", "101",
                                    "--server-url", base, "--channel", "2001", "--sign", key})),
            0);
  // The minimum revision of 100 splits the decisions below: a device at 101 is offered newer data,
  // a device at 50 is under the minimum and must update.
  ASSERT_EQ(RunCommand(PackCommand({"--game", game.string(), "--overlay", (dir / "changes").string(), "--content",
                                    content.string(), "--revision", "102", "--min-revision", "100", "--server-url",
                                    base, "--channel", "2001", "--sign", key})),
            0);
  // Shared start of the commands below, which append to it. The 0.9 run gives --app-version a
  // second time, and its expected MustUpdateAPP needs the later value to count.
  const std::string verify = std::string(PACK_PATH) + " --verify '" + base + "version/upgrade/client_update_config' " +
                             "--channel 2001 --app-version 1.0.0 --ca-file '" + certs.caFile.string() + "'";

  const CommandOutput good = Capture(verify + " --public-key '" + publicKey + "' --at-revision 101");
  EXPECT_EQ(good.code, 0) << good.text;
  for (const char* says : {"the info: signature good", "the Lua list: signature good",
                           "the bundle list: signature good", "decision for app 1.0.0 at revision 101: HaveNewerData",
                           "download plan from revision 101: 1 file(s)", "  lua Game (", "pack: verified"}) {
    EXPECT_NE(good.text.find(says), std::string::npos) << says << "\n" << good.text;
  }
  // Revision 50 was not published, so there are no lists to compare with and the plan takes every
  // file. Without a public key the run is still expected to end with 0.
  const CommandOutput behind = Capture(verify + " --at-revision 50");
  EXPECT_EQ(behind.code, 0) << behind.text;
  EXPECT_NE(behind.text.find("MustHotUpdateData"), std::string::npos) << behind.text;
  EXPECT_NE(behind.text.find("its lists are not on the server: every file"), std::string::npos) << behind.text;
  const CommandOutput newer = Capture(verify + " --app-version 0.9");
  EXPECT_NE(newer.text.find("MustUpdateAPP"), std::string::npos) << newer.text;

  const stdfs::path archive = content / "rev/102/lua/Game.zip";
  // One extra byte changes the archive's MD5 while its list keeps the old one. The run must also
  // name the removed manifest, so verification has to go on after the first mismatch.
  WriteText(archive, ReadText(archive) + "x");
  stdfs::remove(content / "rev/102/ab/android/language.manifest");
  const CommandOutput broken = Capture(verify + " --at-revision 101");
  EXPECT_EQ(broken.code, 1) << broken.text;
  EXPECT_NE(broken.text.find("rev/102/lua/Game.zip: the MD5 differs from its list's"), std::string::npos)
      << broken.text;
  EXPECT_NE(broken.text.find("language.manifest: HTTP 404"), std::string::npos) << broken.text;

  const std::string otherKey = (dir / "other.pem").string(), otherPublic = (dir / "other.pub.pem").string();
  ASSERT_EQ(RunCommand("openssl genpkey -algorithm ed25519 -out '" + otherKey + "'"), 0);
  ASSERT_EQ(RunCommand("openssl pkey -in '" + otherKey + "' -pubout -out '" + otherPublic + "'"), 0);
  // The content is still damaged from the step above, so exit code 1 alone would prove little; the
  // message about the info's signature shows that the key was checked.
  const CommandOutput misSigned = Capture(verify + " --public-key '" + otherPublic + "'");
  EXPECT_EQ(misSigned.code, 1) << misSigned.text;
  EXPECT_NE(misSigned.text.find("the signature of the info"), std::string::npos) << misSigned.text;
  EXPECT_NE(misSigned.text.find("does not match"), std::string::npos) << misSigned.text;

  const CommandOutput wrongChannel = Capture(verify + " --channel 'bad.channel'");
  EXPECT_EQ(wrongChannel.code, 1) << wrongChannel.text;
  EXPECT_NE(wrongChannel.text.find("HTTP 404"), std::string::npos) << wrongChannel.text;

  // A list whose names every device refuses (fatal code 8) passed as verified.
  for (const char* name : {"../Escape", "Game?x=1", ""}) {
    SCOPED_TRACE(name);
    // Replaces the list with a single entry carrying the name under test. It is not signed again
    // and no public key is passed, so the run gets as far as judging the name.
    WriteText(
        content / "rev/102/lua/Lua_MD5",
        std::string(R"([{"name": ")") + name + R"(", "md5": "00000000000000000000000000000000", "size": "0.001"}])");
    const CommandOutput refused = Capture(verify + " --at-revision 101");
    EXPECT_EQ(refused.code, 1) << refused.text;
    EXPECT_NE(refused.text.find("is refused (a device stops with code 8)"), std::string::npos) << refused.text;
  }
}

}  // namespace
