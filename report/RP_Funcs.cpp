#include "report/RP_Funcs.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <QString>

#include "db/DB.h"
#include "gui/Dialogs.h"
#include "report/RP_Class.h"
#include "report/RP_DSet.h"
#include "report/RP_Lookup.h"
#include "report/RP_Memo.h"
#include "report/RP_Page.h"
#include "report/RP_Stream.h"
#include "rtl/DateUtils.h"
#include "rtl/Utf8.h"

TrpParser* rpParser = nullptr;
TInterpretator* rpInterpreter = nullptr;
TrpVariables* rpVariables = nullptr;
bool rpDrawingCross = false;

const char* const rpPropNames[16] = {"Left",      "Top",        "Width",      "Height",
                                     "Flags",     "Visible",    "FrameTyp",   "FrameWidth",
                                     "FrameColor", "FillColor", "Text",       "FontName",
                                     "FontSize",  "FontStyle",  "FontColor",  "Adjust"};

const TrpColorName rpColorNames[17] = {
    {"clWhite", 16777215}, {"clBlack", 0},         {"clMaroon", 128},       {"clGreen", 32768},
    {"clOlive", 32896},    {"clNavy", 8388608},    {"clPurple", 8388736},   {"clTeal", 8421376},
    {"clGray", 8421504},   {"clSilver", 12632256}, {"clRed", 255},          {"clLime", 65280},
    {"clYellow", 65535},   {"clBlue", 16711680},   {"clFuchsia", 16711935}, {"clAqua", 16776960},
    {"clTransparent", 536870911}};

