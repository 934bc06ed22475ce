/*
 * Checks conversions between a TDateTime, a double whose whole part counts days from 1899-12-30
 * and whose fraction is the time of day, and calendar parts, time stamps, millisecond counts and
 * text. Results are compared with written-out values or sent back through the opposite function.
 * Two concerns recur: moments before day zero, where the time still runs forward although the
 * number is negative, and moments within a millisecond of midnight, where rounding may carry into
 * another day. Now() and the reading of short dates depend on a shared clock, so tests that change
 * it put testclock::kMoment back before they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "rtl/DateUtils.h"
#include "support/TestClock.h"

namespace {

// A calendar date with the serial it must have: the days from 1899-12-30, so 1899-12-31 is 1 and
// 1899-12-29 is -1.
struct DateCase {
    int Year, Month, Day;
    double Serial;
};

TEST(Dates, EncodeAndDecodeRoundTrip) {
    const DateCase cases[] = {
        {1899, 12, 30, 0},      {1899, 12, 31, 1},     {1900, 1, 1, 2},
        {1899, 12, 29, -1},     {1800, 1, 1, -36522},  {1, 1, 1, -693593},
        {2000, 2, 29, 36585},   {2024, 3, 5, 45356},   {9999, 12, 31, 2958465},
        {1970, 1, 1, 25569},
    };
    for (const auto& c : cases) {
        // Whole days are exact in a double, so plain equality is right. For 1800-01-01: a century
        // with 24 leap days puts 36524 days before 1900-01-01, whose serial is 2, and 2 - 36524 =
        // -36522.
        EXPECT_EQ(EncodeDate(c.Year, c.Month, c.Day), c.Serial) << c.Year << "-" << c.Month;
        int y, m, d;
        DecodeDate(c.Serial, y, m, d);
        EXPECT_EQ(y, c.Year);
        EXPECT_EQ(m, c.Month);
        EXPECT_EQ(d, c.Day);
    }
}

// Walks from 1800-01-01 to 2199-12-31, which is 36522 + 109574 + 1 = 146097 days, one full cycle
// of the Gregorian leap-year rule. The range crosses zero and holds both kinds of century year:
// 1800, 1900 and 2100 without a leap day, 2000 with one.
TEST(Dates, EveryDayOfFourCenturiesRoundTrips) {
    for (TDateTime serial = -36522; serial <= 109574; serial += 1) {
        int y, m, d;
        DecodeDate(serial, y, m, d);
        // ASSERT leaves the test at the first mismatch; EXPECT could report the same fault for up
        // to 146097 days.
        ASSERT_EQ(EncodeDate(y, m, d), serial);
    }
}

// Years run from 1 to 9999, so 0 and 10000 are refused. 1900-02-29 is refused because a century
// year is a leap year only when 400 divides it. Nothing is carried over: April 31 is an error, not
// May 1.
TEST(Dates, InvalidPartsRaise) {
    const int bad[][3] = {{2023, 2, 29}, {2000, 13, 1}, {2000, 0, 1}, {2000, 1, 0},
                          {0, 1, 1},     {10000, 1, 1}, {1900, 2, 29}, {2000, 4, 31}};
    for (const auto& b : bad) {
        EXPECT_THROW(EncodeDate(b[0], b[1], b[2]), EConvertError);
        TDateTime d;
        // The Try form reports a refusal through its result instead of an exception, and must
        // agree with EncodeDate on each row.
        EXPECT_FALSE(TryEncodeDate(b[0], b[1], b[2], d));
    }
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    // The loop above already demands the throw for this date; here the wording of the message is
    // compared.
    try {
        EncodeDate(2023, 2, 29);
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Argumento de data/hora inválido");
    }
}

TEST(Dates, TimeBeforeTheOriginCountsForward) {
    // -1.25 is 1899-12-29 06:00: the fraction is the time even below zero.
    TDateTime v = EncodeDateTime(1899, 12, 29, 6, 0, 0, 0);
    // Day -1 with 06:00, a quarter of a day. Before day zero the time is taken away from the day,
    // -1 - 0.25 = -1.25; adding it would give -0.75, which is 18:00 on 1899-12-30.
    EXPECT_DOUBLE_EQ(v, -1.25);
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(-1.25, y, mo, d, h, mi, s, ms);
    EXPECT_EQ(y, 1899);
    EXPECT_EQ(mo, 12);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(h, 6);
    EXPECT_EQ(mi, 0);
    DecodeDateTime(EncodeDateTime(1850, 7, 14, 18, 30, 15, 250), y, mo, d, h, mi, s, ms);
    EXPECT_EQ(y, 1850);
    EXPECT_EQ(mo, 7);
    EXPECT_EQ(d, 14);
    EXPECT_EQ(h, 18);
    EXPECT_EQ(mi, 30);
    EXPECT_EQ(s, 15);
    EXPECT_EQ(ms, 250);
}

TEST(Dates, TimeDecodesToTheMillisecond) {
    int h, m, s, ms;
    DecodeTime(EncodeTime(23, 59, 59, 999), h, m, s, ms);
    EXPECT_EQ(h, 23);
    EXPECT_EQ(m, 59);
    EXPECT_EQ(s, 59);
    EXPECT_EQ(ms, 999);
    DecodeTime(0.5, h, m, s, ms);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(m, 0);
    // A hair before midnight rounds into the next day.
    int y, mo, d;
    // 0.0000000001 of a day is 0.00864 ms, less than half a millisecond, so the time rounds to the
    // full 86400000 ms. That has to carry into the date, even for DecodeDate, which returns no
    // time.
    DecodeDate(EncodeDate(2024, 12, 31) + 0.9999999999, y, mo, d);
    EXPECT_EQ(y, 2025);
}

// A time a hair before midnight rounds to the next day's midnight also
// before 1899-12-30, where the time is taken from the day.
TEST(Dates, AHairBeforeMidnightIsTheNextDayOnBothSidesOfDayZero) {
    // Before day zero a moment close to the next midnight is the day minus nearly 1. 1899-12-29 is
    // -1, so its last instant is about -1.9999999999, and the midnight that follows is 0, not -2.
    // The row -0.9999999999 belongs to day zero itself and so moves on to 1899-12-31.
    const struct {
        TDateTime Moment;
        DateCase Next;
    } cases[] = {
        {EncodeDate(2024, 12, 31) + 0.9999999999, {2025, 1, 1, 0}},
        {EncodeDate(1850, 6, 30) - 0.9999999999, {1850, 7, 1, 0}},
        {EncodeDate(1899, 12, 29) - 0.9999999999, {1899, 12, 30, 0}},
        {-0.9999999999, {1899, 12, 31, 0}},
        {EncodeDate(1, 1, 1) - 0.9999999999, {1, 1, 2, 0}},
    };
    for (const auto& c : cases) {
        const TDateTime next = EncodeDate(c.Next.Year, c.Next.Month, c.Next.Day);
        int y, mo, d, h, mi, s, ms;
        DecodeDateTime(c.Moment, y, mo, d, h, mi, s, ms);
        // Packs the date into one number, 2025-01-01 as 20250101, so one comparison covers the
        // three parts and a failure shows them together.
        EXPECT_EQ(y * 10000 + mo * 100 + d, c.Next.Year * 10000 + c.Next.Month * 100 + c.Next.Day)
            << c.Moment;
        // The four parts are packed the same way; the sum is 0 for exact midnight, so a date that
        // moved on with a time left at 23:59:59.999 fails here.
        EXPECT_EQ(h * 10000000 + mi * 100000 + s * 1000 + ms, 0) << c.Moment;
        EXPECT_EQ(DateTimeToMSecs(c.Moment), DateTimeToMSecs(next)) << c.Moment;
    }
}

// The last millisecond the calendar holds is 9999-12-31 23:59:59.999; a
// moment after it but still on that day (a server's 23:59:59.9999, a sum
// that comes out a hair short of the bound) is kept there, where rounding
// to the millisecond showed and stored 01/01/10000 00:00:00. At the first
// day, rounding up stays inside the calendar anyway.
TEST(Dates, TheLastDaysLastMomentsStayInYear9999) {
    const TDateTime lastDay = EncodeDate(9999, 12, 31);
    const TDateTime lastMs = EncodeDateTime(9999, 12, 31, 23, 59, 59, 999);
    // Doubles near 2958465 lie about 0.04 ms apart, so a moment 0.1 ms before the end of 9999 is
    // still distinct from the bound. The rows at .6 and .4 show ordinary rounding next to the
    // limit: 86399998.6 goes up to .999 and 86399998.4 goes down to .998. The nextafter rows take
    // the nearest double inside each bound.
    const struct {
        TDateTime Moment;
        const char* Shown;
    } cases[] = {
        {lastDay + 86399999.5 / MSecsPerDay, "9999-12-31 23:59:59.999"},
        {lastDay + 86399999.9 / MSecsPerDay, "9999-12-31 23:59:59.999"},
        {std::nextafter(MaxDateTimeBound, 0.0), "9999-12-31 23:59:59.999"},
        {lastMs, "9999-12-31 23:59:59.999"},
        {lastDay + 86399998.6 / MSecsPerDay, "9999-12-31 23:59:59.999"},
        {lastDay + 86399998.4 / MSecsPerDay, "9999-12-31 23:59:59.998"},
        {EncodeDate(1, 1, 1) - 86399999.9 / MSecsPerDay, "0001-01-02 00:00:00.000"},
        {std::nextafter(MinDateTimeBound, 0.0), "0001-01-02 00:00:00.000"},
        {EncodeDate(1, 1, 1), "0001-01-01 00:00:00.000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", c.Moment), c.Shown) << c.Moment;
        const TTimeStamp stamp = DateTimeToTimeStamp(c.Moment);
        // Counting 0001-01-01 as day 1, 9999-12-31 is day 2958465 + 693593 + 1 = 3652059, so
        // 3652060 would be the first day of year 10000.
        EXPECT_LT(stamp.Date, 3652060) << c.Moment;
        EXPECT_LT(DateTimeToMSecs(c.Moment), 3652060 * MSecsPerDay) << c.Moment;
        // The direct count and the one made through the stamp must hold the last moment back
        // alike, or a value would depend on the route it took.
        EXPECT_EQ(DateTimeToMSecs(c.Moment), TimeStampToMSecs(stamp)) << c.Moment;
    }
    EXPECT_EQ(DateTimeToStr(lastDay + 86399999.9 / MSecsPerDay), "31/12/9999 23:59:59");
    // Equality is exact: once held at the last millisecond, the moment comes back from its count
    // as the same double that EncodeDateTime builds.
    EXPECT_EQ(MSecsToDateTime(DateTimeToMSecs(lastDay + 86399999.9 / MSecsPerDay)), lastMs);
}

// A server's moment past its day's last millisecond (23:59:59.9995 to
// .9999) is kept at that millisecond, in its day, on both sides of day
// zero; a moment a hair short of midnight (a sum's float error) is that
// midnight, and every other moment is left as it is.
TEST(Dates, AServersMomentPastItsDaysLastMillisecondIsKeptInItsDay) {
    const TDateTime day = EncodeDate(2020, 1, 1);
    const TDateTime before = EncodeDate(1850, 6, 30);
    // The rows separate two kinds of nearness to midnight. 86399999.9 is 0.1 ms short and stays in
    // its day at .999, while 0.9999999999 is 0.00864 ms short and becomes the next midnight. The
    // rows built on before, and the negative one without a day, repeat this where the time is
    // subtracted.
    const struct {
        TDateTime Moment;
        const char* Shown;
    } cases[] = {
        {day + 86399999.9 / MSecsPerDay, "2020-01-01 23:59:59.999"},
        {day + 86399999.5 / MSecsPerDay, "2020-01-01 23:59:59.999"},
        {day + 86399999.4 / MSecsPerDay, "2020-01-01 23:59:59.999"},
        {day + 0.9999999999, "2020-01-02 00:00:00.000"},
        {std::nextafter(day + 1, 0.0), "2020-01-02 00:00:00.000"},
        {day + 1, "2020-01-02 00:00:00.000"},
        {day + 0.5, "2020-01-01 12:00:00.000"},
        {EncodeDate(9999, 12, 30) + 86399999.9 / MSecsPerDay, "9999-12-30 23:59:59.999"},
        {before - 86399999.6 / MSecsPerDay, "1850-06-30 23:59:59.999"},
        {before - 0.9999999999, "1850-07-01 00:00:00.000"},
        {-86399999.9 / MSecsPerDay, "1899-12-30 23:59:59.999"},
        {86399999.9 / MSecsPerDay, "1899-12-30 23:59:59.999"},
        {0, "1899-12-30 00:00:00.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", KeptInItsDay(c.Moment)), c.Shown) << c.Moment;
    // NaN is unequal even to itself, so it needs isnan. NaN and 1e300 pass through unchanged here,
    // whereas the decoding functions raise on both.
    EXPECT_TRUE(std::isnan(KeptInItsDay(std::nan(""))));
    EXPECT_EQ(KeptInItsDay(1e300), 1e300);
}

// A time of day alone past its last millisecond (a server's 23:59:59.9999)
// is the day's end: kept at 23:59:59.999, where rounding showed the next
// day's midnight, 00:00:00. A moment of another day still rounds into the
// next day.
TEST(Dates, ATimeOfDayPastItsLastMillisecondStaysAtTheDaysEnd) {
    const TDateTime lastMs = EncodeTime(23, 59, 59, 999);
    // The exception covers moments from 0 up to but not including 1, where the day part is zero.
    // The same 86399999.9 added to 2024-12-31 carries into 2025, and 1.0 is already the next day.
    // On the negative side of day zero rounding still carries, as -0.9999999999 shows in the test
    // of both sides above.
    const struct {
        TDateTime Moment;
        const char* Shown;
    } cases[] = {
        {86399999.9 / MSecsPerDay, "1899-12-30 23:59:59.999"},
        {86399999.5 / MSecsPerDay, "1899-12-30 23:59:59.999"},
        {std::nextafter(1.0, 0.0), "1899-12-30 23:59:59.999"},
        {86399999.4 / MSecsPerDay, "1899-12-30 23:59:59.999"},
        {86399998.4 / MSecsPerDay, "1899-12-30 23:59:59.998"},
        {1.0, "1899-12-31 00:00:00.000"},
        {EncodeDate(2024, 12, 31) + 86399999.9 / MSecsPerDay, "2025-01-01 00:00:00.000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", c.Moment), c.Shown) << c.Moment;
        EXPECT_EQ(DateTimeToMSecs(c.Moment), TimeStampToMSecs(DateTimeToTimeStamp(c.Moment))) << c.Moment;
    }
    // TimeToStr shows no date, so a carry into the next day would appear as 00:00:00, a whole day
    // off.
    EXPECT_EQ(TimeToStr(86399999.9 / MSecsPerDay), "23:59:59");
    EXPECT_EQ(TimeStampToDateTime(DateTimeToTimeStamp(86399999.9 / MSecsPerDay)), lastMs);
}

TEST(Dates, TimeStamps) {
    TTimeStamp ts = DateTimeToTimeStamp(EncodeDateTime(1899, 12, 30, 12, 0, 0, 0));
    // Day zero has the stamp date DateDelta, and noon is 12 * 3600000 = 43200000 ms after
    // midnight.
    EXPECT_EQ(ts.Date, DateDelta);
    EXPECT_EQ(ts.Time, 43200000);
    EXPECT_DOUBLE_EQ(TimeStampToDateTime(ts), 0.5);
    ts = DateTimeToTimeStamp(-1.25);
    EXPECT_EQ(ts.Date, DateDelta - 1);
    // The stamp's time counts forward from midnight even for a negative moment: -1.25 gives day
    // DateDelta - 1 and 6 * 3600000 = 21600000 ms.
    EXPECT_EQ(ts.Time, 21600000);
    EXPECT_DOUBLE_EQ(TimeStampToDateTime(ts), -1.25);
    TTimeStamp back = MSecsToTimeStamp(TimeStampToMSecs(ts));
    EXPECT_EQ(back.Date, ts.Date);
    EXPECT_EQ(back.Time, ts.Time);
}

// The shortcuts the field buffers take give exactly what the way through a
// time stamp gives, on both sides of 1899-12-30 and of midnight.
TEST(Dates, MillisecondShortcutsEqualTheWayThroughTimeStamps) {
    // Hand-picked moments where the two ways could part: both zeros, both signs, 1e-9 of a day
    // (0.0864 ms, which rounds to nothing) on either side of zero, and values close to both ends
    // of the calendar.
    std::vector<double> moments = {0.0, -0.0, 0.5, -0.25, -1.25, 1e-9, -1e-9, 0.9999999999,
                                   39692.5210069444, 2958465.999999, -693593.5, 1.0 / 3};
    // The first three counts lie at midnight of 1899-12-30, one millisecond before it and half a
    // millisecond after it, where the sign of the result changes.
    std::vector<double> msecs = {DateDelta * MSecsPerDay, DateDelta * MSecsPerDay - 1,
                                 DateDelta * MSecsPerDay + 0.5, 0, 1e15 - 1, 1e15 + 3};
    // A fixed seed gives the same values on each run, so a failure can be repeated.
    uint64_t seed = 12345;
    for (int i = 0; i < 100000; ++i) {
        // The product is meant to wrap modulo 2^64, which is defined for unsigned integers.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // Dropping 11 bits leaves 53, as many as a double holds exactly; dividing by 2^53 gives a
        // value from 0 up to but not including 1.
        const double unit = static_cast<double>(seed >> 11) / 9007199254740992.0;
        // Spreads the moments from -700000 to just under 3000000, a little past the calendar at
        // both ends (-693593 and 2958465).
        moments.push_back(unit * 3700000.0 - 700000.0);
        msecs.push_back(std::floor(unit * 3e14));
    }
    for (double moment : moments)
        EXPECT_EQ(DateTimeToMSecs(moment), TimeStampToMSecs(DateTimeToTimeStamp(moment)))
            << moment;
    for (double count : msecs)
        EXPECT_EQ(MSecsToDateTime(count), TimeStampToDateTime(MSecsToTimeStamp(count))) << count;
}

TEST(Dates, MomentsOutsideTheCalendarRaiseTheConversionError) {
    int y, m, d, h, n, s, ms;
    // 2958466 would be 10000-01-01 and -693594 the day before 0001-01-01, the nearest whole days
    // outside. NaN fails every ordered comparison, so a range check written as "below or above"
    // would let it through.
    for (double value : {1e300, -1e300, 2958466.0, -693594.0, 1e18, std::nan("")}) {
        EXPECT_THROW(DecodeDateTime(value, y, m, d, h, n, s, ms), EConvertError) << value;
        EXPECT_THROW(DecodeTime(value, h, n, s, ms), EConvertError) << value;
        EXPECT_THROW(IncMonth(value), EConvertError) << value;
    }
    // The time stamps hold more days than the calendar, but not every double.
    for (double value : {1e300, -1e300, 1e18, std::nan("")}) {
        // The two days just outside the calendar are absent from this list, since time stamps can
        // still hold them.
        EXPECT_THROW(DateTimeToTimeStamp(value), EConvertError) << value;
        EXPECT_THROW(DateTimeToMSecs(value), EConvertError) << value;
        EXPECT_THROW(DayOfWeek(value), EConvertError) << value;
    }
    // The first and the last moment of the calendar still decode.
    DecodeDateTime(-693593.0, y, m, d, h, n, s, ms);
    EXPECT_EQ(y * 10000 + m * 100 + d, 10101);
    DecodeDateTime(EncodeDateTime(9999, 12, 31, 23, 59, 59, 999), y, m, d, h, n, s, ms);
    EXPECT_EQ(y * 10000 + m * 100 + d, 99991231);
    // The last millisecond must come back as 999, not be rounded away or refused by the upper
    // bound.
    EXPECT_EQ(ms, 999);
}

TEST(Dates, CalendarHelpers) {
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_EQ(DaysInAMonth(2024, 2), 29);
    EXPECT_EQ(DaysInAMonth(2023, 2), 28);
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);   // Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3);     // Tuesday
    // This serial is -18255, whose C++ remainder by 7 is -6. It has to be brought up to 1 to give
    // Sunday; without that step, days before 1899-12-30 get wrong weekdays.
    EXPECT_EQ(DayOfWeek(EncodeDate(1850, 1, 6)), 1);     // Sunday
    // A day the target month lacks is cut to that month's last: January 31 becomes February 29 in
    // a leap year.
    EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31)), EncodeDate(2024, 2, 29));
    EXPECT_EQ(IncMonth(EncodeDate(2024, 3, 15), -3), EncodeDate(2023, 12, 15));
    // Month 11 + 14 = 25 is two years on and month 1, so the result is January 2026.
    EXPECT_EQ(IncMonth(EncodeDate(2024, 11, 30), 14), EncodeDate(2026, 1, 30));
    EXPECT_DOUBLE_EQ(IncMonth(EncodeDateTime(2024, 1, 10, 6, 0, 0, 0)), EncodeDateTime(2024, 2, 10, 6, 0, 0, 0));
    TDateTime d = EncodeDate(2024, 3, 5);
    EXPECT_EQ(YearOf(d), 2024);
    EXPECT_EQ(MonthOf(d), 3);
    EXPECT_EQ(DayOf(d), 5);
}

// Date() and Time() must be the whole and the fractional part of the same moment that Now() gives,
// so both follow whatever clock is set.
TEST(Dates, NowReadsTheClockThatIsSet) {
    // The program's clock is fixed for the run (support/TestClock.h).
    const TDateTime moment = testclock::kMoment;
    EXPECT_EQ(Now(), moment);
    EXPECT_EQ(Date(), std::trunc(moment));
    EXPECT_EQ(Time(), moment - std::trunc(moment));

    const TDateTime lastHalfSecond = EncodeDateTime(2026, 12, 31, 23, 59, 59, 500);
    testclock::Fix(lastHalfSecond);
    EXPECT_EQ(Date(), EncodeDate(2026, 12, 31));
    EXPECT_EQ(YearOf(Now()), 2026);
    // Taking the day from a serial near 46387 leaves an error of some 1e-11, so equality would be
    // too strict; 1e-9 of a day is under 0.1 ms.
    EXPECT_NEAR(Time(), (86400.0 - 0.5) / 86400.0, 1e-9);

    // No clock set: the system's, which runs on.
    SetClock({});
    // SystemNow() is read first, so Now() cannot be earlier unless the system's clock is set back
    // between the calls. The upper bound of one day leaves room for a slow run.
    const TDateTime before = SystemNow();
    const TDateTime now = Now();
    EXPECT_GE(now, before);
    EXPECT_LT(now - before, 1.0);
    // The clock is shared by the program, and later tests read the current year from it.
    testclock::Fix(moment);
}

TEST(FormatDateTime, Tokens) {
    // Month 3 and minute 7 differ on purpose: "mm" is the minute after an hour and the month
    // elsewhere, and a wrong choice shows as 03 instead of 07.
    TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    struct Case {
        const char* Picture;
        const char* Expected;
    };
    // A single letter gives the number without padding, so "z" is 45 and "zzz" is 045. Quoted text
    // is copied as it stands, pictures are read without regard to case, yet am/pm is written in
    // the picture's own case. An empty picture works like "c".
    const Case cases[] = {
        {"d/m/yy", "5/3/24"},
        {"dd/mm/yyyy", "05/03/2024"},
        {"ddd dddd", "ter terça-feira"},
        {"mmm mmmm", "mar março"},
        {"MMMM", "março"},
        {"ddddd", "05/03/2024"},
        {"dddddd", "terça-feira, 5 de março de 2024"},
        {"h:n:s", "14:7:9"},
        {"hh:nn:ss.zzz", "14:07:09.045"},
        {"z", "45"},
        {"hh:mm", "14:07"},
        {"h:mm am/pm", "2:07 pm"},
        {"h:mm AM/PM", "2:07 PM"},
        {"h a/p", "2 p"},
        {"t", "14:07"},
        {"tt", "14:07:09"},
        {"c", "05/03/2024 14:07:09"},
        {"'dia' d \"de\" mmmm", "dia 5 de março"},
        {"yyyy-mm-dd", "2024-03-05"},
        {"yyyymmdd", "20240305"},
        {"", "05/03/2024 14:07:09"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.Picture, v), c.Expected) << c.Picture;
    // On the 12-hour clock the hour after midnight is 12, not 0.
    EXPECT_EQ(FormatDateTime("h am/pm", EncodeTime(0, 30, 0, 0)), "12 am");
    // "c" leaves the time out when it is exactly midnight.
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 1, 2)), "02/01/2024");
    EXPECT_EQ(FormatDateTime("mmmm", EncodeDate(2024, 12, 1)), "dezembro");
    EXPECT_EQ(FormatDateTime("dddd", EncodeDate(2024, 3, 9)), "sábado");
    EXPECT_EQ(FormatDateTime("yyyy", EncodeDate(33, 1, 1)), "0033");
}

TEST(FormatDateTime, SettingsSeparatorsAndNames) {
    TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
    const TFormatSettings& inv = TFormatSettings::Invariant();
    // The slash in a picture stands for the date separator of the settings, so it comes out as a
    // hyphen here.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", v, inv), "05-03-2024 14:07");
    EXPECT_EQ(FormatDateTime("mmmm", v, inv), "March");
    EXPECT_EQ(DateToStr(v, inv), "2024-03-05");
    EXPECT_EQ(DateToStr(v), "05/03/2024");
    EXPECT_EQ(TimeToStr(v), "14:07:09");
    EXPECT_EQ(DateTimeToStr(v), "05/03/2024 14:07:09");
}

TEST(StrToDate, ReadsDayMonthYear) {
    EXPECT_EQ(StrToDate("05/03/2024"), EncodeDate(2024, 3, 5));
    EXPECT_EQ(StrToDate("5/3/2024"), EncodeDate(2024, 3, 5));
    EXPECT_EQ(StrToDate(" 31/12/1999 "), EncodeDate(1999, 12, 31));
    EXPECT_EQ(StrToDate("29/02/2000"), EncodeDate(2000, 2, 29));
    // A year written with four digits is taken literally; 0033 is not moved into the current
    // century.
    EXPECT_EQ(StrToDate("01/01/0033"), EncodeDate(33, 1, 1));
    EXPECT_EQ(StrToDate("2024-03-05", TFormatSettings::Invariant()), EncodeDate(2024, 3, 5));
    // Day and month alone: the current year.
    EXPECT_EQ(StrToDate("5/3"), EncodeDate(YearOf(Now()), 3, 5));
}

// For 2026 the window is 1976 to 2075. "36" gives 2036, ten years ahead; "66" cannot be 1966,
// sixty years back, and becomes 2066, which is current + 40. With 2099 the first year is written
// as the single digit 9 and must give 2109. 2049 and 2050 move the window's first year from 1999
// to 2000.
TEST(StrToDate, TwoDigitYearsUseTheCenturyWindow) {
    TFormatSettings s;
    // The window moves with the current year: from 50 years back to 49 ahead.
    for (const int current : {YearOf(Now()), 2026, 2049, 2050, 2099}) {
        testclock::Fix(EncodeDateTime(current, 12, 31, 23, 59, 59, 500));
        EXPECT_EQ(YearOf(StrToDate("01/01/" + IntToStr((current + 10) % 100), s)), current + 10) << current;
        EXPECT_EQ(YearOf(StrToDate("01/01/" + IntToStr((current - 60 + 100) % 100), s)), current + 40) << current;
    }
    // Puts the shared clock back for the tests that follow.
    testclock::Fix(testclock::kMoment);
}

TEST(StrToDate, BadTextRaises) {
    // The hyphens in "01-01-2024" are refused under the default settings, though the invariant
    // ones read them. Text left over after a complete date is an error too, as in "1/1/2024x".
    const char* bad[] = {"", "abc", "32/01/2024", "29/02/2023", "01/13/2024", "01-01-2024", "1/1/2024x",
                         "1//2024", "12345/1/1"};
    for (const char* text : bad) EXPECT_THROW(StrToDate(text), EConvertError) << text;
    EXPECT_EQ(StrToDateDef("x", 7), 7);
    try {
        StrToDate("abc");
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'abc' não é uma data válida");
    }
}

TEST(StrToTime, ReadsHoursMinutesSeconds) {
    EXPECT_DOUBLE_EQ(StrToTime("12:00"), 0.5);
    EXPECT_DOUBLE_EQ(StrToTime("06:30:15"), EncodeTime(6, 30, 15, 0));
    // The digits after the comma are a decimal fraction of a second, so ",5" is 500 ms, not 5.
    EXPECT_DOUBLE_EQ(StrToTime("06:30:15,5"), EncodeTime(6, 30, 15, 500));
    EXPECT_DOUBLE_EQ(StrToTime("2:30 PM"), EncodeTime(14, 30, 0, 0));
    EXPECT_DOUBLE_EQ(StrToTime("12:05 am"), EncodeTime(0, 5, 0, 0));
    // An hour alone is not a time, and with an am/pm marker 13 is out of range although it is a
    // valid hour without one.
    const char* bad[] = {"", "12", "25:00", "12:60", "12:00:61", "13:00 pm", "12:00x"};
    for (const char* text : bad) EXPECT_THROW(StrToTime(text), EConvertError) << text;
}

TEST(StrToDateTime, DateWithOptionalTime) {
    EXPECT_DOUBLE_EQ(StrToDateTime("05/03/2024 14:07:09"), EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    EXPECT_DOUBLE_EQ(StrToDateTime("05/03/2024"), EncodeDate(2024, 3, 5));
    EXPECT_DOUBLE_EQ(StrToDateTime("10:00"), EncodeTime(10, 0, 0, 0));
    // The time is subtracted from a day before 1899-12-30 here as well: -1 - 0.25.
    EXPECT_DOUBLE_EQ(StrToDateTime("29/12/1899 06:00"), -1.25);
    EXPECT_THROW(StrToDateTime("05/03/2024 25:00"), EConvertError);
    // What DateTimeToStr writes reads back.
    TDateTime v = EncodeDateTime(1995, 8, 17, 23, 59, 58, 0);
    EXPECT_DOUBLE_EQ(StrToDateTime(DateTimeToStr(v)), v);
}

}  // namespace
