/*
 * Builds, takes apart, formats and parses date-time values held as one number: whole days counted
 * from 1899-12-30, with the time of day as the fraction. Decoding goes through
 * DateTimeToTimeStamp, which splits a value into a day number and milliseconds since midnight.
 * Formatting decodes a value once into TDateParts, then walks a picture string that can expand
 * into the pictures held in the settings. Parsing runs a TScanner cursor over the text, with
 * separators, field order and am/pm words taken from the same settings. Before day 0 the fraction
 * is subtracted rather than added, so code that joins a date and a time must check the sign.
 */
#include "rtl/DateUtils.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace {

using qv_dates::MonthDays;

[[noreturn]] void RaiseDateTimeError() { throw EConvertError("Argumento de data/hora inválido"); }

// The civil date of a day number (day 1 = 0001-01-01).
void CivilDate(int32_t dayNumber, int& year, int& month, int& day) {
    // Days counted from 0000-03-01, the start of a 400-year era.
    int64_t z = static_cast<int64_t>(dayNumber) + 305;
    // Rounds the era down for negative z too, since C++ division would round towards zero. An era
    // is 400 years, or 146097 days.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Takes out the leap days passed so far in the era, so that dividing by 365 gives a year of
    // the era from 0 to 399.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, which puts the leap day at the end of the year. Five months
    // from March span 153 days, hence the 153 and 5 here and in the day below. Day number 1 gives
    // doy 306, mp 10, and so January 1.
    int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close a year that began in March, so they belong to the next civil
    // year.
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

void RaiseDateTimeOutOfRange() { RaiseDateTimeError(); }

int DaysInAMonth(int year, int month) {
    // Must come before the table lookup, which a month outside 1 to 12 would index out of bounds.
    if (month < 1 || month > 12) RaiseDateTimeError();
    return MonthDays[IsLeapYear(year)][month - 1];
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime d;
    if (!TryEncodeDate(year, month, day, d)) RaiseDateTimeError();
    return d;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    TDateTime t;
    if (!TryEncodeTime(hour, min, sec, msec, t)) RaiseDateTimeError();
    return t;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
    TDateTime date = EncodeDate(year, month, day);
    TDateTime time = EncodeTime(hour, min, sec, msec);
    // Before 1899-12-30 the time still counts forward from midnight:
    // -1.25 is 1899-12-29 06:00.
    return date >= 0 ? date + time : date - time;
}

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
    CheckDateTimeRange(date);
    TTimeStamp ts = DateTimeToTimeStamp(date);
    // A day before 0001-01-01 gives zeros for all three parts instead of an exception, so callers
    // must be ready for month 0.
    if (ts.Date <= 0) {
        year = month = day = 0;
        return;
    }
    CivilDate(ts.Date, year, month, day);
}

void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec) {
    CheckDateTimeRange(time);
    // Milliseconds since midnight; each step below takes out one unit and keeps the rest. 45296789
    // gives 12 hours, 34 minutes, 56 seconds and 789 milliseconds.
    int32_t ms = DateTimeToTimeStamp(time).Time;
    hour = ms / 3600000;
    ms %= 3600000;
    min = ms / 60000;
    ms %= 60000;
    sec = ms / 1000;
    msec = ms % 1000;
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min,
                    int& sec, int& msec) {
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, min, sec, msec);
}

// Gives 1 for Sunday to 7 for Saturday: day number 1, 0001-01-01, is a Monday and yields 2. The
// remainder of a negative day number is negative in C++, so 7 is added to bring it back into
// range.
int DayOfWeek(TDateTime date) {
    int32_t d = DateTimeToTimeStamp(date).Date;
    int r = d % 7;
    if (r < 0) r += 7;
    return r + 1;
}

TDateTime IncMonth(TDateTime date, int months) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    // Counts months from year 0 so that a carry or borrow across years comes out of one division.
    // 2024-01-31 plus 1 month is 24289, which gives year 2024 and month 2.
    int total = y * 12 + (m - 1) + months;
    y = total / 12;
    m = total % 12 + 1;
    int last = DaysInAMonth(y, m);
    // Cuts the day to the length of the new month, so January 31 becomes February 29 in 2024.
    // Adding a month and then taking it away may therefore not give back the starting day.
    if (d > last) d = last;
    TTimeStamp ts = DateTimeToTimeStamp(date);
    TDateTime result = EncodeDate(y, m, d);
    // The time of day is carried over unchanged and rejoined with the sign rule of EncodeDateTime.
    TDateTime time = ts.Time / MSecsPerDay;
    return result >= 0 ? result + time : result - time;
}

