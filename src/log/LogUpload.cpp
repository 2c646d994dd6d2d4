/*
 * Cuts a byte range out of a file and posts it, either as a multipart file part or inside a JSON
 * body. The caller first gets the bytes from ReadRange and then passes them to StartMultipart or
 * StartJson, which both hand their request to Start. No state is kept between calls.
 */
#include "log/LogUpload.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "base/CoroutineManager.h"
#include "base/Logger.h"
#include "base/ScriptPaths.h"
#include "engine/app/application.h"
#include "engine/web/web_request.h"
#include "net/http/VantorHttpClient.h"

namespace LogUpload {

namespace {

constexpr const char* kRangeError = "SendFileSegmentToServer error: start is less then 0 or end start more than end.";
constexpr const char* kMissingError = "SendFileSegmentToServer error: File not found.";
constexpr const char* kTooShortError = "SendFileSegmentToServer error: endindex more than file length.";

// Nothing is returned, so a caller learns the outcome only through the answer delivered under
// `id`.
void Start(const std::string& id, std::shared_ptr<kelvo::WebRequest> request) {
  Marlo::CoroutineManager::AddCoroutine(
      Marlo::Net::VantorHttpClient::getInstance()->request(id, std::move(request), false));
}

}  // namespace

std::optional<std::string> ReadRange(const std::string& path, std::int64_t start, std::int64_t end, bool logMissing) {
  // The range is checked before the path, so a bad range is reported even for a missing file. It
  // also guarantees that end - start is positive when the buffer is sized below.
  if (!RangeIsValid(start, end)) {
    Logger::Error(kRangeError);
    return std::nullopt;
  }
  const auto placed = ScriptPaths::Place(path, "SendFileSegmentToServer");
  if (!placed) return std::nullopt;
  std::error_code code;
  // A folder is not a regular file, so it is handled as missing.
  if (!std::filesystem::is_regular_file(placed->full, code)) {
    if (logMissing) Logger::Error(kMissingError);
    return std::nullopt;
  }
  std::ifstream in(placed->full, std::ios::binary);
  const auto length = std::filesystem::file_size(placed->full, code);
  // `end` is exclusive and may equal the length: in a file of 100 bytes, 40 to 100 reads 60 bytes,
  // while an end of 101 is refused.
  if (!in || code || static_cast<std::uint64_t>(end) > length) {
    Logger::Error(kTooShortError);
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(end - start), '\0');
  in.seekg(start);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.gcount() != static_cast<std::streamsize>(bytes.size())) {
    // The upload goes on with what was read.
    Logger::Error("SendFileSegmentToServer: reading \"" + path + "\" stopped after " + std::to_string(in.gcount()) +
                  " of " + std::to_string(bytes.size()) + " bytes");
    // The buffer was filled with zero bytes, so the unread tail is cut off to keep it out of the
    // upload.
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  }
  return bytes;
}

std::string UploadFileName(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  const auto first = name.find_first_not_of(" \t\r\n");
  // A path that ends with a separator, or a name of blanks only, gives an empty name.
  if (first == std::string::npos) return {};
  const auto last = name.find_last_not_of(" \t\r\n");
  return name.substr(first, last - first + 1);
}

void StartMultipart(const std::string& id, const std::string& url, const std::string& path,
                    const std::string& fieldName, std::string bytes) {
  Logger::Infor("send log success");
  std::vector<kelvo::WebRequest::MultipartPart> parts;
  parts.push_back({fieldName, std::move(bytes), UploadFileName(path), "multipart/form-data"});
  Start(id, kelvo::WebRequest::PostMultipart(url, std::move(parts)));
}

void StartJson(const std::string& id, const std::string& url, const std::string& account, const std::string& bytes) {
  // ordered_json keeps the order of insertion; the plain json type would sort the keys by name.
  nlohmann::ordered_json body;
  body["project"] = kelvo::Application::productName();
  body["account"] = account;
  body["content"] = bytes;
  // Log bytes may start or stop inside a UTF-8 sequence when a range cuts through it, and dump
  // would throw on that without the replace handler.
  auto request = kelvo::WebRequest::Post(
      url, body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), "application/json");
  Start(id, std::move(request));
}

}  // namespace LogUpload
