// Date and time routines on TDateTime (days since 1899-12-30).
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "rtl/SysUtils.h"
#include "rtl/Types.h"

constexpr TDateTime MSecsPerDay = 86400000.0;
// Day number of 1899-12-30 counted from 0001-01-01 (day 1).
constexpr int32_t DateDelta = 693594;

inline bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}
int DaysInAMonth(int year, int month);
// Invalid parts raise EConvertError "Argumento de data/hora inválido".
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);

namespace qv_dates {
inline constexpr int MonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                         {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
// Days of the year before each month.
inline constexpr int DaysBeforeMonth[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};
// Day number counted from 0001-01-01 (day 1) of a valid date.
inline int32_t DayNumber(int year, int month, int day) {
    const int d = DaysBeforeMonth[IsLeapYear(year)][month - 1] + day;
    const int y = year - 1;
    return y * 365 + y / 4 - y / 100 + y / 400 + d;
}
}  // namespace qv_dates

// Servers' dates and times are encoded for every row read: inline.
inline bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > qv_dates::MonthDays[IsLeapYear(year)][month - 1])
        return false;
    date = qv_dates::DayNumber(year, month, day) - DateDelta;
    return true;
}
inline bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time) {
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 ||
        msec > 999)
        return false;
    time = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDay;
    return true;
}
// A moment outside the calendar raises EConvertError.
void DecodeDate(TDateTime date, int& year, int& month, int& day);
void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour,
                    int& min, int& sec, int& msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime date);
TDateTime IncMonth(TDateTime date, int months = 1);
int YearOf(TDateTime date);
int MonthOf(TDateTime date);
int DayOf(TDateTime date);

// The moment Now(), Date() and Time() read: the system clock's, or the one
// a clock set here gives (a test's fixed moment). An empty clock restores the
// system's.
TDateTime Now();
TDateTime Date();
TDateTime Time();
void SetClock(std::function<TDateTime()> clock);
TDateTime SystemNow();

// A moment as a count of days on one straight line, and back. Before
// 1899-12-30 a TDateTime keeps the day below zero and the time of day as a
// fraction counting forward from its midnight (-1.25 is 1899-12-29 06:00,
// which lies at -0.75 on the line), sums, differences and comparisons of
// moments are taken on the line: -1.25 plus two days is 1.25 (1899-12-31
// 06:00), where the plain sum 0.75 is 1899-12-30 18:00.
inline double DateTimeToDays(TDateTime value) {
    if (!(value < 0)) return value;
    const double day = std::trunc(value);
    return day + (day - value);
}
inline TDateTime DaysToDateTime(double days) {
    if (!(days < 0)) return days;
    const double day = std::floor(days);
    const double time = days - day;
    // A moment a rounding short of a midnight is that midnight.
    if (time >= 1) return day + 1;
    return day - time;
}

