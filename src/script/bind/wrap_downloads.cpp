// Downloads the scripts start: WWWFileUtil (texts, images and videos by URL
// with a local copy) and VersionManager (optional content groups).

#include <string>

#include "engine/core/transform.h"
#include "res/VersionManager.h"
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
      .Method("DownloadText", [](WWWFileUtil& self, const std::string& url) { self.DownloadText(url); }, {"url"})
      .Method("DownloadTexture",
              [](WWWFileUtil& self, const std::string& url, const std::string& nativePath) {
                self.DownloadTexture(url, nativePath);
              },
              {"url", "nativePath"})
      .Method("DownloadMP4",
              [](WWWFileUtil& self, const std::string& url, const std::string& localUrl) {
                self.DownloadMP4(url, localUrl);
              },
              {"url", "localUrl"})
      // A script's own routine (a handle, or the thread coroutine.start gave)
      // under the URL: RemoveDownloadCoroutine(url, true) then stops it.
      .Method("AddDownloadCoroutine",
              [](WWWFileUtil& self, const std::string& url, kelvo::RoutineHandle routine) {
                self.AddDownloadCoroutine(url, routine);
              },
              {"url", "routine"})
      .Method("RemoveDownloadCoroutine",
              [](WWWFileUtil& self, const std::string& url, bool stop) { self.RemoveDownloadCoroutine(url, stop); },
              {"url", "isStopCoroutine"})
      .Static("SetTextureFromCache",
              [](kelvo::gui::UITexture* widget, const std::string& nativePath) {
                return WWWFileUtil::SetTextureFromCache(widget, nativePath);
              },
              {"widget", "nativePath"})
      // ok, name = WWWFileUtil.ChangeURLToNative(url)
      .Static("ChangeURLToNative",
              [](const std::string& url, std::string& name) {
                auto [ok, flat] = WWWFileUtil::ChangeURLToNative(url);
                name = std::move(flat);
                return ok;
              },
              {"url"});
}

void RegisterVersionManager(lua_State* L) {
  using V = VersionManager;
  using Handler = std::function<void(float)>;
  Class<VersionManager>(L, "VersionManager")
      .Base<kelvo::Behaviour>()
      .Instance([] { return V::Instance(); })
      .StaticField("maxDownloadGroup", &V::maxDownloadGroup)
      .Method("Init", [](V& self) { return self.StartCoroutine(self.Init()); })
      .Static("SetDownloadURL", [](const std::string& url) { V::SetDownloadURL(url); }, {"downloadURL"})
      .Static("GetDownloadURL", [] { return V::GetDownloadURL(); })
      .Static("SetOfflineMode", [](bool offline) { V::SetOfflineMode(offline); }, {"isOffline"})
      .Static("UpdateVersionAsync", [] { return V::UpdateVersionAsync(); })
      .Static("GetDownloadData", [] { return V::GetDownloadData(); })
      .Static("SaveDownloadData", [](const std::string& data) { V::SaveDownloadData(data); }, {"data"})
      .Static("ClearDownloadData", [] { V::ClearDownloadData(); })
      .Static("AddGroupBuildInfo",
              [](const std::string& group, const std::string& build) { V::AddGroupBuildInfo(group, build); },
              {"group", "build"})
      .Static("GetBuildInfo", [](const std::string& group) { return V::GetBuildInfo(group); }, {"group"})
      .Static("AddGroupData",
              [](const std::string& group, const std::vector<std::string>& assets, bool isAuto) {
                V::AddGroupData(group, assets, isAuto);
              },
              {"group", "assets", "isAutoDownload"})
      .Static("InitDownloadStatus", [] { V::InitDownloadStatus(); })
      // The asset list and the manifest flag are accepted and not used: the
      // registered list is what downloads.
      .Static("Download", [](const std::string& group) { V::Download(group); }, {"group"})
      .Static("Download", [](const std::string& group, const std::vector<std::string>&, bool) { V::Download(group); },
              {"group", "assets", "updateManifest"})
      .Static("StopDownload", [](const std::string& group) { V::StopDownload(group); }, {"group"})
      .Static("PauseDownload", [](const std::string& group) { V::PauseDownload(group); }, {"group"})
      .Static("ResumeDownload", [](const std::string& group) { V::ResumeDownload(group); }, {"group"})
      .Static("IsDownloading", [](const std::string& group) { return V::IsDownloading(group); }, {"group"})
      .Static("IsDownloaded", [](const std::string& group) { return V::IsDownloaded(group); }, {"group"})
      .Static("GetDownloadProgress", [](const std::string& group) { return V::GetDownloadProgress(group); }, {"group"})
      .Static("IsAutoDownloadGroup", [](const std::string& group) { return V::IsAutoDownloadGroup(group); }, {"group"})
      .Static("GetRealDownloadProgress",
              [](const std::string& group, Handler handler) { V::GetRealDownloadProgress(group, std::move(handler)); },
              {"group", "downloadHandler"})
      .Static("Load", [](const std::string& path, const std::string& type) { return V::Load(path, type); },
              {"path", "type"})
      .Static("LoadTextAsset", [](const std::string& path) { return V::LoadTextAsset(path); }, {"path"})
      .Static("LoadAsync", [](const std::string& path, const std::string& type) { V::LoadAsync(path, type); },
              {"path", "type"})
      .Static("LoadAudioClip", [](const std::string& path) { return V::LoadAudioClip(path); }, {"path"})
      .Static("LoadAudioClipAsync", [](const std::string& path) { V::LoadAudioClipAsync(path); }, {"path"})
      .Static("LoadAndInstanceAsync", [](const std::string& path) { V::LoadAndInstanceAsync(path); }, {"path"})
      .Static("LoadUITexture", [](const std::string& path) { return V::LoadUITexture(path); }, {"path"})
      .Static("LoadUITextureAsync", [](const std::string& path) { V::LoadUITextureAsync(path); }, {"path"})
      .Static("LoadAndInstance", [](const std::string& path) { return V::LoadAndInstance(path); }, {"path"})
      .Static("LoadAndInstance",
              [](const std::string& path, kelvo::Transform* parent) { return V::LoadAndInstance(path, parent); },
              {"path", "parent"})
      .Static("LoadAndInstance",
              [](const std::string& path, const std::string& name) { return V::LoadAndInstance(path, name); },
              {"path", "name"})
      .Static("LoadAndInstance",
              [](const std::string& path, const std::string& name, kelvo::Transform* parent) {
                return V::LoadAndInstance(path, name, parent);
              },
              {"path", "name", "parent"})
      .Static("PlayAnimation",
              [](kelvo::GameObject* obj, const std::string& animationKey, const std::string& animationPath,
                 bool ignoreTimeScale) { V::PlayAnimation(obj, animationKey, animationPath, ignoreTimeScale); },
              {"obj", "animationKey", "animationPath", "ignoreTimeScale"})
      .Static("GetRealAssetPath", [](const std::string& path) { return V::GetRealAssetPath(path); }, {"path"})
      .StaticListener("InitCallBack", &V::InitCallBack, {"path", "asset"})
      .Static("UnloadAll", [](float waitTime) { V::UnloadAll(waitTime); }, {"waitTime"})
      .Static("GetDownloadSize",
              [](const std::string& group, Handler handler) { V::GetDownloadSize(group, std::move(handler)); },
              {"group", "downloadHandler"});
}

}  // namespace

void RegisterDownloadClasses(lua_State* L) {
  RegisterWWWFileUtil(L);
  RegisterVersionManager(L);
}

}  // namespace LuaFramework::bind