int YearOf(TDateTime date) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    return y;
}

int MonthOf(TDateTime date) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    return m;
}

int DayOf(TDateTime date) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    return d;
}

// Local time to the millisecond. Seconds and milliseconds come from one reading of the clock, so
// they belong to the same instant.
TDateTime Now() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    int ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    // tm_year counts from 1900 and tm_mon from 0. A leap second may be reported as 60 and is
    // written as 59.
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec < 60 ? local.tm_sec : 59, ms < 0 ? 0 : ms);
}

TDateTime Date() { return std::trunc(Now()); }

// Reads the clock anew, as Date does. Code that needs a matching date and time should split one
// Now, or midnight may fall between the two calls.
TDateTime Time() {
    TDateTime n = Now();
    return n - std::trunc(n);
}

// ---------------------------------------------------------------------------
// Formatting

namespace {

// Pads with zeros to at least minDigits and never cuts: 5 with 2 gives 05, while 123 with 2 stays
// 123. A minus sign goes before the zeros and is not counted.
void AppendNumber(std::string& out, int value, int minDigits) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (value < 0) out += '-';
    for (int i = static_cast<int>(digits.size()); i < minDigits; ++i) out += '0';
    out += digits;
}

inline char Up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool StartsWithText(std::string_view s, size_t i, std::string_view word) {
    // The subtraction is unsigned, so i must not be past the end of s.
    if (s.size() - i < word.size()) return false;
    return SameText(s.substr(i, word.size()), word);
}

// True when an am/pm marker follows position i outside quotes.
bool HasAmPmAhead(std::string_view f, size_t i) {
    // Holds the mark that opened the literal, so the other kind of quote inside it is plain text.
    // The scan must start outside a literal, as it does when called just after an hour field.
    char quote = 0;
    for (; i < f.size(); ++i) {
        char c = f[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == 'a' || c == 'A') {
            if (StartsWithText(f, i, "am/pm") || StartsWithText(f, i, "a/p") || StartsWithText(f, i, "ampm"))
                return true;
        }
    }
    return false;
}

struct TDateParts {
    int Year, Month, Day, DayOfWeek, Hour, Min, Sec, MSec;
    TDateTime Value;
};

