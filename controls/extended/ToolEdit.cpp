/*
 * Implements edits with a button at the right end that can open a popup or a dialog. A click or
 * the shortcut key goes through PressButton to HandleButtonClick, which toggles the popup in the
 * base edit and runs a folder dialog in TDirectoryEdit. FPopupVisible is the shared state: it
 * routes text changes, decides what Enter and Escape do, and makes a press elsewhere close the
 * popup. The folder edits add dropped files, and can keep several folders in one text, separated
 * by ";".
 */
#include "controls/extended/ToolEdit.h"

#include <algorithm>
#include <filesystem>

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>

#include "controls/extended/FileUtil.h"
#include "controls/extended/StrUtils.h"
#include "controls/standard/ScToolEdit.h"
#include "gui/Dialogs.h"
#include "gui/Forms.h"
#include "win/Windows.h"

namespace {

// The folder edits' button picture: an open folder, 14 x 12.
TBitmap* FolderGlyph() {
    // Drawn on first use and kept for the life of the program; callers share this one bitmap and
    // must not delete it.
    static std::unique_ptr<TBitmap> glyph;
    if (!glyph) {
        QImage image(14, 12, QImage::Format_RGB32);
        image.fill(QColor(128, 128, 0));
        QPainter p(&image);
        p.setPen(Qt::black);
        p.setBrush(QColor(255, 255, 0));
        p.drawPolygon(QPolygon({QPoint(0, 2), QPoint(4, 2), QPoint(5, 3), QPoint(11, 3), QPoint(11, 10),
                                QPoint(0, 10)}));
        p.setBrush(QColor(128, 128, 0).darker(120));
        p.drawPolygon(QPolygon({QPoint(2, 5), QPoint(13, 5), QPoint(11, 10), QPoint(0, 10)}));
        p.end();
        image.setPixel(0, 11, qRgb(128, 128, 0));
        glyph = std::make_unique<TBitmap>();
        glyph->SetImage(image);
    }
    return glyph.get();
}

// Three dots, for gkEllipsis.
TBitmap* MakeEllipsisGlyph(int buttonWidth) {
    const int width = std::max(1, buttonWidth - 6);
    QImage image(width, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The gap between the 2-pixel dots is held between 1 and 3. A button width of 21 gives width
    // 15, gap 3 and a start at 1, so the dots begin at 1, 6 and 11. On very narrow buttons the
    // start is negative and the range test in the loop clips the dots.
    const int gap = std::clamp((width - 6) / 2, 1, 3);
    int x = (width - 6 - 2 * gap) / 2;
    for (int i = 0; i < 3; ++i, x += gap + 2)
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                if (x + dx >= 0 && x + dx < width) image.setPixel(x + dx, 1 + dy, qRgb(0, 0, 0));
    // The caller owns the new bitmap; RebuildGlyph holds it in a unique_ptr.
    auto* bitmap = new TBitmap;
    bitmap->SetImage(image);
    return bitmap;
}

// The folder replaces the text, or follows it after ";" when several are kept.
std::string JoinFolder(const std::string& text, const std::string& folder, bool multiple) {
    if (text.empty() || !multiple) return folder;
    std::string joined = text;
    joined += ';';
    joined += folder;
    return joined;
}

}  // namespace

// ---------------------------------------------------------------------------
// TEditButton

TEditButton::TEditButton(TComponent* owner) : TXcSpeedButton(owner) {}

TCustomComboEdit* TEditButton::Edit() const {
    // The button sits in a holder control inside the edit, so the edit is the parent's parent.
    return GetParent() ? dynamic_cast<TCustomComboEdit*>(GetParent()->GetParent()) : nullptr;
}

void TEditButton::Paint() {
    TXcSpeedButton::Paint();
    // A pressed button goes without the two lines that set its left edge off from the text.
    if (GetState() == bpsDown || GetState() == bpsExclusive) return;
    TCanvas* canvas = GetCanvas();
    canvas->GetPen()->SetColor(clBtnFace);
    canvas->MoveTo(0, 0);
    canvas->LineTo(0, GetHeight());
    canvas->GetPen()->SetColor(clBtnHighlight);
    canvas->MoveTo(1, 1);
    canvas->LineTo(1, GetHeight() - 2);
}

void TEditButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == TMouseButton::mbLeft) {
        TCustomComboEdit* edit = Edit();
        // A press that closes the popup is not also a click that opens it.
        FNoAction = edit && edit->GetPopupVisible();
        if (FNoAction)
            edit->ClosePopup(true);
        else if (edit && edit->GetTabStop() && edit->CanFocus() && !edit->Focused())
            edit->SetFocus();
    }
    // The base class comes last, when FNoAction is already decided for the Click that may follow.
    TXcSpeedButton::MouseDown(button, shift, x, y);
}

