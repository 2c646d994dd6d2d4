/*
 * Records handled exceptions twice, as a message in the engine log and as a JSON line appended to
 * a file in the cache folder. Init and EnableExceptionCapture only write to the log, so
 * ReportException depends on neither having run.
 */
#include "sdk/CrashReporter.h"

#include <ctime>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/app/application.h"
#include "engine/log/log.h"

namespace {

std::string UtcTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text, length);
}

}  // namespace

void CrashReporter::Init(const std::string&, bool debug) {
  // The app id is a build setting; it is not written to the log.
  kelvo::Log::Info(std::string("CrashReporter.Init(appId, debug=") + (debug ? "true" : "false") + ")");
}

void CrashReporter::EnableExceptionCapture() { kelvo::Log::Info("CrashReporter.EnableExceptionCapture()"); }

void CrashReporter::ReportException(const std::string& name, const std::string& message, const std::string& stack) {
  kelvo::Log::Info("CrashReporter.ReportException(" + name + "): " + message);
  const std::filesystem::path folder = kelvo::Application::temporaryCacheFolder();
  // The error code keeps a failed create from throwing; a folder that cannot be used shows up in
  // the stream check below.
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::ofstream out(folder / ReportFileName, std::ios::app | std::ios::binary);
  if (!out) {
    kelvo::Log::Error("CrashReporter: cannot write " + (folder / ReportFileName).string());
    return;
  }
  const nlohmann::json line = {{"name", name}, {"message", message}, {"stack", stack}, {"time", UtcTimeText()}};
  // With replace, bytes that are not valid UTF-8 become U+FFFD where the default would throw.
  // Newlines in a stack are escaped, so a report stays on one line.
  out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}