// Walks the picture one run of equal letters at a time, ignoring case, and appends each field to
// out. The d, t and c fields can call it again with a picture from the settings.
void FormatPicture(std::string& out, std::string_view f, const TDateParts& p,
                   const TFormatSettings& s, int depth) {
    // A picture in the settings may itself contain c, t or ddddd and so refer back to itself.
    // Expansion stops silently after two nested levels, which keeps the recursion finite.
    if (depth > 2) return;
    // Lets m mean minutes after an hour. Separators, quoted text and am/pm markers leave it set;
    // other fields and stray letters clear it.
    bool lastWasHour = false;
    size_t i = 0;
    while (i < f.size()) {
        char c = f[i];
        char u = Up(c);
        // Count a run of the same letter.
        size_t run = 1;
        while (i + run < f.size() && Up(f[i + run]) == u) ++run;
        switch (u) {
            case '"':
            case '\'': {
                size_t end = f.find(c, i + 1);
                // An unclosed quote takes the rest of the picture as literal text.
                if (end == std::string_view::npos) end = f.size();
                out.append(f.substr(i + 1, end - i - 1));
                i = end + 1;
                continue;
            }
            case 'Y':
                // One or two letters give the year in two digits, three or more in at least four:
                // 2024 shows as 24 or 2024.
                if (run <= 2)
                    AppendNumber(out, p.Year % 100, 2);
                else
                    AppendNumber(out, p.Year, 4);
                lastWasHour = false;
                i += run;
                continue;
            case 'M':
                // In hh:mm the colon keeps the flag, so mm is minutes; in dd/mm it is the month.
                // Three or more letters are a month name even after an hour.
                if (lastWasHour && run <= 2) {
                    AppendNumber(out, p.Min, static_cast<int>(run));
                } else if (run <= 2) {
                    // Month 0, which DecodeDate gives for days before year 1, prints as a number
                    // here but as nothing in the name forms, where it would index before the first
                    // name.
                    AppendNumber(out, p.Month, static_cast<int>(run));
                } else if (p.Month >= 1) {
                    out += run == 3 ? s.ShortMonthNames[p.Month - 1] : s.LongMonthNames[p.Month - 1];
                }
                lastWasHour = false;
                i += run;
                continue;
            case 'D':
                switch (run) {
                    case 1:
                    case 2: AppendNumber(out, p.Day, static_cast<int>(run)); break;
                    // DayOfWeek runs from 1 for Sunday, so the name tables must start with Sunday.
                    case 3: out += s.ShortDayNames[p.DayOfWeek - 1]; break;
                    case 4: out += s.LongDayNames[p.DayOfWeek - 1]; break;
                    case 5: FormatPicture(out, s.ShortDateFormat, p, s, depth + 1); break;
                    default: FormatPicture(out, s.LongDateFormat, p, s, depth + 1); break;
                }
                lastWasHour = false;
                i += run;
                continue;
            case 'H': {
                // Takes at most two letters as one field; further letters are read as a new field
                // on the next pass.
                if (run > 2) run = 2;
                int h = p.Hour;
                // A marker anywhere later in the picture switches this hour to the 12-hour clock:
                // 0 shows as 12, 15 as 3, and 12 stays 12.
                if (HasAmPmAhead(f, i + run)) {
                    h %= 12;
                    if (h == 0) h = 12;
                }
                AppendNumber(out, h, static_cast<int>(run));
                lastWasHour = true;
                i += run;
                continue;
            }
            case 'N':
                if (run > 2) run = 2;
                AppendNumber(out, p.Min, static_cast<int>(run));
                lastWasHour = false;
                i += run;
                continue;
            case 'S':
                if (run > 2) run = 2;
                AppendNumber(out, p.Sec, static_cast<int>(run));
                lastWasHour = false;
                i += run;
                continue;
            case 'Z':
                // Padded only from three letters on: 7 ms shows as 7 for z or zz and as 007 for
                // zzz.
                AppendNumber(out, p.MSec, run >= 3 ? 3 : 1);
                if (run > 3) run = 3;
                lastWasHour = false;
                i += run;
                continue;
            case 'T':
                if (run > 2) run = 2;
                FormatPicture(out, run == 1 ? s.ShortTimeFormat : s.LongTimeFormat, p, s, depth + 1);
                lastWasHour = false;
                i += run;
                continue;
            case 'C':
                FormatPicture(out, s.ShortDateFormat, p, s, depth + 1);
                // At exactly midnight the time is left out and the date stands alone.
                if (p.Hour != 0 || p.Min != 0 || p.Sec != 0 || p.MSec != 0) {
                    out += ' ';
                    FormatPicture(out, s.LongTimeFormat, p, s, depth + 1);
                }
                lastWasHour = false;
                i += 1;
                continue;
            case 'A': {
                bool pm = p.Hour >= 12;
                // The am/pm and a/p forms copy their letters from the picture, so its case is
                // kept: AM/PM at 15:00 writes PM. The ampm form writes the words from the
                // settings, and any other a is copied as it is.
                if (StartsWithText(f, i, "am/pm")) {
                    std::string_view word = pm ? f.substr(i + 3, 2) : f.substr(i, 2);
                    out.append(word);
                    i += 5;
                } else if (StartsWithText(f, i, "a/p")) {
                    out += pm ? f[i + 2] : f[i];
                    i += 3;
                } else if (StartsWithText(f, i, "ampm")) {
                    out += pm ? s.TimePMString : s.TimeAMString;
                    i += 4;
                } else {
                    out += c;
                    i += 1;
                }
                continue;
            }
            case '/':
                // The slash and the colon stand for the separators in the settings; a picture that
                // needs the characters themselves must quote them.
                out += s.DateSeparator;
                i += 1;
                continue;
            case ':':
                out += s.TimeSeparator;
                i += 1;
                continue;
            default:
                if (u >= 'A' && u <= 'Z') lastWasHour = false;
                out += c;
                i += 1;
                continue;
        }
    }
}

}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime value) {
    return FormatDateTime(format, value, FormatSettings());
}

std::string FormatDateTime(std::string_view format, TDateTime value,
                           const TFormatSettings& settings) {
    TDateParts p{};
    p.Value = value;
    DecodeDateTime(value, p.Year, p.Month, p.Day, p.Hour, p.Min, p.Sec, p.MSec);
    // DayOfWeek does no range check of its own, so it runs after DecodeDateTime, which does.
    p.DayOfWeek = DayOfWeek(value);
    std::string out;
    out.reserve(format.size() + 16);
    // An empty picture shows the date and time ("c").
    FormatPicture(out, format.empty() ? std::string_view("c") : format, p, settings, 0);
    return out;
}

std::string DateToStr(TDateTime value) { return DateToStr(value, FormatSettings()); }
std::string TimeToStr(TDateTime value) { return TimeToStr(value, FormatSettings()); }
std::string DateTimeToStr(TDateTime value) { return DateTimeToStr(value, FormatSettings()); }

