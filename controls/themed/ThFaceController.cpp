/*
 * Chooses a control's look from its current state and from named style sections. A control's flags
 * are reduced to the first matching predefined pattern, and a controller looks that pattern up
 * among its own States to find a font, fill, colour or other setting. Styles take a second path:
 * LoadStyle resolves a section name, MergeSection folds the section and its ancestors into a work
 * section, and ApplySection writes the values through the control's published properties. The
 * pattern table is shared by the controllers, so ThStatesStartup has to run before states are
 * reduced.
 */
#include "ThFaceController.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_set>

#include "controls/themed/ThStrings.h"
#include "controls/themed/ThUtils.h"
#include "rtl/SysUtils.h"

namespace {

// The order of entries is their priority, since ReduceState takes the first match. Null until the
// first pattern is added and again after the last shutdown.
std::vector<TThStateEntry>* Predefined = nullptr;
// Startups not yet matched by a shutdown; the table is filled when it leaves 0 and freed when it
// returns there.
int FaceStartCount = 0;

// Any is 0, so a value-initialised pattern puts no condition on a flag.
constexpr uint8_t Any = 0, Set = 1, Clear = 2;
const char* const DefaultSection = "(Default)";
// Work section in the style store. LoadStyle erases it before and after a merge, so a real section
// of this name would be lost.
const char* const TempSection = "...Temp";
const char* const StyleKindKey = "_StyleKind:integer";

// Compares without regard to case. The casts matter: tolower is undefined for a negative char
// other than EOF.
bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Case counts here, unlike in SameText; the same holds for StartsWith.
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool StartsWith(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }

// A control without the interface yields an empty chain, and LoadStyle then finds no section by
// class.
std::vector<std::string> ClassChain(TControl* control) {
    IThPublished* published = nullptr;
    if (SupportsInterface(control, published)) return published->GetClassChain();
    return {};
}

// Fonts are described by FontProperties when they do not publish themselves. Any other object
// without the interface gives an empty list, so every lookup on it fails.
std::vector<TThPublishedProperty> PropertiesOf(TObject* obj) {
    IThPublished* published = nullptr;
    if (SupportsInterface(obj, published)) return published->GetPublishedProperties();
    if (auto* font = dynamic_cast<TFont*>(obj)) return FontProperties(font);
    return {};
}

// The result points into props, so the caller must keep that vector in a variable for as long as
// it uses the pointer.
const TThPublishedProperty* FindProperty(const std::vector<TThPublishedProperty>& props, const std::string& name) {
    for (const auto& p : props)
        if (SameText(p.Name, name)) return &p;
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// State model

void AddPredefinedState(const TThStatePattern& pattern, const std::string& name) {
    // ApplyStateStyle takes the last entry as the normal state, so a pattern appended after
    // startup takes over that role.
    if (!Predefined) Predefined = new std::vector<TThStateEntry>();
    Predefined->push_back({pattern, name});
}

int PredefinedStateCount() { return Predefined ? int(Predefined->size()) : 0; }

// A bad index leaves pattern as it was; ApplyStateStyle relies on this when the table is empty.
bool GetPredefinedPattern(int index, TThStatePattern& pattern) {
    if (index < 0 || index >= PredefinedStateCount()) return false;
    pattern = (*Predefined)[size_t(index)].Pattern;
    return true;
}

// The table must exist. With a table, an index out of range, negative ones included, throws
// std::out_of_range.
const std::string& PredefinedStateName(int index) { return Predefined->at(size_t(index)).Name; }

bool SamePattern(const TThStatePattern& a, const TThStatePattern& b) { return a == b; }

void ThStatesStartup() {
    // Later calls only raise the count, so the rows are not added twice.
    if (FaceStartCount++ != 0) return;
    //                  Focused MouseAb Down  Modif  ReadOn WrongD Disabled
    AddPredefinedState({Any, Any, Any, Any, Any, Any, Set}, "Disabled");
    // Each row demands Clear for the flags that the rows above test for Set, so any combination of
    // flags fits exactly one of the eight. Down is Any in the "Hot" row, which is why a pressed
    // control under the mouse is "Hot" and "Pressed" needs the mouse elsewhere. A new row has to
    // keep this order of precedence.
    AddPredefinedState({Any, Any, Any, Any, Any, Set, Clear}, "Error");
    AddPredefinedState({Set, Any, Any, Any, Any, Clear, Clear}, "Focused");
    AddPredefinedState({Clear, Any, Any, Any, Set, Clear, Clear}, "ReadOnly");
    AddPredefinedState({Clear, Set, Any, Any, Clear, Clear, Clear}, "Hot");
    AddPredefinedState({Clear, Clear, Set, Any, Clear, Clear, Clear}, "Pressed");
    AddPredefinedState({Clear, Clear, Clear, Set, Clear, Clear, Clear}, "Modified");
    AddPredefinedState({Clear, Clear, Clear, Clear, Clear, Clear, Clear}, "Normal");
}

void ThStatesShutdown() {
    // A shutdown without a startup is ignored, which keeps the count from going below 0.
    if (FaceStartCount == 0 || --FaceStartCount != 0) return;
    delete Predefined;
    Predefined = nullptr;
}

// Answers the matching table pattern, with its Any entries, and not the raw flags, because States
// is searched for equal patterns. Enabled, mouse above and down, with the rest false, gives
// {Clear, Set, Any, Any, Clear, Clear, Clear}.
TThStatePattern ReduceState(bool disabled, bool wrongData, bool focused, bool modified, bool down,
                            bool mouseAbove, bool readOnly) {
    auto b = [](bool v) { return v ? Set : Clear; };
    // The order is that of the pattern's columns, which differs from the order of the parameters.
    const TThStatePattern actual = {b(focused), b(mouseAbove), b(down), b(modified), b(readOnly), b(wrongData),
                                    b(disabled)};
    for (int i = 0; i < PredefinedStateCount(); ++i) {
        const TThStatePattern& p = (*Predefined)[size_t(i)].Pattern;
        bool match = true;
        for (size_t k = 0; k < p.size() && match; ++k) match = p[k] == Any || p[k] == actual[k];
        if (match) return p;
    }
    // Reached when no row matches, as with an empty table; the startup rows leave no combination
    // out.
    return actual;
}

// typeName must equal the type part of the style key, or ApplySection passes the property over.
// The name "TColor" also makes it read the value as a colour.
TThPublishedProperty PublishedOrdinal(const std::string& name, const std::string& typeName,
                                      std::function<void(int64_t)> set) {
    TThPublishedProperty p;
    p.Name = name;
    p.TypeName = typeName;
    p.Kind = TThPropKind::pkInteger;
    p.SetOrdinal = std::move(set);
    return p;
}

TThPublishedProperty PublishedBoolean(const std::string& name, std::function<void(bool)> set) {
    TThPublishedProperty p;
    p.Name = name;
    p.TypeName = "Boolean";
    p.Kind = TThPropKind::pkEnumeration;
    // Any number but 0 counts as true.
    p.SetOrdinal = [set = std::move(set)](int64_t v) { set(v != 0); };
    return p;
}

TThPublishedProperty PublishedEnum(const std::string& name, const std::string& typeName, int count,
                                   std::function<void(int)> set) {
    TThPublishedProperty p;
    p.Name = name;
    p.TypeName = typeName;
    p.Kind = TThPropKind::pkEnumeration;
    // An ordinal outside 0 to count - 1 is dropped silently: with a count of 3, a style value of 3
    // changes nothing.
    p.SetOrdinal = [count, set = std::move(set)](int64_t v) {
        if (v >= 0 && v < count) set(int(v));
    };
    return p;
}

TThPublishedProperty PublishedText(const std::string& name, const std::string& typeName,
                                   std::function<void(const std::string&)> set) {
    TThPublishedProperty p;
    p.Name = name;
    p.TypeName = typeName;
    p.Kind = TThPropKind::pkString;
    p.SetText = std::move(set);
    return p;
}

// The getter runs when a path is walked, so the object is the one the owner holds at that moment.
TThPublishedProperty PublishedObject(const std::string& name, const std::string& typeName,
                                     std::function<TObject*()> get) {
    TThPublishedProperty p;
    p.Name = name;
    p.TypeName = typeName;
    p.Kind = TThPropKind::pkClass;
    p.GetObject = std::move(get);
    return p;
}

// The setters capture the bare font pointer, so the list must not outlive the font.
std::vector<TThPublishedProperty> FontProperties(TFont* font) {
    std::vector<TThPublishedProperty> props(5);
    props[0] = {"Color", "TColor", TThPropKind::pkInteger, [font](int64_t v) { font->SetColor(TColor(v)); }, {}, {}, {}};
    props[1] = {"Height", "Integer", TThPropKind::pkInteger, [font](int64_t v) { font->SetHeight(int(v)); }, {}, {}, {}};
    props[2] = {"Name", "TFontName", TThPropKind::pkString, {}, [font](const std::string& v) { font->SetName(v); }, {}, {}};
    props[3] = {"Size", "Integer", TThPropKind::pkInteger, [font](int64_t v) { font->SetSize(int(v)); }, {}, {}, {}};
    props[4] = {"Style", "TFontStyles", TThPropKind::pkSet, {}, [font](const std::string& v) {
                    // The names are searched for as substrings in any case, and the set is built
                    // from nothing: "[fsBold,fsItalic]" gives those two, while "[]" clears every
                    // style.
                    TFontStyles s;
                    std::string lower = v;
                    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
                    if (lower.find("fsbold") != std::string::npos) s.Include(TFontStyle::fsBold);
                    if (lower.find("fsitalic") != std::string::npos) s.Include(TFontStyle::fsItalic);
                    if (lower.find("fsunderline") != std::string::npos) s.Include(TFontStyle::fsUnderline);
                    if (lower.find("fsstrikeout") != std::string::npos) s.Include(TFontStyle::fsStrikeOut);
                    font->SetStyle(s);
                }, {}, {}};
    return props;
}

// The first match in Settings wins. The caller gets a plain pointer, and the item goes on owning
// the object.
TPersistent* TThStateItem::FindSetting(const std::function<bool(const TObject*)>& isInstance) const {
    for (const auto& s : Settings)
        if (isInstance(s.get())) return s.get();
    return nullptr;
}

// Patterns must be equal entry by entry; Any is no wildcard here. Flags that did not go through
// ReduceState would therefore miss an entry stored with Any. Answers -1 when there is none.
int FindStateItem(const std::vector<std::unique_ptr<TThStateItem>>& states, const TThStatePattern& pattern) {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i]->Pattern == pattern) return int(i);
    return -1;
}

