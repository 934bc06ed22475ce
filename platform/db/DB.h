// The record-set framework: the abstract dataset (TDataSet) with its record
// buffer ring, bookmarks, states and data events; fields and field
// definitions; parameters; data sources and data links.
//
// A dataset descends from TDataSet and implements the cursor hooks
// (OpenCursor, FetchRecord, PositionOnBuffer, ReadFieldData, ...). The
// dataset's own "current row" is a cursor that fetching moves; before the
// framework calls a hook that acts on the current row it puts the cursor on
// the active record buffer (UpdateCursorPos). A descendant that moves its
// cursor behind the framework's back calls CursorPosChanged.
//
// Field values travel between fields and the dataset in one typed exchange
// format per field type (ReadFieldData / WriteFieldData):
//   ftSmallint int16_t          ftInteger, ftAutoInc int32_t   ftWord uint16_t
//   ftLargeint int64_t          ftBoolean uint16_t (0 false, anything else true)
//   ftFloat, ftCurrency, ftBCD double
//   ftDate int32_t day number (1899-12-30 is 693594)
//   ftTime int32_t milliseconds since midnight
//   ftDateTime double milliseconds since the time-stamp origin
//   ftString, ftFixedChar, ftGuid: zero-terminated UTF-8 bytes; Size counts
//   the characters, and the room is StringByteRoom(Size) + 1 bytes
//   ftWideString: a std::u16string object
//   ftBytes, ftVarBytes: a Variant holding a byte array
//   blob types: no exchange value; reading only answers "not empty", the
//   data goes through OpenBlobStream.
// A null destination asks only whether the value is not null; a null source
// writes null. A dataset that keeps a field's value at one place of every
// record buffer may tell the field so (TField::SetRecordSlot): while the
// dataset browses, the field then reads the active record there itself.
// A dataset whose records may refer to rows it keeps elsewhere, instead of
// holding copies of them (TDataSet::SetRecordReference), gives each such
// field its place in those rows too (TField::SetReferencedSlot).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rtl/Classes.h"
#include "rtl/SysUtils.h"
#include "rtl/Types.h"
#include "rtl/Variants.h"

class TDataSet;
class TDataSource;
class TDataLink;
class TField;
class TFields;
class TFieldDef;
class TFieldDefs;
class TParam;
class TParams;

// ---------------------------------------------------------------------------
// Errors

// The database error of the platform: what a dataset raises, and the only
// kind of error the Post/Edit/Delete error events react to.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// A failed update reported to a data provider: the message, a context, the
// error code, the code of the previous update error and the original error.
class EUpdateError : public EDatabaseError {
public:
    EUpdateError(std::string message, std::string context, int32_t errorCode, int32_t previousError,
                 std::exception_ptr originalException);
    const std::string& GetContext() const { return FContext; }
    int32_t GetErrorCode() const { return FErrorCode; }
    int32_t GetPreviousError() const { return FPreviousError; }
    std::exception_ptr GetOriginalException() const { return FOriginalException; }

private:
    std::string FContext;
    int32_t FErrorCode;
    int32_t FPreviousError;
    std::exception_ptr FOriginalException;
};

[[noreturn]] void DatabaseError(const std::string& message);
template <typename... Args>
[[noreturn]] void DatabaseErrorFmt(std::string_view fmt, const Args&... args) {
    DatabaseError(Format(fmt, args...));
}

// ---------------------------------------------------------------------------
// Types

enum TFieldType : uint8_t {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftInterface,
    ftIDispatch,
    ftGuid
};
// The display name of a field type ("String", "SmallInt", ...).
const char* FieldTypeName(TFieldType type);
// Whether a field of the type keeps its value as a stream (every blob
// field's type), and whether that stream is text (the memo types).
bool IsBlobFieldType(TFieldType type);
bool IsMemoFieldType(TFieldType type);

enum TFieldKind : uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc };

// What a field's slot in the dataset's record buffers holds after its null
// byte (see TField::SetRecordSlot).
enum TFieldSlotKind : uint8_t {
    fskNone,      // no slot: every read asks the dataset
    fskNullByte,  // only whether the value is null is read there
    fskValue,     // the field's exchange value, GetDataSize bytes
    fskText,      // a zero-terminated text (string fields), its whole length
                  // (32 bits, a zero byte inside counted) in the 4 bytes
                  // before the null byte
    fskDateTime,  // a TDateTime, converted to the field's exchange value
    fskStream,    // a blob: a set null byte means null and no data; else a
                  // pointer: with its lowest bit set, to the content kept
                  // with the row (a 16-bit length, then the bytes), not
                  // null; any other: ask
    fskDecimal,   // an exact decimal: a 128-bit unscaled value, then its scale
                  // byte; a double field reads it where one division by an
                  // exact power of ten rounds it, else asks
    // Kinds only of a slot in a referred row (TField::SetReferencedSlot):
    fskTextReference,      // a text elsewhere in the row: the distance from
                           // the null byte to it in 16 bits, where it lies as
                           // a length byte (255: a 32-bit length follows),
                           // the bytes and a zero byte
    fskTextReferenceWide,  // the same with the distance in 32 bits
    fskDays,               // a date: a 32-bit number, the whole days where
                           // below 1 << 23 in magnitude, else ask
    fskShortDecimal,       // an exact decimal: a 56-bit unscaled value, then
                           // its scale byte; read as fskDecimal
};

enum TDataSetState : uint8_t {
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert,
    dsSetKey,
    dsCalcFields,
    dsFilter,
    dsNewValue,
    dsOldValue,
    dsCurValue,
    dsBlockRead,
    dsInternalCalc,
    dsOpening
};

enum TDataEvent : uint8_t {
    deFieldChange,
    deRecordChange,
    deDataSetChange,
    deDataSetScroll,
    deLayoutChange,
    deUpdateRecord,
    deUpdateState,
    deCheckBrowseMode,
    deFocusControl
};