namespace {

std::vector<TrpFunctionLibrary*>& Libraries() {
    static std::vector<TrpFunctionLibrary*> libraries;
    return libraries;
}

enum StdFunction {
    fnAvg, fnCount, fnFormatDateTime, fnFormatFloat, fnInput, fnLowerCase, fnMax, fnMin,
    fnNameCase, fnStrToDate, fnStrToTime, fnSum, fnUpperCase
};

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

std::string Eval(const Variant& arg) { return rpParser->Calc(arg.ToString()).ToString(); }

// How a text's characters change case: to upper or lower case, or the first
// to its title case ("ǆ" to "ǅ") or else its upper case.
enum class TCase { Upper, Lower, Title };

std::string CaseOf(const QString& text, TCase to) {
    QString r;
    if (to == TCase::Upper) {
        r = text.toUpper();
    } else if (to == TCase::Lower) {
        r = text.toLower();
    } else {
        const char32_t first = text.at(0).isHighSurrogate() && text.size() > 1
                                   ? QChar::surrogateToUcs4(text.at(0), text.at(1))
                                   : text.at(0).unicode();
        const char32_t title = QChar::toTitleCase(first);
        r = title != first && QChar::toUpper(first) != title ? QString::fromUcs4(&title, 1) : text.toUpper();
    }
    const QByteArray bytes = r.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The text in that case by Unicode's full mapping, whatever the script ("ı"
// upper is "I", "ß" is "SS", "ɐ" is "Ɐ"); a byte that is no UTF-8 is kept as
// it is. Title: the first character alone.
std::string ChangeCase(const std::string& s, TCase to) {
    std::string r;
    r.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t end = i;
        for (char32_t cp; end < s.size();) {
            const std::size_t n = qv_utf8::DecodeValid(s, end, cp);
            if (n == 0 || (to == TCase::Title && end > i)) break;
            end += n;
        }
        if (end == i) {
            r += s[i++];
        } else {
            r += CaseOf(QString::fromUtf8(s.data() + i, static_cast<qsizetype>(end - i)), to);
            i = end;
        }
        if (to == TCase::Title) {
            r.append(s, i, std::string::npos);
            break;
        }
        if (r.size() > rpMaxTextBytes) throw EParserError("Text too long");
    }
    return r;
}

// A figure's text in the platform's float-to-text form.
std::string FloatText(long double v) { return FloatToStr(v); }

long double ValueOrZero(const Variant& v) { return v.IsNull() || v.IsEmpty() ? 0 : v.ToExtended(); }

// Where MIN and MAX place a value x taken from value: a date on the line of
// days, since before 1899-12-30 its time of day counts forward from the
// day's midnight (-1.75, 18:00 of 1899-12-29, comes after -1.25, 06:00).
long double PlaceOf(const Variant& value, long double x)
{
    return value.BaseType() == varDate ? DateTimeToDays(static_cast<double>(x)) : x;
}

// The digits of a value an aggregate takes exactly (null and empty as 0).
bool ExactOf(const Variant& v, std::string& digits) {
    if (v.IsNull()) {
        digits = "0";
        return true;
    }
    return rpExactDigits(v, digits);
}

// The sum, least and greatest of values that keep every digit (integers,
// decimals; null and empty as 0), kept exactly while every value taken is
// one: in 64 bits while integers fit them, else as plain decimal texts.
struct TExactTally {
    bool Exact = true;
    bool Any = false;
    bool Texts = false;
    int64_t Sum = 0, Min = 0, Max = 0;
    std::string SumText, MinText, MaxText;
    void Take(const Variant& v) {
        if (!Exact) return;
        if (int64_t i, sum; !Texts && (v.IsNull() || v.IsEmpty() || v.IsOrdinal())) {
            i = v.IsNull() || v.IsEmpty() ? 0 : v.ToInt64();
            if (!__builtin_add_overflow(Sum, i, &sum)) {
                Sum = sum;
                Min = Any ? std::min(Min, i) : i;
                Max = Any ? std::max(Max, i) : i;
                Any = true;
                return;
            }
        }
        std::string digits, sum;
        if (!ExactOf(v, digits)) {
            Exact = false;
            return;
        }
        if (!Texts) {
            Texts = true;
            SumText = IntToStr(Sum);
            MinText = IntToStr(Min);
            MaxText = IntToStr(Max);
        }
        if (!AddPlainDecimals(SumText, digits, sum)) {
            Exact = false;
            return;
        }
        SumText = std::move(sum);
        if (!Any || ComparePlainDecimals(digits, MinText) < 0) MinText = digits;
        if (!Any || ComparePlainDecimals(digits, MaxText) > 0) MaxText = digits;
        Any = true;
    }
    std::string SumDigits() const { return Texts ? SumText : IntToStr(Sum); }
    std::string MinDigits() const { return Texts ? MinText : IntToStr(Min); }
    std::string MaxDigits() const { return Texts ? MaxText : IntToStr(Max); }
};

// An exact average: every digit where it ends; one that does not keeps as
// many significant digits as the sum where it has more than a float keeps,
// else false (it is a float's).
bool ExactAverage(const std::string& sum, int64_t count, std::string& average) {
    const std::size_t digits = PlainDecimalSignificantDigits(sum);
    return DividePlainDecimals(sum, IntToStr(count), digits > rpFloatDigits ? static_cast<int>(digits) : 0, average);
}

// An aggregate's integer as the expression text it replaces the call with:
// the text of the lowest 64-bit value would read back as minus a number
// one beyond 64 bits, a float.
std::string IntegerText(int64_t v) {
    if (v == std::numeric_limits<int64_t>::min()) return "(-9223372036854775807-1)";
    return IntToStr(v);
}

// An exact aggregate's plain decimal as that text.
std::string ExactText(const std::string& plain) {
    if (int64_t i; TryStrToInt64(plain, i)) return IntegerText(i);
    return plain;
}

// A band's running exact value is kept after this mark, a float's without.
constexpr char ExactMark = '#';
// Before an average's key, the key of the count of the records it took.
constexpr char AverageCountMark = '#';

// The line of a band's aggregate entry: its key (the function and its
// expression, which may hold "=", as in IF([A] = 1, [B], 0)), "=", the flag
// and the running value, which holds no "=". The key ends at the line's
// last "=", and is compared letter case and all: IF([A] = 'a', ...) and
// IF([A] = 'A', ...) are totals of their own.
int AggregateEntry(const TStringList* values, const std::string& key) {
    for (int i = 0; i < values->GetCount(); ++i) {
        const std::string& line = values->Line(i);
        if (line.size() > key.size() && line[key.size()] == '=' && line.compare(0, key.size(), key) == 0 &&
            line.find('=', key.size() + 1) == std::string::npos)
            return i;
    }
    return -1;
}

int PropIndex(const std::string& name) {
    for (int i = 0; i < 16; ++i)
        if (SameText(name, rpPropNames[i])) return i;
    return -1;
}

// The object and property a script name stands for: the current object, or
// for "Obj.Prop" the object of that name on the current page.
TrpView* ObjectOf(const std::string& name, std::string& prop) {
    std::size_t dot = name.find('.');
    if (dot == std::string::npos) {
        prop = name;
        return rpCurView;
    }
    prop = name.substr(dot + 1, 255);
    return rpCurPage ? rpCurPage->FindRTObject(name.substr(0, dot)) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Function libraries

TrpFunctionLibrary::TrpFunctionLibrary() : List(new TStringList) {
    List->SetSorted(true);
}

TrpFunctionLibrary::~TrpFunctionLibrary() { delete List; }

bool TrpFunctionLibrary::CallFunction(const std::string& Name, Variant& p1, Variant& p2,
                                      Variant& p3, std::string& Val) {
    int index;
    if (!List->Find(Name, index)) return false;
    DoFunction(index, p1, p2, p3, Val);
    return true;
}

const std::vector<TrpFunctionLibrary*>& rpFunctionLibraries() { return Libraries(); }

void rpRegisterFunctionLibrary(TrpFunctionLibrary* library) { Libraries().push_back(library); }

TrpStdFunctionLibrary::TrpStdFunctionLibrary() {
    for (const char* name : {"AVG", "COUNT", "FORMATDATETIME", "FORMATFLOAT", "INPUT", "LOWERCASE",
                             "MAX", "MIN", "NAMECASE", "STRTODATE", "STRTOTIME", "SUM", "UPPERCASE"})
        List->Add(name);
}

void TrpStdFunctionLibrary::DoFunction(int FNo, Variant& p1, Variant& p2, Variant& p3,
                                       std::string& Val) {
    Val = "0";
    switch (FNo) {
        case fnAvg: case fnCount: case fnMax: case fnMin: case fnSum:
            return Aggregate(FNo, p1.ToString(), p2.ToString(), p3.ToString(), Val);
        case fnFormatDateTime: {
            // A null value (an empty field) shows as nothing, as the field
            // does; a moment outside the calendar (after 9999 or before year
            // 1) shows its day number, as a date display format shows it. A
            // text that is no moment (a duration beyond a day, "100:00:00",
            // or below zero) shows as it stands.
            const std::string format = Eval(p1);
            const Variant value = rpParser->Calc(p2.ToString());
            std::string text;
            if (!value.IsNull()) {
                TDateTime moment = 0;
                try {
                    moment = value.ToDateTime();
                } catch (const EVariantError&) {
                    if (!value.IsStringType()) throw;
                    Val = Quoted(value.ToString());
                    return;
                }
                text = moment > MinDateTimeBound && moment < MaxDateTimeBound ? FormatDateTime(format, moment)
                                                                              : FloatToStr(moment);
            }
            Val = Quoted(text);
            return;
        }
        case fnFormatFloat: {
            const std::string format = Eval(p1);
            const Variant value = rpParser->Calc(p2.ToString());
            // Null shows as nothing; a number with more digits than a float
            // keeps shows every one of them.
            std::string text;
            if (!value.IsNull() && !rpFormatExactNumber(format, value, text))
                text = FormatFloat(format, value.ToExtended());
            Val = Quoted(text);
            return;
        }
        case fnInput:
            Val = Quoted(InputBox("", Eval(p1), Eval(p2)));
            return;
        case fnLowerCase:
            Val = Quoted(ChangeCase(Eval(p1), TCase::Lower));
            return;
        case fnUpperCase:
            Val = Quoted(ChangeCase(Eval(p1), TCase::Upper));
            return;
        case fnNameCase:
            Val = Quoted(ChangeCase(ChangeCase(Eval(p1), TCase::Lower), TCase::Title));
            return;
        case fnStrToDate:
            Val = "%d'" + Eval(p1) + "'";
            return;
        case fnStrToTime:
            Val = "%t'" + Eval(p1) + "'";
            return;
        default:
            return;
    }
}

void TrpStdFunctionLibrary::Aggregate(int FNo, const std::string& arg1, const std::string& arg2,
                                      const std::string& arg3, std::string& Val) {
    // Direct form: the whole dataset is walked.
    TDataSet* ds = nullptr;
    TField* field = nullptr;
    TrpDataset* source = nullptr;
    std::string name = Trim(arg1);
    if (FNo == fnCount) {
        TComponent* c = rpFindReportComponent(name);
        ds = dynamic_cast<TDataSet*>(c);
        source = dynamic_cast<TrpDataset*>(c);
    } else {
        rpFindDataSetField(name, ds, field);
    }
    if (ds || source) {
        if (rpAggrBand && !rpAggrBand->Visible) return;
        // A dataset opened here has its fields only from now.
        if (ds && !ds->GetActive()) {
            ds->Open();
            if (FNo != fnCount) rpFindDataSetField(name, ds, field);
        }
        long double sum = 0, mn = 1e200L, mx = -1e200L;
        int count = 0;
        TExactTally exact;
        auto take = [&](const Variant& value) {
            const long double v = ValueOrZero(value);
            sum += v;
            ++count;
            if (PlaceOf(value, v) < PlaceOf(value, mn)) mn = v;
            if (PlaceOf(value, v) > PlaceOf(value, mx)) mx = v;
            exact.Take(value);
        };
        // The walk returns to the record it started from: a band shown
        // while the data loop runs over the same records (a header, a group
        // or page footer) left it at the end, and the loop stopped there.
        if (ds) {
            const TBookmark here = ds->GetEof() ? TBookmark() : ds->GetBookmark();
            for (ds->First(); !ds->GetEof(); ds->Next())
                take(FNo == fnCount || !field ? Variant(0) : rpFieldExactValue(field));
            if (!here.empty()) ds->GotoBookmark(here);
        } else {
            const TrpRecordMark here = source->Mark();
            for (source->First(); !source->Eof(); source->Next()) take(Variant(0));
            source->GotoMark(here);
        }
        // Integers and decimals keep every digit, where a float keeps 15.
        if (exact.Exact && count > 0 && FNo != fnCount) {
            std::string average;
            switch (FNo) {
                case fnSum: Val = ExactText(exact.SumDigits()); return;
                case fnMin: Val = ExactText(exact.MinDigits()); return;
                case fnMax: Val = ExactText(exact.MaxDigits()); return;
                default:
                    if (ExactAverage(exact.SumDigits(), count, average)) {
                        Val = ExactText(average);
                        return;
                    }
                    break;
            }
        }
        // No record has a least or a greatest value: nothing is shown, as
        // for a band that collected none.
        if (count == 0 && (FNo == fnMin || FNo == fnMax)) {
            Val.clear();
            return;
        }
        long double r = 0;
        switch (FNo) {
            case fnSum: r = sum; break;
            case fnCount: r = count; break;
            case fnMin: r = mn; break;
            case fnMax: r = mx; break;
            default: r = count > 0 ? sum / count : 0; break;
        }
        Val = FloatText(r);
        return;
    }

    // Band form: collected while the footer's band is invisible, shown when visible.
    if (!rpAggrBand) return;
    // COUNT names its band first (COUNT(MasterData1)), the others second;
    // without a name, the band being output. COUNT took its second
    // argument, its flag, for the name, and so counted the records of a
    // detail band too.
    std::string bandName = Trim(FNo == fnCount ? arg1 : arg2);
    if (bandName.empty() && rpCurBand && rpCurBand->View) bandName = rpCurBand->View->Name;
    std::string flag = Trim(FNo == fnCount ? arg2 : arg3);
    switch (rpAggrBand->Typ) {
        case btReportSummary: case btPageFooter: case btMasterFooter: case btDetailFooter:
        case btSubDetailFooter: case btGroupFooter: case btCrossFooter:
            break;
        default:
            return;
    }
    if (!(flag == "1" || (rpCurBand && rpCurBand->Visible))) return;

    static const char* const names[] = {"AVG", "COUNT", "", "", "", "", "MAX", "MIN", "", "",
                                        "", "SUM", ""};
    std::string key = std::string(names[FNo]) + arg1;
    if (rpDrawingCross)
        key += rpAggrBand->Typ == btCrossFooter ? std::string("00")
                                                 : IntToStr(rpCurPage ? rpCurPage->ColPos : 0);
    TStringList* values = rpAggrBand->Values;
    if (!rpAggrBand->Visible) {
        if (!rpCurBand || !rpCurBand->View || !AnsiSameText(rpCurBand->View->Name, bandName)) return;
        int index = AggregateEntry(values, key);
        std::string entry = index >= 0 ? values->Get(index).substr(key.size() + 1) : std::string();
        if (!entry.empty() && entry[0] == '1') return;  // this record was counted already
        const Variant value = FNo == fnCount ? Variant(0) : rpParser->Calc(arg1);
        // Exact values so far and an exact value now (integers, decimals):
        // kept with every digit.
        std::string shown, digits;
        const bool exactSoFar = index < 0 || (entry.size() > 1 && entry[1] == ExactMark);
        if (FNo != fnCount && exactSoFar && ExactOf(value, digits)) {
            std::string running = index < 0 ? digits : entry.substr(2);
            switch (FNo) {
                case fnMin: if (ComparePlainDecimals(digits, running) < 0) running = digits; break;
                case fnMax: if (ComparePlainDecimals(digits, running) > 0) running = digits; break;
                default:
                    if (index >= 0 && !AddPlainDecimals(entry.substr(2), digits, running)) running.clear();
                    break;
            }
            if (!running.empty()) shown = ExactMark + running;
        }
        if (shown.empty()) {
            long double running;
            if (index >= 0 && entry.size() > 1 && entry[1] == ExactMark)
                running = StrToFloat(entry.substr(2), TFormatSettings::Invariant());
            else if (index >= 0) running = StrToFloat(entry.substr(1));
            else running = FNo == fnMin ? 1e200L : (FNo == fnMax ? -1e200L : 0);
            long double v = FNo == fnCount ? 0 : ValueOrZero(value);
            switch (FNo) {
                case fnMin: if (PlaceOf(value, v) < PlaceOf(value, running)) running = v; break;
                case fnMax: if (PlaceOf(value, v) > PlaceOf(value, running)) running = v; break;
                case fnCount: running += 1; break;
                default: running += v; break;
            }
            shown = FloatText(running);
        }
        std::string line = key + "=1" + shown;
        if (index >= 0) values->Put(index, line);
        else values->Add(line);
        if (FNo == fnAvg) {
            // The records an average divides by: those of its band alone,
            // where the footer's count takes those of its detail bands too.
            const std::string countKey = AverageCountMark + key;
            const int at = AggregateEntry(values, countKey);
            const int64_t n = at >= 0 ? StrToInt64(values->Get(at).substr(countKey.size() + 2)) + 1 : 1;
            if (at >= 0) values->Put(at, countKey + "=1" + IntToStr(n));
            else values->Add(countKey + "=1" + IntToStr(n));
        }
        return;
    }
    int64_t averageCount = rpAggrBand->Count;
    if (const int at = FNo == fnAvg ? AggregateEntry(values, AverageCountMark + key) : -1; at >= 0)
        averageCount = StrToInt64(values->Get(at).substr(key.size() + 3));
    int index = AggregateEntry(values, key);
    std::string entry = index >= 0 ? values->Get(index).substr(key.size() + 1) : std::string();
    Val = entry.empty() ? std::string() : entry.substr(1);
    if (!Val.empty() && Val[0] == ExactMark) {
        const std::string running = Val.substr(1);
        std::string average;
        if (FNo != fnAvg) Val = ExactText(running);
        // The average of no record is nothing, as its sum is.
        else if (averageCount <= 0) Val.clear();
        else if (ExactAverage(running, averageCount, average)) Val = ExactText(average);
        else Val = FloatText(StrToFloat(running, TFormatSettings::Invariant()) / static_cast<long double>(averageCount));
        return;
    }
    if (int64_t i; FNo != fnAvg && TryStrToInt64(Val, i)) Val = IntegerText(i);
    // The average of no record is nothing, as its sum is.
    if (FNo == fnAvg && !Val.empty())
        Val = averageCount > 0 ? FloatText(StrToFloat(Val) / static_cast<long double>(averageCount)) : std::string();
}

// ---------------------------------------------------------------------------
// TInterpretator

void TInterpretator::GetValue(const std::string& Name, Variant& Value) {
    Value = Variant(0);
    if (rpVariables && rpVariables->IndexOf(Name) >= 0) {
        Value = rpVariables->GetVariable(Name);
        return;
    }
    if (SameText(Name, "FREESPACE")) {
        Value = Variant(IntToStr(rpCurPage ? rpCurPage->CurBottomY - rpCurPage->CurY : 0));
        return;
    }
    std::string prop;
    TrpView* view = ObjectOf(Name, prop);
    if (view) {
        int i = PropIndex(prop);
        auto* memo = dynamic_cast<TrpMemoView*>(view);
        if (i >= 0 && (i < 11 || memo)) {
            TrpBand* band = view->Typ == otBand ? view->Parent : nullptr;
            if (view->Typ == otBand) {
                switch (i) {
                    case 0: Value = Variant(band ? band->x : view->Left); return;
                    case 1: Value = Variant(band ? band->y : view->Top); return;
                    case 2: Value = Variant(band ? band->dx : view->Width); return;
                    case 3: Value = Variant(band ? band->dy : view->Height); return;
                    case 5: Value = Variant(band ? band->Visible : view->Visible); return;
                    default: Value = Variant(0); return;
                }
            }
            switch (i) {
                case 0: Value = Variant(view->Left); return;
                case 1: Value = Variant(view->Top); return;
                case 2: Value = Variant(view->Width); return;
                case 3: Value = Variant(view->Height); return;
                case 4: Value = Variant(static_cast<int>(view->Flags)); return;
                case 5: Value = Variant(view->Visible); return;
                case 6: Value = Variant(static_cast<int>(view->FrameTyp)); return;
                case 7: Value = Variant(static_cast<double>(view->FrameWidth)); return;
                case 8: Value = Variant(static_cast<int>(view->FrameColor)); return;
                case 9: Value = Variant(static_cast<int>(view->FillColor)); return;
                case 10: Value = Variant(TrimRight(view->Memo->GetText())); return;
                case 11: Value = Variant(memo->Font->GetName()); return;
                case 12: Value = Variant(memo->Font->GetSize()); return;
                case 13: Value = Variant(static_cast<int>(rpFontStyleToInt(memo->Font->GetStyle()))); return;
                case 14: Value = Variant(static_cast<int>(memo->Font->GetColor())); return;
                default: Value = Variant(memo->Adjust); return;
            }
        }
        for (const TrpColorName& c : rpColorNames)
            if (SameText(prop, c.Name)) {
                Value = Variant(c.Value);
                return;
            }
    }
    if (rpParser && rpParser->OnGetValue) rpParser->OnGetValue(Name, Value);
}

void TInterpretator::SetValue(const std::string& Name, const Variant& Value) {
    std::string prop;
    TrpView* view = ObjectOf(Name, prop);
    int i = PropIndex(prop);
    if (i < 0 || (!view && Name.find('.') == std::string::npos)) {
        if (rpVariables) rpVariables->SetVariable(Name, Value);
        return;
    }
    if (!view) return;  // "Obj.Prop" of an object the page does not hold
    auto* memo = dynamic_cast<TrpMemoView*>(view);
    if (i >= 11 && !memo) return;
    if (view->Typ == otBand) {
        TrpBand* band = view->Parent;
        if (!band) return;
        switch (i) {
            case 0: band->x = Value.ToInteger(); break;
            case 1: band->y = Value.ToInteger(); break;
            case 2: band->dx = Value.ToInteger(); break;
            case 3: band->dy = Value.ToInteger(); break;
            case 5: band->Visible = Value.ToBoolean(); break;
            default: break;
        }
        return;
    }
    switch (i) {
        case 0: view->Left = Value.ToInteger(); break;
        case 1: view->Top = Value.ToInteger(); break;
        case 2: view->Width = Value.ToInteger(); break;
        case 3: view->Height = Value.ToInteger(); break;
        case 4: view->Flags = static_cast<uint16_t>(Value.ToInteger()); break;
        case 5: view->Visible = Value.ToBoolean(); break;
        case 6: view->FrameTyp = static_cast<uint16_t>(Value.ToInteger()); break;
        case 7: view->FrameWidth = static_cast<float>(Value.ToDouble()); break;
        case 8: view->FrameColor = static_cast<TColor>(Value.ToInteger()); break;
        case 9: view->FillColor = static_cast<TColor>(Value.ToInteger()); break;
        case 10: view->Memo->SetText(Value.ToString()); break;
        case 11: memo->Font->SetName(Value.ToString()); break;
        case 12: memo->Font->SetSize(Value.ToInteger()); break;
        case 13: memo->Font->SetStyle(rpFontStyleFromInt(static_cast<uint16_t>(Value.ToInteger()))); break;
        case 14: memo->Font->SetColor(static_cast<TColor>(Value.ToInteger())); break;
        default: memo->Adjust = Value.ToInteger(); break;
    }
}

void TInterpretator::DoFunction(const std::string& Name, Variant& p1, Variant& p2, Variant& p3,
                                std::string& Val) {
    if (Name == "NEWPAGE" || Name == "NEWCOLUMN") {
        if (rpCurBand) (Name == "NEWPAGE" ? rpCurBand->ForceNewPage : rpCurBand->ForceNewColumn) = true;
        Val = "0";
        return;
    }
    if (rpParser && rpParser->OnFunction) rpParser->OnFunction(Name, p1, p2, p3, Val);
}

// ---------------------------------------------------------------------------
// Start-up

void rpLanguageStartup() {
    if (rpParser) return;
    rpRegisterFunctionLibrary(new TrpStdFunctionLibrary);
    rpParser = new TrpParser;
    rpParser->OnGetValue = rpGetVariableValue;
    rpParser->OnFunction = rpDispatchFunction;
    rpInterpreter = new TInterpretator;
    // A script that never ends (a WHILE whose condition stays true) stops
    // the build with an error instead of holding the program for ever: no
    // window message, and so no Cancel, reaches a running script.
    rpInterpreter->StepLimit = 1000000;
    rpVariables = new TrpVariables;
    rpLanguage.ExpandVariable = rpExpandVariable;
    rpLanguage.Calc = [](const std::string& expression) { return rpParser->Calc(expression); };
    rpLanguage.PrepareScript = [](TStrings* script) {
        TStringList errors;
        rpInterpreter->PrepareScript(script, script, &errors);
        // Half-compiled code is not run.
        if (errors.GetCount() > 0) throw EParserError(errors.Get(0));
    };
    rpLanguage.RunScript = [](TStrings* script) { rpInterpreter->DoScript(script); };
}

void rpLanguageShutdown() {
    rpLanguage = TrpLanguageHooks{};
    for (TrpFunctionLibrary* library : Libraries()) delete library;
    Libraries().clear();
    delete rpParser;
    delete rpInterpreter;
    delete rpVariables;
    rpParser = nullptr;
    rpInterpreter = nullptr;
    rpVariables = nullptr;
}