// Kind 0 and a kind with no registered class both answer -1, the same as a setting that is absent.
int FindSettingIndex(const TThStateItem& item, uint8_t kind) {
    if (kind == 0) return -1;
    const TThSettingClass* cls = SettingClassOfKind(kind);
    if (!cls) return -1;
    for (size_t i = 0; i < item.Settings.size(); ++i)
        if (cls->IsInstance(item.Settings[i].get())) return int(i);
    return -1;
}

// ---------------------------------------------------------------------------
// Face controller

TThStyleManager::TThStyleManager(TComponent* owner) : TComponent(owner), IniCtrl(new TThIniCtrl(this)) {}

TThFaceController::TThFaceController(TComponent* owner) : TComponent(owner) {}

// The destroying mark is set first, so that an UnregisterControl call arriving during teardown
// leaves the list alone.
TThFaceController::~TThFaceController() { Destroying(); }

void TThFaceController::RegisterControl(TControl* control) { Controls.push_back(control); }

// Removes every entry for the control, so one call undoes repeated registrations.
void TThFaceController::UnregisterControl(TControl* control) {
    if (IsDestroying()) return;
    std::erase(Controls, control);
}

// A control lacking an interface reads as false for the flags it would supply, except that without
// IThFaceClient it counts as disabled.
TThStatePattern TThFaceController::GetControlState(TControl* control) {
    IThFaceClient* face = nullptr;
    IThButtonState* button = nullptr;
    IThEditState* edit = nullptr;
    const bool hasFace = SupportsInterface(control, face);
    const bool hasButton = SupportsInterface(control, button);
    const bool hasEdit = SupportsInterface(control, edit);
    return ReduceState(!(hasFace && face->IsEnabledState()), hasEdit && edit->IsWrongDataState(),
                       hasFace && face->IsFocusedState(), hasEdit && edit->IsModifiedState(),
                       hasButton && button->IsDownState(), hasFace && face->IsMouseAboveState(),
                       hasEdit && edit->IsReadOnlyState());
}

