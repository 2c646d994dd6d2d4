#include "log/DateUtils.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/ures.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

std::string Utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// ICU calls do nothing once their status holds a failure, so several can share one status and be
// checked once at the end. Warnings pass.
void Check(UErrorCode status, const char* what) {
  if (U_FAILURE(status)) throw std::runtime_error(std::string("DateUtils: ") + what + ": " + u_errorName(status));
}

// The host's zone as TZ says now (tzset first so libc agrees with ICU).
icu::TimeZone* HostZone() {
  ::tzset();
  // The caller owns the new zone; both callers hand it to an ICU object that adopts and deletes
  // it.
  return icu::TimeZone::detectHostTimeZone();
}

// UDate is a double in milliseconds. Converting before multiplying keeps large stamps from
// overflowing the integer.
UDate ToUDate(std::int64_t timeStamp) { return static_cast<UDate>(timeStamp) * 1000.0; }

// The culture named by a language tag, when ICU has data for it (its own or
// a parent's other than the root).
icu::Locale Culture(const std::string& areaName) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(areaName, status);
  // A tag such as "und" parses without error but has no language, so it is refused as well.
  if (areaName.empty() || U_FAILURE(status) || locale.isBogus() || locale.getLanguage()[0] == '\0') {
    throw CultureNotFoundException("Culture is not supported: \"" + areaName + "\"");
  }
  UErrorCode dataStatus = U_ZERO_ERROR;
  UResourceBundle* bundle = ures_open(nullptr, locale.getName(), &dataStatus);
  ures_close(bundle);
  // Falling back to a parent, as from a region to its language, gives a different warning and is
  // accepted. This one means that only the default or root data was found.
  if (U_FAILURE(dataStatus) || dataStatus == U_USING_DEFAULT_WARNING) {
    throw CultureNotFoundException("Culture is not supported: \"" + areaName + "\"");
  }
  return locale;
}

std::string FormatLocal(std::int64_t timeStamp, const std::string& pattern, const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(pattern), locale, status);
  Check(status, "bad date pattern");
  format.adoptTimeZone(HostZone());
  icu::UnicodeString text;
  format.format(ToUDate(timeStamp), text);
  return Utf8(text);
}

}  // namespace

std::string LocalDateTime::ToString() const {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
  return text;
}

LocalDateTime DateUtils::GetDateTime(std::int64_t timeStamp) {
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(HostZone(), status);
  Check(status, "no calendar");
  calendar.setTime(ToUDate(timeStamp), status);
  LocalDateTime local;
  // The extended year runs on through zero into negative years, where UCAL_YEAR would count within
  // an era.
  local.year = calendar.get(UCAL_EXTENDED_YEAR, status);
  // ICU counts months from 0, so January needs the 1.
  local.month = calendar.get(UCAL_MONTH, status) + 1;
  local.day = calendar.get(UCAL_DATE, status);
  local.hour = calendar.get(UCAL_HOUR_OF_DAY, status);
  local.minute = calendar.get(UCAL_MINUTE, status);
  local.second = calendar.get(UCAL_SECOND, status);
  // Both offsets are in milliseconds. One hour of zone plus one of summer time is 7200000, giving
  // 7200 seconds.
  local.utcOffsetSeconds = (calendar.get(UCAL_ZONE_OFFSET, status) + calendar.get(UCAL_DST_OFFSET, status)) / 1000;
  Check(status, "cannot read the local time");
  return local;
}

std::string DateUtils::ShortDatePattern(const std::string& areaName) {
  const icu::Locale locale = Culture(areaName);
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
  // The cast of a null pointer is null, so the test below covers both a failed creation and
  // another format class.
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
  if (simple == nullptr) throw std::runtime_error("DateUtils: no short date pattern for \"" + areaName + "\"");
  icu::UnicodeString pattern;
  simple->toPattern(pattern);
  return Utf8(pattern);
}

std::string DateUtils::MonthDayPattern(const std::string& areaName) {
  const icu::Locale locale = Culture(areaName);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  Check(status, "no pattern generator");
  const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"MMMMd"), status);
  Check(status, "no month-and-day pattern");
  return Utf8(pattern);
}

std::string DateUtils::TimeStamp2ShortDate(std::int64_t timeStamp, const std::string& areaName) {
  // For en-US "M/d/yy" becomes "M/d/yyyy" before the date is formatted.
  const std::string pattern = ConvertYearPattern(ShortDatePattern(areaName));
  return FormatLocal(timeStamp, pattern, Culture(areaName));
}

std::string DateUtils::TimeStamp2YMD(std::int64_t timeStamp, bool includeYear, const std::string& areaName) {
  if (includeYear) return TimeStamp2ShortDate(timeStamp, areaName);
  return FormatLocal(timeStamp, MonthDayPattern(areaName), Culture(areaName));
}

std::string DateUtils::GetMonthNames(const std::string& areaName) {
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(Culture(areaName), status);
  Check(status, "no month names");
  int32_t count = 0;
  // The array belongs to symbols, so the names are copied while it is alive. Standalone names are
  // the forms used without a day number, which differ in some languages.
  const icu::UnicodeString* months =
      symbols.getMonths(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::WIDE);
  std::string joined;
  // Some calendars list a thirteenth month; the limit keeps the result to twelve.
  for (int32_t i = 0; i < count && i < 12; ++i) {
    if (i > 0) joined += ",";
    joined += Utf8(months[i]);
  }
  return joined;
}

std::string DateUtils::ConvertYearPattern(const std::string& datePattern) {
  // Without this return a "yyyy" would match twice as "yy" and grow to eight letters.
  if (datePattern.empty() || datePattern.find("yyyy") != std::string::npos) return datePattern;
  std::string out;
  for (std::size_t i = 0; i < datePattern.size();) {
    // Near the end compare() sees just the characters left, so a last single "y" does not match
    // and is copied.
    if (datePattern.compare(i, 2, "yy") == 0) {
      out += "yyyy";
      i += 2;
    } else {
      out.push_back(datePattern[i++]);
    }
  }
  return out;
}
