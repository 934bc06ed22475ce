// The rich-text report object: formatted text (fonts, sizes, styles,
// colours, paragraph alignment and indents) whose bracketed expressions are
// replaced by their values, keeping the formatting at the bracket's place;
// it stretches with its text and is split over pages. Its editor window,
// and the component whose presence registers the object with the engine.
//
// The text is held in a QTextDocument. Rich text is read and written as RTF
// of the subset this engine produces: paragraphs, font table and font
// changes, sizes, bold, italic, underline, colour table and colours,
// alignment, left, right and first-line indents, tabs, line breaks, \u and
// \'hh characters. Everything else is skipped on reading (pictures,
// tables, bullets and numbering, style sheets, headers, fields).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"
#include "report/RP_Class.h"
#include "report/RP_Ctrls.h"

class QPainter;
class QTextDocument;
class QTextEdit;
class TImage;
class TrpSpeedButton;

// Fills doc from RTF text; raises EReadError for a text that is not RTF or
// whose groups do not close.
void rpRtfToDocument(const std::string& rtf, QTextDocument* doc);
std::string rpDocumentToRtf(const QTextDocument* doc);
// RTF text when data starts with "{\rtf", else plain text (UTF-8 lines).
void rpLoadRichText(const std::string& data, QTextDocument* doc);

// The text engine the object and the editor share: stores the text, replaces
// ranges keeping the formatting, and measures or renders the characters
// from a start position into a rectangle of design pixels.
class TrpRichText {
public:
    TrpRichText();
    ~TrpRichText();
    TrpRichText(const TrpRichText&) = delete;
    TrpRichText& operator=(const TrpRichText&) = delete;

    QTextDocument* Document() const { return FDoc.get(); }
    int32_t GetTextLen() const;
    bool IsEmpty() const;
    std::string GetPlainText() const;
    void Clear();
    void LoadFromString(const std::string& data) { rpLoadRichText(data, FDoc.get()); }
    std::string SaveToString() const { return rpDocumentToRtf(FDoc.get()); }
    void Assign(const TrpRichText* other) { LoadFromString(other->SaveToString()); }

    // Replaces the characters [start, end) by text in the format of the
    // character at start; returns the position after the text inserted (a
    // CR LF in it becomes one paragraph break).
    int32_t ReplaceRange(int32_t start, int32_t end, const std::string& text);
    // Removes [start, end).
    void DeleteRange(int32_t start, int32_t end);
    // Replaces every closed bracketed expression by its value
    // (rpLanguage.ExpandVariable); inserted values are not scanned again.
    void ExpandBrackets();

    // Lays the text out width pixels wide and answers the position of the
    // first character from start whose line does not fit in height pixels
    // (the text length when everything fits). With takeFirstLine a first
    // line taller than height is taken all the same.
    int32_t FormatRange(int32_t start, int32_t width, int32_t height, bool takeFirstLine = false) const;
    // Draws the lines from start that fit into a width x height layout,
    // scaled by sx, sy, at (x, y) of the painter, and a first line taller
    // than the layout cut to it; answers FormatRange.
    int32_t RenderRange(QPainter* painter, int32_t start, int32_t width, int32_t height, int32_t x, int32_t y,
                        double sx, double sy) const;
    // The smallest height (pixels) that takes everything from start: a
    // bisection over FormatRange; 8 when below 2.
    int32_t MeasureHeight(int32_t start, int32_t width) const;

private:
    // Top of the line holding pos, and per following line its first
    // position and bottom, until a line ends below limit.
    int32_t FitRange(int32_t start, int32_t height, double* top, double* bottom, bool takeFirstLine = false) const;
    std::unique_ptr<QTextDocument> FDoc;
};

class TrpRichView : public TrpStretcheable {
public:
    TrpRichView();
    ~TrpRichView() override;
    std::string ViewClassName() const override { return "TrpRichView"; }
    TrpView* CreateSame() const override { return new TrpRichView; }

