// The report designer window: tool bars in docks, menus, page tabs, the
// status bar with its coordinate box, the keyboard table and the settings
// kept in the registry; its editing commands with undo and redo per page
// and the designer's own clipboard; the designer's start-up, which makes
// the one window and hands it to the report engine.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/ComCtrls.h"
#include <QObject>
class QPainter;
class QRect;
#include "gui/ExtCtrls.h"
#include "gui/Menus.h"
#include "gui/StdCtrls.h"
#include "report/RP_Class.h"
#include "report/RP_Ctrls.h"
#include "report/RP_Dock.h"
#include "report/RP_View.h"
#include "report/designer/RP_DPage.h"
#include "report/designer/RP_Edit.h"
#include "report/designer/RP_Insp.h"

class TrpDesignerForm;

// The colour palette of the colour buttons.
class TColorSelector : public TPanel {
public:
    explicit TColorSelector(TComponent* owner);
    TColor SelectedColor = clNone;
    TNotifyEvent OnColorSelected;
    // Presses the button of that colour ("Transparent" for clNone).
    void SetColor(TColor color);
    // Chooses a colour as a click on its button does.
    void Choose(TColor color);
    std::vector<TrpSpeedButton*> Buttons;   // 16 colours, Transparent, Other...

private:
    void ButtonClick(TObject* sender);
};

// The page tabs above the design surface.
class TrpPageTabs : public TCustomControl {
public:
    explicit TrpPageTabs(TComponent* owner);
    std::vector<std::string> Tabs;
    int TabIndex = 0;
    TNotifyEvent OnChange;
    // Rectangle of a tab in the control.
    TRect TabRect(int index);
    void Changed() { Invalidate(); }

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
};

// The coordinate box of the status bar.
class TrpCoordBox : public TCustomControl {
public:
    TrpCoordBox(TComponent* owner, TrpDesignerForm* form) : TCustomControl(owner), FForm(form) {}

protected:
    void Paint() override;

private:
    TrpDesignerForm* FForm;
};

// One recorded action of the undo or redo history.
enum TrpUndoAction : uint8_t { acInsert = 0, acDelete = 1, acEdit = 2, acZOrder = 3 };

struct TrpUndoRecord {
    int32_t ObjID = 0;
    TrpView* Copy = nullptr;   // owned (delete and edit entries)
    int Index = 0;
};

struct TrpUndoEntry {
    TrpUndoAction Action = acEdit;
    int Page = 0;
    std::vector<TrpUndoRecord> Records;
    // An inserted sub-report added its page, the last: the page goes with
    // the object when the insertion is undone and comes back on redo.
    bool PageAdded = false;
};

constexpr int rpMaxUndoActions = 100;

// A list of objects with their indexes, given to AddAction.
struct TrpObjectAt {
    TrpView* View;
    int Index;
};

class TrpDesignerForm : public TrpReportDesigner {
public:
    explicit TrpDesignerForm(TComponent* owner);
    ~TrpDesignerForm() override;

    // Layout
    TStatusBar* StatusBar1;
    TrpDock *rpDock1, *rpDock2, *rpDock3, *rpDock4;
    TrpToolBar *Panel1, *Panel2, *Panel3, *Panel4, *Panel5, *Panel6;
    TPanel* Tab1;
    TrpPageTabs* PageTabs;
    TPanel* ScrollBox1;
    TrpScrollBar *HScroll, *VScroll;
    TMainMenu* MainMenu1;
    TPopupMenu* Popup1;
    TPopupMenu* Popup2;
    TPanel* Panel7;
    TrpCoordBox* PBox1;
    TPanel* LinePanel;
    TrpSpeedButton* LineStyleButtons[6];
    // Standard bar
    TrpTBButton *FileBtn1, *FileBtn2, *FileBtn3, *FileBtn4, *CutB, *CopyB, *PstB, *UndoB, *RedoB, *ZB1, *ZB2,
        *SelAllB, *PgB1, *PgB2, *PgB3, *GB1, *GB2, *GB3, *HelpBtn, *ExitB;
    // Text bar
    TComboBox* C2;
    TComboBox* C3;
    TrpTBButton *FnB1, *FnB2, *FnB3, *ClB2, *HlB1, *AlB1, *AlB2, *AlB3, *AlB4, *AlB5, *AlB6, *AlB7, *AlB8;
    // Rectangle bar
    TrpTBButton *FrB1, *FrB2, *FrB3, *FrB4, *FrB5, *FrB6, *ClB1, *ClB3, *StB1;
    TEdit* E1;
    TrpSpeedButton *SB1, *SB2;
    // Objects bar
    TrpTBButton *OB1, *OB2, *OB3, *OB4, *OB5, *OB6;
    std::vector<TrpTBButton*> AddInButtons;
    // Alignment bar
    TrpTBButton* Align[11];   // 1..10
    std::vector<TrpTBButton*> ToolButtons;
    // Menus
    TMenuItem *FileMenu, *EditMenu, *ToolsMenu, *HelpMenu;
    TMenuItem *N23, *N19, *N20, *N17, *N42, *N8, *N25, *N39, *N10;
    TMenuItem *N46, *N48, *N11, *N12, *N13, *N27, *N28, *N36, *N29, *N30, *N32, *N33;
    TMenuItem *N14, *N37, *Pan1, *Pan2, *Pan3, *Pan4, *Pan5, *Pan6, *Pan7, *MastMenu;
    TMenuItem *N22, *N35, *N34;
    TMenuItem *N2, *N1, *N3, *N5, *N16, *N6;
    TMenuItem *N41, *N43, *N44;

