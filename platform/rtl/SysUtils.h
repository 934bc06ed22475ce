// Runtime basics: the exception family, Format, number and text conversions,
// and case-aware string comparison. Nothing here reads the host locale: the
// decimal separator and the date formats come from a TFormatSettings object.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "rtl/Types.h"

// ---------------------------------------------------------------------------
// Objects

// Root of the class hierarchy: a virtual destructor and the class's name.
class TObject {
public:
    virtual ~TObject() = default;
    // The class name as written in the source ("TDsCollection").
    std::string ClassName() const;
};

// ---------------------------------------------------------------------------
// Exceptions

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    // Format(fmt, args) in one step.
    template <typename... Args>
    static Exception CreateFmt(std::string_view fmt, const Args&... args);

    const std::string& Message() const noexcept { return FMessage; }
    void SetMessage(std::string message) { FMessage = std::move(message); }
    const char* what() const noexcept override { return FMessage.c_str(); }
    // The class name of the most derived exception ("EConvertError").
    std::string ClassName() const;

private:
    std::string FMessage;
};

// The platform's exception kinds. Each keeps the message it was made with.
#define QV_DECLARE_EXCEPTION(Name, Base)                 \
    class Name : public Base {                           \
    public:                                              \
        using Base::Base;                                \
    }

QV_DECLARE_EXCEPTION(EAbort, Exception);            // silent: never shown
QV_DECLARE_EXCEPTION(EConvertError, Exception);
QV_DECLARE_EXCEPTION(EInvalidOperation, Exception);
QV_DECLARE_EXCEPTION(EInvalidPointer, Exception);
QV_DECLARE_EXCEPTION(EAbstractError, Exception);
QV_DECLARE_EXCEPTION(EListError, Exception);
QV_DECLARE_EXCEPTION(EStringListError, Exception);
QV_DECLARE_EXCEPTION(EOutOfMemory, Exception);
QV_DECLARE_EXCEPTION(EExternal, Exception);
QV_DECLARE_EXCEPTION(EIntError, EExternal);
QV_DECLARE_EXCEPTION(EDivByZero, EIntError);
QV_DECLARE_EXCEPTION(ERangeError, EIntError);
QV_DECLARE_EXCEPTION(EIntOverflow, EIntError);
QV_DECLARE_EXCEPTION(EMathError, EExternal);
QV_DECLARE_EXCEPTION(EZeroDivide, EMathError);
QV_DECLARE_EXCEPTION(EInvalidOp, EMathError);
QV_DECLARE_EXCEPTION(EOverflow, EMathError);
QV_DECLARE_EXCEPTION(EUnderflow, EMathError);
QV_DECLARE_EXCEPTION(EVariantError, Exception);
QV_DECLARE_EXCEPTION(EInOutError, Exception);
QV_DECLARE_EXCEPTION(EStreamError, Exception);
QV_DECLARE_EXCEPTION(EFCreateError, EStreamError);
QV_DECLARE_EXCEPTION(EFOpenError, EStreamError);
QV_DECLARE_EXCEPTION(EReadError, EStreamError);
QV_DECLARE_EXCEPTION(EWriteError, EStreamError);
QV_DECLARE_EXCEPTION(EComponentError, Exception);
QV_DECLARE_EXCEPTION(EOSError, Exception);

// Raised by a virtual operation that a class leaves abstract.
[[noreturn]] void AbstractError();

// ---------------------------------------------------------------------------
// Format

// One argument of Format: an integer, a float, a text or a pointer.
struct TVarRec {
    enum Kind : uint8_t { vkInteger, vkUnsigned, vkExtended, vkString, vkPointer };
    Kind VType = vkInteger;
    int64_t VInteger = 0;
    long double VExtended = 0;
    std::string VString;
    const void* VPointer = nullptr;

    TVarRec(int v) : VType(vkInteger), VInteger(v) {}
    TVarRec(long v) : VType(vkInteger), VInteger(v) {}
    TVarRec(long long v) : VType(vkInteger), VInteger(v) {}
    TVarRec(unsigned v) : VType(vkUnsigned), VInteger(static_cast<int64_t>(v)) {}
    TVarRec(unsigned long v) : VType(vkUnsigned), VInteger(static_cast<int64_t>(v)) {}
    TVarRec(unsigned long long v) : VType(vkUnsigned), VInteger(static_cast<int64_t>(v)) {}
    TVarRec(short v) : VType(vkInteger), VInteger(v) {}
    TVarRec(unsigned short v) : VType(vkInteger), VInteger(v) {}
    TVarRec(signed char v) : VType(vkInteger), VInteger(v) {}
    TVarRec(unsigned char v) : VType(vkInteger), VInteger(v) {}
    TVarRec(bool v) : VType(vkInteger), VInteger(v ? 1 : 0) {}
    TVarRec(char v) : VType(vkString), VString(1, v) {}
    TVarRec(float v) : VType(vkExtended), VExtended(v) {}
    TVarRec(double v) : VType(vkExtended), VExtended(v) {}
    TVarRec(long double v) : VType(vkExtended), VExtended(v) {}
    TVarRec(const char* v) : VType(vkString), VString(v ? v : "") {}
    TVarRec(std::string v) : VType(vkString), VString(std::move(v)) {}
    TVarRec(std::string_view v) : VType(vkString), VString(v) {}
    TVarRec(const void* v) : VType(vkPointer), VPointer(v) {}
    TVarRec(void* v) : VType(vkPointer), VPointer(v) {}
};