enum TGetMode : uint8_t { gmCurrent, gmNext, gmPrior };
enum TGetResult : uint8_t { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag : uint8_t { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TDataAction : uint8_t { daFail, daAbort, daRetry };
enum TUpdateStatus : uint8_t { usUnmodified, usModified, usInserted, usDeleted };
using TUpdateStatusSet = TSet<TUpdateStatus>;
enum TUpdateKind : uint8_t { ukModify, ukInsert, ukDelete };
enum TLocateOption : uint8_t { loCaseInsensitive, loPartialKey };
using TLocateOptions = TSet<TLocateOption>;
enum TResyncModeFlag : uint8_t { rmExact, rmCenter };
using TResyncMode = TSet<TResyncModeFlag>;
enum TBlobStreamMode : uint8_t { bmRead = 0, bmWrite = 1, bmReadWrite = 2 };
enum TParamType : uint8_t { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };
enum TFieldAttribute : uint8_t { faReadonly };
using TFieldAttributes = TSet<TFieldAttribute>;

// A record buffer: an opaque block that only the dataset's hooks create,
// read and release.
using TRecordBuffer = uint8_t*;
// A bookmark: the dataset's bookmark bytes; empty means none.
using TBookmark = std::string;
using TBookmarkStr = std::string;

using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
using TDataSetErrorEvent =
    std::function<void(TDataSet* DataSet, EDatabaseError& E, TDataAction& Action)>;
using TFilterRecordEvent = std::function<void(TDataSet* DataSet, bool& Accept)>;
using TFieldNotifyEvent = std::function<void(TField* Sender)>;
using TFieldGetTextEvent = std::function<void(TField* Sender, std::string& Text, bool DisplayText)>;
using TFieldSetTextEvent = std::function<void(TField* Sender, const std::string& Text)>;
using TDataChangeEvent = std::function<void(TObject* Sender, TField* Field)>;

// ---------------------------------------------------------------------------
// Process-wide services of the windowing side. Each works without a screen.

// The busy cursor the database layer shows. A windowing layer installs a
// screen; without one (tests, services) DBScreen is null.
enum TDBScreenCursor : uint8_t { dcrDefault = 0, dcrHourGlass = 1, dcrSQLWait = 2, dcrOther = 3 };
class TDBScreen {
public:
    virtual ~TDBScreen() = default;
    virtual TDBScreenCursor GetCursor() const = 0;
    virtual void SetCursor(TDBScreenCursor cursor) = 0;
};
extern TDBScreen* DBScreen;

// The login dialog: database name, user name and password in and out;
// answers whether the user accepted. Null when no dialog is linked in.
using TLoginDialogProc = bool (*)(const std::string& databaseName, std::string& userName,
                                  std::string& password);
extern TLoginDialogProc LoginDialogProc;

// Shows an error to the user without raising it. The windowing layer (or a
// test) installs the display; without one the message goes to stderr.
using TExceptionDisplay = std::function<void(const std::exception& e)>;
void SetExceptionDisplay(TExceptionDisplay display);
void ShowException(const std::exception& e);

// The bytes a text of Size characters may take in UTF-8 (four a character).
inline size_t StringByteRoom(int32_t Size) { return Size > 0 ? static_cast<size_t>(Size) * 4 : 0; }
// The bytes of at most Size characters of a UTF-8 text of Length bytes (a
// field narrower than the value it reads shows its first Size characters).
size_t CharactersLengthScan(const char* Text, size_t Length, int32_t Size);
inline size_t CharactersLength(const char* Text, size_t Length, int32_t Size) {
    // A text of no more bytes than characters allowed fits whole.
    if (Size >= 0 && Length <= static_cast<size_t>(Size)) return Length;
    return CharactersLengthScan(Text, Length, Size);
}
// At most Size characters of a UTF-8 text, never ending inside a character,
// and at most StringByteRoom(Size) bytes (a text of broken sequences).
std::string CutToCharacters(const std::string& Text, int32_t Size);

// A field value in a field type's exchange format and back (see the top of
// this header); raises for the blob types, which have none. Size is the
// field's size (characters for the texts).
Variant ExchangeToVariant(TFieldType type, const void* buffer);
void VariantToExchange(TFieldType type, int32_t size, const Variant& value, void* buffer);

// ---------------------------------------------------------------------------
// Field definitions

class TFieldDef {
public:
    TFieldDef(TFieldDefs* owner, std::string name, TFieldType dataType, int32_t size,
              int32_t fieldNo, bool required);

    // A member added here is also set where TFieldDefs::Add makes a cleared
    // definition again.
    std::string Name;
    TFieldType DataType = ftUnknown;
    int32_t Size = 0;
    int32_t FieldNo = 0;   // 1-based column of the dataset
    bool Required = false;
    TFieldAttributes Attributes;
    int32_t Precision = 0;

    TFieldDefs* GetCollection() const { return FOwner; }
    int GetIndex() const;
    // A field of the definition's default class, owned by owner, added to the
    // definitions' dataset; null for ftUnknown.
    TField* CreateField(TComponent* owner) const;

private:
    TFieldDefs* FOwner;
};

class TFieldDefs {
public:
    explicit TFieldDefs(TDataSet* dataSet) : FDataSet(dataSet) {}
    TFieldDefs(const TFieldDefs&) = delete;
    TFieldDefs& operator=(const TFieldDefs&) = delete;

    // fieldNo 0 numbers the definition after the last one.
    TFieldDef* Add(const std::string& name, TFieldType dataType, int32_t size = 0,
                   int32_t fieldNo = 0, bool required = false);
    void Clear();
    int GetCount() const { return static_cast<int>(FItems.size()); }
    TFieldDef* GetItem(int index) const;
    TFieldDef* operator[](int index) const { return GetItem(index); }
    // Names compare without regard to case.
    int IndexOf(std::string_view name) const;
    TFieldDef* FindDef(std::string_view name) const;   // null when absent
    TFieldDef* Find(std::string_view name) const;      // raises SFieldNotFound
    // Brings the definitions up to date; on a dataset whose definitions are
    // not current the dataset builds them (BuildFieldDefs).
    void Update();
    bool GetUpdated() const { return FUpdated; }
    void SetUpdated(bool value) { FUpdated = value; }
    TDataSet* GetDataSet() const { return FDataSet; }

private:
    TDataSet* FDataSet;
    std::vector<std::unique_ptr<TFieldDef>> FItems;
    // Definitions cleared away, made again by the next Adds: a dataset
    // clears and rebuilds its definitions at every new text and every open.
    std::vector<std::unique_ptr<TFieldDef>> FSpare;
    bool FUpdated = false;
};

// ---------------------------------------------------------------------------
// Fields

class TField : public TComponent {
public:
    explicit TField(TComponent* owner);
    // Closes an open dataset first: its buffers hold a column per field.
    ~TField() override;

    TDataSet* GetDataSet() const { return FDataSet; }
    // Moves the field to another dataset; both must be closed.
    void SetDataSet(TDataSet* dataSet);
    const std::string& GetFieldName() const { return FFieldName; }
    void SetFieldName(const std::string& name);
    // The column the field is bound to (1-based); below 1 for calculated and
    // lookup fields and for unbound fields.
    int32_t GetFieldNo() const { return FFieldNo; }
    TFieldKind GetFieldKind() const { return FFieldKind; }
    void SetFieldKind(TFieldKind kind);
    bool GetCalculated() const { return FFieldKind == fkCalculated; }
    void SetCalculated(bool value);
    bool GetLookup() const { return FFieldKind == fkLookup; }
    void SetLookup(bool value);
    TFieldType GetDataType() const { return FDataType; }
    int32_t GetSize() const { return FSize; }
    void SetSize(int32_t size);
    // Size of the exchange value.
    virtual int32_t GetDataSize() const { return 0; }
    virtual bool IsBlob() const { return false; }

    // DisplayLabel defaults to the field name.
    std::string GetDisplayLabel() const { return GetDisplayName(); }
    void SetDisplayLabel(const std::string& label);
    std::string GetDisplayName() const {
        return FDisplayLabel.empty() ? FFieldName : FDisplayLabel;
    }
    // Width in characters; 0 asks for the type's default.
    int32_t GetDisplayWidth() const;
    void SetDisplayWidth(int32_t width);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool value);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    bool GetRequired() const { return FRequired; }
    void SetRequired(bool value) { FRequired = value; }
    // Text goes through the dataset's TranslateText (string fields).
    bool GetTransliterate() const { return FTransliterate; }
    void SetTransliterate(bool value) { FTransliterate = value; }
    // Position in the dataset's fields. The order of the fields is the
    // column order of the record buffers, so it changes only while closed.
    int GetIndex() const;
    void SetIndex(int index);
    // Whether a user may change the value.
    bool GetCanModify() const;

    // Lookup fields: the values of KeyFields (";" list) of this dataset are
    // searched for in LookupKeyFields of LookupDataSet; the field shows
    // LookupResultField of the record found.
    TDataSet* GetLookupDataSet() const { return FLookupDataSet; }
    void SetLookupDataSet(TDataSet* dataSet);
    const std::string& GetKeyFields() const { return FKeyFields; }
    void SetKeyFields(const std::string& value) { FKeyFields = value; }
    const std::string& GetLookupKeyFields() const { return FLookupKeyFields; }
    void SetLookupKeyFields(const std::string& value) { FLookupKeyFields = value; }
    const std::string& GetLookupResultField() const { return FLookupResultField; }
    void SetLookupResultField(const std::string& value) { FLookupResultField = value; }

