// How the report answers the expression parser: the value of a name (event,
// value table, "DataSet.Field" reference, system variables, script
// variables, expression), function dispatch, bracketed expressions with
// their inline formats, display formatting, and the engine's lookups of
// components and dataset fields by name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "report/RP_Pars.h"
#include "rtl/Classes.h"
#include "rtl/Variants.h"

class TDataSet;
class TField;
class TrpReport;

// System variables: display names and the names used in expressions
// (index 1, "Expression", has none).
extern const char* const rpSysVarDisplayNames[9];
extern const char* const rpSysVarNames[9];
// Predefined display formats by category (2 date, 3 time, 4 boolean).
extern const char* const rpDateFormats[4];
extern const char* const rpTimeFormats[4];
extern const char* const rpBoolFormats[4];

// The date and time the current preparation started ("DATE", "TIME").
void rpTakePrepareDateTime();

// The parser hooks of a report being prepared or built (rpCurReport).
void rpGetVariableValue(const std::string& Name, Variant& Value);
void rpDispatchFunction(const std::string& Name, Variant& p1, Variant& p2, Variant& p3,
                        std::string& Val);
// The formatted value of a bracketed expression, honouring an inline format
// after " #"; the format otherwise is the current object's.
std::string rpExpandVariable(const std::string& Expression);
// Display text of a value: Format holds category (bits 24-31), index (16-23),
// decimals (8-15) and decimal separator (0-7); index 4 takes FormatStr.
std::string rpFormatValue(const Variant& Value, int32_t Format, const std::string& FormatStr);
// A number picture (FormatFloat's) applied to every digit of a 64-bit
// integer, a decimal or a text of a number that has more digits than a
// float keeps; false for other values and for a scientific picture.
bool rpFormatExactNumber(const std::string& Format, const Variant& Value, std::string& Text);

// A component by "Form.Component" or by a name among owner's components;
// null when not found. An error inside the lookup raises EClassNotFound
// ("Отсутствует " + name).
TComponent* rpFindComponentByPath(TComponent* Owner, const std::string& Name);
// The same from the current report's owner.
TComponent* rpFindReportComponent(const std::string& Name);
// "DataSet.Field", "Form.DataSet.Field" or a field of the given dataset;
// dataset and field are set when found (field null otherwise).
void rpFindDataSetField(const std::string& Name, TDataSet*& DataSet, TField*& Field);
class TControl;
class TWinControl;
struct TPoint;
// The deepest visible control under a point of parent's client area,
// looking into windowed children that hold controls; null when the point
// lies on none of parent's children.
TControl* rpFindControlAt(TWinControl* Parent, const TPoint& Point);
// The value a field gives to the report: its display text when it has a
// text handler, else its value.
Variant rpFieldValue(TField* Field);
// The value of a field without its text handler: a decimal the dataset
// keeps gives every digit (TFloatField::GetAsExactVariant).
Variant rpFieldExactValue(TField* Field);