// Day number since 0001-01-01 (+1) and milliseconds since midnight.
struct TTimeStamp {
    int32_t Time = 0;  // milliseconds since midnight
    int32_t Date = 0;  // 1899-12-30 is 693594
};
// The calendar holds 0001-01-01 00:00 to 9999-12-31 23:59:59.999: a moment
// is inside it when it lies strictly between these two day numbers.
constexpr TDateTime MinDateTimeBound = -693594.0;
constexpr TDateTime MaxDateTimeBound = 2958466.0;
// Raises EConvertError "Argumento de data/hora inválido".
[[noreturn]] void RaiseDateTimeOutOfRange();
// A moment outside the calendar (or no number) raises EConvertError.
inline void CheckDateTimeRange(TDateTime value) {
    if (!(value > MinDateTimeBound && value < MaxDateTimeBound)) RaiseDateTimeOutOfRange();
}
// The whole milliseconds of a moment from 1899-12-30, rounded half away
// from zero: a moment of the calendar's last day that would round to the
// midnight after it (9999-12-31 23:59:59.9996 and on) is kept at the last
// millisecond the calendar holds, 23:59:59.999, so that no year 10000 is
// shown or stored. So too a time of day alone (a moment of the scale's
// first day) past its last millisecond (23:59:59.9999): it is the day's end,
// not the next day's midnight, which would show as 00:00:00.
inline int64_t KeptInCalendar(int64_t msecs, TDateTime value) {
    constexpr int64_t calendarEnd = static_cast<int64_t>(MaxDateTimeBound) * 86400000;
    if (msecs == 86400000 && value < 1) return msecs - 1;
    return msecs == calendarEnd && value < MaxDateTimeBound ? msecs - 1 : msecs;
}
inline int64_t DateTimeToRoundedMSecs(TDateTime value) {
    return KeptInCalendar(std::llround(value * MSecsPerDay), value);
}
// A moment a server holds finer than a millisecond, past its day's last
// millisecond (23:59:59.9995 to .9999), as that millisecond: rounded, it
// would be the next day's midnight. A moment within a twentieth of a
// millisecond of that midnight (the float error of a sum, a hair short of
// it) is left to round there; so is every other moment.
inline TDateTime KeptInItsDay(TDateTime value) {
    constexpr int64_t msecsPerDay = 86400000;
    if (!(value > -2e9 && value < 2e9)) return value;
    const int64_t ms = DateTimeToRoundedMSecs(value);
    if (ms == 0 || ms % msecsPerDay != 0) return value;
    // Short of the midnight towards the day the moment lies in: below it
    // from 1899-12-30 on, above it before.
    const double shortBy = ms > 0 ? static_cast<double>(ms) - value * MSecsPerDay
                                  : value * MSecsPerDay - static_cast<double>(ms);
    if (!(shortBy >= 0.05)) return value;
    return static_cast<TDateTime>(ms > 0 ? ms - 1 : ms + 1) / MSecsPerDay;
}
// A moment whose day number a time stamp cannot hold (or no number) raises
// EConvertError.
inline void CheckTimeStampRange(TDateTime value) {
    if (!(value > -2e9 && value < 2e9)) RaiseDateTimeOutOfRange();
}
// Field reads and writes convert every moment through these: inline. A
// moment beyond the time stamp's day numbers raises EConvertError.
inline TTimeStamp DateTimeToTimeStamp(TDateTime value) {
    CheckTimeStampRange(value);
    constexpr int64_t msecsPerDay = 86400000;
    const int64_t ms = DateTimeToRoundedMSecs(value);
    TTimeStamp ts;
    ts.Date = static_cast<int32_t>(DateDelta + ms / msecsPerDay);
    ts.Time = static_cast<int32_t>((ms < 0 ? -ms : ms) % msecsPerDay);
    // Before 1899-12-30 the time is taken from the day: one rounded up to
    // the day's end is the next day's midnight, not the day's before.
    if (ms < 0 && ts.Time == 0 && static_cast<double>(ms / msecsPerDay) < std::trunc(value))
        ts.Date += 2;
    return ts;
}
inline TDateTime TimeStampToDateTime(const TTimeStamp& ts) {
    constexpr int64_t msecsPerDay = 86400000;
    int64_t ms = static_cast<int64_t>(ts.Date - DateDelta) * msecsPerDay;
    ms = ms >= 0 ? ms + ts.Time : ms - ts.Time;
    return static_cast<TDateTime>(ms) / MSecsPerDay;
}
// Milliseconds since the origin of the time stamps.
inline double TimeStampToMSecs(const TTimeStamp& ts) {
    return static_cast<double>(ts.Date) * MSecsPerDay + ts.Time;
}
// A count whose day number a time stamp cannot hold (or no number) raises
// EConvertError, as DateTimeToTimeStamp does for such a moment.
inline TTimeStamp MSecsToTimeStamp(double msecs) {
    double days = std::floor(msecs / MSecsPerDay);
    CheckTimeStampRange(days - DateDelta);
    double time = msecs - days * MSecsPerDay;
    // The quotient of a count just short of a whole day may round up to it.
    if (time < 0) {
        days -= 1;
        time += MSecsPerDay;
    }
    TTimeStamp ts;
    ts.Date = static_cast<int32_t>(days);
    ts.Time = static_cast<int32_t>(time);
    return ts;
}
// TimeStampToMSecs(DateTimeToTimeStamp(value)): from 1899-12-30 on, the
// milliseconds of the moment plus those of the origin, without the stamp.
inline double DateTimeToMSecs(TDateTime value) {
    CheckTimeStampRange(value);
    const int64_t ms = DateTimeToRoundedMSecs(value);
    if (ms >= 0) return static_cast<double>(ms + int64_t{DateDelta} * 86400000);
    return TimeStampToMSecs(DateTimeToTimeStamp(value));
}
// TimeStampToDateTime(MSecsToTimeStamp(msecs)): for a whole number of
// milliseconds from the origin on, those past it in days, without the stamp.
inline TDateTime MSecsToDateTime(double msecs) {
    constexpr double origin = DateDelta * MSecsPerDay;
    if (msecs >= origin && msecs < 1e15) {
        const double whole = static_cast<double>(static_cast<int64_t>(msecs));
        if (whole == msecs) return (whole - origin) / MSecsPerDay;
    }
    return TimeStampToDateTime(MSecsToTimeStamp(msecs));
}

// The platform's picture: d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy
// h hh n nn s ss z zzz t tt c am/pm a/p ampm "/" ":" and quoted literals.
std::string FormatDateTime(std::string_view format, TDateTime value);
std::string FormatDateTime(std::string_view format, TDateTime value,
                           const TFormatSettings& settings);
std::string DateToStr(TDateTime value);
std::string TimeToStr(TDateTime value);
std::string DateTimeToStr(TDateTime value);
std::string DateToStr(TDateTime value, const TFormatSettings& settings);
std::string TimeToStr(TDateTime value, const TFormatSettings& settings);
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings);
// Reads dates in the order of the settings' short date format; bad text raises
// EConvertError "'%s' não é uma data válida" (hora / data e hora for the others).
TDateTime StrToDate(std::string_view s);
TDateTime StrToDate(std::string_view s, const TFormatSettings& settings);
TDateTime StrToTime(std::string_view s);
TDateTime StrToTime(std::string_view s, const TFormatSettings& settings);
TDateTime StrToDateTime(std::string_view s);
TDateTime StrToDateTime(std::string_view s, const TFormatSettings& settings);
bool TryStrToDate(std::string_view s, TDateTime& value, const TFormatSettings& settings);
bool TryStrToTime(std::string_view s, TDateTime& value, const TFormatSettings& settings);
bool TryStrToDateTime(std::string_view s, TDateTime& value, const TFormatSettings& settings);
TDateTime StrToDateDef(std::string_view s, TDateTime def);