    // Values. A conversion the field does not support raises SFieldAccessError.
    bool IsNull() const;
    virtual void Clear();
    Variant GetValue() const { return GetAsVariant(); }
    void SetValue(const Variant& value) { SetAsVariant(value); }
    virtual std::string GetAsString() const;
    virtual void SetAsString(const std::string& value);
    virtual int32_t GetAsInteger() const;
    virtual void SetAsInteger(int32_t value);
    virtual int64_t GetAsLargeInt() const;
    virtual void SetAsLargeInt(int64_t value);
    virtual double GetAsFloat() const;
    virtual void SetAsFloat(double value);
    virtual long double GetAsCurrency() const;
    virtual void SetAsCurrency(long double value);
    virtual bool GetAsBoolean() const;
    virtual void SetAsBoolean(bool value);
    virtual TDateTime GetAsDateTime() const;
    virtual void SetAsDateTime(TDateTime value);
    virtual Variant GetAsVariant() const;
    // Null and empty clear the field; other kinds go to the typed setter.
    virtual void SetAsVariant(const Variant& value);
    // The value as the record was read, as it is now, and as it is in the
    // underlying data.
    Variant GetOldValue() const;
    Variant GetNewValue() const;
    Variant GetCurValue() const;

    // Texts: the display text and the edit text go through OnGetText when it
    // is assigned; SetText through OnSetText.
    std::string GetDisplayText() const;
    std::string GetText() const;
    void SetText(const std::string& text);

    // The exchange value (see the top of this header). Neither checks the
    // dataset's state: the dataset's WriteFieldData does.
    bool GetData(void* buffer, bool nativeFormat = true) const;
    void SetData(const void* buffer, bool nativeFormat = true);
    // Where the dataset keeps this field's value in every one of its record
    // buffers: at Offset, a null byte (its lowest bit set: null; its other
    // bits are the dataset's) followed by what Kind says. While the dataset browses, GetData, IsNull and the text of a
    // string field read the active record's value from there instead of
    // asking the dataset; the dataset gives a slot only where its
    // ReadFieldData would read the same, and takes it back (fskNone) before
    // its buffers change layout. Closing the dataset takes it back too.
    // Setting the slot takes the referenced slot back.
    void SetRecordSlot(int32_t offset, TFieldSlotKind kind);
    TFieldSlotKind GetRecordSlotKind() const { return FSlotKind; }
    // Where the field's value lies in a row a record refers to (see
    // TDataSet::SetRecordReference): at Offset of that row, a null byte
    // followed by what Kind says; fskNone asks the dataset for a record
    // that refers. A fixed-size value's kind is that of the record slot. A
    // dataset whose records may refer gives every field with a record slot
    // its referenced slot too; fskNone takes the record slot back.
    void SetReferencedSlot(int32_t offset, TFieldSlotKind kind);
    // Runs OnValidate with the proposed value readable through the field.
    void Validate(const void* buffer);
    // Fires OnChange.
    void Change();
    // Asks the controls showing the field to take the focus.
    void FocusControl();

    TFieldNotifyEvent OnChange;
    TFieldNotifyEvent OnValidate;
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

protected:
    void SetDataType(TFieldType type) { FDataType = type; }
    // The text without the OnGetText handler.
    virtual void GetTextValue(std::string& text, bool displayText) const;
    // What SetText stores without the OnSetText handler: the text as typed.
    virtual void SetTextValue(const std::string& text) { SetAsString(text); }
    virtual int32_t GetDefaultWidth() const { return 10; }
    // Copies an exchange value (for reading a proposed value in OnValidate).
    virtual void CopyData(const void* source, void* dest) const;
    [[noreturn]] void AccessError(const char* typeName) const;
    // The text through the dataset's TranslateText when Transliterate is on.
    std::string Transliterated(std::string_view text, bool toOem) const;
    // The text through the dataset's TranslateText.
    std::string Translated(std::string_view text, bool toOem) const;
    // The dataset's ReadBlobData for this field.
    bool ReadBlobContent(std::string& data) const;
    // The dataset's WriteFieldDecimalText for this field; false without a dataset.
    bool WriteDecimalText(const std::string& text);
    // The dataset's ReadFieldDecimalText for this field; false without a
    // dataset and while the field validates a proposed value.
    bool ReadDecimalText(std::string& text) const;
    // The dataset's ReadFieldTextView for this field; while the field
    // validates a proposed value, that value's text (a text field's).
    bool ReadTextView(std::string_view& text) const;
    // ReadTextView's answer from the text slot of the active record while
    // browsing; false where there is none to read.
    bool SlotTextView(std::string_view& text) const;
    // GetData of a number's exchange value, read in place from a value slot
    // while browsing.
    template <typename T>
    bool GetNumberData(T& value) const;
    // The field's slot in the active record while the dataset browses, and
    // its kind: in the record buffer, or in the row the record refers to;
    // null without a slot or a record (or while validating).
    const uint8_t* BrowsedSlot(TFieldSlotKind& kind) const;
    // A setting that controls show changed.
    void PropertyChanged(bool layoutAffected);
    void CheckInactive() const;
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TDataSet;
    friend class TFields;
    friend TField* CreateDefaultField(TFieldType type, TComponent* owner, const std::string& name);
    TDataSet* FDataSet = nullptr;
    std::string FFieldName;
    int32_t FFieldNo = 0;
    TFieldKind FFieldKind = fkData;
    TFieldType FDataType = ftUnknown;
    int32_t FSize = 0;
    std::string FDisplayLabel;
    int32_t FDisplayWidth = 0;
    bool FVisible = true;
    TAlignment FAlignment = taLeftJustify;
    bool FReadOnly = false;
    bool FRequired = false;
    bool FTransliterate = false;
    TDataSet* FLookupDataSet = nullptr;
    std::string FKeyFields;
    std::string FLookupKeyFields;
    std::string FLookupResultField;
    bool FValidating = false;
    const void* FValueBuffer = nullptr;
    // The record slot (SetRecordSlot); FSlotSize is the exchange size of fskValue.
    TFieldSlotKind FSlotKind = fskNone;
    int32_t FSlotOffset = 0;
    int32_t FSlotSize = 0;
    // The referenced slot (SetReferencedSlot).
    TFieldSlotKind FReferencedKind = fskNone;
    int32_t FReferencedOffset = 0;
};

class TStringField : public TField {
public:
    explicit TStringField(TComponent* owner);
    // Size counts characters; the value takes up to StringByteRoom(Size)
    // bytes and its terminating zero.
    int32_t GetDataSize() const override { return static_cast<int32_t>(StringByteRoom(GetSize())) + 1; }
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
    int32_t GetAsInteger() const override;
    void SetAsInteger(int32_t value) override;
    int64_t GetAsLargeInt() const override;
    void SetAsLargeInt(int64_t value) override;
    double GetAsFloat() const override;
    void SetAsFloat(double value) override;
    Variant GetAsVariant() const override;

protected:
    int32_t GetDefaultWidth() const override { return GetSize(); }
    void CopyData(const void* source, void* dest) const override;

private:
    // GetAsString through GetData, where the dataset lends no view of the
    // text (kept out of the common path's frame).
    [[gnu::noinline]] std::string GetAsStringByData() const;
    // GetAsString where no text slot of the active record answers.
    [[gnu::noinline]] std::string GetAsStringAsked() const;
};

class TWideStringField : public TField {
public:
    explicit TWideStringField(TComponent* owner);
    int32_t GetDataSize() const override { return static_cast<int32_t>(sizeof(std::u16string)); }
    std::u16string GetAsWideString() const;
    void SetAsWideString(const std::u16string& value);
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
    Variant GetAsVariant() const override;
    void SetAsVariant(const Variant& value) override;

protected:
    int32_t GetDefaultWidth() const override { return GetSize(); }
    void CopyData(const void* source, void* dest) const override;
};

// Numbers are right-aligned.
class TNumericField : public TField {
public:
    explicit TNumericField(TComponent* owner);
};

// ftInteger, and through its descendants ftSmallint, ftWord and ftAutoInc.
// A value outside the type's range raises SFieldRangeError.
class TIntegerField : public TNumericField {
public:
    explicit TIntegerField(TComponent* owner);
    int32_t GetDataSize() const override;
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
    int32_t GetAsInteger() const override;
    void SetAsInteger(int32_t value) override;
    int64_t GetAsLargeInt() const override;
    void SetAsLargeInt(int64_t value) override;
    double GetAsFloat() const override;
    void SetAsFloat(double value) override;
    Variant GetAsVariant() const override;
    // A decimal, or a double carrying a wide decimal's digits, is rounded
    // by its digits as SetAsFloat rounds a double.
    void SetAsVariant(const Variant& value) override;

protected:
    TIntegerField(TComponent* owner, TFieldType type, int64_t minValue, int64_t maxValue);
    int32_t GetDefaultWidth() const override { return 11; }
    // A typed number reads the format's thousands separator between
    // groups of three digits.
    void SetTextValue(const std::string& text) override;
    bool ReadInteger(int64_t& value) const;
    void WriteInteger(int64_t value);

private:
    int64_t FMinValue;
    int64_t FMaxValue;
};

class TSmallintField : public TIntegerField {
public:
    explicit TSmallintField(TComponent* owner);

protected:
    int32_t GetDefaultWidth() const override { return 6; }
};

class TWordField : public TIntegerField {
public:
    explicit TWordField(TComponent* owner);

protected:
    int32_t GetDefaultWidth() const override { return 6; }
};

class TAutoIncField : public TIntegerField {
public:
    explicit TAutoIncField(TComponent* owner);
};

class TLargeintField : public TNumericField {
public:
    explicit TLargeintField(TComponent* owner);
    int32_t GetDataSize() const override { return 8; }
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
    int32_t GetAsInteger() const override;
    void SetAsInteger(int32_t value) override;
    int64_t GetAsLargeInt() const override;
    void SetAsLargeInt(int64_t value) override;
    double GetAsFloat() const override;
    void SetAsFloat(double value) override;
    Variant GetAsVariant() const override;
    // A decimal, or a double carrying a wide decimal's digits, is rounded
    // by its digits as SetAsFloat rounds a double; one beyond the range
    // raises SFieldRangeError.
    void SetAsVariant(const Variant& value) override;

protected:
    int32_t GetDefaultWidth() const override { return 15; }
    // As an integer field's.
    void SetTextValue(const std::string& text) override;
};

// ftFloat; its currency descendant shows the value as money.
class TFloatField : public TNumericField {
public:
    explicit TFloatField(TComponent* owner);
    int32_t GetDataSize() const override { return 8; }
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
    int32_t GetAsInteger() const override;
    void SetAsInteger(int32_t value) override;
    int64_t GetAsLargeInt() const override;
    void SetAsLargeInt(int64_t value) override;
    double GetAsFloat() const override;
    void SetAsFloat(double value) override;
    long double GetAsCurrency() const override;
    void SetAsCurrency(long double value) override;
    // A double; a decimal the dataset keeps with more significant digits
    // than a double shows gives every one of them: a whole number of 64
    // bits as varInt64, one the decimal kind holds as varDecimal, a wider
    // one as a double that carries its digits (Variant::FromWideDecimal).
    Variant GetAsVariant() const override;
    // A decimal and a wide decimal's double take every digit where the
    // dataset keeps the value as a decimal.
    void SetAsVariant(const Variant& value) override;
    // As GetAsVariant, but a decimal the dataset keeps gives every digit
    // however few it has (a whole number of 64 bits as varInt64, one the
    // decimal kind holds as varDecimal), so that sums of them come out exact.
    Variant GetAsExactVariant() const;

