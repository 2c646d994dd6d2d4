/*
 * Converts the hot-update info between JSON text and the fields of HotUpdateData, and joins the
 * fields into download addresses. FromJson reads each member through ReadMember, and one member of
 * the wrong type rejects the whole text. ToJson writes the same nine keys, so its output can be
 * read back.
 */
#include "boot/HotUpdateData.h"

#include <nlohmann/json.hpp>

#include "boot/VersionFiles.h"

namespace {

// Returns false only for a value of the wrong type. A missing or null member returns true and
// leaves `out` at its default.
template <class T>
bool ReadMember(const nlohmann::json& object, const char* key, T& out) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return true;
  if constexpr (std::is_same_v<T, int>) {
    const auto value = WholeNumber32(*found);
    if (!value) return false;
    out = *value;
  } else {
    if (!found->is_string()) return false;
    out = found->get<std::string>();
  }
  return true;
}

}  // namespace

// No slash is put after ServerURL, so it must bring its own: "base/" with "b7" and "android" gives
// "base/b7/android/".
std::string HotUpdateData::GetBundlePath() const { return ServerURL + BDicPath + "/" + osFolder + "/"; }

std::string HotUpdateData::GetLuaPath() const { return ServerURL + SDicPath + "/"; }

std::string HotUpdateData::ToString() const {
  return " MinVersion: " + MinVersion + " \n Version:" + Version + "\n ServerURL:" + ServerURL +
         "\n BDicPath:" + BDicPath + "\n SDicPath:" + SDicPath + "\n MinSvnVersion:" + std::to_string(MinSvnVersion) +
         "\n SvnVersion:" + std::to_string(SvnVersion) + "\n DownLoadURL:" + DownLoadURL + "\n ";
}

std::shared_ptr<HotUpdateData> HotUpdateData::FromJson(const std::string& text) {
  // The false turns off exceptions: malformed text gives a discarded value, which the is_object
  // test then turns into null.
  const nlohmann::json object = nlohmann::json::parse(text, nullptr, false);
  if (!object.is_object()) return nullptr;
  auto data = std::make_shared<HotUpdateData>();
  const bool ok = ReadMember(object, "MinVersion", data->MinVersion) && ReadMember(object, "Version", data->Version) &&
                  ReadMember(object, "MinSvnVersion", data->MinSvnVersion) &&
                  ReadMember(object, "SvnVersion", data->SvnVersion) &&
                  ReadMember(object, "DownLoadURL", data->DownLoadURL) &&
                  ReadMember(object, "ServerURL", data->ServerURL) && ReadMember(object, "BDicPath", data->BDicPath) &&
                  ReadMember(object, "SDicPath", data->SDicPath) && ReadMember(object, "VDic", data->VDic);
  return ok ? data : nullptr;
}

std::string HotUpdateData::ToJson() const {
  // ordered_json keeps the keys in the order they are set here, where plain json would sort them.
  nlohmann::ordered_json object;
  object["MinVersion"] = MinVersion;
  object["Version"] = Version;
  object["MinSvnVersion"] = MinSvnVersion;
  object["SvnVersion"] = SvnVersion;
  object["DownLoadURL"] = DownLoadURL;
  object["ServerURL"] = ServerURL;
  object["BDicPath"] = BDicPath;
  object["SDicPath"] = SDicPath;
  object["VDic"] = VDic;
  return object.dump(2) + "\n";
}
