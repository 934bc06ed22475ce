// Pictures and texts from report files, settings and users read by the
// platform's number and date routines: any text as a FormatFloat or
// FormatDateTime picture, as a Format pattern over arguments of every kind
// (the first byte picks), and as a number or date to read. Each ends in a
// text or the conversion error.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"
#include "support/FuzzSeeds.h"

namespace {

const long double kNumbers[] = {0, -1, 1234567.891L, 1e-300L, -9.5e307L, 922337203685477.5807L,
                                std::numeric_limits<long double>::infinity(),
                                std::numeric_limits<long double>::quiet_NaN()};
const double kDates[] = {0, 46007.75, -693593, 2958465.99999, -1.25, 1e12, -1e12};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace std::string_literals;
    MaybeWriteFuzzSeeds({
        "\0#,##0.00;(#,##0.00);zero"s,
        "\1dddd, d 'de' mmmm 'de' yyyy hh:nn:ss.zzz am/pm"s,
        "\2%-10s|%*.*f|%2:d|%x|%.3e|%m"s,
        "\3  -1.234,56E+3 "s,
        "\4 31/12/1999 23:59:59"s,
        "\0"s + "0E+00\"x\"'y'",
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const TFormatSettings& settings = FormatSettings();
    switch (data[0] % 5) {
        case 0:
            for (long double n : kNumbers) {
                try {
                    (void)FormatFloat(text, n, settings);
                } catch (const EConvertError&) {
                }
            }
            break;
        case 1:
            for (double d : kDates) {
                try {
                    (void)FormatDateTime(text, d, settings);
                } catch (const EConvertError&) {
                }
            }
            break;
        case 2: {
            // A few directives only: each may ask for a million characters.
            if (text.size() > 64) return 0;
            const std::vector<TVarRec> args = {TVarRec(12), TVarRec(3), TVarRec(-7LL), TVarRec(1.5),
                                               TVarRec(std::string("abc")), TVarRec(4000000000U),
                                               TVarRec(-2147483647LL - 1), TVarRec(2000000000), TVarRec(5),
                                               TVarRec(static_cast<const void*>(data))};
            try {
                (void)FormatV(text, args, settings);
            } catch (const EConvertError&) {
            }
            break;
        }
        case 3: {
            long double v = 0;
            if (TryStrToFloat(text, v, settings)) (void)FloatToStr(v);
            int32_t i = 0;
            (void)TryStrToInt(text, i);
            int64_t l = 0;
            (void)TryStrToInt64(text, l);
            bool b = false;
            (void)TryStrToBool(text, b);
            break;
        }
        case 4: {
            TDateTime d = 0;
            if (TryStrToDate(text, d, settings)) (void)DateToStr(d, settings);
            if (TryStrToTime(text, d, settings)) (void)TimeToStr(d, settings);
            if (TryStrToDateTime(text, d, settings)) (void)DateTimeToStr(d, settings);
            break;
        }
    }
    return 0;
}