// Null when the controller has no entry for the current state; the getters below then answer null
// or fall back to the control.
TThStateItem* TThFaceController::GetStateItem(TControl* control) {
    const int i = FindStateItem(States, GetControlState(control));
    return i < 0 ? nullptr : States[size_t(i)].get();
}

TPersistent* TThFaceController::GetStateSetting(TControl* control,
                                                const std::function<bool(const TObject*)>& isInstance) {
    TThStateItem* item = GetStateItem(control);
    return item ? item->FindSetting(isInstance) : nullptr;
}

namespace {

template <typename T>
T* StateSetting(TThFaceController* c, TControl* control) {
    // The predicate accepts derived classes as well, so a lookup for TTh3DCaption also finds a
    // TThFxCaption. The outer cast then cannot fail on a setting that was found.
    return dynamic_cast<T*>(
        c->GetStateSetting(control, [](const TObject* o) { return dynamic_cast<const T*>(o) != nullptr; }));
}

}  // namespace

TFont* TThFaceController::GetStateFont(TControl* c) { return StateSetting<TFont>(this, c); }
TTh3DCaption* TThFaceController::GetState3DCaption(TControl* c) { return StateSetting<TTh3DCaption>(this, c); }
TThFillObject* TThFaceController::GetStateFill(TControl* c) { return StateSetting<TThFillObject>(this, c); }
TThBitmapEffectObject* TThFaceController::GetStateBackFX(TControl* c) {
    return StateSetting<TThBitmapEffectObject>(this, c);
}
TThBevel* TThFaceController::GetStateBevel(TControl* c) { return StateSetting<TThBevel>(this, c); }

