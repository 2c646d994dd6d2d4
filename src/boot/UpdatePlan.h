#pragma once
// The plan of a data update: which Lua archives and bundles to download and
// which stored bundles to remove, from the server's file lists, the local
// version record and the list in force ("Info_Local").
//
// What changed is decided from the lists alone (names and digests); the
// size texts only feed the progress display and the free-space check. Names
// from the server are outside input: a name that could escape its folder,
// change a URL or overwrite one of the boot's own files is refused.
// Plain functions; any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "boot/VersionFiles.h"

struct FileStruct {
  enum FileType { Resource = 1, Lua = 2 };
  std::string name;  // a manifest's entry carries its bundle's name
  FileType type = Resource;
  float size = 0;  // megabytes (0 for manifests and removals)
  std::string md5;
  std::string serverPath;           // empty for removals
  std::filesystem::path localPath;  // the stored file; empty for Lua archives (they are unpacked)
  bool isManifest = false;
};

struct UpdatePlan {
  std::vector<FileStruct> downloadList;
  std::vector<FileStruct> removeList;
  float downloadTotalSize = 0;
};

namespace UpdatePlanning {

// A size text in megabytes: a finite, non-negative decimal using the whole
// text. Anything else counts 0, with the reason in `warning` (an empty text
// counts 0 without one).
float ParseSize(const std::string& text, std::string* warning = nullptr);

// "Info", "Info_Local", "AssetBundle", "Info_Version" and the stored forms of
// the two lists ("Info.assetbundle", "Info_Local.assetbundle").
bool IsReservedBundleName(const std::string& name);

// A name fit to be appended to a server folder's address and stored below
// a local folder: not empty, relative, no "..", no "?", "#", "%", "\",
// blanks or control characters.
bool IsSafeRemoteName(const std::string& name, std::string* why = nullptr);

// Appends the Lua archives whose digest differs from the local record.
// Throws std::runtime_error on a name that is not safe.
void AddLuaFiles(UpdatePlan& plan, const std::vector<FileVersionStruct>& serverList,
                 const VersionFiles::VersionRecord& record, const std::string& luaPath,
                 std::vector<std::string>* warnings = nullptr);

// Appends the removals of bundles that the list in force names and the
// server's list no longer does (the stored file and its ".manifest", never a
// reserved name), then the bundles (and manifests) whose digest differs from
// the record; "AssetBundle" comes as "AssetBundle.zip". Throws
// std::runtime_error on a server name that is unsafe or reserved, or that
// confines to nothing under `bundleDir`.
void AddBundleFiles(UpdatePlan& plan, const std::vector<FileVersionStruct>& serverList,
                    const std::vector<FileVersionStruct>* listInForce, const VersionFiles::VersionRecord& record,
                    const std::string& bundlePath, const std::filesystem::path& bundleDir,
                    std::vector<std::string>* warnings = nullptr);

// Whether two bundle lists name the same bundles with the same digests, in
// any order.
bool SameBundles(const std::vector<FileVersionStruct>& a, const std::vector<FileVersionStruct>& b);

}  // namespace UpdatePlanning