std::string DateToStr(TDateTime value, const TFormatSettings& settings) {
    // Five d's expand to ShortDateFormat; likewise tt below expands to LongTimeFormat.
    return FormatDateTime("ddddd", value, settings);
}

std::string TimeToStr(TDateTime value, const TFormatSettings& settings) {
    return FormatDateTime("tt", value, settings);
}

std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
    return FormatDateTime("c", value, settings);
}

// ---------------------------------------------------------------------------
// Parsing

namespace {

// A cursor over the text being parsed. Its methods skip spaces, though not tabs, before they look.
// A failed Char has still moved past those spaces and a failed Number may have taken digits, so a
// caller that wants to try something else must restore Pos.
struct TScanner {
    std::string_view S;
    size_t Pos = 0;

    void SkipBlanks() {
        while (Pos < S.size() && S[Pos] == ' ') ++Pos;
    }
    bool Char(char c) {
        SkipBlanks();
        if (Pos < S.size() && S[Pos] == c) {
            ++Pos;
            return true;
        }
        return false;
    }
    // Up to 4 digits (9 for fractions); digits receives how many were read.
    bool Number(int& value, int& digits, int maxDigits = 4) {
        SkipBlanks();
        value = 0;
        digits = 0;
        while (Pos < S.size() && S[Pos] >= '0' && S[Pos] <= '9') {
            // A digit too many fails the whole number instead of splitting it, and the limit keeps
            // value from overflowing: 12345 is refused, not read as 1234 and 5.
            if (digits == maxDigits) return false;
            value = value * 10 + (S[Pos] - '0');
            ++digits;
            ++Pos;
        }
        return digits > 0;
    }
    bool AtEnd() {
        SkipBlanks();
        return Pos >= S.size();
    }
};

enum TDateOrder { doMDY, doDMY, doYMD };

// The first d, m or y in the picture decides the order: yyyy-mm-dd gives doYMD. With none of them
// the day comes first.
TDateOrder DateOrderOf(std::string_view format) {
    for (char c : format) {
        switch (Up(c)) {
            case 'D': return doDMY;
            case 'M': return doMDY;
            case 'Y': return doYMD;
            default: break;
        }
    }
    return doDMY;
}

// Reads two or three numbers split by the date separator and gives them meaning by the order in
// ShortDateFormat. On success the cursor stands after the date, so a time may follow.
bool ScanDate(TScanner& sc, const TFormatSettings& s, TDateTime& date) {
    int n1, n2, n3 = 0, l1, l2, l3 = 0;
    if (!sc.Number(n1, l1) || !sc.Char(s.DateSeparator) || !sc.Number(n2, l2)) return false;
    bool hasThird = false;
    size_t save = sc.Pos;
    if (sc.Char(s.DateSeparator)) {
        if (!sc.Number(n3, l3)) return false;
        hasThird = true;
    } else {
        sc.Pos = save;
    }
    TDateOrder order = DateOrderOf(s.ShortDateFormat);
    int y, m, d, yearDigits;
    int currentYear = YearOf(Now());
    if (!hasThird) {
        // Two parts: day and month of the current year.
        y = currentYear;
        // Keeps the current year out of the two-digit rule below.
        yearDigits = 4;
        if (order == doMDY) {
            m = n1;
            d = n2;
        } else {
            // A year-first order without its year leaves the month before the day.
            d = order == doDMY ? n1 : n2;
            m = order == doDMY ? n2 : n1;
        }
    } else {
        switch (order) {
            case doMDY: m = n1; d = n2; y = n3; yearDigits = l3; break;
            case doDMY: d = n1; m = n2; y = n3; yearDigits = l3; break;
            default: y = n1; m = n2; d = n3; yearDigits = l1; break;
        }
    }
    // Places a year typed with one or two digits in the 100 years that start at base. With the
    // current year 2024 and a window of 50, base is 1974: 80 becomes 1980, while 30 becomes 1930,
    // falls before base and moves to 2030. A window of 0 just uses the current century. A year
    // typed as 0030 is left alone.
    if (y <= 99 && yearDigits <= 2) {
        int base = currentYear - s.TwoDigitYearCenturyWindow;
        y += base / 100 * 100;
        if (s.TwoDigitYearCenturyWindow > 0 && y < base) y += 100;
    }
    return TryEncodeDate(y, m, d, date);
}

// Returns true when a marker is found and turns hour into the 24-hour clock: 12 am gives 0, 12 pm
// stays 12, 3 pm gives 15. An hour outside 1 to 12 beside a marker is reported as hour -1, not as
// false, which means no marker.
bool ScanAmPm(TScanner& sc, const TFormatSettings& s, int& hour) {
    sc.SkipBlanks();
    std::string_view rest = sc.S.substr(sc.Pos);
    auto match = [&](std::string_view word) {
        // An empty word in the settings must not match, or it would be found in front of any text.
        return !word.empty() && rest.size() >= word.size() && SameText(rest.substr(0, word.size()), word);
    };
    bool pm;
    size_t len;
    if (match(s.TimeAMString)) {
        pm = false;
        len = s.TimeAMString.size();
    } else if (match(s.TimePMString)) {
        pm = true;
        len = s.TimePMString.size();
    } else if (match("am")) {
        pm = false;
        len = 2;
    } else if (match("pm")) {
        pm = true;
        len = 2;
    } else {
        return false;
    }
    if (hour < 1 || hour > 12) {
        hour = -1;
        return true;
    }
    if (pm && hour < 12) hour += 12;
    if (!pm && hour == 12) hour = 0;
    sc.Pos += len;
    return true;
}

bool ScanTime(TScanner& sc, const TFormatSettings& s, TDateTime& time) {
    int h, m, sec = 0, ms = 0, l;
    if (!sc.Number(h, l) || !sc.Char(s.TimeSeparator) || !sc.Number(m, l)) return false;
    if (sc.Char(s.TimeSeparator)) {
        if (!sc.Number(sec, l)) return false;
        size_t save = sc.Pos;
        // A fraction can follow only the seconds, after the separator in the settings or a point.
        if (sc.Char(s.DecimalSeparator) || sc.Char('.')) {
            if (!sc.Number(ms, l, 3)) return false;
            // Scales a short fraction to milliseconds, with l as the count of digits read: .5
            // becomes 500 and .25 becomes 250. A fourth digit has already failed in Number.
            for (; l < 3; ++l) ms *= 10;
        } else {
            sc.Pos = save;
        }
    }
    if (ScanAmPm(sc, s, h) && h < 0) return false;
    return TryEncodeTime(h, m, sec, ms, time);
}

}  // namespace