    bool GetCurrency() const { return FCurrency; }
    void SetCurrency(bool value);

protected:
    void GetTextValue(std::string& text, bool displayText) const override;
    // A typed number reads with the format's separators, a decimal the
    // dataset keeps as a double does.
    void SetTextValue(const std::string& text) override;

private:
    // The value rounded to a whole number (halves away from zero; 0 for
    // null); false, with the value as a message shows it, for one beyond
    // Int64.
    bool ReadWhole(int64_t& whole, std::string& shown) const;
    // Every digit of a decimal the dataset keeps with more significant
    // digits than FloatToStr shows: with "." as the point, and with the
    // format's decimal separator.
    bool WideDecimalText(std::string& text) const;
    bool ExactText(std::string& text) const;

    bool FCurrency = false;
};

class TCurrencyField : public TFloatField {
public:
    explicit TCurrencyField(TComponent* owner);
    Variant GetAsVariant() const override;
};

class TBooleanField : public TField {
public:
    explicit TBooleanField(TComponent* owner);
    int32_t GetDataSize() const override { return 2; }
    bool GetAsBoolean() const override;
    void SetAsBoolean(bool value) override;
    // STextTrue / STextFalse; reading also takes "True"/"False" and the
    // first letters of the four texts, without regard to case.
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
    Variant GetAsVariant() const override;

protected:
    int32_t GetDefaultWidth() const override { return 5; }
};

// ftDateTime, and through its descendants ftDate and ftTime.
class TDateTimeField : public TField {
public:
    explicit TDateTimeField(TComponent* owner);
    int32_t GetDataSize() const override { return 8; }
    TDateTime GetAsDateTime() const override;
    void SetAsDateTime(TDateTime value) override;
    double GetAsFloat() const override;
    void SetAsFloat(double value) override;
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
    Variant GetAsVariant() const override;

protected:
    TDateTimeField(TComponent* owner, TFieldType type);
    int32_t GetDefaultWidth() const override { return 18; }
    // The value as a moment; false for null.
    bool ReadMoment(TDateTime& value) const;
};

class TDateField : public TDateTimeField {
public:
    explicit TDateField(TComponent* owner);
    int32_t GetDataSize() const override { return 4; }

protected:
    int32_t GetDefaultWidth() const override { return 10; }
};

class TTimeField : public TDateTimeField {
public:
    explicit TTimeField(TComponent* owner);
    int32_t GetDataSize() const override { return 4; }

protected:
    int32_t GetDefaultWidth() const override { return 10; }
};

// ftBytes and ftVarBytes: the value is a byte array.
class TBinaryField : public TField {
public:
    int32_t GetDataSize() const override { return static_cast<int32_t>(sizeof(Variant)); }
    std::vector<uint8_t> GetAsBytes() const;
    void SetAsBytes(const std::vector<uint8_t>& value);
    // The bytes as they are.
    std::string GetAsString() const override;
    void SetAsString(const std::string& value) override;
    Variant GetAsVariant() const override;
    void SetAsVariant(const Variant& value) override;

protected:
    TBinaryField(TComponent* owner, TFieldType type);
    void CopyData(const void* source, void* dest) const override;
    void GetTextValue(std::string& text, bool displayText) const override;
};

class TBytesField : public TBinaryField {
public:
    explicit TBytesField(TComponent* owner);
};

class TVarBytesField : public TBinaryField {
public:
    explicit TVarBytesField(TComponent* owner);
};

// Blob fields reach their data only through the dataset's blob streams.
class TBlobField : public TField {
public:
    explicit TBlobField(TComponent* owner);
    bool IsBlob() const override { return true; }
    // ftBlob, ftGraphic, ftParadoxOle, ... (for fields made from definitions).
    void SetBlobType(TFieldType type) { SetDataType(type); }
    void Clear() override;
    int64_t GetBlobSize() const;
    std::string GetAsString() const override;   // the whole content
    void SetAsString(const std::string& value) override;
    Variant GetAsVariant() const override;   // a byte array
    void SetAsVariant(const Variant& value) override;
    void LoadFromStream(TStream* stream);
    void LoadFromFile(const std::string& fileName);
    void SaveToStream(TStream* stream) const;
    void SaveToFile(const std::string& fileName) const;

protected:
    void GetTextValue(std::string& text, bool displayText) const override;
};

class TMemoField : public TBlobField {
public:
    explicit TMemoField(TComponent* owner);
    Variant GetAsVariant() const override;   // the text

protected:
    void GetTextValue(std::string& text, bool displayText) const override;
};

class TGraphicField : public TBlobField {
public:
    explicit TGraphicField(TComponent* owner);
};

// A field of the default class for a field type, owned by owner; null for
// ftUnknown; raises SFieldUnknownType (with name) for a type without a class.
TField* CreateDefaultField(TFieldType type, TComponent* owner, const std::string& name);

// The dataset's fields, in column order. The dataset frees them.
class TFields {
public:
    explicit TFields(TDataSet* dataSet) : FDataSet(dataSet) {}
    TFields(const TFields&) = delete;
    TFields& operator=(const TFields&) = delete;

