// The memo and blob viewer of the enhanced grids: the content of one memo or
// blob field of the current record, shown as text or as a picture, in a
// window where it can be changed, saved to a file or printed.
#pragma once

#include <memory>
#include <string>

#include "controls/extended/XCCtrls.h"
#include "controls/grids/GdStatusBar.h"
#include "db/DB.h"
#include "gui/Dialogs.h"
#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/Menus.h"
#include "gui/PrintDlg.h"
#include "gui/RichEdit.h"
#include "gui/ScrollBox.h"
#include "gui/StdCtrls.h"

class TGdDBGridCtlsForm : public TForm {
public:
    explicit TGdDBGridCtlsForm(TComponent* owner);

    // Set by the opening grid.
    std::string CaptionText;
    TField* Field = nullptr;
    TDataSource* DataSource = nullptr;

    TRichEdit* RichEdit1;
    TMemo* Memo1;
    TScrollBox* ScrollBox1;
    TImage* DBImage;
    TGdStatusBar* GdStatusBar1;
    TXcSpeedButton* OkBtn;
    TXcSpeedButton* CancelBtn;
    TXcSpeedButton* SaveAsBtn;
    TXcSpeedButton* PrintBtn;
    TPopupMenu* PopupMenu;
    TOpenDialog* OpenDialog;
    TSaveDialog* SaveDialog;
    TSaveDialog* SaveAsDialog;
    TPrintDialog* PrintDialog;

    // The view shown for the field, chosen as the form activates.
    enum class TView : uint8_t { None, Text, Picture, Formatted };
    TView GetView() const { return FView; }
    bool PictureIsJpeg() const { return FJpeg; }

    void OkBtnClick();
    void CancelBtnClick();
    void SaveAsBtnClick();
    void PrintBtnClick();
    void OpenPicture();
    void SavePicture();
    void ClearPicture();

protected:
    void DoShow() override;
    // Fills the client area with the form's colour except where a visible
    // opaque windowless child paints itself.
    void WMEraseBkgnd(TMessage& message) override;

private:
    void ShowFieldView();
    // Sizes the image to its picture, scrolled to its top left corner, and
    // the scroll box's range to the image.
    void FitImage();
    void KeyPressed(char16_t& key);
    TCustomMemo* ShownText() const;
    bool TextWritable() const;
    // The text view's value as the field gets it: formatted text from the
    // formatted view, plain text from the plain one.
    std::string ViewText();
    TView FView = TView::None;
    // The text view's value as it was shown: an untouched one leaves the
    // field (and the record's state) as they were.
    std::string FShownText;
    bool FJpeg = false;
    // Whether the picture was opened or cleared here.
    bool FPictureChanged = false;
};

extern TGdDBGridCtlsForm* GdDBGridCtlsForm;