bool TryStrToDate(std::string_view s, TDateTime& value, const TFormatSettings& settings) {
    TScanner sc{s};
    TDateTime d;
    // The whole text must be used up, apart from trailing spaces. On failure value keeps what it
    // had, so callers may preset it.
    if (!ScanDate(sc, settings, d) || !sc.AtEnd()) return false;
    value = d;
    return true;
}

bool TryStrToTime(std::string_view s, TDateTime& value, const TFormatSettings& settings) {
    TScanner sc{s};
    TDateTime t;
    if (!ScanTime(sc, settings, t) || !sc.AtEnd()) return false;
    value = t;
    return true;
}

bool TryStrToDateTime(std::string_view s, TDateTime& value, const TFormatSettings& settings) {
    TScanner sc{s};
    TDateTime d = 0, t = 0;
    // The failed attempt has moved the cursor, so the time is scanned again from the start of s.
    // The result then has no date part.
    if (!ScanDate(sc, settings, d)) {
        // A time alone.
        return TryStrToTime(s, value, settings);
    }
    // A date alone is accepted with a time of midnight, which matches what DateTimeToStr writes
    // for such a value.
    if (!sc.AtEnd() && !ScanTime(sc, settings, t)) return false;
    if (!sc.AtEnd()) return false;
    value = d >= 0 ? d + t : d - t;
    return true;
}

TDateTime StrToDate(std::string_view s) { return StrToDate(s, FormatSettings()); }
TDateTime StrToTime(std::string_view s) { return StrToTime(s, FormatSettings()); }
TDateTime StrToDateTime(std::string_view s) { return StrToDateTime(s, FormatSettings()); }

TDateTime StrToDate(std::string_view s, const TFormatSettings& settings) {
    TDateTime v;
    if (!TryStrToDate(s, v, settings)) throw EConvertError(Format("'%s' não é uma data válida", s));
    return v;
}

TDateTime StrToTime(std::string_view s, const TFormatSettings& settings) {
    TDateTime v;
    if (!TryStrToTime(s, v, settings)) throw EConvertError(Format("'%s' não é uma hora válida", s));
    return v;
}

TDateTime StrToDateTime(std::string_view s, const TFormatSettings& settings) {
    TDateTime v;
    if (!TryStrToDateTime(s, v, settings))
        throw EConvertError(Format("'%s' não é uma data e hora válida", s));
    return v;
}

// Answers def for text that is not a date, where StrToDate raises EConvertError.
TDateTime StrToDateDef(std::string_view s, TDateTime def) {
    TDateTime v;
    return TryStrToDate(s, v, FormatSettings()) ? v : def;
}
