// The preview window of prepared reports, its page box and scroll bars, and
// the panel that embeds the same page view in an application window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "gui/Dialogs.h"
#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/Menus.h"
#include "report/RP_Ctrls.h"

class TrpReport;
class TrpEMFPages;
class TrpPreviewForm;

// A scroll bar of the preview: position 0..Max, OnChange on every change.
class TrpScrollBar : public TCustomControl {
public:
    TrpScrollBar(TComponent* owner, bool vertical);
    int GetPosition() const { return FPosition; }
    // Clamped to 0..Max.
    void SetPosition(int value);
    int GetMax() const { return FMax; }
    void SetMax(int value);
    int SmallChange = 10;
    int LargeChange = 200;
    bool IsVertical() const { return FVertical; }
    TNotifyEvent OnChange;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    TRect ThumbRect() const;
    bool FVertical;
    int FPosition = 0;
    int FMax = 0;
};

// The grey box the pages are painted in.
class TrpPBox : public TPanel {
public:
    TrpPBox(TComponent* owner, TrpPreviewForm* preview);

protected:
    void Paint() override;
    void WMEraseBkgnd(TMessage& message) override { message.Result = 1; }
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void DblClick() override;

private:
    TrpPreviewForm* FPreview;
};

class TrpPreviewForm : public TForm {
public:
    explicit TrpPreviewForm(TComponent* owner);
    ~TrpPreviewForm() override;

    TPanel* TopPanel;
    TPanel* Bevel2;
    TPanel* Panel1;
    TrpTBButton* ZoomBtn;
    TrpTBSeparator* rpTBSeparator1;
    TrpTBButton* LoadBtn;
    TrpTBButton* SaveBtn;
    TrpTBButton* PrintBtn;
    TrpTBSeparator* rpTBSeparator2;
    TrpTBButton* FindBtn;
    TrpTBButton* HelpBtn;
    TrpTBSeparator* rpTBSeparator3;
    TrpTBButton* ExitBtn;
    TPanel* PreviewPanel;
    TPanel* ScrollBox1;
    TPanel* RPanel;
    TrpScrollBar* VScrollBar;
    TrpSpeedButton* PgUp;
    TrpSpeedButton* PgDown;
    TPanel* BPanel;
    TPanel* Bevel1;
    TLabel* Label1;
    TrpScrollBar* HScrollBar;
    TPopupMenu* ProcMenu;
    TMenuItem *N2001, *N1501, *N1001, *N751, *N501, *N251, *N101, *N1, *N2, *N3, *N4, *N5, *N6, *N7;
    TOpenDialog* OpenDialog;
    TSaveDialog* SaveDialog;

    TrpReport* GetReport() const { return FReport; }
    TrpEMFPages* GetPages() const { return FPages; }
    TrpPBox* GetPageBox() const { return FPBox; }
    int GetCurPage() const { return FCurPage; }
    double GetScale() const { return FScale; }
    int GetZoomMode() const { return FZoomMode; }
    int GetOffsetX() const { return FOfx; }
    int GetOffsetY() const { return FOfy; }
    bool GetReady() const { return FReady; }
    bool GetHit() const { return FHit; }
    TRect GetHitBounds() const { return FHitBounds; }
    const std::string& GetFindText() const { return FFindStr; }

    void ShowPreview(TrpReport* report);
    void TakePages(TrpReport* report);
    void ReturnPages();
    // Hands the pages back to the report for the work (print, edit), then
    // takes them again and lays the view out anew, whatever the work did.
    void WithPagesReturned(const std::function<void()>& work);
    void ResetView();
    void FormResize(TObject* sender);
    void ScrollToCurrentPage();
    void UpdatePageLabel();
    void VScrollBarChange(TObject* sender);
    void HScrollBarChange(TObject* sender);
    void PgUpClick(TObject* sender);
    void PgDownClick(TObject* sender);
    void ZoomBtnClick(TObject* sender);
    void N3Click(TObject* sender);
    void LoadBtnClick(TObject* sender);
    void LoadPreparedFile(const std::string& fileName);
    void SaveBtnClick(TObject* sender);
    void SavePreparedFile(const std::string& fileName);
    void PrintBtnClick(TObject* sender);
    void ExitBtnClick(TObject* sender);
    void FindBtnClick(TObject* sender);
    void FindNext();
    void DelPageBtnClick(TObject* sender);
    // Edits the current prepared page in the designer (ModifyPrepared).
    void EditBtnClick(TObject* sender);
    void NewPageBtnClick(TObject* sender);
    void HelpBtnClick(TObject* sender);
    void FormKeyDown(TObject* sender, uint16_t& key, TShiftState shift);
    // Search settings as the find dialog leaves them.
    void SetFind(const std::string& text, bool caseSensitive, bool fromFirstPage);

    // The page box's mouse and painting.
    void PageBoxMouseDown(TMouseButton button, int x, int y);
    void PageBoxDblClick();
    void PaintPages(TCanvas* canvas);

protected:
    void DoClose(TCloseAction& action) override;

private:
    friend class TrpPreview;
    // The parts of the window the constructor builds.
    void CreateToolBar();
    void CreatePreviewArea();
    void CreateZoomMenu();
    bool DesignerExists() const;
    int BoxWidth() const;
    int BoxHeight() const;
    void TickZoomItems();
    bool SearchPage(int index);
    TrpReport* FReport = nullptr;
    TrpEMFPages* FPages = nullptr;
    TrpPBox* FPBox;
    int FCurPage = 1;
    int FOfx = 0, FOfy = 0;
    int FLastV = 0, FLastH = 0;
    double FScale = 1.0;
    int FZoomMode = 0;
    bool FReady = false;
    std::string FFindStr;
    bool FCaseSensitive = false;
    bool FHit = false;
    TRect FHitBounds{};
    int FSearchPage = 0;
    int FResumeRecord = 0;
    std::string FHelpFile;
    bool FHelpMode = false;
};

// The zoom every new preview starts from.
extern double rpLastScale;
extern int rpLastZoomMode;

// A panel that shows a report's prepared pages inside an application window.
class TrpPreview : public TPanel {
public:
    explicit TrpPreview(TComponent* owner);
    ~TrpPreview() override;

    TScrollStyle GetScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    void ShowPreview(TrpReport* report);
    void SetPage(int n);
    int PageCount() const;
    TrpPreviewForm* GetWindow() const { return FWindow; }

protected:
    void Resize() override;

private:
    TrpPreviewForm* FWindow;
    TScrollStyle FScrollBars = TScrollStyle::ssBoth;
};

// Installs the preview window and the pick lists as the report engine's
// way of showing reports and choosing names.
void rpRegisterPreview();
