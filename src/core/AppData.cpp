/*
 * Holds the one channel record of the process and loads it when first asked for. Loading and
 * setting both end by passing the stored record to RoderConst::FirstUse. A failed load stores
 * nothing, so a later request starts over.
 */
#include "core/AppData.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/Logger.h"
#include "boot/Localizable.h"
#include "core/DateTimeText.h"
#include "core/RoderConst.h"
#include "core/VarorAdiviz.h"
#include "res/ResourceManager.h"
#include "sdk/CrashReporter.h"

namespace {

std::optional<LocalChannelData> channelData;
// The resource loader may ask for the channel record while it starts up;
// such a nested request gets null instead of starting a second load.
bool loadingChannelData = false;

template <class T>
void ReadField(const nlohmann::json& object, const char* key, T& field) {
  // A missing key leaves the default, but a value of an incompatible type makes get throw, which
  // fails the whole record.
  const auto found = object.find(key);
  if (found != object.end()) field = found->get<T>();
}

void ReportLoadFailure(const std::exception& error) {
  VarorAdiviz::AbortErrorHandler(std::string(Localizable::InitFaild()) + "1");
  CrashReporter::ReportException("InitFaild", "AppData:" + LocalDateTimeText() + error.what(), "AppData.ChannelData");
  Logger::Error(std::string("AppData.ChannelData: ") + error.what());
}

}  // namespace

std::string LocalChannelData::ToString() const {
  const std::string moduleCtl = std::to_string(ModuleCtl);
  return " ChannelID: " + ChannelID + " \n Version:" + Version + "\n Branch:" + Branch +
         "\n Svn:" + std::to_string(Svn) + " \n ModuleControl:" + moduleCtl + "\n AppName:" + moduleCtl;
}

LocalChannelData LocalChannelData::FromJson(const std::string& text) {
  const nlohmann::json object = nlohmann::json::parse(text);
  if (!object.is_object()) throw std::runtime_error("the channel record is not a JSON object");
  LocalChannelData data;
  ReadField(object, "ChannelID", data.ChannelID);
  ReadField(object, "Version", data.Version);
  ReadField(object, "Branch", data.Branch);
  ReadField(object, "Svn", data.Svn);
  ReadField(object, "LuaVersion", data.LuaVersion);
  ReadField(object, "LuaSvnVersion", data.LuaSvnVersion);
  ReadField(object, "ModuleCtl", data.ModuleCtl);
  ReadField(object, "AppName", data.AppName);
  return data;
}

const LocalChannelData* AppData::ChannelData() {
  // The pointer refers to the stored record and stays good only until SetChannelData replaces or
  // clears it.
  if (channelData) return &*channelData;
  if (loadingChannelData) return nullptr;
  loadingChannelData = true;
  try {
    const std::string text = Marlo::ResourceManager::LoadTextAsset(ChannelResourcePath);
    if (text.empty()) throw std::runtime_error("the built-in resource \"Data/Channel\" is missing or empty");
    channelData = LocalChannelData::FromJson(text);
  } catch (const std::exception& error) {
    // The flag has to drop on the failure path too, or every later call would take the
    // nested-request exit and return null.
    loadingChannelData = false;
    ReportLoadFailure(error);
    return nullptr;
  }
  loadingChannelData = false;
  // The record is stored and the flag is down by now, so a request made from inside FirstUse gets
  // the record.
  RoderConst::FirstUse(*channelData);
  return &*channelData;
}

void AppData::SetChannelData(std::optional<LocalChannelData> data) {
  // Passing nothing clears the record, and the next ChannelData call reads the resource again.
  channelData = std::move(data);
  if (channelData) RoderConst::FirstUse(*channelData);
}
