#pragma once
// The crash reporter. The outside service is not built yet; handled-exception
// reports are written to the engine log and appended as one JSON line each to
// "crash-reports.jsonl" in the cache folder, where developers and tests read them.

#include <string>

class CrashReporter {
 public:
  static void Init(const std::string& appId, bool debug);
  static void EnableExceptionCapture();
  static void ReportException(const std::string& name, const std::string& message, const std::string& stack);

  static constexpr const char* ReportFileName = "crash-reports.jsonl";
};