void TEditButton::Click() {
    if (FNoAction) {
        // The flag swallows a single click, so the next one opens the popup again.
        FNoAction = false;
        return;
    }
    TXcSpeedButton::Click();
}

// ---------------------------------------------------------------------------
// TCustomComboEdit

TCustomComboEdit::TCustomComboEdit(TComponent* owner) : TCustomMaskEdit(owner) {
    ControlStyle.Include(TControlStyleFlag::csCaptureMouse);
    FButtonHolder = new TWinControl(this);
    FButtonHolder->SetBounds(0, 0, 21, 17);
    FButtonHolder->SetParent(this);
    FButton = new TEditButton(this);
    FButton->SetParent(FButtonHolder);
    FButton->SetAlign(TAlign::alClient);
    // The mouse and the shortcut key both arrive at PressButton, so its read-only test covers
    // both.
    FButton->OnClick = [this](TObject*) { PressButton(); };
    SetHeight(21);
}

// The handler holds this edit, so it is removed before the base classes take the object apart.
TCustomComboEdit::~TCustomComboEdit() { FButton->OnClick = nullptr; }

int TCustomComboEdit::MinimumHeight() { return QFontMetrics(GetFont()->ToQFont()).height() + 4 + 1; }

void TCustomComboEdit::InitWidget() {
    TCustomMaskEdit::InitWidget();
    // A new widget knows nothing of the two flags or the button's space, so both are applied again
    // each time one is made.
    TCustomEdit::SetReadOnly(FReadOnly || !FDirectInput);
    PlaceButton();
}

void TCustomComboEdit::SetEditRect() {
    // The text never runs under the button.
    if (auto* edit = qobject_cast<QLineEdit*>(WidgetIfAllocated()))
        edit->setTextMargins(0, 0, FButtonHolder->GetVisible() ? FButtonHolder->GetWidth() + 2 : 0, 0);
}

void TCustomComboEdit::PlaceButton() {
    const TRect client = GetClientRect();
    // The holder is sized first, as SetEditRect reads its width.
    FButtonHolder->SetBounds(client.Width() - FButtonWidth, 0, FButtonWidth, client.Height());
    SetEditRect();
}

void TCustomComboEdit::SetButtonWidth(int value) {
    if (value == FButtonWidth) return;
    // Once there is a window, a button as wide as the client area or wider is refused and the old
    // width stays.
    if (HandleAllocated() && value >= GetClientWidth()) return;
    FButtonWidth = value;
    // A width of 1 or less hides the button.
    FButtonHolder->SetVisible(value > 1);
    PlaceButton();
    // Comes after the new width is stored, because the ellipsis picture is drawn to fit it.
    RebuildGlyph();
}

void TCustomComboEdit::SetGlyph(TBitmap* value) {
    FButton->SetGlyph(value);
    // From here on RebuildGlyph leaves the picture alone. RebuildGlyph itself sets pictures
    // directly on the button, so that the kind does not turn into gkCustom.
    FGlyphKind = gkCustom;
}

void TCustomComboEdit::SetNumGlyphs(int value) {
    // The caller's count matters only for a custom picture; the built-in kinds fix their own.
    if (FGlyphKind == gkDropDown || FGlyphKind == gkEllipsis)
        FButton->SetNumGlyphs(1);
    else if (FGlyphKind == gkDefault)
        FButton->SetNumGlyphs(FDefNumGlyphs);
    else
        FButton->SetNumGlyphs(value);
}

