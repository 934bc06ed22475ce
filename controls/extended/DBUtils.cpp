/*
 * Finds a record by a field's value and keeps a dataset's field layout in INI storage. FindValue
 * sets up the lookup state shared by the virtual methods, tries the current record, then picks one
 * way to search: by index, by the dataset's locate or by a scan. Derived classes replace these
 * steps, and a hook decides which class CreateLocateObject makes. The lookup state is valid only
 * during FindValue, which clears the value, field and bookmark on its way out. The layout routines
 * write one text per field and, when restoring, put the fields in order after all of the texts are
 * read.
 */
#include "controls/extended/DBUtils.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "controls/extended/AppUtils.h"
#include "controls/extended/StrUtils.h"
#include "gui/Forms.h"
#include "rtl/DateUtils.h"

namespace {

TCreateLocateObject& LocateHook() {
    // Created on first use, so a hook can be set even from another file's static initialisation.
    static TCreateLocateObject hook;
    return hook;
}

// Whole-number word n of a layout value, or def when it is missing or not a number.
int LayoutWord(const std::string& value, int n, int def) {
    // Words count from 1: in "3,20,1" word 2 is 20.
    const std::string word = ExtractNthWord(n, value, TCharSet{' ', ','});
    int result = def;
    return !word.empty() && TryStrToInt(word, result) ? result : def;
}

// Whether a text is a number in the plain form of VarFromPlainDecimal:
// [-]digits[.digits], no zero before the whole part but a lone 0, none
// after the last digit of the fraction, no sign for zero.
bool IsPlainDecimal(std::string_view text) {
    // So "-2.5", "0" and "-0.5" pass, while "007", "2.50", "5." and "-0" do not.
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() || !digits(whole) || !digits(fraction) || (whole.size() > 1 && whole.front() == '0'))
        return false;
    // A point needs digits after it, and the last must not be 0.
    if (point != std::string_view::npos && (fraction.empty() || fraction.back() == '0')) return false;
    return !negative || whole != "0" || !fraction.empty();
}

// The value the dataset's locate looks for. The lookup value is a field's
// text, dates and numbers in the display format (03/02/2021, 2,5), where
// the locate reads a text as SQL writes them ("2021-02-03", "2.5"): an
// exact date goes as a date, an exact number with the point; a partial key,
// a text the field would not take and any other text go as they are.
Variant LocateValue(const TField* field, const std::string& value, bool exact) {
    // An empty value goes as an empty Variant, not as an empty text.
    if (value.empty()) return Variant();
    // A prefix such as "12" has to stay text, as a number or date could match only as a whole.
    if (!exact) return Variant(value);
    const TFormatSettings& settings = FormatSettings();
    TDateTime moment = 0;
    switch (field->GetDataType()) {
        case ftDate:
            return TryStrToDate(value, moment, settings) ? Variant::FromDate(moment) : Variant(value);
        case ftTime:
            return TryStrToTime(value, moment, settings) ? Variant::FromDate(moment) : Variant(value);
        case ftDateTime:
            return TryStrToDateTime(value, moment, settings) ? Variant::FromDate(moment) : Variant(value);
        case ftFloat:
        case ftCurrency:
        case ftBCD: {
            // A decimal keeps every digit, so a wide one is found by all of them.
            std::string plain = value;
            for (char& c : plain)
                if (c == settings.DecimalSeparator) c = '.';
            // With a decimal comma "2,5" becomes "2.5" and goes as a decimal. "2,50" ends in a
            // zero, is not plain and goes through TryStrToFloat as a double instead.
            if (IsPlainDecimal(plain)) return VarFromPlainDecimal(plain);
            long double number = 0;
            return TryStrToFloat(value, number) ? Variant(static_cast<double>(number)) : Variant(value);
        }
        default:
            return Variant(value);
    }
}

}  // namespace

void SetCreateLocateObjectHook(TCreateLocateObject hook) { LocateHook() = std::move(hook); }

