/*
 * Saves and restores window positions and states, plus single strings and integers, in either an
 * INI file or a registry INI object. The Storage functions pick the backend by the dynamic type of
 * the object they are given, and the window placement code goes through them, so it works the same
 * on both. WriteWindowPlacement and ReadWindowPlacement are a pair: the idents, the
 * comma-separated number lists and the resolution tag must match on both sides. Three further
 * helpers derive a default section, INI file name and registry key from component names and the
 * executable's name.
 */
#include "controls/extended/AppUtils.h"

#include "controls/extended/StrUtils.h"
#include "rtl/Registry.h"

#include "gui/Controls.h"
#include "gui/Forms.h"
#include "win/Windows.h"

#include <QWidget>

// The storage is an INI file or a registry INI object; any other object
// reads as the default and writes nothing.
std::string StorageReadString(TObject* storage, const std::string& section, const std::string& ident,
                              const std::string& def) {
    if (auto* reg = dynamic_cast<TRegIniFile*>(storage)) return reg->ReadString(section, ident, def);
    if (auto* ini = dynamic_cast<TCustomIniFile*>(storage)) return ini->ReadString(section, ident, def);
    return def;
}

void StorageWriteString(TObject* storage, const std::string& section, const std::string& ident,
                        const std::string& value) {
    if (auto* reg = dynamic_cast<TRegIniFile*>(storage)) {
        reg->WriteString(section, ident, value);
    } else if (auto* ini = dynamic_cast<TCustomIniFile*>(storage)) {
        // A value that starts and ends with the same quote mark gets one more pair of double
        // quotes, so 'abc' is stored as "'abc'". A reader that strips one outer pair then still
        // returns the value with its own quotes. The size test keeps a lone quote character from
        // counting as a quoted value.
        const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                            value.back() == value.front();
        ini->WriteString(section, ident, quoted ? "\"" + value + "\"" : value);
    }
}

int StorageReadInteger(TObject* storage, const std::string& section, const std::string& ident, int def) {
    if (auto* reg = dynamic_cast<TRegIniFile*>(storage)) return reg->ReadInteger(section, ident, def);
    if (auto* ini = dynamic_cast<TCustomIniFile*>(storage)) return ini->ReadInteger(section, ident, def);
    return def;
}

void StorageWriteInteger(TObject* storage, const std::string& section, const std::string& ident, int value) {
    if (auto* reg = dynamic_cast<TRegIniFile*>(storage)) reg->WriteInteger(section, ident, value);
    else if (auto* ini = dynamic_cast<TCustomIniFile*>(storage)) ini->WriteInteger(section, ident, value);
}

void StorageEraseSection(TObject* storage, const std::string& section) {
    if (auto* reg = dynamic_cast<TRegIniFile*>(storage)) reg->EraseSection(section);
    else if (auto* ini = dynamic_cast<TCustomIniFile*>(storage)) ini->EraseSection(section);
}

// The result is a storage key, so a change to its form orphans settings saved earlier. With a form
// class TMainForm, a control Grid1 on it gives TMainFormGrid1, while a non-visual component Timer1
// owned by it gives TMainForm.Timer1. A null component gives an empty string.
std::string DefaultSectionFor(TComponent* component) {
    if (!component) return {};
    if (dynamic_cast<TCustomForm*>(component)) return component->ClassName();
    if (auto* control = dynamic_cast<TControl*>(component)) {
        if (TCustomForm* form = GetParentForm(control)) return form->ClassName() + control->GetName();
        if (TWinControl* parent = control->GetParent()) return parent->GetName() + control->GetName();
        return control->GetName();
    }
    // The cast also yields null for a component with no owner, which then falls through to its
    // bare name.
    if (dynamic_cast<TForm*>(component->GetOwner()))
        return component->GetOwner()->ClassName() + "." + component->GetName();
    return component->GetName();
}

// The directory is dropped: C:\Apps\Demo.exe gives Demo.INI, a name without a path.
std::string DefaultIniFileName() { return ChangeFileExt(ExtractFileName(Application->GetExeName()), ".INI"); }