// A setting for the state overrides the control's own answer, and a control without IThFaceClient
// counts as opaque. GetStateCtlXP and GetStateColor follow the same order.
bool TThFaceController::GetStateTransparent(TControl* c) {
    if (auto* s = StateSetting<TThCtlSettings>(this, c)) return s->GetTransparent();
    IThFaceClient* face = nullptr;
    return SupportsInterface(c, face) && face->IsTransparentState();
}

bool TThFaceController::GetStateCtlXP(TControl* c) {
    if (auto* s = StateSetting<TThCtlSettings>(this, c)) return s->GetCtlXP();
    IThFaceClient* face = nullptr;
    return SupportsInterface(c, face) && face->IsCtlXPState();
}

TColor TThFaceController::GetStateColor(TControl* c) {
    if (auto* s = StateSetting<TThColorObject>(this, c)) return s->GetColor();
    IThFaceClient* face = nullptr;
    return SupportsInterface(c, face) ? face->GetColorState() : clBackground;
}

// No state setting is consulted here; the answer comes from the control alone.
bool TThFaceController::GetStateCtl3D(TControl* c) {
    IThFaceClient* face = nullptr;
    return SupportsInterface(c, face) && face->IsCtl3DState();
}

void TThFaceController::ApplyStyle(TControl* control) {
    if (!StyleManager) return;
    ApplyStateStyle(control, GetControlState(control));
}

void TThFaceController::ApplyStateStyle(TControl* control, const TThStatePattern& pattern) {
    // Suspended is tested here and not in ApplyStyle, so it holds back both ways in.
    if (Suspended || !StyleManager) return;
    TThStatePattern normal{};
    // The last table entry is the normal state. With an empty table the call fails and normal
    // keeps its zero entries.
    GetPredefinedPattern(PredefinedStateCount() - 1, normal);
    const int i = FindStateItem(States, pattern);
    // The normal state, and a state without an entry of its own, get the plain style with no
    // sub-style.
    if (SamePattern(pattern, normal) || i < 0) {
        LoadStyle(StyleManager, control, StyleName, "");
        return;
    }
    auto* style = dynamic_cast<TThStyleObject*>(
        States[size_t(i)]->FindSetting([](const TObject* o) { return dynamic_cast<const TThStyleObject*>(o); }));
    // An entry without a style object loads nothing, so the control keeps the values it has.
    if (style) LoadStyle(StyleManager, control, StyleName, style->GetStyleName());
}