TLocateObject* CreateLocateObject(TDataSet* dataSet) {
    // An unset hook means a plain TLocateObject. A hook may return null, which is passed on to the
    // caller.
    TLocateObject* result = LocateHook() ? LocateHook()() : new TLocateObject;
    if (result && dataSet) result->SetDataSet(dataSet);
    return result;
}

void TLocateObject::SetDataSet(TDataSet* value) {
    // Called before the change, so an override still sees the old dataset in FDataSet.
    DataSetAssigned();
    FDataSet = value;
}

bool TLocateObject::CurrentRecordMatches(TField* field) const {
    std::string text = field->GetAsString();
    // Cuts the text to the value's length, so "Maria" matches the prefix "Mar". A shorter text
    // stays whole and fails, and an empty prefix matches any record.
    if (!FLookupExact && text.size() > FLookupValue.size()) text.resize(FLookupValue.size());
    return FCaseSensitive ? AnsiCompareStr(text, FLookupValue) == 0 : AnsiCompareText(text, FLookupValue) == 0;
}

bool TLocateObject::CanUseLocate() {
    // Other kinds, such as calculated and lookup fields, go to SearchByScan, which compares the
    // text of each record.
    return FLookupField->GetFieldKind() == fkData || FLookupField->GetFieldKind() == fkInternalCalc;
}

bool TLocateObject::SearchWithLocate() {
    const TCursor oldCursor = Screen->GetCursor();
    Screen->SetCursor(crHourGlass);
    try {
        TLocateOptions options;
        if (!FCaseSensitive) options.Include(loCaseInsensitive);
        if (!FLookupExact) options.Include(loPartialKey);
        // Built inside the try, so the mouse cursor is put back if the conversion raises as well.
        const Variant value = LocateValue(FLookupField, FLookupValue, FLookupExact);
        const bool found = FDataSet->Locate(FLookupField->GetFieldName(), value, options);
        Screen->SetCursor(oldCursor);
        return found;
    } catch (...) {
        Screen->SetCursor(oldCursor);
        throw;
    }
}

bool TLocateObject::SearchByScan() {
    // Walks the dataset itself from the first record and stops on the first match. A failed scan
    // ends at the last record, and FindValue then restores the position.
    FDataSet->First();
    while (!FDataSet->GetEof()) {
        if (CurrentRecordMatches(FLookupField)) return true;
        FDataSet->Next();
    }
    return false;
}

