/*
 * Builds the picture dialog and the about box in code and runs both modally for the designer.
 * ShowPictureEditor copies the selected object's picture into the dialog, and loading or clearing
 * then acts on that copy. Only a result of mrOk carries the copy back, after an undo step has been
 * added. The memo button goes through a callback set by the designer, so the dialog needs no
 * knowledge of the selection.
 */
#include "report/designer/RP_GEdit.h"

#include <memory>

#include "report/RP_Class.h"
#include "report/designer/RP_DCtrl.h"
#include "report/designer/RP_Desgn.h"

TrpGEditorForm::TrpGEditorForm(TComponent* owner) : TForm(owner)
{
    SetName("rpGEditorForm");
    SetCaption("Picture");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientWidth(340);
    SetClientHeight(260);
    auto* frame = rpPut<TPanel>(this, this, "", 8, 8, 230, 244);
    frame->SetBevelOuter(TBevelCut::bvLowered);
    Image1 = rpPut<TImage>(this, frame, "", 2, 2, 226, 240);
    // Set while the dialog is being built, so the limit is in place before the first LoadFromFile.
    Image1->GetPicture()->MaxPixels = kMaxPicturePixels;
    CB1 = rpPut<TCheckBox>(this, this, "&Stretch", 248, 8, 90, 17);
    // Stretch changes the preview alone: ShowPictureEditor reads back the picture, not this box.
    CB1->OnClick = [this](TObject*) { Image1->SetStretch(CB1->GetChecked()); };
    Button3 = rpPut<TButton>(this, this, "&Load...", 248, 32, 84, 25);
    Button4 = rpPut<TButton>(this, this, "&Clear", 248, 62, 84, 25);
    Button5 = rpPut<TButton>(this, this, "&Memo", 248, 92, 84, 25);
    rpOkCancel(this, Button1, Button2, 248, 196, true);
    OpenDlg = new TOpenDialog(this);
    OpenDlg->Filter = "Picture file (*.bmp *.jpg *.ico *.wmf *.emf)|*.bmp;*.jpg;*.ico;*.wmf;*.emf|All files|*.*";
    Button3->OnClick = [this](TObject*) {
        if (OpenDlg->Execute()) Image1->GetPicture()->LoadFromFile(OpenDlg->FileName);
    };
    // A null graphic empties the preview; OK then assigns that empty picture to the object.
    Button4->OnClick = [this](TObject*) { Image1->GetPicture()->SetGraphic(nullptr); };
    Button5->OnClick = [this](TObject* s) {
        if (OnMemo) OnMemo(s);
    };
}

TrpAboutForm::TrpAboutForm(TComponent* owner) : TForm(owner)
{
    SetName("rpAboutForm");
    SetCaption("About DovoRurazu");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientWidth(260);
    SetClientHeight(150);
    auto* title = rpPut<TLabel>(this, this, "DovoRurazu report designer", 16, 16, 228, 16);
    title->GetFont()->SetStyle({TFontStyle::fsBold});
    rpPut<TLabel>(this, this, "Version 1.0", 16, 40, 228, 14);
    rpPut<TLabel>(this, this, "Part of Quorvia, the academic office's program.", 16, 60, 228, 14);
    rpPut<TLabel>(this, this, "Made by the Quorvia developers.", 16, 80, 228, 14);
    Button1 = rpPut<TButton>(this, this, "OK", 92, 114, 75, 25);
    Button1->ModalResult = mrOk;
    Button1->SetDefault(true);
    Button1->Cancel = true;
}

void TrpDesignerForm::ShowPictureEditor()
{
    // The cast gives null for an object of another kind as well as for no object, and then no
    // dialog opens.
    auto* picture = dynamic_cast<TrpPictureView*>(SelectedObject());
    if (!picture) return;
    std::unique_ptr<TrpGEditorForm> form(new TrpGEditorForm(nullptr));
    form->Image1->GetPicture()->Assign(picture->Picture);
    form->OnMemo = [this](TObject*) { ShowMemoEditor(); };
    const TModalResult r = form->ShowModal();
    if (r != mrOk) return;
    // The undo step must come before the Assign, while the object still holds its old picture.
    AddUndoAction(acEdit);
    PageView->HideMarks();
    picture->Picture->Assign(form->Image1->GetPicture());
    RedrawPage();
}

void TrpDesignerForm::N34Click(TObject*)
{
    std::unique_ptr<TrpAboutForm> form(new TrpAboutForm(nullptr));
    form->ShowModal();
}
