#include "report/RP_Lookup.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string_view>
#include <vector>

#include "db/DB.h"
#include "gui/Forms.h"
#include "report/RP_Class.h"
#include "report/RP_DSet.h"
#include "report/RP_Funcs.h"
#include "report/RP_Page.h"
#include "report/RP_Report.h"
#include "report/RP_Values.h"
#include "rtl/DateUtils.h"

const char* const rpSysVarDisplayNames[9] = {"Page#",  "Expression",    "Date",
                                             "Time",   "Line#",         "Line through#",
                                             "Column#", "Current line#", "TotalPages"};
const char* const rpSysVarNames[9] = {"PAGE#", "",        "DATE",     "TIME",      "LINE#",
                                      "LINETHROUGH#", "COLUMN#", "CURRENT#", "TOTALPAGES"};
const char* const rpDateFormats[4] = {"mm.dd.yy", "mm.dd.yyyy", "d mmm yyyy", "d mmmm yyyy"};
const char* const rpTimeFormats[4] = {"hh:nn:ss", "h:nn:ss", "hh:nn", "h:nn"};
const char* const rpBoolFormats[4] = {"0;1", "No;Yes", "_;x", "False;True"};

namespace {

TDateTime gPrepareDateTime = 0;
bool gPrepareTaken = false;

// The value of the last bracketed expression ("VALUE").
Variant gLastValue;
// Names whose value is being computed from an expression right now.
std::vector<std::string> gEvaluating;

// Evaluates an expression on behalf of a name; a name that leads back to
// itself raises instead of recursing.
Variant EvaluateFor(const std::string& name, const std::string& expression) {
    for (const std::string& n : gEvaluating)
        if (AnsiSameText(n, name)) throw EParserError("Undefined symbol \"" + name + "\"");
    gEvaluating.push_back(name);
    try {
        Variant v = rpParser->Calc(expression);
        gEvaluating.pop_back();
        return v;
    } catch (...) {
        gEvaluating.pop_back();
        throw;
    }
}

TDateTime PrepareDateTime() {
    if (!gPrepareTaken) rpTakePrepareDateTime();
    return gPrepareDateTime;
}

// The band whose record numbers LINE# and LINETHROUGH# read.
TrpBand* LineBand() {
    TrpBand* band = rpCurBand;
    if (band && !band->DataSet && band->Parent) {
        TrpBand* first = band->Parent->Bands[band->Typ];
        if (first) band = first;
    }
    return band;
}

bool SystemVariable(const std::string& name, Variant& value) {
    if (name == "PAGE#") value = Variant(static_cast<int>(rpPageNo + 1));
    else if (name == "DATE") value = Variant::FromDate(static_cast<double>(static_cast<int64_t>(PrepareDateTime())));
    else if (name == "TIME") {
        TDateTime t = PrepareDateTime();
        value = Variant::FromDate(t - static_cast<double>(static_cast<int64_t>(t)));
    } else if (name == "LINE#" || name == "LINETHROUGH#") {
        TrpBand* band = LineBand();
        int n = band ? (name == "LINE#" ? band->LineNo : band->LineThrough) : 0;
        value = Variant(n);
    } else if (name == "COLUMN#") value = Variant(static_cast<int>(rpCurPage ? rpCurPage->ColPos : 0));
    else if (name == "CURRENT#") value = Variant(static_cast<int>(rpCurPage ? rpCurPage->CurPosition : 0));
    else if (name == "TOTALPAGES") value = Variant(static_cast<int>(rpTotalPages));
    else return false;
    return true;
}

// A form or data module of the application by name.
TComponent* FindGlobalComponent(const std::string& name) {
    if (Screen)
        for (int i = 0; i < Screen->GetFormCount(); ++i) {
            TComponent* form = Screen->GetForms(i);
            if (SameText(form->GetName(), name)) return form;
        }
    if (Application)
        for (int i = 0; i < Application->GetComponentCount(); ++i) {
            TComponent* c = Application->GetComponent(i);
            if (SameText(c->GetName(), name)) return c;
        }
    return nullptr;
}

TDataSet* AsDataSet(TComponent* c) { return dynamic_cast<TDataSet*>(c); }

std::string StripDoubleQuotes(const std::string& s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

// A number by its decimal digits, for values whose digits a float does not
// keep: Int holds the digits before the point (no leading zeros), Frac
// those after it.
struct TExactNumber {
    bool Negative = false;
    std::string Int;
    std::string Frac;
    bool IsZero() const {
        return Int.find_first_not_of('0') == std::string::npos && Frac.find_first_not_of('0') == std::string::npos;
    }
};

// Reads [sign]digits[point digits], blanks around, the point being "." or
// the decimal separator of the settings.
bool ParseExactNumber(std::string_view text, TExactNumber& n) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    n = TExactNumber();
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        n.Negative = text[0] == '-';
        text.remove_prefix(1);
    }
    const char separator = FormatSettings().DecimalSeparator;
    bool point = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') (point ? n.Frac : n.Int) += c;
        else if (!point && (c == '.' || c == separator)) point = true;
        else return false;
    }
    if (n.Int.empty() && n.Frac.empty()) return false;
    n.Int.erase(0, std::min(n.Int.find_first_not_of('0'), n.Int.size()));
    return true;
}