struct TFormatSettings;

// The platform's Format: "%" [index ":"] ["-"] [width] ["." precision] type,
// with the types d u e f g n m p s x and "%%"; "*" takes a width or precision
// from the arguments. Floats use the settings' decimal and thousand separators;
// %e writes at least three exponent digits ("1,00000000000000E+000"), and so
// does %g when it needs an exponent ("1E020"). A mismatch between a directive
// and its argument, or a missing argument, raises EConvertError.
std::string FormatV(std::string_view fmt, const std::vector<TVarRec>& args);
std::string FormatV(std::string_view fmt, const std::vector<TVarRec>& args,
                    const TFormatSettings& settings);

template <typename... Args>
std::string Format(std::string_view fmt, const Args&... args) {
    return FormatV(fmt, std::vector<TVarRec>{TVarRec(args)...});
}

template <typename... Args>
Exception Exception::CreateFmt(std::string_view fmt, const Args&... args) {
    return Exception(Format(fmt, args...));
}

// ---------------------------------------------------------------------------
// Format settings (Brazilian Portuguese by default, never from the host)

struct TFormatSettings {
    char DecimalSeparator = ',';
    char ThousandSeparator = '.';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string CurrencyString = "R$";
    uint8_t CurrencyFormat = 2;   // "R$ 1"
    uint8_t NegCurrFormat = 9;    // "-R$ 1"
    uint8_t CurrencyDecimals = 2;
    std::string ShortDateFormat = "dd/mm/yyyy";
    std::string LongDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
    std::string ShortTimeFormat = "hh:nn";
    std::string LongTimeFormat = "hh:nn:ss";
    std::string TimeAMString = "";
    std::string TimePMString = "";
    std::string ShortMonthNames[12] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                       "jul", "ago", "set", "out", "nov", "dez"};
    std::string LongMonthNames[12] = {"janeiro", "fevereiro", "março",    "abril",
                                      "maio",    "junho",     "julho",    "agosto",
                                      "setembro", "outubro",  "novembro", "dezembro"};
    std::string ShortDayNames[7] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
    std::string LongDayNames[7] = {"domingo",      "segunda-feira", "terça-feira",
                                   "quarta-feira", "quinta-feira",  "sexta-feira",
                                   "sábado"};
    int TwoDigitYearCenturyWindow = 50;

    // The settings SQL texts use: "." as decimal point, ISO dates.
    static const TFormatSettings& Invariant();
};

// The process's settings (pt-BR). Display code reads and may adjust them.
TFormatSettings& FormatSettings();

// ---------------------------------------------------------------------------
// Integers

std::string IntToStr(int64_t value);
std::string UIntToStr(uint64_t value);
std::string IntToHex(int64_t value, int digits);
// Decimal, or hexadecimal with "$" or "0x"; leading and trailing blanks allowed.
// Out of range or bad text raises EConvertError "'%s' não é um valor inteiro válido".
int32_t StrToInt(std::string_view s);
int64_t StrToInt64(std::string_view s);
int32_t StrToIntDef(std::string_view s, int32_t def);
int64_t StrToInt64Def(std::string_view s, int64_t def);
bool TryStrToInt(std::string_view s, int32_t& value);
bool TryStrToInt64(std::string_view s, int64_t& value);
// A whole number as a person types it: decimal digits with an optional
// sign, blanks around allowed. "$10" and "0x10" are no number here (a user
// means no hexadecimal); otherwise as StrToInt, with its EConvertError.
int32_t DecimalStrToInt(std::string_view s);
int64_t DecimalStrToInt64(std::string_view s);
bool TryDecimalStrToInt(std::string_view s, int32_t& value);
bool TryDecimalStrToInt64(std::string_view s, int64_t& value);
// The platform's Val: converts the longest valid prefix, code = 1-based position
// of the first bad character (0 on success).
int64_t Val(std::string_view s, int& code);

// ---------------------------------------------------------------------------
// Floats