std::string DefaultRegistryKey() {
    return "Software\\" + ChangeFileExt(ExtractFileName(Application->GetExeName()), "");
}

namespace {

// On a 1920 by 1080 screen this gives (1920x1080), which is appended to an ident.
std::string ResolutionTag() { return Format("(%dx%d)", Screen->GetWidth(), Screen->GetHeight()); }

// The tagged entry keeps one value per screen size; the plain entry holds the last value written
// at whatever size, as a fallback for a size not seen before.
void WriteWithResolution(TObject* storage, const std::string& section, const std::string& ident,
                         const std::string& value) {
    StorageWriteString(storage, section, ident + ResolutionTag(), value);
    StorageWriteString(storage, section, ident, value);
}

// An empty tagged value counts as absent, so the plain entry is read instead.
std::string ReadWithResolution(TObject* storage, const std::string& section, const std::string& ident) {
    const std::string tagged = StorageReadString(storage, section, ident + ResolutionTag(), "");
    return tagged.empty() ? StorageReadString(storage, section, ident, "") : tagged;
}

// Words count from 1, as the callers use it: word 3 of "10,20,300,400" is 300. A missing or
// non-numeric word gives def.
int Word(const std::string& value, int n, int def) {
    return StrToIntDef(ExtractNthWord(n, value, TCharSet{' ', ','}), def);
}

// Whether a stored normal rectangle can be a window's: its corners within
// the coordinates a window system takes and its size within the screen's.
// One from a damaged store is not taken: the form keeps its bounds instead
// of growing to millions of pixels nobody sees.
bool PlausibleWindowRect(const TRect& r) {
    const auto inRange = [](int v) { return v >= -32768 && v <= 32767; };
    if (!inRange(r.Left) || !inRange(r.Top) || !inRange(r.Right) || !inRange(r.Bottom)) return false;
    const int width = Screen ? Screen->GetWidth() : 0;
    const int height = Screen ? Screen->GetHeight() : 0;
    // Only the size is held against the screen, not the position. On a screen 1920 wide, edges 100
    // and 2100 make a width of 2000 and are refused. An unknown screen size, 0 here, lifts the
    // limit.
    return (width <= 0 || r.Width() <= width) && (height <= 0 || r.Height() <= height);
}

// With no main form set yet, the form asked about is treated as the main one.
bool IsMainFormOrNone(TCustomForm* form) {
    TCustomForm* main = Application ? Application->GetMainForm() : nullptr;
    return !main || main == form;
}

}  // namespace

void WriteWindowPlacement(TCustomForm* form, TObject* storage, const std::string& section) {
    WINDOWPLACEMENT placement;
    GetWindowPlacement(form->GetHandle(), &placement);
    // Without this flag, SetWindowPlacement ignores the saved minimised position of an MDI child.
    if (form->FormStyle == TFormStyle::fsMDIChild && placement.showCmd == SW_SHOWMINIMIZED)
        placement.flags |= WPF_SETMINPOSITION;
    StorageWriteInteger(storage, section, "Flags", static_cast<int>(placement.flags));
    StorageWriteInteger(storage, section, "ShowCmd", static_cast<int>(placement.showCmd));
    // Stored so that reading can tell whether the pixel coordinates were saved at the current
    // density.
    StorageWriteInteger(storage, section, "PixelsPerInch", Screen->PixelsPerInch);
    WriteWithResolution(storage, section, "MinMaxPos",
                        Format("%d,%d,%d,%d", placement.ptMinPosition.X, placement.ptMinPosition.Y,
                               placement.ptMaxPosition.X, placement.ptMaxPosition.Y));
    const TRect& r = placement.rcNormalPosition;
    WriteWithResolution(storage, section, "NormPos", Format("%d,%d,%d,%d", r.Left, r.Top, r.Right, r.Bottom));
}

