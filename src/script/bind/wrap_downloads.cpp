// Downloads the scripts start: WWWFileUtil (texts, images and videos by URL
// with a local copy).

#include <string>

#include "res/WWWFileUtil.h"
#include "script/bind/BindCore.h"
#include "script/bind/Registrations.h"
#include "toolkit/UITexture.h"

namespace LuaFramework::bind {

namespace {

void RegisterWWWFileUtil(lua_State* L) {
  Class<WWWFileUtil>(L, "WWWFileUtil")
      .Factory([] { return WWWFileUtil::Instance(); })
      .Instance([] { return WWWFileUtil::Instance(); })
      .Method("DownloadText", [](WWWFileUtil& self, const std::string& url) { self.DownloadText(url); })
      .Method("DownloadTexture", [](WWWFileUtil& self, const std::string& url, const std::string& nativePath) {
        self.DownloadTexture(url, nativePath);
      })
      .Method("DownloadMP4", [](WWWFileUtil& self, const std::string& url, const std::string& localUrl) {
        self.DownloadMP4(url, localUrl);
      })
      // Scripts hold no engine routine handles: what they register is a
      // placeholder that a stop leaves alone.
      .Method("AddDownloadCoroutine", [](WWWFileUtil& self, const std::string& url) {
        self.AddDownloadCoroutine(url, kelvo::RoutineHandle());
      })
      .Method("RemoveDownloadCoroutine", [](WWWFileUtil& self, const std::string& url, bool stop) {
        self.RemoveDownloadCoroutine(url, stop);
      })
      .Static("SetTextureFromCache", [](kelvo::gui::UITexture* widget, const std::string& nativePath) {
        return WWWFileUtil::SetTextureFromCache(widget, nativePath);
      })
      // ok, name = WWWFileUtil.ChangeURLToNative(url)
      .Static("ChangeURLToNative", [](const std::string& url, std::string& name) {
        auto [ok, flat] = WWWFileUtil::ChangeURLToNative(url);
        name = std::move(flat);
        return ok;
      });
}

}  // namespace

void RegisterDownloadClasses(lua_State* L) { RegisterWWWFileUtil(L); }

}  // namespace LuaFramework::bind