    TrpDesignerPage* PageView;
    TrpInspForm* Inspector;
    TrpEditorForm* MemoEditor;
    // The inspector's rows: Name, Left, Top, Width, Height, Visible, Memo.
    std::string InspBuffers[7];
    TColorSelector* ColorSelector;
    TPanel *Spacer1, *Spacer2;

    int CurPage = 0;
    int GridSize = 4;
    bool ShowGrid = true;
    bool GridAlign = true;
    int Units = 0;
    bool GrayButtons = false;
    bool EditAfterInsert = true;
    int ObjectMoving = 1;
    std::string FileName;
    bool FileModified = false;
    std::string CaptionBase = "Designer";
    std::vector<TrpUndoEntry> UndoList, RedoList;
    // Scroll offsets of the design surface inside ScrollBox1.
    int ScrollX = 0, ScrollY = 0;
    // Runs the band-type chooser; true with the chosen type. Replaceable.
    std::function<bool(TrpBandType& type)> ChooseBandType;
    // Opens the editor of the one selected object (memo, picture, band
    // dialogs); replaceable until those editors exist.
    std::function<void(TrpView* view)> EditObject;
    // Replaces the page options dialog (tests); true for OK.
    std::function<bool()> OnPageOptions;
    // The page options of the current page; true for OK.
    bool PageOptions();
    bool PgB3Click();
    void N8Click(TObject* sender);    // report options
    void N14Click(TObject* sender);   // designer options
    // Replaces the "Insert DB fields" tool (tests).
    std::function<void()> OnInsertFields;
    void InsertDBFields();
    void HlB1Click(TObject* sender);   // highlight attributes
    void N42Click(TObject* sender);    // variables editor

    // TrpReportDesigner
    void AddObjectButton(TBitmap* buttonBmp, const std::string& hint, int tag) override;
    void AddToolItem(const std::string& caption, TBitmap* buttonBmp, TNotifyEvent onClick) override;
    void BeforeChange() override;
    void AfterChange() override;
    void RedrawPage() override;

    // Window
    void FormShow(TObject* sender);
    void FormHide(TObject* sender);
    void FormResize(TObject* sender);
    void FormKeyDown(TObject* sender, uint16_t& key, TShiftState shift);
    void SetCurrentPage(int index);
    void UpdatePageTabs();
    void SetFileName(const std::string& name);
    void EnableControls();
    void SelectionChanged();
    void ShowPosition();
    void SaveState();
    void RestoreState();
    // Puts the inspector in the top-right corner of the page area.
    void PlaceInspector();
    void FillFontList();
    // Font type bit of a scalable font in the font list's item objects.
    static constexpr intptr_t TrueTypeFontType = 4;
    // The font type stored with a font-list item.
    int FontType(int index) const;
    // Draws one font-list item: the scalable mark at the left, the name
    // 20 pixels in.
    void DrawFontItem(QPainter* painter, const QRect& rect, int index, bool selected) const;
    void InstallFontDelegate();
    void SetGridSize(int value);
    void SetShowGrid(bool value);
    void SetGridAlign(bool value);
    void SetUnits(int value);
    void SetGrayButtons(bool value);
    std::string UnitName() const;
    // A length in pixels in the display units ("12" or "3.33").
    std::string ShowLength(int pixels) const;
    TSize GetDefaultSize() const;
    // The pressed button of the Objects bar.
    TrpTBButton* PressedTool() const;
    void Unselect();
    void ScrollTo(int x, int y);
    // The tools bar shows only when it holds a tool.
    void ToolbarsPopup(TObject* sender);
    void ToolbarClick(TObject* sender);
    std::vector<TrpToolBar*> Bars() const;
    std::string StatusObjectText() const;
    TrpView* SelectedObject() const;

    // Inspector
    void FillInspector();
    void InspectorModified(int index, std::string& text);
    // A typed length in the display units, in pixels.
    int ParseLength(double value) const;

    // File commands
    // Asks whether to save a changed report; false when the command stops.
    bool AskToSave();
    void FileBtn1Click(TObject* sender);   // new blank report
    void N23Click(TObject* sender);        // new from a template
    void FileBtn2Click(TObject* sender);   // open
    void FileBtn3Click(TObject* sender);   // save
    void N20Click(TObject* sender);        // save as
    void FileBtn4Click(TObject* sender);   // preview