// ---------------------------------------------------------------------------
// Style definitions

void LoadStyle(TThStyleManager* manager, TControl* control, const std::string& styleName,
               const std::string& subStyle, bool merge) {
    if (!manager || !control) return;
    if (!merge) {
        // Without merging, the section is applied just as stored: no ancestors, no search by
        // class, and subStyle is not used.
        ApplySection(manager, control, styleName);
        return;
    }
    manager->IniCtrl->EraseSection(TempSection);
    // Stays the name given when the search below finds nothing better.
    std::string section = styleName;
    const int dots = CountChar(styleName, '.');
    const TStringList& names = manager->Sections;
    const int count = names.GetCount();
    const std::vector<std::string> chain = ClassChain(control);
    const int at = names.IndexOf(styleName);
    // The name is no section itself, so one is sought through the control's classes, in chain
    // order.
    if (at < 0) {
        bool done = false;
        for (const std::string& cls : chain) {
            if (done) break;
            int j = -1;
            // Searched from the end, so of several sections ending in the class name the last one
            // is taken.
            for (int k = count - 1; k >= 0; --k) {
                if (EndsWith(names.Get(k), cls)) {
                    j = k;
                    break;
                }
            }
            if (j < 0) continue;
            if (styleName.empty()) {
                section = names.Get(j);
                break;
            }
            const std::string head = names.Get(j);
            // The scan ends at the first name without the head, so sections sharing a head must
            // stand next to each other in the list.
            for (int k = j; k < count && StartsWith(names.Get(k), head); ++k) {
                const std::string& n = names.Get(k);
                // The dot count keeps the match at the depth of the name asked for. With head
                // "TButton" and style "Flat", "TButtonFlat" fits, but "TButton.Flat" has one dot
                // too many.
                if (EndsWith(n, styleName) && CountChar(n, '.') == dots) {
                    section = n;
                    done = true;
                    break;
                }
            }
        }
    } else {
        // The section exists, but a child made for the control's class is preferred. For "Blue",
        // the child "Blue.TButton" leaves "TButton" to compare, while "Blue.TButton.Small" lies a
        // level deeper and is skipped.
        std::string choice;
        for (int k = at; k < count && StartsWith(names.Get(k), styleName); ++k) {
            const std::string& n = names.Get(k);
            if (n.size() <= styleName.size()) continue;
            const std::string rest = n.substr(std::min(n.size(), styleName.size() + 1));
            if (rest.empty() || rest.find('.') != std::string::npos) continue;
            if (!chain.empty() && rest.find(chain.front()) != std::string::npos) {
                choice = n;
                // A match on the first class ends the search. A match on a later class in the
                // chain only leaves the inner loop, so a following section can still replace the
                // choice.
                break;
            }
            for (size_t c = 1; c < chain.size(); ++c) {
                if (rest.find(chain[c]) != std::string::npos) {
                    choice = n;
                    break;
                }
            }
        }
        section = choice.empty() ? styleName : choice;
    }
    // Names left here from before would cut the chain of ancestors short in MergeSection.
    manager->Visited.Clear();
    // The sub-style becomes a child section: "Blue" with "Hot" is "Blue|Hot", which inherits from
    // "Blue".
    if (!subStyle.empty()) section += "|" + subStyle;
    // The work section goes also when the style is refused (a value that
    // is no colour or number, a picture beyond the bound): left behind, it
    // stood in the style file.
    try {
        MergeSection(manager, section, TempSection);
        ApplySection(manager, control, TempSection);
    } catch (...) {
        manager->IniCtrl->EraseSection(TempSection);
        throw;
    }
    manager->IniCtrl->EraseSection(TempSection);
}

namespace {

// A "key=value" line read as stored, with its value as the style gives it:
// an encoded store's value merged as read was encoded a second time, and
// applied so, garbled.
std::string PlainLine(TThIniCtrl* ini, const std::string& line) {
    // Only the first '=' separates key and value, so a value may contain more of them.
    const size_t eq = line.find('=');
    if (eq == std::string::npos || !ini->Encoded) return line;
    return line.substr(0, eq + 1) + ini->PlainValue(line.substr(eq + 1));
}

}  // namespace

