// Report objects: the base view with its stream record and drawing, the
// band, sub-report, picture and line objects, the object factory and the
// add-in and tool registries, and the engine-wide state the objects share
// with the page former and the report component.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gui/Forms.h"
#include "gui/Graphics.h"
#include "rtl/Classes.h"
#include "rtl/Variants.h"
#include "win/WinTypes.h"

// static_cast<int32_t>(std::nearbyint(v)), without a library call for the
// values met in page geometry: adding and taking away 1.5 * 2^52 rounds the
// fraction away as nearbyint does (in the rounding mode in force, halves
// to even by default).
inline int32_t rpNearestInt(double v)
{
    constexpr double shift = 6755399441055744.0;   // 1.5 * 2^52
    if (!(std::fabs(v) < 1125899906842624.0)) return static_cast<int32_t>(std::nearbyint(v));   // 2^50, NaN
    return static_cast<int32_t>((v + shift) - shift);
}


class TField;
class TDataSet;
class TrpBand;
class TrpPage;
class TrpReport;

// The names of a report's objects, compared as the report's FindObject
// compares them, looked up without going through every object: a page of
// thousands of objects pasted or read names each in constant time.
class TrpObjectNames {
public:
    explicit TrpObjectNames(const TrpReport* report);
    bool Contains(const std::string& name) const;
    void Add(const std::string& name);
    // baseName and the lowest number from 1 that no name holds.
    std::string Unique(const std::string& baseName) const;

private:
    std::unordered_set<std::string> FAscii;   // names of ASCII only, in lower case
    std::vector<std::string> FOther;          // names holding other bytes
    std::vector<std::string> FAll;
    // Per base name, the number below which every one is taken: names are
    // only added, so the next search starts there.
    mutable std::unordered_map<std::string, std::size_t> FFirstFree;
};
class TrpView;
class TPopupMenu;
class TMenuItem;

QV_DECLARE_EXCEPTION(EClassNotFound, Exception);

enum TrpObjectType : uint8_t { otMemo = 0, otPicture = 1, otBand = 2, otSubReport = 3, otLine = 4, otAddIn = 10 };

enum TrpBandType : uint8_t {
    btReportTitle, btReportSummary, btPageHeader, btPageFooter, btMasterHeader, btMasterData, btMasterFooter,
    btDetailHeader, btDetailData, btDetailFooter, btSubDetailHeader, btSubDetailData, btSubDetailFooter,
    btOverlay, btColumnHeader, btColumnFooter, btGroupHeader, btGroupFooter, btCrossHeader, btCrossData,
    btCrossFooter, btNone
};
constexpr int rpBandTypeCount = 22;
extern const std::array<const char*, rpBandTypeCount> rpBandNames;

// Flags bits; the same bit means different things for different objects.
constexpr uint16_t flStretched = 1;
constexpr uint16_t flWordWrap = 2;           // memo
constexpr uint16_t flCenterPicture = 2;      // picture
constexpr uint16_t flForceNewPage = 2;       // band
constexpr uint16_t flWordBreak = 4;          // memo: break words at syllables
constexpr uint16_t flKeepAspectRatio = 4;    // picture
constexpr uint16_t flPrintIfDetailEmpty = 4; // band
constexpr uint16_t flAutoSize = 8;           // memo
constexpr uint16_t flBreaked = 8;            // band
constexpr uint16_t flOnFirstPage = 16;       // page header and footer
constexpr uint16_t flOnLastPage = 32;        // page footer
constexpr uint16_t flShowOnAllPages = 64;    // headers
constexpr uint16_t flNotifyOnMemoPrint = 32768;

// Frame sides in FrameTyp.
constexpr uint16_t frRight = 1, frBottom = 2, frLeft = 4, frTop = 8;

// ---------------------------------------------------------------------------
// Engine-wide state

extern TrpReport* rpCurReport;
extern TrpReport* rpMasterReport;
extern TrpPage* rpCurPage;
extern TrpBand* rpCurBand;
extern TrpBand* rpAggrBand;
extern TrpView* rpCurView;
// 0 designing, 1 printing (preparing, building, showing, drawing prepared pages).
extern int rpDocMode;
constexpr int dmDesigning = 0, dmPrinting = 1;
extern bool rpSkipOutput;
extern int32_t rpPageNo;
extern bool rpAppendPage;
extern int32_t rpTotalPages;
extern int32_t rpObjectID;
// The engine's default charset for new memo fonts and old streams.
extern uint8_t rpDefaultCharset;
// Objects to notify after every memo is output.
extern std::vector<TrpView*> rpNotifyList;
// The error recorded while a report was built, and whether there is one.
extern std::string rpErrorText;
extern bool rpErrorOccured;

