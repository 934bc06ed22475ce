// A clock the tests control. A test program that includes this header reads
// one moment for its whole run: the one QUORVIA_TEST_CLOCK names
// ("yyyy-mm-dd hh:nn:ss.zzz", for example "2026-12-31 23:59:59.500"), else the
// system clock's when the program starts. A date the program stores and one
// a test computes later are then of the same day, semester and year, whatever
// the hour the suite runs at.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "rtl/DateUtils.h"

namespace testclock {

// The moment of a "yyyy-mm-dd hh:nn:ss[.zzz]" text.
inline TDateTime ParseMoment(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    char point = 0;
    const int read = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c%3d", &year, &month, &day, &hour,
                                 &minute, &second, &point, &msec);
    if (read != 6 && !(read == 8 && point == '.'))
        throw std::invalid_argument("QUORVIA_TEST_CLOCK: not yyyy-mm-dd hh:nn:ss[.zzz]: " + text);
    return EncodeDateTime(year, month, day, hour, minute, second, msec);
}

// Fixes the program's clock at a moment.
inline void Fix(TDateTime moment) {
    SetClock([moment] { return moment; });
}

inline const TDateTime kMoment = [] {
    const char* text = std::getenv("QUORVIA_TEST_CLOCK");
    const TDateTime moment = text && *text ? ParseMoment(text) : SystemNow();
    Fix(moment);
    return moment;
}();

// The moment as the server's session clock takes it ("SET timestamp"):
// seconds since 1970 in the server's local time, with the fraction.
inline std::string ServerTimestampSQL() {
    int year, month, day, hour, minute, second, msec;
    DecodeDateTime(Now(), year, month, day, hour, minute, second, msec);
    char text[80];
    std::snprintf(text, sizeof text, "SET timestamp = UNIX_TIMESTAMP('%04d-%02d-%02d %02d:%02d:%02d.%03d')", year,
                  month, day, hour, minute, second, msec);
    return text;
}

}  // namespace testclock