enum class TFloatFormat : uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// FloatToStr: general format with 15 significant digits, no trailing zeros,
// and an exponent when the number has more than 15 digits before the point
// or is below 0,0001 ("1E15", "0,0001", "1E-5"). Values are taken to 18
// significant digits first and then rounded half away from zero.
std::string FloatToStr(long double value);
std::string FloatToStr(long double value, const TFormatSettings& settings);
std::string FloatToStrF(long double value, TFloatFormat format, int precision, int digits);
std::string FloatToStrF(long double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings);
// FormatFloat with the platform's picture syntax ("#,##0.00", "0.0E+00", sections ";").
std::string FormatFloat(std::string_view format, long double value);
std::string FormatFloat(std::string_view format, long double value,
                        const TFormatSettings& settings);
// FormatFloat's picture applied to a number given by its decimal digits
// (the point after pointAt of them), so that no digit is lost to a float:
// rounded half away from zero to the picture's decimals. False, with out
// untouched, for a scientific picture.
bool FormatFloatDigits(std::string_view format, bool negative, std::string_view digits, int pointAt,
                       const TFormatSettings& settings, std::string& out);
std::string CurrToStr(long double value);
// Reads a float with the settings' decimal separator (blanks around allowed).
long double StrToFloat(std::string_view s);
long double StrToFloat(std::string_view s, const TFormatSettings& settings);
long double StrToFloatDef(std::string_view s, long double def);
long double StrToFloatDef(std::string_view s, long double def, const TFormatSettings& settings);
bool TryStrToFloat(std::string_view s, long double& value);
bool TryStrToFloat(std::string_view s, long double& value, const TFormatSettings& settings);
bool TryStrToFloat(std::string_view s, double& value, const TFormatSettings& settings);

// ---------------------------------------------------------------------------
// Booleans

std::string BoolToStr(bool value, bool useBoolStrs = false);
bool StrToBool(std::string_view s);
bool StrToBoolDef(std::string_view s, bool def);
bool TryStrToBool(std::string_view s, bool& value);

// ---------------------------------------------------------------------------
// Strings (UTF-8 bytes; positions are 1-based where the name says Pos/Copy)

std::string UpperCase(std::string_view s);   // ASCII letters only
std::string LowerCase(std::string_view s);
std::string AnsiUpperCase(std::string_view s);   // also accented Latin letters
std::string AnsiLowerCase(std::string_view s);
int CompareStr(std::string_view a, std::string_view b);    // bytes
int CompareText(std::string_view a, std::string_view b);   // ASCII case-insensitive
bool SameText(std::string_view a, std::string_view b);
bool SameStr(std::string_view a, std::string_view b);
// Locale-aware comparison: letters by their base letter first, then accents,
// then case (lower before upper); the result is <0, 0, >0.
int AnsiCompareStr(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
bool AnsiSameStr(std::string_view a, std::string_view b);
int AnsiStrComp(const char* a, const char* b);
int AnsiStrIComp(const char* a, const char* b);

std::string Trim(std::string_view s);       // blanks and control characters
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string QuotedStr(std::string_view s);  // 'it''s'
std::string AnsiQuotedStr(std::string_view s, char quote);
// The text between quotes with doubled quotes collapsed; s itself when it does
// not start with the quote.
std::string AnsiDequotedStr(std::string_view s, char quote);
std::string StringOfChar(char c, int count);

int Pos(std::string_view sub, std::string_view s);                   // 0 when absent
int PosEx(std::string_view sub, std::string_view s, int offset);
int AnsiPos(std::string_view sub, std::string_view s);
std::string Copy(std::string_view s, int index, int count);          // 1-based
void Delete(std::string& s, int index, int count);
void Insert(std::string_view source, std::string& s, int index);
int LastDelimiter(std::string_view delimiters, std::string_view s);  // 0 when none

enum TReplaceFlag : uint8_t { rfReplaceAll = 1, rfIgnoreCase = 2 };
std::string StringReplace(std::string_view s, std::string_view oldPattern,
                          std::string_view newPattern, int flags);

// UTF-8 <-> UTF-16 and the 8-bit code page (Latin-1 for bytes that are not
// valid UTF-8).
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

// ---------------------------------------------------------------------------
// Files and folders

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
bool DeleteFile(const std::string& path);
// The text of a system error number (errno), in the program's language.
std::string SysErrorMessage(int code);
bool ForceDirectories(const std::string& path);
std::string ExtractFilePath(const std::string& path);   // with the trailing "/"
std::string ExtractFileDir(const std::string& path);    // without it
std::string ExtractFileName(const std::string& path);
std::string ExtractFileExt(const std::string& path);    // ".rlf"
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string IncludeTrailingPathDelimiter(const std::string& path);
std::string ExcludeTrailingPathDelimiter(const std::string& path);
std::string GetCurrentDir();
std::string GetEnvironmentVariable(const std::string& name);

// ---------------------------------------------------------------------------
// Misc

// A sleep of the calling thread.
void Sleep(uint32_t milliseconds);
// Milliseconds since the process started (wraps like the platform's counter).
uint32_t GetTickCount();