    int GetCount() const { return static_cast<int>(FList.size()); }
    TField* GetField(int index) const {
        if (index < 0 || index >= GetCount()) IndexError(index);
        return FList[static_cast<size_t>(index)];
    }
    TField* operator[](int index) const { return GetField(index); }
    int IndexOf(const TField* field) const;
    // Names compare without regard to case.
    TField* FindField(std::string_view name) const;
    TField* FieldByName(std::string_view name) const;   // raises SFieldNotFound
    // Frees every field.
    void Clear();
    TDataSet* GetDataSet() const { return FDataSet; }

private:
    friend class TField;
    [[noreturn]] static void IndexError(int index);
    void Add(TField* field);
    void Remove(TField* field);
    void Move(TField* field, int index);
    TDataSet* FDataSet;
    std::vector<TField*> FList;
};

// ---------------------------------------------------------------------------
// Parameters

class TParam : public TPersistent {
public:
    TParam(TParams* owner, std::string name, TFieldType dataType, TParamType paramType);

    const std::string& GetName() const { return FName; }
    void SetName(const std::string& name);
    TFieldType GetDataType() const { return FDataType; }
    void SetDataType(TFieldType type) { FDataType = type; }
    TParamType GetParamType() const { return FParamType; }
    void SetParamType(TParamType type) { FParamType = type; }
    TParams* GetCollection() const { return FOwner; }

    bool IsNull() const { return FData.IsNull() || FData.IsEmpty(); }
    void Clear() { FData = Variant::Null(); }
    const Variant& GetValue() const { return FData; }
    // A parameter of unknown type takes the type of the value's kind.
    void SetValue(const Variant& value);

    // Each setter also sets the data type.
    std::string GetAsString() const;
    void SetAsString(const std::string& value);
    std::string GetAsMemo() const { return GetAsString(); }
    void SetAsMemo(const std::string& value);
    std::string GetAsBlob() const { return GetAsString(); }
    void SetAsBlob(const std::string& value);
    int16_t GetAsSmallInt() const;
    void SetAsSmallInt(int16_t value);
    int32_t GetAsInteger() const;
    void SetAsInteger(int32_t value);
    int64_t GetAsLargeInt() const;
    void SetAsLargeInt(int64_t value);
    bool GetAsBoolean() const;
    void SetAsBoolean(bool value);
    double GetAsFloat() const;
    void SetAsFloat(double value);
    long double GetAsCurrency() const;
    void SetAsCurrency(long double value);
    TDateTime GetAsDateTime() const;
    void SetAsDate(TDateTime value);
    void SetAsTime(TDateTime value);
    void SetAsDateTime(TDateTime value);

    // Name, type and value of a field; a null field clears the parameter.
    void AssignField(const TField* field);
    // Everything but the owner.
    void Assign(const TPersistent* source) override;

private:
    friend class TParams;
    void SetTypedValue(TFieldType type, const Variant& value);
    TParams* FOwner;
    std::string FName;
    TFieldType FDataType;
    TParamType FParamType;
    Variant FData;
};

// The field type a variant's kind stands for (ftUnknown for empty and null).
TFieldType FieldTypeOfVariant(const Variant& value);

class TParams : public TPersistent {
public:
    TParams() = default;
    TParams(const TParams&) = delete;
    TParams& operator=(const TParams&) = delete;

    int GetCount() const { return static_cast<int>(FItems.size()); }
    TParam* GetItem(int index) const;
    TParam* operator[](int index) const { return GetItem(index); }
    TParam* CreateParam(TFieldType dataType, const std::string& name, TParamType paramType);
    void Clear();
    // Names compare without regard to case.
    TParam* FindParam(std::string_view name) const;     // null when absent
    TParam* ParamByName(std::string_view name) const;   // raises SParameterNotFound
    // For each parameter of source, the one of the same name here takes its
    // type and value.
    void AssignValues(const TParams& source);
    void Assign(const TPersistent* source) override;

private:
    friend class TParam;
    // A parameter's name changed: the names' index is made again when asked.
    void NameChanged() { FIndexed = 0; }
    std::vector<std::unique_ptr<TParam>> FItems;
    // The first parameter of each name (upper-cased), for the first FIndexed
    // parameters: a statement of tens of thousands of names searched each
    // one through all the others.
    mutable std::unordered_map<std::string, TParam*> FIndex;
    mutable size_t FIndexed = 0;
};

// ---------------------------------------------------------------------------
// Providers (the operations a data provider calls on a dataset)

// One field of a provider's change record.
struct TProviderDeltaField {
    std::string FieldName;
    TFieldType DataType = ftUnknown;
    Variant OldValue;
    Variant NewValue;
    bool NewValueAssigned = false;
    bool IsBlob() const;
    // The new value's bytes as a stream (text or byte array).
    std::unique_ptr<TStream> NewValueStream() const;
};

// A provider's change record: fields by name.
class TProviderDelta {
public:
    std::vector<TProviderDeltaField> Fields;
    // Names compare without regard to case; null when absent.
    const TProviderDeltaField* FindField(std::string_view name) const;
};

// ---------------------------------------------------------------------------
// Data sources and data links

// Connects the data links of controls (and of other datasets) to a dataset.
class TDataSource : public TComponent {
public:
    explicit TDataSource(TComponent* owner);
    ~TDataSource() override;

    TDataSet* GetDataSet() const { return FDataSet; }
    // Raises SCircularDataLink when the dataset leads back to this source.
    void SetDataSet(TDataSet* dataSet);
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool value);
    bool GetAutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool value) { FAutoEdit = value; }
    // The dataset's state while enabled, else inactive.
    TDataSetState GetState() const { return FState; }
    // Puts the dataset in edit state when AutoEdit allows it and it browses.
    void Edit();
    // True when following this source, its dataset's source, and so on,
    // reaches dataSet.
    bool IsLinkedTo(const TDataSet* dataSet) const;
    int GetLinkCount() const { return static_cast<int>(FLinks.size()); }
    TDataLink* GetLink(int index) const { return FLinks.at(index); }

    TDataChangeEvent OnDataChange;
    TNotifyEvent OnStateChange;
    TNotifyEvent OnUpdateData;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TDataSet;
    friend class TDataLink;
    void AddLink(TDataLink* link);
    void RemoveLink(TDataLink* link);
    void DataEvent(TDataEvent event, intptr_t info);
    void UpdateState();
    void ReopenEnded();
    TDataSet* FDataSet = nullptr;
    bool FEnabled = true;
    bool FAutoEdit = true;
    TDataSetState FState = dsInactive;
    std::vector<TDataLink*> FLinks;
};