// The exact value of a float of more places before the point than its
// fixed notation writes out (one that its 15 digits round to 10^15 or
// more), as digits with a point; empty for any other float. From there on
// a float steps by an eighth or more, so three places after the point hold
// it whole.
std::string WholeFloatDigits(double x) {
    if (!std::isfinite(x) || std::fabs(x) < 999999999999999.5) return {};
    char buffer[400];   // 309 places before the point at most
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 3);
    if (error != std::errc()) return {};
    return std::string(buffer, end);
}

// The digits of a 64-bit integer, a decimal (one wider than the decimal
// kind too, as a double carrying its digits), a float of either precision
// or a text that holds a number, when there are more of them than a float
// shows, or more places before the point than a float's fixed notation
// writes out (it turns 10^16 into "1E16"); false for any other value.
bool ExactNumberOf(const Variant& value, TExactNumber& n) {
    std::string text;
    switch (value.VarType()) {
        case varInt64: text = IntToStr(value.RawInt()); break;
        case varDouble:
            text = value.WideDecimalDigits();
            if (text.empty()) text = WholeFloatDigits(value.RawFloat());
            if (text.empty()) return false;
            break;
        case varSingle:   // held widened, every place of its value kept
            text = WholeFloatDigits(value.RawFloat());
            if (text.empty()) return false;
            break;
        case varDecimal:
        case varString:
        case varOleStr: text = value.ToString(); break;
        default: return false;
    }
    if (!ParseExactNumber(text, n)) return false;
    std::string digits = n.Int + n.Frac;
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    return digits.size() > rpFloatDigits || n.Int.size() > rpFloatDigits;
}

// Rounds to decimals digits after the point, half away from zero.
void RoundExact(TExactNumber& n, std::size_t decimals) {
    if (n.Frac.size() <= decimals) return;
    const bool up = n.Frac[decimals] >= '5';
    n.Frac.resize(decimals);
    if (!up) return;
    std::string digits = n.Int + n.Frac;
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) digits.insert(0, 1, '1');
    else ++digits[i - 1];
    n.Int = digits.substr(0, digits.size() - decimals);
    n.Frac = digits.substr(digits.size() - decimals);
}

// The integer digits with a thousands separator (none when 0).
std::string GroupedExact(const std::string& digits, char thousands) {
    if (!thousands) return digits;
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        out += digits[i];
        const std::size_t remaining = digits.size() - i - 1;
        if (remaining > 0 && remaining % 3 == 0) out += thousands;
    }
    return out;
}

// Fixed notation as FloatToStrF (ffFixed, or ffNumber with thousands) gives
// it, from every digit.
std::string FixedExact(TExactNumber n, int decimals, char thousands, const TFormatSettings& fs) {
    const auto places = static_cast<std::size_t>(std::clamp(decimals, 0, 18));
    RoundExact(n, places);
    n.Frac.resize(places, '0');
    std::string out = n.Negative && !n.IsZero() ? "-" : "";
    out += n.Int.empty() ? "0" : GroupedExact(n.Int, thousands);
    if (places > 0) out += fs.DecimalSeparator + n.Frac;
    return out;
}

