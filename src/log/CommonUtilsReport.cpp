// Kept apart from CommonUtils.cpp so that only programs that report
// exceptions need the crash reporter linked in.
#include "log/CommonUtils.h"
#include "sdk/CrashReporter.h"

void CommonUtils::ReportException(const std::string& name, const std::string& message, const std::string& stackTrace) {
  CrashReporter::ReportException(name, message, stackTrace);
}
