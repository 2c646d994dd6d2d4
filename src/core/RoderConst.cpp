/*
 * Decides which regional server the app uses and supplies the hot-update addresses. Script
 * overrides come before build settings. FirstUse computes the server code from the channel, the
 * stored preference and the phone's language, then writes it back, so the next computation finds
 * it stored. EnsureFirstUse lets several getters trigger that write, and firstUseDone stops it
 * from repeating after a success.
 */
#include "core/RoderConst.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include "core/AppData.h"
#include "core/BuildSettings.h"
#include "engine/prefs/prefs.h"
#include "ui/MultiLanguageUtil.h"

namespace {

// Becomes true only when SetString reports success, so a failed write is tried again at the next
// use.
bool firstUseDone = false;

// What a script assigned in place of a build setting.
std::optional<std::string> hostOverride;
std::optional<std::string> pathOverride;
std::optional<std::string> cdnInfoOverride;

// The cast to unsigned char matters: std::tolower is undefined for negative char values.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool IsOneOf(const std::string& value, std::initializer_list<const char*> choices) {
  return std::any_of(choices.begin(), choices.end(), [&](const char* choice) { return value == choice; });
}

std::string ComputeServerCode(const std::string& channelId) {
  return RoderConst::ChooseServerCode(channelId, kelvo::Prefs::GetString(RoderConst::ServerCodeKey),
                                      Lower(MultiLanguageUtil::GetSystemLanguageShort()));
}

std::string ComputeServerCode() {
  const LocalChannelData* channel = AppData::ChannelData();
  return ComputeServerCode(channel ? channel->ChannelID : "");
}

// A getter's use counts as the first use once the channel record is in; a
// choice made without it would fix the wrong server for every later run.
void EnsureFirstUse() {
  if (firstUseDone) return;
  if (const LocalChannelData* channel = AppData::ChannelData()) RoderConst::FirstUse(*channel);
}

}  // namespace

std::string RoderConst::HotUpdateURLHost() {
  EnsureFirstUse();
  return hostOverride ? *hostOverride : BuildSettings::Get("HotUpdateURLHost");
}

std::string RoderConst::HotUpdateURLPathSetting() {
  // An assigned path is returned even when empty; only an empty build setting falls back to the
  // constant.
  if (pathOverride) return *pathOverride;
  const std::string path = BuildSettings::Get("HotUpdateURLPath");
  return path.empty() ? std::string(HotUpdateURLPath) : path;
}

std::string RoderConst::CDNFolderURL() { return BuildSettings::Get("CDNFolderURL"); }

std::string RoderConst::CDNHotUpdateURL() {
  EnsureFirstUse();
  return cdnInfoOverride ? *cdnInfoOverride : BuildSettings::Get("CDNHotUpdateURL");
}

void RoderConst::SetHotUpdateURLHost(std::string host) { hostOverride = std::move(host); }
void RoderConst::SetHotUpdateURLPath(std::string path) { pathOverride = std::move(path); }
void RoderConst::SetCDNHotUpdateURL(std::string url) { cdnInfoOverride = std::move(url); }

void RoderConst::ResetSettingOverrides() {
  hostOverride.reset();
  pathOverride.reset();
  cdnInfoOverride.reset();
}

std::string RoderConst::GetServerCode() {
  EnsureFirstUse();
  return ComputeServerCode();
}

std::string RoderConst::ChooseServerCode(const std::string& channelId, const std::string& storedCode,
                                         const std::string& phoneLanguage) {
  // Fixed channels come before the stored code: "2001" gives pt even when es is stored. With
  // nothing stored, the language decides and the channel sets the default: for phone language
  // "en", "2004" gives es, while a channel named nowhere here gives pt.
  if (channelId == "2001") return "pt";
  if (channelId == "2003" || channelId == "1003") return "es";
  if (!storedCode.empty()) return storedCode;
  const std::string language = Lower(phoneLanguage);
  if (IsOneOf(channelId, {"2004", "1004", "2006", "2101", "2005", "1005"})) return language == "pt" ? "pt" : "es";
  return language == "es" ? "es" : "pt";
}

bool RoderConst::IsSupportASTC() {
  EnsureFirstUse();
  return false;
}

// Calls ComputeServerCode, not GetServerCode: that getter goes through EnsureFirstUse back into
// this method and would recurse while firstUseDone is false. Any result other than es is stored as
// pt.
void RoderConst::FirstUse(const LocalChannelData& channel) {
  if (firstUseDone) return;
  // Stored so that later runs keep the choice even when the phone's language
  // changes (the fixed channels still win).
  const std::string code = ComputeServerCode(channel.ChannelID) == "es" ? "es" : "pt";
  if (!kelvo::Prefs::IsOpen()) return;  // not fixed yet: the next use tries again
  firstUseDone = kelvo::Prefs::SetString(ServerCodeKey, code);
}

void RoderConst::ResetFirstUse() { firstUseDone = false; }
