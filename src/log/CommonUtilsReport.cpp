// Kept apart from CommonUtils.cpp so that only programs that report
// exceptions need the crash reporter linked in.
#include <string>

#include "log/CommonUtils.h"

// The crash-report service (src/sdk).
class CrashReporter {
 public:
  static void ReportException(const std::string& name, const std::string& message, const std::string& stack);
};

void CommonUtils::ReportException(const std::string& name, const std::string& message, const std::string& stackTrace) {
  CrashReporter::ReportException(name, message, stackTrace);
}