// The canvas of a small bitmap on which all text is measured and wrapped at
// 96 pixels per inch, so that every device breaks lines the same way.
TCanvas* rpRefCanvas();
// 8 x 8 pattern of alternating white and silver pixels used to paint bands.
TBitmap* rpBandHatch();

// What the object model asks of the report language. The language units set
// these up at start-up; without them bracketed expressions stay as written,
// highlight conditions are false and scripts do not run.
struct TrpLanguageHooks {
    // The formatted value of the expression inside one pair of brackets.
    std::function<std::string(const std::string& Expression)> ExpandVariable;
    // The value of an expression (highlight conditions).
    std::function<Variant(const std::string& Expression)> Calc;
    // Compiles a script once per build (raising for a script that does not
    // compile) and runs it when its object is output.
    std::function<void(TStrings* Script)> PrepareScript;
    std::function<void(TStrings* Script)> RunScript;
};
extern TrpLanguageHooks rpLanguage;

// The pick lists the object editors open: the report's variables and the
// application's dataset fields. Each answers true with the chosen name, in
// the form the text expansion reads, or false when nothing was chosen;
// unset, nothing is ever chosen.
struct TrpPickLists {
    std::function<bool(std::string& Name)> PickVariable;
    std::function<bool(std::string& Name)> PickField;
};
extern TrpPickLists rpPickLists;

// ---------------------------------------------------------------------------
// The base of every report object

// Writes prepared pages into a file of another format (TrpReport::ExportTo):
// the report hands it each page and each object, and a memo each line of
// text it draws. No filter is registered in this system; an application
// derives its own.
class TrpExportFilter : public TObject {
public:
    explicit TrpExportFilter(TStream* stream) : Stream(stream) {}
    virtual void OnBeginDoc() {}
    virtual void OnEndDoc() {}
    virtual void OnBeginPage() {}
    virtual void OnEndPage() {}
    virtual void OnData(int32_t x, int32_t y, TrpView* view) {}
    virtual void OnText(int32_t x, int32_t y, const std::string& text, TrpView* view) {}

protected:
    TStream* Stream;   // the file being written (not owned)
};
using TrpExportFilterClass = std::function<TrpExportFilter*(TStream* stream)>;
// The filter of the export that runs (null otherwise).
extern TrpExportFilter* rpExportFilter;

class TrpView : public TObject {
public:
    TrpView();
    ~TrpView() override;

    // Geometry kept by ScaleCoordinates for RestoreCoordinates.
    int32_t SaveX = 0, SaveY = 0, SaveDX = 0, SaveDY = 0;
    float SaveFW = 0;
    std::string BaseName = "View";
    TCanvas* Canvas = nullptr;
    TRect DRect{};
    int32_t gapx = 0, gapy = 0;
    TStringList* Memo1;             // the computed text
    TDataSet* BlobDataSet = nullptr;   // blob source, when the first memo line names a field
    std::string BlobFieldName;
    int32_t OriginalHeight = 0;     // Height before a band stretched it
    bool IsPrepared = false;        // reads and writes the prepared record form
    TrpBand* Parent = nullptr;
    std::string Name;
    int32_t ID = 0;
    uint8_t Typ = otMemo;
    uint8_t Selected = 0;
    int32_t OriginalRect[4] = {0, 0, 0, 0};   // Left, Top, Width, Height while a band is split
    double ScaleX = 1.0, ScaleY = 1.0;
    int32_t OffsX = 0, OffsY = 0;
    bool IsPrinting = false;
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    uint16_t Flags = flStretched;
    uint16_t FrameTyp = 0;
    float FrameWidth = 1;
    TColor FrameColor = clBlack;
    uint16_t FrameStyle = 0;
    TColor FillColor = clNone;
    int32_t Format;
    std::string FormatStr;
    bool Visible = true;
    TStringList* Memo;
    TStringList* Script;

    // The class name written with add-in records.
    virtual std::string ViewClassName() const { return "TrpView"; }
    // A new object of the same class.
    virtual TrpView* CreateSame() const = 0;