// A control's (or a dataset's) view of a data source: notifications of the
// dataset's changes and a window of BufferCount records around the active one.
class TDataLink : public TPersistent {
public:
    TDataLink() = default;
    ~TDataLink() override;
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* GetDataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* source);
    TDataSet* GetDataSet() const;
    // The source is set and enabled and its dataset is open.
    bool GetActive() const { return FActive; }
    bool GetEditing() const { return FEditing; }
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    // Records the link shows; the dataset keeps at least as many buffers.
    int GetBufferCount() const { return FBufferCount; }
    void SetBufferCount(int value);
    // Index of the dataset's active record in the link's window; setting it
    // makes another buffered record active (for painting one row at a time).
    int GetActiveRecord() const;
    void SetActiveRecord(int value);
    // Records in the link's window.
    int GetRecordCount() const;
    // Puts the dataset in edit state (through the source); answers Editing.
    bool Edit();
    // Writes the control's pending edit (UpdateData) once.
    void UpdateRecord();

protected:
    virtual void ActiveChanged() {}
    virtual void RecordChanged(TField* field) {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int distance) { DataSetChanged(); }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void CheckBrowseMode() {}
    virtual void UpdateData() {}
    virtual void EditingChanged() {}
    // A field asked for the focus; a control that takes it clears field.
    virtual void FocusControl(TField*& field) {}
    // The dataset ended a reopening (TDataSet::BeginReopen), or the link
    // left it: a link that put off showing the closed state shows the
    // state now, if the dataset did not open again meanwhile.
    virtual void ReopenEnded() {}

private:
    friend class TDataSource;
    friend class TDataSet;
    void DataEvent(TDataEvent event, intptr_t info);
    void UpdateState();
    void UpdateRange();
    TDataSource* FDataSource = nullptr;
    bool FActive = false;
    bool FEditing = false;
    bool FReadOnly = false;
    bool FUpdating = false;
    int FBufferCount = 1;
    int FFirstRecord = 0;
};

// The link a detail dataset keeps to its master: the master's fields named
// by FieldNames (";" list) and the change and disable callbacks.
class TMasterDataLink : public TDataLink {
public:
    explicit TMasterDataLink(TDataSet* dataSet) : FDataSet(dataSet) {}

    TDataSet* GetDetailDataSet() const { return FDataSet; }
    const std::string& GetFieldNames() const { return FFieldNames; }
    void SetFieldNames(const std::string& value);
    const std::vector<TField*>& GetFields() const { return FFields; }

    TNotifyEvent OnMasterChange;
    TNotifyEvent OnMasterDisable;

protected:
    void ActiveChanged() override;
    void RecordChanged(TField* field) override;
    void CheckBrowseMode() override;
    void LayoutChanged() override { ActiveChanged(); }

private:
    TDataSet* FDataSet;
    std::string FFieldNames;
    std::vector<TField*> FFields;
};

// A control's link to one field of a dataset.
class TFieldDataLink : public TDataLink {
public:
    TFieldDataLink() = default;

    TComponent* GetControl() const { return FControl; }
    void SetControl(TComponent* control) { FControl = control; }
    const std::string& GetFieldName() const { return FFieldName; }
    void SetFieldName(const std::string& name);
    TField* GetField() const { return FField; }
    // The dataset edits and the field can be modified.
    bool GetEditing() const { return FFieldEditing; }
    // Not read-only and the field can be modified.
    bool GetCanModify() const;
    // Edit when the field can be modified; answers Editing.
    bool Edit();
    // The control's value changed: UpdateRecord will call OnUpdateData.
    void Modified() { FModified = true; }
    // Throws away the control's change (OnDataChange re-reads the field).
    void Reset() { RecordChanged(nullptr); }

    TNotifyEvent OnDataChange;
    TNotifyEvent OnEditingChange;
    TNotifyEvent OnUpdateData;
    TNotifyEvent OnActiveChange;

protected:
    void ActiveChanged() override;
    void RecordChanged(TField* field) override;
    void LayoutChanged() override { UpdateField(); }
    void EditingChanged() override;
    void UpdateData() override;
    void ReopenEnded() override;

private:
    void UpdateField();
    TComponent* FControl = nullptr;
    std::string FFieldName;
    TField* FField = nullptr;
    // The dataset closed during a reopening: the field went with it, and
    // the control still shows what it showed (the next UpdateField tells
    // it the state whatever the field).
    bool FClosedUnshown = false;
    bool FModified = false;
    bool FFieldEditing = false;
};

// ---------------------------------------------------------------------------
// The dataset

class TDataSet : public TComponent {
public:
    explicit TDataSet(TComponent* owner);
    // A descendant closes the dataset in its own destructor: the cursor hooks
    // cannot run from here.
    ~TDataSet() override;

    // --- Opening and closing
    bool GetActive() const { return FActive; }
    // While loading, only remembered (Loaded opens).
    void SetActive(bool value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    TDataSetState GetState() const { return FState; }
    bool GetModified() const { return FModified; }
    void CheckActive() const;     // raises SDataSetClosed
    void CheckInactive() const;   // raises SDataSetOpen
    // Posts or cancels a pending edit (after the links wrote theirs).
    void CheckBrowseMode() {
        // Browsing with no data source to tell, as every scroll without
        // controls does: nothing to post, no link to ask.
        if (FState == dsBrowse && FActive && FDataSources.empty()) return;
        CheckBrowseModeWithLinks();
    }

    // --- Navigation
    void First();
    void Last();
    void Next() {
        if (!NextInPlace()) MoveBy(1);
    }
    void Prior() { MoveBy(-1); }
    // Answers how many records the dataset moved.
    int MoveBy(int distance);
    bool GetBof() const { return FBOF; }
    bool GetEof() const { return FEOF; }
    bool IsEmpty() const { return FActiveRecord >= FRecordCount; }
    int GetRecordCount();
    int GetRecNo();
    void SetRecNo(int value);
    bool FindFirst() { return FindRecord(true, true); }
    bool FindLast() { return FindRecord(true, false); }
    bool FindNext() { return FindRecord(false, true); }
    bool FindPrior() { return FindRecord(false, false); }
    bool GetFound() const { return FFound; }
    bool Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options);
    Variant Lookup(const std::string& keyFields, const Variant& keyValues,
                   const std::string& resultFields);
    // Re-reads the records from the cursor, keeping the current one.
    void Refresh();

    // --- Editing
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Asks the links to write their pending edits.
    void UpdateRecord();
    virtual bool CanModify() const { return true; }
    TUpdateStatus UpdateStatus() { return RowUpdateStatus(); }

