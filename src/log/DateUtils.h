#pragma once
// Date texts from Unix time stamps (seconds) in a given culture, with ICU's
// culture data. The local time zone is the host's, read on every call, so a
// change of TZ (setenv + tzset) takes effect at once.
//
// A culture is named by a language tag ("es-ES", "pt-BR", "en-US", "es").
// A name that is malformed or that ICU has no data for raises
// CultureNotFoundException.

#include <cstdint>
#include <stdexcept>
#include <string>

class CultureNotFoundException : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A local date and time (Gregorian calendar).
struct LocalDateTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int utcOffsetSeconds = 0;  // of the local zone at that instant
  // "yyyy-MM-dd HH:mm:ss"
  std::string ToString() const;
};

class DateUtils {
 public:
  // The instant 1970-01-01 00:00 UTC + timeStamp seconds, in local time.
  static LocalDateTime GetDateTime(std::int64_t timeStamp);
  // The local date of the stamp in the culture's short date pattern widened
  // to four-digit years; without the year, the culture's month-and-day form.
  static std::string TimeStamp2YMD(std::int64_t timeStamp, bool includeYear, const std::string& areaName);
  static std::string TimeStamp2ShortDate(std::int64_t timeStamp, const std::string& areaName);
  // The culture's twelve month names joined with ",".
  static std::string GetMonthNames(const std::string& areaName);
  // An empty pattern or one holding "yyyy" is kept; otherwise every "yy"
  // becomes "yyyy".
  static std::string ConvertYearPattern(const std::string& datePattern);
  // The culture's short date pattern, as ICU gives it.
  static std::string ShortDatePattern(const std::string& areaName);
  // The culture's month-and-day pattern.
  static std::string MonthDayPattern(const std::string& areaName);
};