    virtual void ShowBackground();
    virtual void ShowFrame();
    virtual void GetBlob(TField* field) {}
    virtual void MemoPrintedHook(TrpView* memo) {}
    virtual void Assign(const TrpView* from);
    virtual void ScaleCoordinates();
    virtual void RestoreCoordinates();
    virtual void Draw(TCanvas* canvas) = 0;
    // Outputs the object into a prepared page stream.
    virtual void Print(TStream* stream);
    virtual void LoadFromStream(TStream* stream);
    virtual void SaveToStream(TStream* stream);
    virtual void Resized() {}
    // Adds the object's own commands to the designer's object popup (a
    // separator and "Stretched" here); they act on every selected object
    // of the designer's page, after the designer's BeforeChange.
    virtual void AddPopupItems(TPopupMenu* menu);
    // The lines of text the object shows on a prepared page, in drawing
    // order (what the preview's search looks through).
    virtual void GetShownText(TStrings* lines) const {}
    // Hands the object to the report's export filter.
    virtual void ExportData();
    // The rectangle covered with the frame; 10 larger on every side when asked.
    virtual TRect CreateClipRegion(bool enlarged) const;

    void AttachCanvas(TCanvas* canvas);
    // The gap above the text that ScaleCoordinates sets (gapy) at a scale.
    static int32_t GapY(double scaleY, float frameWidth);
    // The base name and the lowest number no object of the report is named
    // by; names is the report's names when the caller has them gathered.
    void CreateUniqueName(const TrpObjectNames* names = nullptr);
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);

protected:
    // Back to a new object's values in what a prepared record does not set
    // (for an object that reads record after record).
    void ResetViewForRecord();
    // Writes the type byte (and the add-in class name) before a prepared record.
    void WriteTypeHeader(TStream* stream);
    // Runs the report's enter-rectangle step: blob loading and OnEnterRect.
    void EnterRect();
    // The right and bottom edges from the kept geometry.
    int32_t ScaledRight() const;
    int32_t ScaledBottom() const;
};

// Objects whose height follows their content.
class TrpStretcheable : public TrpView {
public:
    int32_t ActualHeight = 0;
    // 0 normal output, 2 text already computed by CalcHeight, 3 output only
    // the lines that fit and keep the rest.
    uint8_t DrawMode = 0;

    virtual int32_t CalcHeight() = 0;
    virtual int32_t MinHeight() = 0;
    virtual int32_t RemainHeight() = 0;
};

// Bands draw their title tab above (cross bands: left of) themselves in the
// designer; cleared, the name stands inside the band. True at start.
extern bool rpShowBandTitles;

class TrpBandView : public TrpView {
public:
    TrpBandView();
    std::string ViewClassName() const override { return "TrpBandView"; }
    TrpView* CreateSame() const override { return new TrpBandView; }
    void Draw(TCanvas* canvas) override;
    void AddPopupItems(TPopupMenu* menu) override;
    TRect CreateClipRegion(bool enlarged) const override;

    TrpBandType GetBandType() const { return static_cast<TrpBandType>(FrameTyp & 0xFF); }
    void SetBandType(TrpBandType type) { FrameTyp = static_cast<uint16_t>(type & 127); }
};

class TrpSubReportView : public TrpView {
public:
    TrpSubReportView();
    std::string ViewClassName() const override { return "TrpSubReportView"; }
    TrpView* CreateSame() const override { return new TrpSubReportView; }
    void AddPopupItems(TPopupMenu*) override {}
    void Assign(const TrpView* from) override;
    void Draw(TCanvas* canvas) override;
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;

    int32_t SubPage = 0;
};

// A metafile picture (enhanced, or placeable with its D7 CD header) kept as
// its bytes: nothing here draws metafiles, but a report that holds one
// saves it back unchanged. Its size is read from the header when it has one.
class TrpMetafile : public TGraphic {
public:
    void Assign(const TPersistent* source) override;
    bool GetEmpty() const override { return Data.empty(); }
    int GetWidth() const override { return FWidth; }
    int GetHeight() const override { return FHeight; }
    void SetWidth(int value) override { FWidth = value; }
    void SetHeight(int value) override { FHeight = value; }
    // Takes everything up to the end of the stream.
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    void Draw(TCanvas*, const TRect&) override {}
    QImage ToImage() const override { return QImage(); }
    TGraphic* NewOfSameKind() const override { return new TrpMetafile; }
    void SetData(std::string bytes);
    const std::string& GetData() const { return Data; }

private:
    std::string Data;
    int FWidth = 0, FHeight = 0;
};

