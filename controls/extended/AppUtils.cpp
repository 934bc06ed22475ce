#include "controls/extended/AppUtils.h"

#include "controls/extended/StrUtils.h"

#include "gui/Controls.h"
#include "gui/Forms.h"

std::string StorageReadString(TCustomIniFile* storage, const std::string& section, const std::string& ident,
                              const std::string& def) {
    return storage->ReadString(section, ident, def);
}

void StorageWriteString(TCustomIniFile* storage, const std::string& section, const std::string& ident,
                        const std::string& value) {
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    storage->WriteString(section, ident, quoted ? "\"" + value + "\"" : value);
}

int StorageReadInteger(TCustomIniFile* storage, const std::string& section, const std::string& ident, int def) {
    return storage->ReadInteger(section, ident, def);
}

void StorageWriteInteger(TCustomIniFile* storage, const std::string& section, const std::string& ident,
                         int value) {
    storage->WriteInteger(section, ident, value);
}

void StorageEraseSection(TCustomIniFile* storage, const std::string& section) { storage->EraseSection(section); }

std::string DefaultSectionFor(TComponent* component) {
    if (!component) return {};
    if (dynamic_cast<TCustomForm*>(component)) return component->ClassName();
    if (auto* control = dynamic_cast<TControl*>(component)) {
        if (TCustomForm* form = GetParentForm(control)) return form->ClassName() + control->GetName();
        if (TWinControl* parent = control->GetParent()) return parent->GetName() + control->GetName();
        return control->GetName();
    }
    if (dynamic_cast<TForm*>(component->GetOwner()))
        return component->GetOwner()->ClassName() + "." + component->GetName();
    return component->GetName();
}

std::string DefaultIniFileName() { return ChangeFileExt(ExtractFileName(Application->GetExeName()), ".INI"); }

std::string DefaultRegistryKey() {
    return "Software\\" + ChangeFileExt(ExtractFileName(Application->GetExeName()), "");
}

namespace {

// Window show commands as the stored values have them.
constexpr int ShowNormal = 1, ShowMinimized = 2, ShowMaximized = 3, ShowMinimize = 6, ShowMinNoActive = 7,
              Show = 5, Restore = 9;

std::string ResolutionTag() { return Format("(%dx%d)", Screen->GetWidth(), Screen->GetHeight()); }

void WriteWithResolution(TCustomIniFile* storage, const std::string& section, const std::string& ident,
                         const std::string& value) {
    StorageWriteString(storage, section, ident + ResolutionTag(), value);
    StorageWriteString(storage, section, ident, value);
}

std::string ReadWithResolution(TCustomIniFile* storage, const std::string& section, const std::string& ident) {
    const std::string tagged = StorageReadString(storage, section, ident + ResolutionTag(), "");
    return tagged.empty() ? StorageReadString(storage, section, ident, "") : tagged;
}

int Word(const std::string& value, int n, int def) {
    return StrToIntDef(ExtractNthWord(n, value, TCharSet{' ', ','}), def);
}

}  // namespace

void WriteWindowPlacement(TCustomForm* form, TCustomIniFile* storage, const std::string& section) {
    int showCmd = ShowNormal;
    if (form->GetWindowState() == TWindowState::wsMinimized) showCmd = ShowMinimized;
    if (form->GetWindowState() == TWindowState::wsMaximized) showCmd = ShowMaximized;
    StorageWriteInteger(storage, section, "Flags", 0);
    StorageWriteInteger(storage, section, "ShowCmd", showCmd);
    StorageWriteInteger(storage, section, "PixelsPerInch", Screen->PixelsPerInch);
    WriteWithResolution(storage, section, "MinMaxPos", Format("%d,%d,%d,%d", -1, -1, -1, -1));
    WriteWithResolution(storage, section, "NormPos",
                        Format("%d,%d,%d,%d", form->GetLeft(), form->GetTop(), form->GetLeft() + form->GetWidth(),
                               form->GetTop() + form->GetHeight()));
}

void ReadWindowPlacement(TCustomForm* form, TCustomIniFile* storage, const std::string& section, bool loadPosition,
                         bool loadState) {
    if (!loadPosition && !loadState) return;
    if (loadPosition) {
        const std::string normPos = ReadWithResolution(storage, section, "NormPos");
        if (!normPos.empty() && StorageReadInteger(storage, section, "PixelsPerInch", Screen->PixelsPerInch) ==
                                    Screen->PixelsPerInch) {
            const int left = Word(normPos, 1, form->GetLeft());
            const int top = Word(normPos, 2, form->GetTop());
            int right = Word(normPos, 3, form->GetLeft() + form->GetWidth());
            int bottom = Word(normPos, 4, form->GetTop() + form->GetHeight());
            const TFormBorderStyle border = form->GetBorderStyle();
            if (border != TFormBorderStyle::bsSizeable && border != TFormBorderStyle::bsSizeToolWin) {
                right = left + form->GetWidth();
                bottom = top + form->GetHeight();
            }
            if (left < right) form->SetBounds(left, top, right - left, bottom - top);
        }
    }
    if (loadState) {
        TWindowState state = TWindowState::wsNormal;
        switch (StorageReadInteger(storage, section, "ShowCmd", 0)) {
            case ShowNormal:
            case Show:
            case Restore: state = TWindowState::wsNormal; break;
            case ShowMinimized:
            case ShowMinimize:
            case ShowMinNoActive: state = TWindowState::wsMinimized; break;
            case ShowMaximized: state = TWindowState::wsMaximized; break;
            default: state = form->GetWindowState(); break;
        }
        form->SetWindowState(state);
    }
    form->Invalidate();
}