    // --- Bookmarks
    // The active record's bookmark; empty when there is none.
    TBookmark GetBookmark();
    void SetBookmark(const TBookmark& bookmark) { GotoBookmark(bookmark); }
    void GotoBookmark(const TBookmark& bookmark);
    void FreeBookmark(TBookmark& bookmark) { bookmark.clear(); }
    bool BookmarkValid(const TBookmark& bookmark) { return IsBookmarkValid(bookmark); }
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) {
        return CompareBookmarkPositions(a, b);
    }

    // --- Fields
    TFields* GetFields() const { return FFields.get(); }
    int GetFieldCount() const { return FFields->GetCount(); }
    TField* FindField(std::string_view name) const { return FFields->FindField(name); }
    TField* FieldByName(std::string_view name) const { return FFields->FieldByName(name); }
    // The fields of a ";" list of names; raises SFieldNotFound for a name
    // the dataset lacks.
    void GetFieldList(std::vector<TField*>& list, std::string_view fieldNames) const;
    void GetFieldNames(TStrings* list) const;
    // A stream over a blob field's data of the current record; the caller
    // owns it, and releasing a writing stream stores the data.
    std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode);
    TFieldDefs* GetFieldDefs() const { return FFieldDefs.get(); }
    // The fields were made from the definitions (CreateDefaultFields).
    bool GetDefaultFields() const { return FDefaultFields; }
    bool GetAutoCalcFields() const { return FAutoCalcFields; }
    void SetAutoCalcFields(bool value) { FAutoCalcFields = value; }

    // --- Filtering (the dataset filters; these only hold the settings)
    const std::string& GetFilter() const { return FFilterText; }
    virtual void SetFilter(const std::string& value) { FFilterText = value; }
    bool GetFiltered() const { return FFiltered; }
    virtual void SetFiltered(bool value) { FFiltered = value; }

    // --- Controls and links
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount != 0; }
    // A close followed at once by an open (the same query run again or
    // with another statement): between BeginReopen and EndReopen the
    // controls of fields keep what they show over the close and take the
    // rows of the open, instead of showing the closed state in between.
    // Their fields are let go at the close all the same. A reopening that
    // ends with the dataset closed shows the closed state then.
    void BeginReopen() { ++FReopenCount; }
    void EndReopen();
    bool Reopening() const { return FReopenCount != 0; }
    // True when dataSource leads back to this dataset.
    bool IsLinkedTo(const TDataSource* dataSource) const;
    // The data source this dataset follows (a detail's master), if any.
    virtual TDataSource* GetDataSource() const { return nullptr; }
    // Sends a data event to the data sources and their links (none while the
    // controls are disabled). A field change also sets Modified, recomputes
    // the calculated fields and fires the field's OnChange.
    void DataEvent(TDataEvent event, intptr_t info = 0) {
        // Without data sources only these events do something here (a field
        // change, and what disabled controls remember for later).
        if (FDataSources.empty() && event != deFieldChange && event != deLayoutChange &&
            event != deUpdateState)
            return;
        SendDataEvent(event, info);
    }

    // --- Cursor services for descendants and links
    // Puts the dataset's cursor on the active record.
    void UpdateCursorPos();
    // The dataset moved its cursor: position it again before the next hook.
    void CursorPosChanged() { FCurrentRecord = -1; }
    // Re-reads the records around the cursor's current row. Exact: the row
    // must be there (SRecordNotFound); otherwise the next or prior row
    // stands in, or the dataset shows empty.
    void Resync(TResyncMode mode);

    // --- Events
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnCalcFields, OnNewRecord;
    TFilterRecordEvent OnFilterRecord;
    TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;

    // --- Provider operations (a data provider's view of the dataset)
    virtual void ProviderStartTransaction() {}
    virtual void ProviderEndTransaction(bool commit) {}
    virtual bool ProviderInTransaction() { return false; }
    virtual std::string ProviderGetQuoteChar() { return ""; }
    virtual bool ProviderIsSQLSupported() { return false; }
    virtual bool ProviderIsSQLBased() { return false; }
    virtual void ProviderReset() {}
    virtual void ProviderExecute();
    virtual TParams* ProviderGetParams() { return nullptr; }
    virtual void ProviderSetParams(const TParams& params) {}
    virtual void ProviderSetCommandText(const std::string& commandText) {}
    virtual bool ProviderUpdateRecord(TUpdateKind kind, const TProviderDelta& delta) {
        return false;
    }
    virtual EUpdateError ProviderGetUpdateException(std::exception_ptr error,
                                                    const EUpdateError* previous);
    virtual std::string ProviderGetTableName() { return ""; }
    virtual std::string ProviderGetKeyFields() { return ""; }
    virtual int ProviderExecuteStatement(const std::string& sql, const TParams* params);