// A FormatFloat picture applied to every digit; false for a scientific
// picture, whose few digits a float gives.
bool PictureExact(std::string_view format, const TExactNumber& n, const TFormatSettings& fs, std::string& out) {
    return FormatFloatDigits(format, n.Negative, n.Int + n.Frac, static_cast<int>(n.Int.size()), fs, out);
}

}  // namespace

// ---------------------------------------------------------------------------

void rpTakePrepareDateTime() {
    gPrepareDateTime = Now();
    gPrepareTaken = true;
}

Variant rpFieldValue(TField* Field) {
    if (Field->OnGetText) return Variant(Field->GetDisplayText());
    return rpFieldExactValue(Field);
}

Variant rpFieldExactValue(TField* Field) {
    // A decimal the dataset keeps is given with every digit, so that the
    // report shows them all and expressions compute with them exactly.
    if (const auto* number = dynamic_cast<const TFloatField*>(Field)) {
        Variant exact = number->GetAsExactVariant();
        // A currency field's money keeps its kind unless a float would lose digits.
        std::string digits;
        if (!dynamic_cast<const TCurrencyField*>(Field) ||
            (VarExactDigits(exact, digits) && PlainDecimalSignificantDigits(digits) > rpFloatDigits))
            return exact;
    }
    return Field->GetAsVariant();
}

void rpGetVariableValue(const std::string& Name, Variant& Value) {
    Value = Variant();
    if (rpCurReport) {
        if (rpCurReport->OnGetValue) {
            rpCurReport->OnGetValue(Name, Value);
            if (!Value.IsEmpty()) return;
        }
        if (TrpValue* v = rpCurReport->Values->FindVariable(Name)) {
            switch (v->Kind) {
                case vtNotAssigned:
                    Value = Variant(std::string());
                    return;
                case vtDBField: {
                    TDataSet* ds = AsDataSet(v->DSet);
                    if (!ds) ds = AsDataSet(rpFindReportComponent(v->DataSetName));
                    if (!ds) throw EParserError("Undefined symbol \"" + Name + "\"");
                    if (!ds->GetActive()) ds->Open();
                    Value = rpFieldValue(ds->FieldByName(v->FieldName));
                    return;
                }
                case vtOther: {
                    int k = v->OtherKind;
                    std::string expr = k == 1 || k < 0 || k > 8 ? v->FieldName : rpSysVarNames[k];
                    Value = EvaluateFor(Name, expr);
                    return;
                }
                default:
                    Value = EvaluateFor(Name, v->FieldName);
                    return;
            }
        }
    }
    TDataSet* ds = rpBandDefaultDataSet(rpCurBand);
    TField* field = nullptr;
    rpFindDataSetField(Name, ds, field);
    if (field) {
        Value = rpFieldValue(field);
        return;
    }
    if (Name == "VALUE") {
        Value = gLastValue;
        return;
    }
    if (SystemVariable(Name, Value)) return;
    if (rpVariables && rpVariables->IndexOf(Name) >= 0) {
        Value = rpVariables->GetVariable(Name);
        return;
    }
    Value = EvaluateFor(Name, Name);
}

void rpDispatchFunction(const std::string& Name, Variant& p1, Variant& p2, Variant& p3,
                        std::string& Val) {
    Val.assign(1, '0');  // (assign: GCC 12 warns falsely on a literal here)
    for (TrpFunctionLibrary* library : rpFunctionLibraries())
        if (library->CallFunction(Name, p1, p2, p3, Val)) return;
    if (rpAggrBand && !rpAggrBand->Visible) return;  // collecting aggregates
    if (rpCurReport && rpCurReport->OnUserFunction) {
        rpCurReport->OnUserFunction(Name, p1, p2, p3, Val);
        return;
    }
    // No library knows the name and no handler could: a misspelt name is
    // told, not shown as 0.
    throw EParserError("Unknown function \"" + Name + "\"");
}