    // Editing commands
    void AddUndoAction(TrpUndoAction action);
    void AddAction(std::vector<TrpUndoEntry>& history, TrpUndoAction action, const std::vector<TrpObjectAt>& list);
    void Undo();
    void Redo();
    void ClearUndo();
    void ClearRedo();
    void CopyToClipboard();
    void CutToClipboard();
    void PstBClick(TObject* sender);
    void DeleteObjects();
    void SelectAll();
    void BringToFront();
    void SendToBack();
    void AddPage();
    void RemovePage(int index);
    void PgB2Click(TObject* sender);
    void DoClick(TObject* sender);
    void ApplyFrameWidthStep(int delta);
    void AlignClick(int which);
    void FitToGrid();
    void MoveObjects(int dx, int dy, bool resize);
    // A plain arrow: the nearest neighbour in that direction (Alt: move up
    // to it).
    void StepToNeighbour(uint16_t key, bool alt);
    void ShowEditor();
    // The memo editor for the one selected object.
    void ShowMemoEditor();
    // The picture editor for the one selected picture object.
    void ShowPictureEditor();
    void N34Click(TObject* sender);   // about box
    // Help: the help file's contents; the help tool, whose next click on
    // the window shows the context help of the control clicked.
    void N22Click(TObject* sender);
    void HelpBtnClick(TObject* sender);
    bool GetHelpMode() const { return FHelpTool->GetActive(); }
    // The context-help number of a control: 400 + its tag, or for a button
    // of the Objects bar 430 + its tag (tags above 4 count as 5).
    int HelpContextOf(const TControl* control) const;
    void Popup1Popup(TObject* sender);
    void ColorButtonClick(TObject* sender);
    void ColorSelected(TObject* sender);
    // A colour button's glyph shows its colour.
    void SetColorGlyph(TrpSpeedButton* button, TColor color);
    std::map<TrpSpeedButton*, TColor> ButtonColors;

    bool Busy = false;   // set while SelectionChanged sets the controls

    // Menu items showing the glyph of a tool-bar button beside them.
    struct TrpMenuItemInfo {
        TMenuItem* MenuItem;
        TrpSpeedButton* Button;
    };
    std::vector<TrpMenuItemInfo> MenuItemInfos;
    // The button whose glyph an item shows (null: none).
    TrpSpeedButton* LinkedButton(const TMenuItem* item) const;
    // Links the menus to their buttons (done on the first showing).
    void LinkMenus();
    void LinkMenuItem(TMenuItem* item, TrpSpeedButton* button);

    // The application became active: the inspector and the floating tool
    // bars stay above other windows. Deactivated while the designer shows:
    // they no longer do.
    void AppActivate(TObject* sender);
    void AppDeactivate(TObject* sender);
    // The inspector and every floating tool-bar window.
    std::vector<TCustomForm*> ToolWindows() const;

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void Dispatch(TMessage& message) override;

private:
    std::unique_ptr<TrpHelpTool> FHelpTool;
    void BuildLayout();
    void BuildToolBars();
    void BuildStandardBar();
    void BuildTextBar();
    void BuildRectangleBar();
    void BuildObjectsBar();
    void BuildAlignmentBar();
    void ArrangeToolBars();
    TrpTBButton* ToolButton(TrpToolBar* bar, const std::string& name, const std::string& hint, int tag,
                            TNotifyEvent onClick);
    TrpTBButton* FormatButton(TrpToolBar* bar, const char* name, const char* hint, int tag);
    void ToolSeparator(TrpToolBar* bar);
    void ToolToggle(TrpTBButton* b, int group);
    // Where the next tool-bar item goes while the bars are built, and the
    // next group of a button that stays down alone.
    int FToolOrder = 100;
    int FToggleGroup = 50;
    void BuildPageArea();
    void BuildPopupPanels();
    void BuildMenus();
    void ApplyUndo(std::vector<TrpUndoEntry>& from, std::vector<TrpUndoEntry>& to);
    void ReleaseEntry(TrpUndoEntry& entry);
    // Deletes the selected objects and redraws.
    void RemoveSelected();
    TrpSpeedButton* FColorButton = nullptr;
    bool FMenusLinked = false;
    // The inspector has a position of its own (from the registry).
    bool FInspectorPlaced = false;
    std::unique_ptr<QObject> FAppHook;
    std::vector<std::pair<TMenuItem*, TrpSpeedButton*>> FToolLinks;
};

// The designer clipboard: copies of objects, owned by the designer.
std::vector<TrpView*>& rpDesignerClipboard();

// The component placed on a window to make templates available: it hands
// its template folder to the designer.
class TrpDesigner : public TComponent {
public:
    using TComponent::TComponent;
    std::string TemplateDir;
    void Loaded() override;
};
extern std::string rpTemplateDir;

// Creates the designer window, hooks it into the report engine and sets the
// report library's registry root from the application's title. Runs once;
// rpDesignerShutdown frees everything again.
void rpDesignerStartup();
void rpDesignerShutdown();
TrpDesignerForm* rpDesignerForm();