protected:
    // --- Cursor hooks
    // Opens the underlying cursor: builds the definitions, creates the
    // default fields when there are no persistent ones, binds the fields and
    // leaves the cursor before the first row. Runs in the opening state.
    virtual void OpenCursor() = 0;
    // Closes the cursor (also after a failed OpenCursor). Every record
    // buffer is released before it runs.
    virtual void CloseCursor() = 0;
    // An open cursor is held. Without one the open dataset is empty.
    virtual bool HasOpenCursor() const = 0;
    // An error while opening a loaded dataset at design time.
    virtual void HandleCursorException();
    virtual void BuildFieldDefs() = 0;
    virtual void VerifyFieldAgainstDef(TField* field, const TFieldDef* def);

    // --- Record buffers
    virtual int RecordBufferSize() = 0;
    virtual TRecordBuffer AllocateRecordBuffer() = 0;
    virtual void ReleaseRecordBuffer(TRecordBuffer& buffer) = 0;
    // Initialises the buffer of a new record.
    virtual void ClearRecordBuffer(TRecordBuffer buffer) = 0;
    virtual void ClearCalculatedFields(TRecordBuffer buffer) {}
    // Reads the current, next or prior row into the buffer, marks it
    // bfCurrent and computes its calculated fields (CalculateFields).
    virtual TGetResult FetchRecord(TRecordBuffer buffer, TGetMode mode, bool reportErrors) = 0;
    virtual void MoveBeforeFirst() = 0;
    virtual void MoveAfterLast() = 0;
    virtual void GotoBookmarkRow(const TBookmark& bookmark) = 0;
    virtual void PositionOnBuffer(TRecordBuffer buffer) = 0;
    virtual void ReadBookmark(TRecordBuffer buffer, void* data) = 0;
    virtual void WriteBookmark(TRecordBuffer buffer, const void* data) = 0;
    // What a bookmark holds after its fixed part (ReadBookmark, GetBookmarkSize
    // bytes), for a dataset whose bookmarks carry more; nothing by default.
    virtual void ExtendBookmark(TRecordBuffer buffer, TBookmark& bookmark) {}
    virtual TBookmarkFlag ReadBookmarkFlag(TRecordBuffer buffer) = 0;
    virtual void WriteBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) = 0;
    virtual bool IsBookmarkValid(const TBookmark& bookmark) { return false; }
    virtual int CompareBookmarkPositions(const TBookmark& a, const TBookmark& b) { return 0; }

    // --- Field data (see the top of this header)
    friend class TField;
    virtual bool ReadFieldData(TField* field, void* buffer) { return false; }
    virtual bool ReadFieldDataNative(TField* field, void* buffer, bool nativeFormat) {
        return ReadFieldData(field, buffer);
    }
    // Checks state and field, validates, stores, and sends the field-change
    // data event itself.
    virtual void WriteFieldData(TField* field, const void* buffer) = 0;
    virtual void WriteFieldDataNative(TField* field, const void* buffer, bool nativeFormat) {
        WriteFieldData(field, buffer);
    }
    // The caller owns the stream; releasing a writing stream stores the data.
    virtual std::unique_ptr<TStream> OpenBlobStream(TField* field, TBlobStreamMode mode);
    // The whole content of a blob field of the active record, read without a
    // stream; false when the dataset gives blob data only through streams.
    virtual bool ReadBlobData(TField* field, std::string& data) { return false; }
    // The text a string field's GetData would give (empty where it gives
    // none), viewed where the dataset holds it until the record changes;
    // false when the dataset gives it only through GetData.
    virtual bool ReadFieldTextView(TField* field, std::string_view& text) { return false; }
    // A number field's value given as a text ([sign]digits[.digits][e[sign]digits],
    // "." as the point), for a dataset that keeps the field's value as an
    // exact decimal: it checks, validates, stores and signals as
    // WriteFieldData. False when it keeps the value as a double (the field
    // then stores the double).
    virtual bool WriteFieldDecimalText(TField* field, const std::string& text) { return false; }
    // A number field's value in the active record as the text of the exact
    // decimal the dataset keeps ([-]digits[.digits], "." as the point);
    // false where it keeps none (a double, a null, or more digits than it
    // holds exactly).
    virtual bool ReadFieldDecimalText(const TField* field, std::string& text) { return false; }
    virtual void ReleaseBlob(TField* field) {}
    // Copies source to dest, to the OEM code page or from it; answers the
    // length of source.
    virtual int TranslateText(std::string_view source, std::string& dest, bool toOem);
    // Whether TranslateText may change a text; fields take the texts of a
    // dataset that says not as they are.
    virtual bool TranslatesText() const { return true; }

    // --- Row operations
    virtual void BeginRowEdit() {}
    virtual void PostRecord() = 0;
    // Runs while the state is still edit or insert.
    virtual void CancelEdits() {}
    virtual void DeleteCurrentRow() = 0;
    // Stores the buffer as a new row before the current one (append: last).
    virtual void AppendRecordRow(TRecordBuffer buffer, bool append) = 0;
    // Runs after the state became insert; fires OnNewRecord.
    virtual void HandleNewRecord();
    virtual TUpdateStatus RowUpdateStatus() { return usUnmodified; }

    // --- Record numbers, searching, refreshing
    virtual int CountRecords() { return -1; }
    virtual int GetCurrentRecordNumber() { return -1; }
    virtual void MoveToRecordNumber(int value) {}
    virtual bool HasRecordNumbers() { return false; }
    virtual void RefreshCursor() {}
    virtual bool FindFilteredRecord(bool restart, bool goForward) { return false; }
    virtual bool LocateRecord(const std::string& keyFields, const Variant& keyValues,
                              TLocateOptions options) {
        return false;
    }
    virtual Variant LookupValues(const std::string& keyFields, const Variant& keyValues,
                                 const std::string& resultFields) {
        return Variant::Null();
    }

    void Loaded() override;

    // --- Services for descendants
    void SetState(TDataSetState value);
    TDataSetState SetTempState(TDataSetState value);
    void RestoreState(TDataSetState value);
    void SetModified(bool value) { FModified = value; }
    void SetFound(bool value) { FFound = value; }
    void SetBookmarkSize(int size) { FBookmarkSize = size; }
    int GetBookmarkSize() const { return FBookmarkSize; }
    int GetRecordSize() const { return FRecordSize; }
    // Records may refer to rows kept elsewhere instead of holding copies:
    // at Offset of a record buffer lies a pointer to the row a record
    // refers to, null where the record holds its values itself. While one
    // refers, fields read their referenced slots in that row (see
    // TField::SetReferencedSlot), and the dataset's own reads go to that
    // row. 0: no record ever refers.
    void SetRecordReference(int32_t offset) { FRecordReference = offset; }
    int32_t GetRecordReference() const { return FRecordReference; }
    // A dataset whose FetchRecord leaves its cursor on the row it read
    // (where PositionOnBuffer of that buffer would leave it) says so: the
    // next fetch beside that record then needs no positioning first, unless
    // the cursor was positioned again while the record was read (a
    // calculated field's handler asked for the record number).
    void SetFetchPositionsCursor(bool value) { FFetchPositionsCursor = value; }
    // The active record's buffer; null while the dataset holds no buffers.
    TRecordBuffer ActiveBuffer() const {
        if (FActiveRecord < 0 || FActiveRecord >= static_cast<int>(FBuffers.size())) return nullptr;
        return FBuffers[static_cast<size_t>(FActiveRecord)];
    }
    // The buffer whose calculated fields are being computed.
    TRecordBuffer GetCalcBuffer() const { return FCalcBuffer; }
    // Computes the calculated and lookup fields of a buffer.
    void CalculateFields(TRecordBuffer buffer) {
        if (buffer && HasCalculatedFields()) CalculateFieldsOf(buffer);
    }
    void CreateDefaultFields();
    void DestroyDefaultFields();
    void BindFields(bool binding);
    // While the default fields are made or destroyed, the fields are not
    // told of one another.
    void Notification(TComponent* component, TOperation operation) override;
    // Releases what fields hold for the current record (blob data).
    void FreeFieldBuffers();
    void DoBeforeScroll() {
        if (BeforeScroll) BeforeScroll(this);
    }
    void DoAfterScroll() {
        if (AfterScroll) AfterScroll(this);
    }
    // The value of a field as seen in another state (old, new, current).
    Variant GetStateFieldValue(TDataSetState state, TField* field);

private:
    friend class TDataSource;
    friend class TDataLink;
    friend class TFieldDefs;
    void OpenDataSet();
    void CloseDataSet();
    bool FindRecord(bool restart, bool goForward);
    void CheckCanModify();
    void BeginInsertAppend();
    void StartNewRecord();
    void FireEvent(const TDataSetNotifyEvent& event);
    template <typename Operation>
    void RunWithErrorEvent(const TDataSetErrorEvent& handler, Operation operation);
    // Ring of record buffers
    void AllocateBuffers(int count);
    void ReleaseBuffers();
    int DesiredBufferCount() const;
    void UpdateBufferCount();
    void SetBufferCount(int count);
    void ClearBuffers();
    void PositionCursorOn(int index) {
        if (index != FCurrentRecord) PositionCursorOnBuffer(index);
    }
    void PositionCursorOnBuffer(int index);
    bool GetNextRecord();
    bool GetPriorRecord();
    // Next where the window holds one record and nothing is told of the
    // move (no data source, no scroll handler, browsing): the record after
    // it fetched into the spare buffer and swapped in. False (nothing done)
    // elsewhere.
    bool NextInPlace();
    void FillForward();
    void OpenRecordSlot();
    void CheckBrowseModeWithLinks();
    void SendDataEvent(TDataEvent event, intptr_t info);
    void CalculateFieldsOf(TRecordBuffer buffer);
    void CalculateLookupField(TField* field);
    // While the dataset is open its fields cannot change: the answer taken
    // when it opened stands.
    bool HasCalculatedFields() const { return FActive ? FHasCalcFields : ScanCalculatedFields(); }
    bool ScanCalculatedFields() const;
    void AddDataSource(TDataSource* source);
    void RemoveDataSource(TDataSource* source);

    std::unique_ptr<TFields> FFields;
    std::unique_ptr<TFieldDefs> FFieldDefs;
    std::vector<TDataSource*> FDataSources;
    TDataSetState FState = dsInactive;
    bool FActive = false;
    bool FHasCalcFields = false;
    bool FStreamedActive = false;
    bool FModified = false;
    bool FFound = false;
    bool FDefaultFields = false;
    bool FDefaultFieldsChanging = false;
    bool FAutoCalcFields = true;
    bool FFiltered = false;
    std::string FFilterText;
    // The ring: FBuffers[0 .. FBufferCount-1] hold the window, the last one is
    // scratch space; FRecordCount of them hold records.
    std::vector<TRecordBuffer> FBuffers;
    int FBufferCount = 1;
    int FRecordCount = 0;
    int FActiveRecord = 0;
    int FCurrentRecord = -1;   // buffer the cursor stands on, -1 unknown
    // FCurrentRecord while a record is fetched, until anything positions the cursor.
    static constexpr int FetchingRecord = -2;
    bool FFetchPositionsCursor = false;
    bool FBOF = false;
    bool FEOF = false;
    TRecordBuffer FCalcBuffer = nullptr;
    int FRecordSize = 0;
    int32_t FRecordReference = 0;
    int FBookmarkSize = 0;
    int FDisableCount = 0;
    int FReopenCount = 0;
    TDataSetState FDisableState = dsInactive;
    TDataEvent FEnableEvent = deDataSetChange;
};
