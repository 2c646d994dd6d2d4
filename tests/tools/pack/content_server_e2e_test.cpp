// The content folder tools/pack writes, served by nginx with tools/pack's own
// configuration: every address the shell asks for answers what it must.

#include <curl/curl.h>
#include <gtest/gtest.h>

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

struct Answer {
  long status = 0;
  std::string body;
  std::string cacheControl;
};

size_t AppendBody(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

size_t ReadCacheControl(char* data, size_t size, size_t count, void* target) {
  const std::string line(data, size * count);
  if (line.rfind("Cache-Control:", 0) == 0 || line.rfind("cache-control:", 0) == 0) {
    std::string value = line.substr(14);
    while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    *static_cast<std::string*>(target) = value;
  }
  return size * count;
}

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

int RunCommand(const std::string& command) { return std::system(command.c_str()); }

std::string PackCommand(const std::vector<std::string>& args) {
  std::string command = PACK_PATH;
  for (const auto& arg : args) command += " '" + arg + "'";
  return command + " >/dev/null";
}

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
  for (const char* revision : {"101", "102"}) {
    ASSERT_EQ(RunCommand(PackCommand({"--game", game.string(), "--content", content.string(), "--no-progress", "--revision",
                               revision, "--server-url", base, "--channel", "2001", "--channel", "2001_beta",
                               "--sign", (dir / "key.pem").string(), "--local-hotfix", "cards"})),
              0);
  }
  // The beta channel has its own info; revision 101 stays in place beside 102.
  WriteText(content / "version/upgrade/client_update_config/2001_beta.txt",
            ReadText(content / "version/upgrade/client_update_config/2001.txt") + " ");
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
    if (!c.body.empty()) {
      EXPECT_TRUE(got.body == c.body) << got.body.size() << " bytes";
    }
    EXPECT_EQ(got.cacheControl, c.cacheControl);
  }
  const auto served = HotUpdateData::FromJson(Get(infoPath + "?channel=2001", certs).body);
  ASSERT_NE(served, nullptr);
  EXPECT_EQ(served->SvnVersion, 102);
  EXPECT_EQ(served->GetLuaPath(), base + "rev/102/lua/");
  EXPECT_EQ(Get(served->GetBundlePath() + "Info.zip", certs).status, 200);
  EXPECT_EQ(nginx.ErrorLog().find("[emerg]"), std::string::npos) << nginx.ErrorLog();
}

}  // namespace