void TCustomComboEdit::SetGlyphKind(TGlyphKind value) {
    if (value == FGlyphKind) return;
    FGlyphKind = value;
    if (value == gkCustom && IsLoading()) FButton->SetGlyph(nullptr);
    RebuildGlyph();
    // Makes room for one image of the default picture plus 6 pixels, but never narrows the button:
    // a single 14-pixel image asks for 20, and a wider button stays as it is.
    if (value == gkDefault && FButton->GetGlyph() && !FButton->GetGlyph()->GetEmpty())
        SetButtonWidth(std::max(FButton->GetGlyph()->GetWidth() / FButton->GetNumGlyphs() + 6, FButtonWidth));
    else if (value == gkDropDown)
        SetButtonWidth(GetSystemMetrics(SM_CXVSCROLL));
}

void TCustomComboEdit::RebuildGlyph() {
    switch (FGlyphKind) {
        case gkDefault:
            // A class without a default picture returns null and the button keeps what it shows.
            if (TBitmap* glyph = DefaultButtonGlyph()) FButton->SetGlyph(glyph);
            FButton->SetNumGlyphs(FDefNumGlyphs);
            break;
        case gkDropDown: {
            // The arrow's rows are 7, 5, 3 and 1 pixels wide, centred under each other.
            QImage image(7, 4, QImage::Format_RGB32);
            image.fill(Qt::white);
            for (int y = 0; y < 4; ++y)
                for (int x = y; x < 7 - y; ++x) image.setPixel(x, y, qRgb(0, 0, 0));
            TBitmap arrow;
            arrow.SetImage(image);
            FButton->SetGlyph(&arrow);
            FButton->SetNumGlyphs(1);
            break;
        }
        case gkEllipsis: {
            std::unique_ptr<TBitmap> dots(MakeEllipsisGlyph(FButtonWidth));
            FButton->SetGlyph(dots.get());
            FButton->SetNumGlyphs(1);
            break;
        }
        case gkCustom: break;
    }
}

void TCustomComboEdit::SetReadOnly(bool value) {
    if (value == FReadOnly) return;
    FReadOnly = value;
    TCustomEdit::SetReadOnly(value || !FDirectInput);
}

void TCustomComboEdit::SetDirectInput(bool value) {
    // Applied even when the value is unchanged: ClosePopup passes the current value to undo the
    // read-only state that ShowPopup set.
    TCustomEdit::SetReadOnly(!value || FReadOnly);
    FDirectInput = value;
}

void TCustomComboEdit::PressButton() {
    if (!FReadOnly) HandleButtonClick();
}

void TCustomComboEdit::HandleButtonClick() {
    // The event is fired even when the edit has no popup; what follows toggles the popup, and
    // closing it this way accepts its value.
    if (OnButtonClick) OnButtonClick(this);
    if (!FPopup) return;
    if (FPopupVisible)
        ClosePopup(true);
    else
        ShowPopup(true);
}

void TCustomComboEdit::ShowPopup(bool disableEdit) {
    if (!FPopup || FReadOnly || FPopupVisible) return;
    const TPoint at = ClientToScreen({0, 0});
    const TPoint p = PopupPosition(at, GetWidth(), GetHeight(), FPopup->GetWidth(), FPopup->GetHeight(), PopupAlign == 1);
    const std::string text = GetText();
    // The popup gets the edit's text before it appears; an empty text is passed as Null rather
    // than as an empty string.
    SetPopupValue(text.empty() ? Variant::Null() : Variant(text));
    if (CanFocus()) SetFocus();
    PlacePopup(p);
    FPopupVisible = true;
    // Blocks typing while the popup is open, without touching FReadOnly or FDirectInput, from
    // which ClosePopup works out the normal state again.
    if (disableEdit) TCustomEdit::SetReadOnly(true);
}

void TCustomComboEdit::PlacePopup(const TPoint& point) {
    FPopup->SetBounds(point.X, point.Y, FPopup->GetWidth(), FPopup->GetHeight());
    FPopup->SetVisible(true);
}

void TCustomComboEdit::HidePopupWindow() { FPopup->SetVisible(false); }

void TCustomComboEdit::ClosePopup(bool accept) {
    if (!FPopup || !FPopupVisible) return;
    CancelMouseCapture();
    // Read before the popup is hidden, while it still shows the user's choice.
    Variant value = GetPopupValue();
    HidePopupWindow();
    if (CanFocus()) SetFocus();
    SetDirectInput(FDirectInput);   // the edit's own read-only state again
    Invalidate();
    // The value is validated only when it is to be accepted, and a read-only edit never takes it.
    if (accept && ValidatePopupValue(value) && !FReadOnly) {
        AcceptPopupValue(value);
        if (Focused()) SelectAll();
    }
    FPopupVisible = false;
}

