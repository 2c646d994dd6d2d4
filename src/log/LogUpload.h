#pragma once
// The byte-range uploads of GameLogUtil and ADLocalLog: the range is read
// from the file here and the request runs through the HTTP client's request
// routine on the routine host, whose answer reaches the scripts under the
// caller's id. Main thread only.

#include <cstdint>
#include <optional>
#include <string>

namespace LogUpload {

inline bool RangeIsValid(std::int64_t start, std::int64_t end) { return start >= 0 && start < end; }

// The bytes [start, end) of the script-given file `path` (confined to the
// app's folders), or nothing with the error log lines of the uploads.
// `logMissing`: whether a missing file is logged (the multipart forms) or
// refused silently.
std::optional<std::string> ReadRange(const std::string& path, std::int64_t start, std::int64_t end, bool logMissing);

// The file's own name: without folders, surrounding blanks trimmed.
std::string UploadFileName(const std::string& path);

// A "multipart/form-data" POST with one file part (field name, the file's
// own name, content type "multipart/form-data", the bytes).
void StartMultipart(const std::string& id, const std::string& url, const std::string& path,
                    const std::string& fieldName, std::string bytes);

// A JSON POST of {"project", "account", "content"} ("Content-Type:
// application/json"); content is the bytes read as UTF-8 (invalid
// sequences replaced).
void StartJson(const std::string& id, const std::string& url, const std::string& account, const std::string& bytes);

}  // namespace LogUpload