// A picture from the bytes of a blob: a graphic field (first byte 1, an
// 8-byte header before the bitmap), a JPEG (FF D8), a bitmap ("BM") or a
// placeable metafile (D7 CD); anything else, and 3 bytes or less, empties it.
void rpPictureFromBlob(TPicture* picture, const std::string& bytes);

class TrpPictureView : public TrpView {
public:
    TrpPictureView();
    ~TrpPictureView() override;
    std::string ViewClassName() const override { return "TrpPictureView"; }
    TrpView* CreateSame() const override { return new TrpPictureView; }
    void GetBlob(TField* field) override;
    void Assign(const TrpView* from) override;
    void Draw(TCanvas* canvas) override;
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;

    TPicture* Picture;
    void AddPopupItems(TPopupMenu* menu) override;

    // The target rectangle of a picture of the given size inside DRect.
    TRect PictureRect(int32_t pictureWidth, int32_t pictureHeight) const;
};

class TrpLineView : public TrpView {
public:
    TrpLineView();
    std::string ViewClassName() const override { return "TrpLineView"; }
    TrpView* CreateSame() const override { return new TrpLineView; }
    void AddPopupItems(TPopupMenu*) override {}
    void Draw(TCanvas* canvas) override;
    TRect CreateClipRegion(bool enlarged) const override;
    // The longer side wins: Height 0 with FrameTyp 8, or Width 0 with FrameTyp 4.
    void Normalize();
};

// A check item of the designer's object popup for one Flags bit, checked
// as the clicked object has it. Its click tells the designer a change
// begins, toggles the check and sets or clears the bit in every selected
// object of the designer's page (only in the clicked object with
// clickedOnly); with complete the designer then redraws the change.
TMenuItem* rpAddFlagItem(TPopupMenu* menu, const std::string& caption, TrpView* clicked, uint16_t bit,
                         bool clickedOnly, bool complete);
// The objects a popup item acts on: the selected objects of the designer's
// page, or the clicked one alone without a designer.
std::vector<TrpView*> rpPopupTargets(TrpView* clicked);

// ---------------------------------------------------------------------------
// Factory and registries

// The base window of the add-in objects' editors.
class TrpObjEditorForm : public TForm {
public:
    using TForm::TForm;
    // Edits one object; true when it was changed (OK).
    virtual bool ShowEditor(TrpView* view) { return false; }
};

struct TrpAddInObjectInfo {
    std::string ClassName;
    std::function<TrpView*()> Create;
    TBitmap* ButtonBmp = nullptr;   // not owned
    std::string ButtonHint;
    // The add-in's editor window, asked for each time it is needed (the
    // window may be made again); unset or null: the add-in has none.
    std::function<TrpObjEditorForm*()> Editor;
};

struct TrpToolsInfo {
    std::string Caption;
    TBitmap* ButtonBmp = nullptr;   // not owned
    TNotifyEvent OnClick;
};

constexpr int rpRegistryCapacity = 32;
const std::vector<TrpAddInObjectInfo>& rpAddInRegistry();
const std::vector<TrpToolsInfo>& rpToolRegistry();

// Each registry holds at most 32 entries; one more raises EListError.
void rpRegisterAddInObject(const std::string& className, std::function<TrpView*()> create,
                           TBitmap* buttonBmp, const std::string& buttonHint,
                           std::function<TrpObjEditorForm*()> editor = nullptr);
void rpRegisterTool(const std::string& caption, TBitmap* buttonBmp, TNotifyEvent onClick);

// The report designer as the engine sees it: a window that edits Page and
// sets Modified on every change. The designer's start-up stores its one
// window in rpDesigner; until then the engine does without.
class TrpReportDesigner : public TForm {
public:
    using TForm::TForm;
    TrpPage* Page = nullptr;
    bool Modified = false;
    virtual void AddObjectButton(TBitmap* buttonBmp, const std::string& hint, int tag) = 0;
    virtual void AddToolItem(const std::string& caption, TBitmap* buttonBmp, TNotifyEvent onClick) = 0;
    // Records an undo step for the selected objects before they change.
    virtual void BeforeChange() = 0;
    // Redraws the changed objects and the selection.
    virtual void AfterChange() = 0;
    virtual void RedrawPage() = 0;
};
extern TrpReportDesigner* rpDesigner;

// 0 memo, 1 picture, 2 band, 3 sub-report, 4 line, 10 the registered add-in
// of that class name (case-sensitive; EClassNotFound when none); any other
// type makes no object (null).
TrpView* rpCreateViewObject(uint8_t typ, const std::string& className);