void TCustomComboEdit::AcceptPopupValue(const Variant& value) {
    const std::string text = VarToStr(value);
    // Choosing the text already shown neither fires a change nor marks the edit as modified.
    if (text == GetText()) return;
    // ClosePopup has hidden the popup by now but not yet cleared the flag. Taking the real state
    // here lets the SetText below reach the normal Change rather than HandlePopupTextChange.
    FPopupVisible = FPopup && FPopup->GetVisible();
    SetText(text);
    SetModified(true);
}

void TCustomComboEdit::Change() {
    if (FPopupVisible)
        HandlePopupTextChange();
    else
        TCustomMaskEdit::Change();
}

void TCustomComboEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (FPopup && button == TMouseButton::mbLeft) {
        if (CanFocus()) SetFocus();
        // If the focus could not be taken, the press is dropped before the base class sees it.
        if (!Focused()) return;
        if (FPopupVisible) ClosePopup(false);
    }
    TCustomMaskEdit::MouseDown(button, shift, x, y);
}

void TCustomComboEdit::WMKillFocus(TMessage& m) {
    TCustomMaskEdit::WMKillFocus(m);
    // Leaving the edit discards the popup's value.
    ClosePopup(false);
}

void TCustomComboEdit::Dispatch(TMessage& m) {
    if (m.Msg == CM_CANCELMODE) {
        // A press anywhere but the edit, its button or its popup closes it.
        auto* sender = reinterpret_cast<TControl*>(m.LParam);
        // Controls nested in the popup count as part of it, while a missing sender counts as
        // outside and closes it.
        const bool ours = sender && (sender == this || sender == FButton || sender == FPopup ||
                                     (FPopup && FPopup->ContainsControl(sender)));
        if (!ours) ClosePopup(false);
        return;
    }
    TCustomMaskEdit::Dispatch(m);
}

void TCustomComboEdit::KeyDown(uint16_t& key, TShiftState shift) {
    // The base class goes first, so a handler that clears the key also keeps the button from being
    // pressed.
    TCustomMaskEdit::KeyDown(key, shift);
    if (key != 0 && ShortCut(key, shift) == ClickKey && FButtonWidth > 0) {
        PressButton();
        key = 0;
    }
}

void TCustomComboEdit::KeyPress(char16_t& key) {
    const bool enter = key == u'\r';
    if ((enter || key == 27) && FPopupVisible) {
        // With the popup open, Enter accepts and Escape cancels. The key ends here, so the form
        // does not act on it as well.
        ClosePopup(enter);
        key = 0;
        return;
    }
    if (enter || key == 27) {
        // With no popup open, the form gets the key as a dialog key, so that its default or cancel
        // button can answer.
        if (TCustomForm* form = GetParentForm(this)) form->Perform(CM_DIALOGKEY, key, 0);
    }
    TCustomMaskEdit::KeyPress(key);
    // Enter never beeps.
    if (enter) key = 0;
}

void TCustomComboEdit::WMSize(TMessage& m) {
    TCustomMaskEdit::WMSize(m);
    // Too low an edit is raised to the font's minimum first, and the button is placed on the size
    // message that follows. While loading, the height is taken as it comes.
    if (!IsLoading() && GetHeight() < MinimumHeight()) {
        SetHeight(MinimumHeight());
        return;
    }
    PlaceButton();
}

void TCustomComboEdit::CMEnabledChanged(TMessage& m) {
    TCustomMaskEdit::CMEnabledChanged(m);
    FButton->SetEnabled(GetEnabled());
}

// ---------------------------------------------------------------------------
// TFileDirEdit

TFileDirEdit::TFileDirEdit(TComponent* owner) : TCustomComboEdit(owner) { SetGlyphKind(gkDefault); }

TBitmap* TFileDirEdit::DefaultButtonGlyph() { return FolderGlyph(); }

void TFileDirEdit::DoBeforeDialog(std::string& name, bool& action) {
    // Without a handler both arguments stay as they are. Setting action to false here stops the
    // dialog, and in DoAfterDialog it drops the result.
    if (OnBeforeDialog) OnBeforeDialog(this, name, action);
}

