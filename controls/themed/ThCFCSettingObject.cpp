/*
 * Holds small settings that report their changes, and the table from which setting objects are
 * made by number or by name. The setters call Change only for a value that differs, while an
 * Assign from the same class calls it even when nothing differs and passes other sources to the
 * base. Both lookups read one table, built on first use.
 */
#include "ThCFCSettingObject.h"

#include "controls/themed/Th3DCaption.h"
#include "controls/themed/ThBevel.h"
#include "controls/themed/ThBitmapEffectObject.h"
#include "controls/themed/ThFXCaption.h"
#include "controls/themed/ThFillObject.h"

void TThColorObject::SetColor(TColor value) {
    if (value == FColor) return;
    FColor = value;
    Change();
}

void TThColorObject::Assign(const TPersistent* source) {
    if (auto* src = dynamic_cast<const TThColorObject*>(source)) {
        FColor = src->FColor;
        Change();
        return;
    }
    TThObject::Assign(source);
}

void TThCtlSettings::SetValue(int index, bool value) {
    // Index 0 is Transparent; every other index, not just 1, reaches CtlXP.
    bool& field = index == 0 ? FTransparent : FCtlXP;
    if (field == value) return;
    field = value;
    Change();
}

void TThCtlSettings::Assign(const TPersistent* source) {
    if (auto* src = dynamic_cast<const TThCtlSettings*>(source)) {
        FTransparent = src->FTransparent;
        FCtlXP = src->FCtlXP;
        Change();
        return;
    }
    TThObject::Assign(source);
}

std::string TThCtlSettings::GetSummaryText() {
    return std::string("Transp.: ") + (FTransparent ? "True" : "False") + ", CtlXP: " + (FCtlXP ? "True" : "False");
}

void TThStyleObject::SetStyleName(const std::string& value) {
    if (value == FStyleName) return;
    FStyleName = value;
    Change();
}

void TThStyleObject::Assign(const TPersistent* source) {
    if (auto* src = dynamic_cast<const TThStyleObject*>(source)) {
        FStyleName = src->FStyleName;
        Change();
        return;
    }
    TThObject::Assign(source);
}

namespace {

template <typename T>
TThSettingClass Entry(const char* name, std::function<TPersistent*()> make) {
    // A null object gives false, since dynamic_cast of null is null.
    return {name, std::move(make), [](const TObject* o) { return dynamic_cast<const T*>(o) != nullptr; }};
}

const std::vector<TThSettingClass>& Kinds() {
    // A kind is an entry's position plus one, so inserting an entry before the end renumbers those
    // behind it. The table is static and constant, so the pointers handed out stay valid. Objects
    // made here have no owner; the caller has to free them.
    static const std::vector<TThSettingClass> kinds = {
        Entry<TFont>("TFont", [] { return new TFont; }),
        Entry<TTh3DCaption>("TTh3DCaption", [] { return new TTh3DCaption(nullptr); }),
        Entry<TThFxCaption>("TThFxCaption", [] { return new TThFxCaption(nullptr); }),
        Entry<TThFillObject>("TThFillObject", [] { return new TThFillObject(nullptr); }),
        Entry<TThBitmapEffectObject>("TThBitmapEffectObject", [] { return new TThBitmapEffectObject(nullptr); }),
        Entry<TThBevel>("TThBevel", [] { return new TThBevel(nullptr); }),
        Entry<TThColorObject>("TThColorObject", [] { return new TThColorObject(nullptr); }),
        Entry<TThCtlSettings>("TThCtlSettings", [] { return new TThCtlSettings(nullptr); }),
        Entry<TThStyleObject>("TThStyleObject", [] { return new TThStyleObject(nullptr); }),
    };
    return kinds;
}

}  // namespace

const TThSettingClass* SettingClassOfKind(uint8_t kind) {
    // 0x83 becomes 3 and gives TThFxCaption at index 2; 0x80 becomes 0 and gives null.
    kind &= 0x7F;
    if (kind < 1 || kind > Kinds().size()) return nullptr;
    return &Kinds()[kind - 1];
}

const TThSettingClass* FindSettingClass(const std::string& name) {
    // The comparison is exact, so case matters.
    for (const auto& k : Kinds())
        if (name == k.Name) return &k;
    return nullptr;
}