void MergeSection(TThStyleManager* manager, const std::string& name, const std::string& target) {
    // The chain runs from the name to its parent, the text before the last
    // '|', and on to a name without '|', whose parent is the default section;
    // it stops at a parent met before (named in Visited, or on the chain).
    // Every parent but the default section is a prefix of the name ending
    // before a '|', so the chain is held as prefix lengths and walked in a
    // loop: a name from a style file with any number of '|' costs neither
    // stack nor a copy per ancestor.
    constexpr size_t defaultMark = std::string::npos;
    const std::string_view whole(name);
    std::unordered_set<size_t> visitedCuts;
    bool defaultVisited = false;
    for (int i = 0; i < manager->Visited.GetCount(); ++i) {
        const std::string visited = manager->Visited.Get(i);
        // Only visited names that are ancestors of this one matter; each is kept as the length of
        // its prefix, which is what the walk compares.
        if (AnsiSameText(visited, DefaultSection))
            defaultVisited = true;
        else if (visited.size() < name.size() && name[visited.size()] == '|' &&
                 AnsiSameText(visited, whole.substr(0, visited.size())))
            visitedCuts.insert(visited.size());
    }
    // For "Blue|Hot" the chain becomes 8, 4 and defaultMark: the whole name, "Blue", and the
    // default section.
    std::vector<size_t> chain{name.size()};   // nearest first
    for (;;) {
        const size_t at = chain.back();
        // The search starts before the current cut so as not to find the same '|' again. The test
        // for 0 keeps at - 1 from wrapping when the name begins with '|'.
        const size_t bar = at == 0 ? std::string::npos : name.rfind('|', at - 1);
        if (bar != std::string::npos) {
            // Stopping here also leaves out the default section and everything else beyond the
            // visited parent.
            if (visitedCuts.count(bar)) break;
            chain.push_back(bar);
            continue;
        }
        // A name without '|': its parent is the default section, unless it
        // is that section or one of its parents already stands for it.
        const std::string_view current = whole.substr(0, at);
        if (current != DefaultSection && !defaultVisited && !(chain.size() > 1 && AnsiSameText(current, DefaultSection)))
            chain.push_back(defaultMark);
        break;
    }
    // In an INI file only the ancestors with as many '|' as a section of the
    // file holds are read: no other names one ('|' is the same character in
    // any case). Each read case-folds its whole name, so reading every level
    // of a name of tens of thousands took half a minute.
    const auto bars = [](std::string_view text) { return size_t(std::count(text.begin(), text.end(), '|')); };
    std::unordered_set<size_t> stored;
    TStringList sections;
    // When this answers false, no level is filtered and the whole chain is read.
    const bool filtered = manager->IniCtrl->ReadStoredSections(&sections);
    if (filtered) {
        // The '|' passed in is itself counted, hence the 1 taken off. If the full name holds two,
        // own is 1, and a stored section with three counts as level 2.
        const size_t own = bars(manager->IniCtrl->SectionName("|")) - 1;   // those of the user's prefix
        for (int i = 0; i < sections.GetCount(); ++i) {
            const size_t count = bars(sections.Get(i));
            // A section with fewer bars than the prefix cannot lie under it, and the unsigned
            // subtraction would wrap.
            if (count >= own) stored.insert(count - own);
        }
    }
    const size_t nameBars = bars(name);
    TStringList lines, merged;
    // Walked from the farthest ancestor to the name itself, so the nearer section's lines come
    // later and win.
    for (auto cut = chain.rbegin(); cut != chain.rend(); ++cut) {
        // The chain's entries have one '|' fewer each from the name on; the
        // default section has none.
        const size_t bars = *cut == defaultMark ? 0 : nameBars - size_t(cut.base() - 1 - chain.begin());
        if (filtered && !stored.count(bars)) continue;
        manager->IniCtrl->ReadSectionValues(*cut == defaultMark ? std::string(DefaultSection) : name.substr(0, *cut),
                                            &lines);
        for (int i = 0; i < lines.GetCount(); ++i) merged.Add(PlainLine(manager->IniCtrl, lines.Get(i)));
    }
    // Written in one go, later lines over earlier ones, encoded once more
    // where the store is; a line without a key ("=value") names no property
    // and cannot be written back.
    manager->IniCtrl->WriteSectionValues(target, &merged);
}