void TFileDirEdit::DoAfterDialog(std::string& name, bool& action) {
    if (OnAfterDialog) OnAfterDialog(this, name, action);
}

void TFileDirEdit::SetAcceptFiles(bool value) {
    // Takes effect at once only if the window exists; otherwise CreateWnd registers it from
    // FAcceptFiles.
    if (HandleAllocated() && !IsDesigning()) DragAcceptFiles(GetHandle(), value);
    FAcceptFiles = value;
}

void TFileDirEdit::CreateWnd() {
    TCustomComboEdit::CreateWnd();
    if (FAcceptFiles && !IsDesigning()) DragAcceptFiles(GetHandle(), 1);
}

void TFileDirEdit::DestroyWnd() {
    // Has to come before the base class destroys the window, since it needs the handle.
    if (FAcceptFiles && !IsDesigning()) DragAcceptFiles(GetHandle(), 0);
    TCustomComboEdit::DestroyWnd();
}

void TFileDirEdit::Dispatch(TMessage& m) {
    if (m.Msg == WM_DROPFILES) {
        WMDropFiles(m);
        return;
    }
    TCustomComboEdit::Dispatch(m);
}

void TFileDirEdit::WMDropFiles(TMessage& m) {
    ReceiveDroppedFiles(
        m, MultipleDirs, [this] { ClearFileList(); }, [this](const std::string& name) { ReceiveFileName(name); },
        [this] {
            if (OnDropFiles) OnDropFiles(this);
        });
}

// ---------------------------------------------------------------------------
// TDirectoryEdit

TDirectoryEdit::TDirectoryEdit(TComponent* owner) : TFileDirEdit(owner) {}

void TDirectoryEdit::HandleButtonClick() {
    // The base class fires OnButtonClick before any dialog is prepared.
    TFileDirEdit::HandleButtonClick();
    std::string name = GetText();
    bool action = true;
    DoBeforeDialog(name, action);
    if (!action) return;
    // An empty or missing start folder starts at the root.
    static const std::string root = "/";
    if (name.empty()) name = InitialDir.empty() ? root : InitialDir;
    if (!FolderExists(name)) name.assign(root);
    if (DialogKind == dkWin32)
        action = BrowseFolder(name, DialogText, 0);
    else
        action = SelectDirectory(DialogText, "", name);
    if (CanFocus()) SetFocus();
    // Called after a cancelled dialog too, with action false; the handler may change both the
    // folder and the outcome.
    DoAfterDialog(name, action);
    if (!action) return;
    // Removes the selected text first, so with several folders the choice replaces a selected one
    // and is added to the rest.
    ClearSelection();
    SetText(JoinFolder(GetText(), name, MultipleDirs));
    // The next dialog opened from an empty edit starts at this folder, provided that it exists.
    if (!name.empty() && FolderExists(name)) InitialDir = name;
}

void TDirectoryEdit::ReceiveFileName(const std::string& name) {
    std::error_code error;
    // A dropped file stands for the folder it is in. A path that cannot be examined counts as no
    // file and is used as it is.
    const bool isFile = std::filesystem::is_regular_file(std::filesystem::path(name), error);
    const std::string folder = isFile ? ExtractFilePath(name) : name;
    SetText(JoinFolder(GetText(), folder, MultipleDirs));
}

std::string TDirectoryEdit::ConvertPaths(std::string (*convert)(const std::string&)) {
    const std::string text = GetText();
    // With a single folder the whole text is converted, including any ";" in it.
    if (!MultipleDirs) return convert(text);
    std::string result;
    const TCharSet semicolon{';'};
    int pos = 1;
    while (pos <= static_cast<int>(text.size())) {
        const std::string part = convert(NextField(text, pos, semicolon));
        // Empty parts are dropped, so "/a;;/b" is joined again with one ";" between the two paths.
        if (part.empty()) continue;
        if (!result.empty()) result += ";";
        result += part;
    }
    return result;
}

std::string TDirectoryEdit::GetLongPathText() { return ConvertPaths(ExpandLongPath); }

std::string TDirectoryEdit::GetShortPathText() { return ConvertPaths(CompactShortPath); }