    int32_t PrintedUpTo = 0;   // characters printed on earlier pages
    int32_t LastChar = 0;      // first character the last request left out
    int32_t StartChar = 0;     // where the next request starts
    TrpRichText* RichEdit;     // the object's own text

    void GetBlob(TField* field) override;
    void GetShownText(TStrings* lines) const override;
    void Assign(const TrpView* from) override;
    void Draw(TCanvas* canvas) override;
    void Print(TStream* stream) override;
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    int32_t CalcHeight() override;
    int32_t MinHeight() override { return 8; }
    int32_t RemainHeight() override;

private:
    // Memo1 and the enter-rectangle step, then the own text copied into the
    // work text and expanded.
    void PrepareWorkText();
    // Print writes the expanded (and cut) work text; a prepared object saved
    // any other time keeps its own text.
    bool FWritingWork = false;
};

// The work text of the object being output: expanded and cut there.
TrpRichText* rpRichWork();

// The editing control of the editor.
class TrpRichEdit : public TWinControl {
public:
    explicit TrpRichEdit(TComponent* owner);
    QTextEdit* Editor();
    QTextDocument* Document();

protected:
    QWidget* CreateWidget() override;
};

class TrpRichForm : public TrpObjEditorForm {
public:
    explicit TrpRichForm(TComponent* owner);

    TPanel* SpeedBar;
    TrpSpeedButton* OpenButton;
    TrpSpeedButton* SaveButton;
    TrpSpeedButton* UndoButton;
    TrpSpeedButton* SpeedButton2;   // "Var"
    TrpSpeedButton* HelpBtn;
    TrpSpeedButton* CancBtn;
    TrpSpeedButton* OkBtn;
    TComboBox* FontName;
    TEdit* E1;
    TrpSpeedButton* SB1;
    TrpSpeedButton* SB2;
    TrpSpeedButton* BoldButton;
    TrpSpeedButton* ItalicButton;
    TrpSpeedButton* UnderlineButton;
    TrpSpeedButton* LeftAlign;
    TrpSpeedButton* CenterAlign;
    TrpSpeedButton* RightAlign;
    TrpSpeedButton* BulletsButton;
    TPanel* Ruler;
    TPanel* RulerLine;
    TLabel* FirstInd;
    TLabel* LeftInd;
    TLabel* RightInd;
    TrpRichEdit* RichEdit1;
    TImage* Image1;

    // Edits one object's text: true when it was taken back (OK).
    bool ShowEditor(TrpView* view) override;

    void SelectionChange(TObject* sender);
    void BoldButtonClick(TObject* sender);
    void AlignButtonClick(TObject* sender);
    void FontNameChange(TObject* sender);
    void BulletsButtonClick(TObject* sender);
    // Dragging the ruler marks: down takes the mark, move drags it, the
    // release sets the paragraph's indent.
    void RulerItemMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void RulerItemMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void FirstIndMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void LeftIndMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void RightIndMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    // The paragraph's indents in points: the first line's, the other
    // lines' relative to it, and the right one.
    void GetIndents(int& first, int& left, int& right);
    void SetIndents(int first, int left, int right);
    void SB1Click(TObject* sender);
    void SB2Click(TObject* sender);
    void FileOpen(TObject* sender);
    void FileSaveAs(TObject* sender);
    void EditUndo(TObject* sender);
    void SpeedButton2Click(TObject* sender);
    // The help tool: the next click shows the context help of the control
    // clicked.
    void HelpBtnClick(TObject* sender);
    bool GetHelpMode() const { return FHelpTool->GetActive(); }

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void Dispatch(TMessage& message) override;

private:
    std::unique_ptr<TrpHelpTool> FHelpTool;
    void SetFontSize(int size);
    void PlaceRulerMarks();
    bool FUpdating = false;
    bool FDragging = false;
    int FDragOfs = 0;
};

class TrpRichObject : public TComponent {
public:
    explicit TrpRichObject(TComponent* owner);
};

// Creates the editor window and registers the object, once; the shutdown
// frees the window and the work text.
void rpRichStartup();
void rpRichShutdown();
TrpRichForm* rpRichForm();