void ReadWindowPlacement(TCustomForm* form, TObject* storage, const std::string& section, bool loadPosition,
                         bool loadState) {
    if (!loadPosition && !loadState) return;
    WINDOWPLACEMENT placement;
    // Starting from the current placement means that whatever the storage lacks keeps its present
    // value.
    GetWindowPlacement(form->GetHandle(), &placement);
    // SetWindowPlacement also applies showCmd, so without this, restoring the position would make
    // a hidden form appear.
    if (!form->GetVisible()) placement.showCmd = SW_HIDE;
    if (loadPosition) {
        placement.flags = static_cast<UINT>(StorageReadInteger(storage, section, "Flags", placement.flags));
        const std::string minMax = ReadWithResolution(storage, section, "MinMaxPos");
        if (!minMax.empty()) {
            placement.ptMinPosition = {Word(minMax, 1, 0), Word(minMax, 2, 0)};
            placement.ptMaxPosition = {Word(minMax, 3, 0), Word(minMax, 4, 0)};
        }
        const std::string normPos = ReadWithResolution(storage, section, "NormPos");
        TRect& r = placement.rcNormalPosition;
        if (!normPos.empty()) {
            // Each edge falls back on its own to the form's current bounds, so a truncated list
            // still yields four numbers.
            r.Left = Word(normPos, 1, form->GetLeft());
            r.Top = Word(normPos, 2, form->GetTop());
            r.Right = Word(normPos, 3, form->GetLeft() + form->GetWidth());
            r.Bottom = Word(normPos, 4, form->GetTop() + form->GetHeight());
        }
        // A store without a density entry reads as the current density and is accepted.
        // Coordinates saved at another density are not applied.
        if ((!minMax.empty() || !normPos.empty()) &&
            StorageReadInteger(storage, section, "PixelsPerInch", Screen->PixelsPerInch) == Screen->PixelsPerInch) {
            const TFormBorderStyle border = form->GetBorderStyle();
            // A form the user cannot resize takes only its position from the store. With a stored
            // left of 100 and a form width of 300, the right edge becomes 400 whatever was saved.
            if (border != TFormBorderStyle::bsSizeable && border != TFormBorderStyle::bsSizeToolWin) {
                r.Right = r.Left + form->GetWidth();
                r.Bottom = r.Top + form->GetHeight();
            }
            if (r.Left < r.Right && PlausibleWindowRect(r)) {
                // A centred form would be moved back to the centre when it shows.
                const TPosition position = form->GetPosition();
                if (position == TPosition::poScreenCenter || position == TPosition::poDesktopCenter)
                    form->SetPosition(TPosition::poDesigned);
                SetWindowPlacement(form->GetHandle(), &placement);
            }
        }
    }
    if (loadState) {
        TWindowState state = TWindowState::wsNormal;
        // This default holds only when ShowCmd is missing or not among the cases below: the main
        // form starts maximised if it is an MDI parent or a normal form with default positioning.
        if (IsMainFormOrNone(form) &&
            (form->FormStyle == TFormStyle::fsMDIForm ||
             (form->FormStyle == TFormStyle::fsNormal && form->GetPosition() == TPosition::poDefault)))
            state = TWindowState::wsMaximized;
        switch (StorageReadInteger(storage, section, "ShowCmd", 0)) {
            case SW_SHOWNORMAL:
            case SW_SHOW:
            case SW_RESTORE: state = TWindowState::wsNormal; break;
            case SW_SHOWMINIMIZED:
            case SW_MINIMIZE:
            case SW_SHOWMINNOACTIVE: state = TWindowState::wsMinimized; break;
            case SW_SHOWMAXIMIZED: state = TWindowState::wsMaximized; break;
            default: break;
        }
        if (state == TWindowState::wsMinimized && IsMainFormOrNone(form)) {
            // The program goes to the task bar, not its main window alone:
            // the form stays normal and its window is minimised.
            form->SetWindowState(TWindowState::wsNormal);
            // A window that is not yet created or not visible is left alone, and the form then
            // simply stays in the normal state.
            if (QWidget* widget = form->WidgetIfAllocated(); widget && widget->isVisible()) widget->showMinimized();
            return;
        }
        form->SetWindowState(state);
    }
    form->Invalidate();
}