bool TLocateObject::FindValue(const std::string& fieldName, const std::string& value, bool exact,
                              bool caseSensitive) {
    if (!FDataSet) return false;
    // Settles a pending edit before the dataset moves, and raises if the dataset is closed.
    FDataSet->CheckBrowseMode();
    // An unknown field name raises here, outside the try blocks, before controls are disabled or a
    // bookmark is taken.
    FLookupField = FDataSet->FieldByName(fieldName);
    FDataSet->CursorPosChanged();
    FLookupValue = value;
    FLookupExact = exact;
    FCaseSensitive = caseSensitive;
    // Run on each way out from here on, so that no field pointer or bookmark outlives the search.
    const auto finish = [this] {
        FLookupValue.clear();
        FLookupField = nullptr;
        FBookmark.clear();
    };
    bool result = false;
    try {
        // Only text compares without case.
        if (FLookupField->GetDataType() != ftString) FCaseSensitive = true;
        try {
            // Done before the bookmark is taken and the controls are disabled, so a refused value
            // has nothing to undo but the lookup state.
            ValidateFieldType(FLookupField);
        } catch (const Exception&) {
            finish();
            return false;
        }
        FBookmark = FDataSet->GetBookmark();
        // Keeps attached controls from following each step of the search. Each call must be paired
        // with EnableControls, which is why the handler below calls it before passing the
        // exception on.
        FDataSet->DisableControls();
        try {
            // A current record that already matches is kept, even if an earlier one matches too.
            result = CurrentRecordMatches(FLookupField);
            if (!result) {
                try {
                    // Exactly one way is tried; if it finds nothing or raises, the others are not
                    // tried after it.
                    result = CanUseIndex() ? SearchByIndex() : CanUseLocate() ? SearchWithLocate() : SearchByScan();
                } catch (const Exception&) {
                    result = false;
                }
                // The search may have moved the dataset, so it goes back to the record it started
                // from.
                if (!result) GotoBookmarkSafely(FDataSet, FBookmark);
            }
        } catch (...) {
            FDataSet->EnableControls();
            throw;
        }
        FDataSet->EnableControls();
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return result;
}

void RaiseDatabaseError(const std::string& message) { throw EDatabaseError(message); }

bool IsDataSetEmpty(TDataSet* dataSet) {
    return !dataSet->GetActive() || (dataSet->GetBof() && dataSet->GetEof());
}

bool GotoBookmarkSafely(TDataSet* dataSet, const TBookmark& bookmark) {
    // The dataset must be active before the bookmark is tested against it. The result is false
    // when there is nowhere to go, so callers need no checks of their own.
    if (!dataSet->GetActive() || bookmark.empty() || IsDataSetEmpty(dataSet) || !dataSet->BookmarkValid(bookmark))
        return false;
    try {
        dataSet->GotoBookmark(bookmark);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

std::string DataSetSectionName(TDataSet* dataSet) {
    // Datasets owned by one form share that form's section; their keys stay apart because each
    // begins with the dataset's name.
    if (dynamic_cast<TCustomForm*>(dataSet->GetOwner())) return DefaultSectionFor(dataSet->GetOwner());
    return dataSet->GetName();
}

std::string DataSetSection(TDataSet* dataSet, const std::string& section) {
    return section.empty() ? DataSetSectionName(dataSet) : section;
}

void SaveFieldLayout(TDataSet* dataSet, TObject* iniObject, const std::string& section) {
    const std::string sectionName = DataSetSection(dataSet, section);
    for (int i = 0; i < dataSet->GetFieldCount(); ++i) {
        TField* field = dataSet->GetFields()->GetField(i);
        // Field "City" of dataset "Table1" at index 0, 20 wide and visible, is stored as
        // Table1City=0,20,1. RestoreFieldLayout must build the same key.
        StorageWriteString(iniObject, sectionName, dataSet->GetName() + field->GetFieldName(),
                           Format("%d,%d,%d", field->GetIndex(), field->GetDisplayWidth(),
                                               field->GetVisible() ? 1 : 0));
    }
}

void RestoreFieldLayout(TDataSet* dataSet, TObject* iniObject, const std::string& section,
                        bool restoreVisible) {
    const std::string sectionName = DataSetSection(dataSet, section);
    struct TWanted {
        TField* Field;
        int Index;
    };
    // The wanted places are collected before a field is moved: moving one shifts the others, and
    // the loop below walks the fields by index.
    std::vector<TWanted> wanted;
    for (int i = 0; i < dataSet->GetFieldCount(); ++i) {
        TField* field = dataSet->GetFields()->GetField(i);
        const std::string value =
            StorageReadString(iniObject, sectionName, dataSet->GetName() + field->GetFieldName(), "");
        if (value.empty()) {
            // -1 equals no position, so a field without a saved text is never placed itself; it
            // only shifts as others move.
            wanted.push_back({field, -1});
            continue;
        }
        wanted.push_back({field, LayoutWord(value, 1, field->GetIndex())});
        // A missing or unreadable word leaves the field's present width.
        field->SetDisplayWidth(LayoutWord(value, 2, field->GetDisplayWidth()));
        if (restoreVisible) field->SetVisible(LayoutWord(value, 3, field->GetVisible() ? 1 : 0) != 0);
    }
    // Fills positions from the lowest up, so a move never disturbs those already filled. Fields A,
    // B, C saved as 2, 0, 1: B moves to 0 (B, A, C), C to 1 (B, C, A), and A already stands at 2.
    // Saved positions beyond the last field are ignored.
    for (int i = 0; i < static_cast<int>(wanted.size()); ++i)
        for (const TWanted& w : wanted)
            if (w.Index == i) {
                if (w.Field->GetIndex() != i) w.Field->SetIndex(i);
                // When two fields claim one position the first in the list gets it, and the other
                // is not placed.
                break;
            }
}