std::string rpExpandVariable(const std::string& Expression) {
    int32_t format = rpCurView ? rpCurView->Format : 0;
    std::string custom = rpCurView ? rpCurView->FormatStr : std::string();
    std::string expr = Expression;
    std::size_t hash = Expression.find(" #");
    if (hash != std::string::npos) {
        expr = Expression.substr(0, hash);
        std::string f = Expression.substr(hash + 2);
        if (!f.empty() && f[0] >= '0' && f[0] <= '9') f = "N" + f;
        char kind = f.empty() ? '\0' : f[0];
        std::string rest = f.size() > 1 ? f.substr(1) : std::string();
        if ((kind == 'N' || kind == 'n') && !rest.empty() && rest[0] >= '0' && rest[0] <= '9') {
            // Fixed notation: the last ",", "-" or "." is the separator, the digits after it the decimals.
            std::size_t sep = rest.find_last_of(",-.");
            int decimals = 0;
            char sepChar = FormatSettings().DecimalSeparator;
            if (sep != std::string::npos) {
                sepChar = rest[sep];
                decimals = StrToIntDef(rest.substr(sep + 1), 0);
            }
            format = (1 << 24) | (1 << 16) | ((decimals & 0xFF) << 8) | static_cast<uint8_t>(sepChar);
        } else if (kind == 'N' || kind == 'n') {
            format = (1 << 24) | (4 << 16) | (format & 0xFFFF);
            custom = rest;
        } else if (kind == 'B' || kind == 'b') {
            format = (4 << 24) | (4 << 16) | (format & 0xFFFF);
            custom = rest;
        } else if (kind == 'D' || kind == 'd' || kind == 'T' || kind == 't') {
            format = (2 << 24) | (4 << 16) | (format & 0xFFFF);
            custom = rest;
        }
    }
    gLastValue = Variant(0);
    try {
        Variant v;
        rpGetVariableValue(expr, v);
        gLastValue = v;
        return rpFormatValue(v, format, custom);
    } catch (Exception& e) {
        // The error names the expression it came from (once, where one
        // expression's value is another's), keeping its kind.
        const std::string where = "[" + Expression + "]: ";
        if (!dynamic_cast<EAbort*>(&e) && e.Message().compare(0, where.size(), where) != 0)
            e.SetMessage(where + e.Message());
        throw;
    } catch (const std::exception& e) {
        throw Exception("[" + Expression + "]: " + e.what());
    }
}

std::string rpFormatValue(const Variant& Value, int32_t Format, const std::string& FormatStr) {
    if (Value.IsEmpty() || Value.IsNull()) return " ";
    int category = (Format >> 24) & 0xFF;
    int index = (Format >> 16) & 0xFF;
    int decimals = (Format >> 8) & 0xFF;
    char sep = static_cast<char>(Format & 0xFF);
    try {
        switch (category) {
            case 1: {
                TFormatSettings fs = FormatSettings();
                if (sep) fs.DecimalSeparator = sep;
                // A 64-bit integer or a decimal with more digits than a
                // float keeps is shown from its own digits.
                TExactNumber exact;
                std::string shown;
                if (ExactNumberOf(Value, exact)) {
                    switch (index) {
                        case 0: PictureExact("###.##", exact, fs, shown); return shown;
                        case 1: return FixedExact(exact, decimals, 0, fs);
                        case 2: PictureExact("#,###.##", exact, fs, shown); return shown;
                        case 3: return FixedExact(exact, decimals, fs.ThousandSeparator, fs);
                        default:
                            if (PictureExact(FormatStr, exact, fs, shown)) return shown;
                            break;
                    }
                }
                long double x = Value.ToExtended();
                switch (index) {
                    case 0: return FormatFloat("###.##", x, fs);
                    case 1: return FloatToStrF(x, TFloatFormat::ffFixed, 15, decimals, fs);
                    case 2: return FormatFloat("#,###.##", x, fs);
                    case 3: return FloatToStrF(x, TFloatFormat::ffNumber, 15, decimals, fs);
                    default: return FormatFloat(FormatStr, x, fs);
                }
            }
            case 2:
            case 3: {
                const char* const* list = category == 2 ? rpDateFormats : rpTimeFormats;
                std::string pattern = index < 4 ? list[index] : FormatStr;
                return FormatDateTime(pattern, Value.ToDateTime());
            }
            case 4: {
                std::string text = index < 4 ? rpBoolFormats[index] : FormatStr;
                std::size_t semi = text.find(';');
                std::string no = text.substr(0, semi);
                std::string yes = semi == std::string::npos ? std::string() : text.substr(semi + 1);
                // A 64-bit integer beyond 32 bits is not 0 either.
                return Value.ToInt64() != 0 ? yes : no;
            }
            default:
                // A decimal wider than the decimal kind shows every digit.
                if (const std::string& digits = Value.WideDecimalDigits(); !digits.empty()) {
                    std::string shown = digits;
                    for (char& c : shown)
                        if (c == '.') c = FormatSettings().DecimalSeparator;
                    return shown;
                }
                return Value.ToString();
        }
    } catch (const Exception&) {
    }
    // A value the format cannot read shows its plain text; a date outside
    // the calendar (after 9999 or before year 1) has none, and shows its
    // day number instead.
    try {
        return Value.ToString();
    } catch (const Exception&) {
    }
    try {
        return FloatToStr(Value.ToExtended());
    } catch (const Exception&) {
        return " ";
    }
}