// Lines are applied in stored order. One that does not fit the control is skipped, while an
// exception from a conversion leaves the earlier properties already changed.
void ApplySection(TThStyleManager* manager, TControl* control, const std::string& section) {
    manager->IniCtrl->ReadSectionValues(section, &manager->Values);
    for (int i = 0; i < manager->Values.GetCount(); ++i) {
        const std::string line = manager->Values.Get(i);
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = manager->IniCtrl->PlainValue(line.substr(eq + 1));
        if (key == StyleKindKey) continue;
        // A key reads "path:type": "Font.Color:TColor" gives the path "Font.Color" and the type
        // "TColor". Without a colon the whole key serves as both.
        const size_t colon = key.find(':');
        const std::string path = colon == std::string::npos ? key : key.substr(0, colon);
        const std::string typeName = colon == std::string::npos ? key : key.substr(colon + 1);
        // Walk the path through class-typed properties that are not components.
        TObject* obj = control;
        std::string rest = path;
        bool ok = true;
        // Each round resolves the part before the first dot and cuts it off. For "Font.Color", obj
        // becomes the font and rest ends as "Color", the property to set.
        for (size_t dot; ok && (dot = rest.find('.')) != std::string::npos; rest = rest.substr(dot + 1)) {
            const auto props = PropertiesOf(obj);
            const TThPublishedProperty* p = FindProperty(props, rest.substr(0, dot));
            if (!p || p->Kind != TThPropKind::pkClass || !p->GetObject) {
                ok = false;
                break;
            }
            obj = p->GetObject();
            // Stopping at a component keeps a style from reaching through a reference into another
            // control or component.
            if (!obj || dynamic_cast<TComponent*>(obj)) ok = false;
        }
        if (!ok) continue;
        const auto props = PropertiesOf(obj);
        const TThPublishedProperty* p = FindProperty(props, rest);
        // A property whose type differs from the one in the key is left alone, so its setter does
        // not receive a value meant for another type.
        if (!p || !SameText(p->TypeName, typeName)) continue;
        switch (p->Kind) {
            case TThPropKind::pkInteger:
            case TThPropKind::pkEnumeration:
                if (!p->SetOrdinal) break;
                // Enumerations and Booleans arrive here as numbers too; their names are not looked
                // up.
                p->SetOrdinal(SameText(p->TypeName, "TColor") ? StringToColor(value) : StrToInt(value));
                break;
            case TThPropKind::pkChar:
            case TThPropKind::pkString:
                if (p->SetText) p->SetText(value);
                break;
            case TThPropKind::pkFloat:
                if (p->SetFloat) p->SetFloat(StrToFloat(value));
                break;
            case TThPropKind::pkSet:
                // An empty value is passed as the empty set and so clears the property.
                if (p->SetText) p->SetText(value.empty() ? std::string("[]") : value);
                break;
            case TThPropKind::pkClass: {
                TObject* target = p->GetObject ? p->GetObject() : nullptr;
                auto* graphic = dynamic_cast<TGraphic*>(target);
                auto* bitmap = dynamic_cast<TBitmap*>(graphic);
                auto* icon = dynamic_cast<TIcon*>(graphic);
                // Only bitmaps and icons can be loaded from a value; for other objects, or none,
                // the line has no effect.
                if (!bitmap && !icon) break;
                // The bound has to be set before LoadFromStream, since it limits what that call
                // accepts.
                if (bitmap) bitmap->MaxPixels = kMaxPicturePixels;
                else icon->MaxPixels = kMaxPicturePixels;
                const std::vector<uint8_t> bytes = HexToBytes(value);
                TMemoryStream stream;
                stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
                // Writing leaves the position at the end, so without this the picture would be
                // read from there.
                stream.SetPosition(0);
                graphic->LoadFromStream(&stream);
                break;
            }
        }
    }
}