bool rpFormatExactNumber(const std::string& Format, const Variant& Value, std::string& Text) {
    TExactNumber exact;
    return ExactNumberOf(Value, exact) && PictureExact(Format, exact, FormatSettings(), Text);
}

TComponent* rpFindComponentByPath(TComponent* Owner, const std::string& Name) {
    try {
        std::size_t dot = Name.find('.');
        if (dot != std::string::npos) {
            TComponent* form = FindGlobalComponent(Name.substr(0, dot));
            return form ? form->FindComponent(Name.substr(dot + 1)) : nullptr;
        }
        return Owner ? Owner->FindComponent(Name) : nullptr;
    } catch (const Exception&) {
        throw EClassNotFound("Отсутствует " + Name);
    }
}

TComponent* rpFindReportComponent(const std::string& Name) {
    return rpFindComponentByPath(rpCurReport ? rpCurReport->GetOwner() : nullptr, Name);
}

void rpFindDataSetField(const std::string& Name, TDataSet*& DataSet, TField*& Field) {
    Field = nullptr;
    std::size_t first = Name.find('.');
    std::string fieldName = Name;
    if (first != std::string::npos) {
        std::size_t second = Name.find('.', first + 1);
        if (second == std::string::npos) {
            DataSet = AsDataSet(rpFindReportComponent(Name.substr(0, first)));
            fieldName = Name.substr(first + 1, 255);
        } else {
            TComponent* form = FindGlobalComponent(Name.substr(0, first));
            DataSet = form ? AsDataSet(form->FindComponent(Name.substr(first + 1, second - first - 1)))
                           : nullptr;
            fieldName = Name.substr(second + 1);
        }
    }
    if (!DataSet) return;
    Field = DataSet->FindField(StripDoubleQuotes(fieldName));
}

TControl* rpFindControlAt(TWinControl* Parent, const TPoint& Point)
{
    if (!Parent) return nullptr;
    const TPoint screen = Parent->ClientToScreen(Point);
    // The top-most child first: the one a click there reaches.
    for (int i = Parent->GetControlCount() - 1; i >= 0; --i) {
        TControl* c = Parent->GetControl(i);
        if (!c->GetVisible() || !PtInRect(c->GetBoundsRect(), Point)) continue;
        auto* w = dynamic_cast<TWinControl*>(c);
        if (w && w->ControlStyle.Contains(TControlStyleFlag::csAcceptsControls) && w->GetControlCount() > 0)
            if (TControl* inner = rpFindControlAt(w, w->ScreenToClient(screen))) return inner;
        return c;
    }
    return nullptr;
}
