#include "report/RP_Page.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include "report/RP_DSet.h"
#include "report/RP_Funcs.h"
#include "report/RP_Lookup.h"
#include "report/RP_Memo.h"
#include "report/RP_Report.h"
#include "report/RP_Stream.h"

namespace {

// CurY and CurBottomY of the last formed page, for a page printed on the
// sheet of the previous one, and whether its last page footer is out.
int32_t SavedCurY = 0;
int32_t SavedCurBottomY = 0;
bool LastFooterDone = false;

// Objects output outside page breaks; pages that add none in a row mean the
// forming makes no progress.
int64_t gOutputCount = 0;
int64_t gOutputAtLastPage = -1;
int gPagesWithoutOutput = 0;
constexpr int MaxPagesWithoutOutput = 1000;

bool MasterTerminated()
{
    return rpMasterReport && rpMasterReport->Terminated;
}

bool IsFixedType(TrpBandType t)
{
    return t == btPageFooter || t == btOverlay || t == btNone;
}

TStream* CurrentPageStream()
{
    return rpCurReport->EMFPages->PageStream(rpPageNo);
}

TrpDataset* ResolveBandDataset(const std::string& text, bool& owned);
void ExitBandDataset(TrpDataset* ds, bool owned);

}  // namespace

void rpRecordError(TrpView* view, const std::string& detail)
{
    if (rpMasterReport) rpMasterReport->Terminated = true;
    if (rpErrorOccured) return;   // the first error is the one shown
    rpErrorOccured = true;
    std::string text = "An error occured during calculating";
    if (view)
        for (int i = 0; i < view->Memo->GetCount(); ++i) text += "\r" + view->Memo->Get(i);
    if (!detail.empty()) text += "\r" + detail;
    text += "\rReport: " + (rpCurReport ? rpCurReport->GetName() : std::string());
    text += "\rBand: ";
    if (view && view->Parent)
        text += rpBandNames[view->Parent->Typ];
    else if (auto* band = dynamic_cast<TrpBandView*>(view))
        text += rpBandNames[band->GetBandType()];
    rpErrorText = text;
}

namespace {

// Compiles a script in place. One that does not compile is emptied, so it
// never runs, and its error is recorded against its object.
void PrepareObjectScript(TrpView* view, TStrings* script)
{
    if (!rpLanguage.PrepareScript) return;
    try {
        rpLanguage.PrepareScript(script);
    } catch (const std::exception& e) {
        script->Clear();
        rpRecordError(view, e.what());
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// TrpBand

TrpBand::TrpBand(TrpBandType type, TrpPage* page)
    : Parent(page), Values(new TStringList), Typ(type), Memo(new TStringList), Script(new TStringList)
{
}

TrpBand::~TrpBand()
{
    ExitBandDataset(DataSet, IsVirtualDS);
    ExitBandDataset(CrossDataSet, IsVirtualCrossDS);
    delete Values;
    delete Memo;
    delete Script;
}

namespace {

// A band's source text: a number makes a counted source (owned by the
// caller), any other text names a report data source component. The source
// gets Init; one that cannot start is dropped.
TrpDataset* ResolveBandDataset(const std::string& text, bool& owned)
{
    owned = false;
    TrpDataset* ds = nullptr;
    if (text[0] >= '1' && text[0] <= '9') {
        auto* counted = new TdaDovuDataset(nullptr);
        counted->RangeEnd = TRangeEnd::reCount;
        // The count is the leading digits; one beyond an integer is refused
        // with the platform's conversion error, not wrapped round to another.
        const std::size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
        try {
            counted->RangeEndCount = StrToInt(std::string_view(text).substr(0, digits));
        } catch (...) {
            delete counted;
            throw;
        }
        ds = counted;
        owned = true;
    } else {
        // The engine's lookup: a component of the report's window, or
        // "Window.Component" on another window.
        TComponent* c = rpFindReportComponent(text);
        if (c) {
            ds = dynamic_cast<TrpDataset*>(c);
            if (!ds) throw EConvertError("Invalid class typecast: " + text + " is not a report dataset");
        }
    }
    if (!ds) return nullptr;
    try {
        ds->Init();
    } catch (...) {
        if (owned) delete ds;
        owned = false;
        throw;
    }
    return ds;
}

void ExitBandDataset(TrpDataset* ds, bool owned)
{
    if (!ds) return;
    try {
        ds->Exit();
    } catch (const std::exception&) {
        // A source that lost its record set has nothing to close.
    }
    if (owned) delete ds;
}

}  // namespace

void TrpBand::InitDataSource(const std::string& text)
{
    if (Typ == btGroupHeader) {
        GroupCondition = text;
        return;
    }
    if (text.empty() || text.find(';') != std::string::npos) return;
    DataSet = ResolveBandDataset(text, IsVirtualDS);
}

void TrpBand::InitCrossDataSource(const std::string& text)
{
    CrossDataSet = ResolveBandDataset(text, IsVirtualCrossDS);
}

int32_t TrpBand::StretchedHeight()
{
    int32_t h = dy;
    FDesignHeights.clear();
    for (TrpView* v : Objects) FDesignHeights.push_back(v->Height);
    if (!Stretched) return h;
    for (TrpView* v : Objects) {
        v->OriginalHeight = v->Height;
        if (auto* s = dynamic_cast<TrpStretcheable*>(v); s && (v->Flags & flStretched)) {
            rpCurBand = this;
            const int32_t need = v->Top + s->CalcHeight();
            h = std::max(h, need);
        }
    }
    return h;
}

int32_t TrpBand::CalcHeight()
{
    if (IsDataBand() && Next && !Next->DataSet) {
        int32_t h = 0;
        for (TrpBand* b = this; b; b = b->Next) h += b->StretchedHeight();
        CalculatedHeight = h;
        return h;
    }
    CalculatedHeight = StretchedHeight();
    return CalculatedHeight;
}

bool TrpBand::CheckPageBreak(int32_t ay, int32_t ady, bool checkOnly)
{
    const bool notFit = Parent->CurBottomY < ay + ady + Parent->BandHeight(btColumnFooter);
    // A column footer ends its column: it starts no break of its own (the
    // break would show it on the column it leaves, and again on the next).
    if (notFit && !checkOnly && Typ != btColumnFooter && Parent->CanBreakAt(ay)) Parent->NewColumn(this);
    return notFit;
}

void TrpBand::StretchObjects(int32_t height)
{
    for (TrpView* v : Objects)
        if ((v->Flags & flStretched) && (dynamic_cast<TrpStretcheable*>(v) || v->Typ == otLine))
            v->Height = height - v->Top;
}

void TrpBand::DrawObject(TrpView* view)
{
    rpCurPage = Parent;
    rpCurBand = this;
    rpAggrBand = this;
    if (view->Parent != this) return;
    // Progress of the forming, counted in the first of two passes too.
    if (Parent->BreakDepth == 0) ++gOutputCount;
    // The first of two passes writes nothing. A piece of a text split over
    // pages is still taken, into a stream that is thrown away: what it
    // leaves for the next page, and so the pages the first pass counts,
    // are those of the final pass.
    const auto* piece = dynamic_cast<const TrpStretcheable*>(view);
    const bool takesPiece = piece && piece->DrawMode == 3;
    if (rpSkipOutput && !takesPiece) return;
    std::optional<TMemoryStream> discarded;
    if (rpSkipOutput) discarded.emplace();
    const int32_t left = view->Left, top = view->Top;
    try {
        view->Left = Parent->XAdjust + view->Left - Parent->LeftMargin();
        view->Top += y;
        view->Print(discarded ? &*discarded : CurrentPageStream());
        view->Left = left;
        view->Top = top;
        if (view->Typ == otMemo && !discarded)
            for (TrpView* n : rpNotifyList) n->MemoPrintedHook(view);
    } catch (const std::exception& e) {
        view->Left = left;
        view->Top = top;
        rpRecordError(view, e.what());
    }
}

void TrpBand::DrawObjects()
{
    FSubReportsTookOver = false;
    FSubReportsPending = false;
    for (std::size_t i = 0; i < Objects.size(); ++i) {
        if (MasterTerminated()) break;
        if (Objects[i]->Typ == otSubReport && Objects[i]->Parent == this) {
            // The sub-reports come last: they run side by side from here.
            InitSubReports(static_cast<int>(i));
            FSubReportsTookOver = true;
            FSubReportsPending = DoSubReports();
            break;
        }
        DrawObject(Objects[i]);
    }
}

TrpPage* TrpBand::SubReportPage(const TrpView* view) const
{
    const auto* sub = dynamic_cast<const TrpSubReportView*>(view);
    if (!sub || !rpCurReport || sub->SubPage < 0 || sub->SubPage >= rpCurReport->Pages->GetCount()) return nullptr;
    return rpCurReport->Pages->GetPage(sub->SubPage);
}

void TrpBand::InitSubReports(int first)
{
    SubReportStart = first;
    SubReportsStarted = false;
    SubReportDone.assign(Objects.size(), true);
    TrpPage* page = Parent;
    for (std::size_t i = first; i < Objects.size(); ++i) {
        TrpPage* sub = SubReportPage(Objects[i]);
        if (!sub || Objects[i]->Parent != this) continue;
        SubReportDone[i] = false;
        // Forming records what the page would do; the actions are replayed
        // below, as far as each piece of the parent page allows.
        sub->Actions.clear();
        sub->ReplayPos = 0;
        sub->PendingSubReports = nullptr;
        sub->Recording = true;
        sub->FormPage();
        sub->Recording = false;
        sub->CurY = Objects[i]->Top + y;
        sub->FreshY = page->FreshY;
        sub->CurBottomY = page->CurBottomY;
        sub->XAdjust = page->XAdjust + Objects[i]->Left;
        sub->ColCount = 1;
        sub->CurColumn = 0;
    }
    SubReportMaxY = page->CurY;
}

bool TrpBand::DoSubReports()
{
    TrpPage* page = Parent;
    for (;;) {
        bool finished = true;
        for (std::size_t i = SubReportStart; i < Objects.size(); ++i) {
            if (SubReportDone[i]) continue;
            TrpPage* sub = SubReportPage(Objects[i]);
            if (SubReportsStarted) {
                sub->CurY = page->CurY;   // continuing on a new piece
                sub->FreshY = sub->CurY;
            }
            sub->CurBottomY = page->CurBottomY;
            sub->XAdjust = page->XAdjust + Objects[i]->Left;
            SubReportDone[i] = !sub->ReplayActions();
            SubReportMaxY = std::max(SubReportMaxY, sub->CurY);
            if (!SubReportDone[i]) finished = false;
            if (MasterTerminated()) return false;
        }
        SubReportsStarted = true;
        rpCurPage = page;
        rpCurBand = this;
        if (finished) {
            for (std::size_t i = SubReportStart; i < Objects.size(); ++i)
                if (TrpPage* sub = SubReportPage(Objects[i])) {
                    sub->Actions.clear();
                    sub->ReplayPos = 0;
                }
            page->CurY = SubReportMaxY;
            return false;
        }
        if (page->IsSubReportPage) {
            page->PendingSubReports = this;
            return true;
        }
        page->NewPage();
        SubReportMaxY = page->CurY;
    }
}

void TrpBand::ShiftObjectsBelow(TrpView* view, int32_t growth)
{
    for (TrpView* v : Objects)
        if (v != view && v->Selected && v->Top >= view->Top + view->Height - growth &&
            v->Left < view->Left + view->Width && v->Left + v->Width > view->Left)
            v->Top += growth;
}

bool TrpBand::HasCrossObjects() const
{
    for (const TrpView* v : Objects)
        if (v->Parent && v->Parent != this && v->Parent->IsCrossBand()) return true;
    return false;
}

void TrpBand::DrawCross(TrpBand* cross, int32_t atX)
{
    for (TrpView* v : Objects) {
        if (v->Parent != cross) continue;
        const int32_t left = v->Left;
        v->Left += atX;
        v->Parent = this;
        DrawObject(v);
        v->Parent = cross;
        v->Left = left;
    }
}

void TrpBand::CrossPageOverflow(int32_t& atX)
{
    TrpPage* page = Parent;
    TrpEMFPages* pages = rpCurReport->EMFPages;
    atX = page->LeftMargin();
    ++rpPageNo;
    if (rpPageNo >= pages->GetCount()) {
        // A page to the right of this one: its overlay and page header, laid
        // out from the top without moving the rows being formed.
        const int32_t curY = page->CurY;
        pages->Add(page);
        page->ShowBand(page->Bands[btOverlay]);
        TrpBand* header = page->Bands[btPageHeader];
        if ((header->Flags & flOnFirstPage) || rpPageNo > 0) {
            page->CurY = page->TopMargin();
            page->ShowBand(header);
        }
        page->CurY = curY;
        rpCurPage = page;
        rpCurBand = this;
    }
    TrpBand* crossHeader = page->Bands[btCrossHeader];
    if (crossHeader->View && (crossHeader->Flags & flShowOnAllPages)) {
        DrawCross(crossHeader, atX);
        atX += crossHeader->dx;
    }
}

void TrpBand::DrawCrossCells()
{
    TrpPage* page = Parent;
    TrpBand* header = page->Bands[btCrossHeader];
    TrpBand* data = page->Bands[btCrossData];
    TrpBand* footer = page->Bands[btCrossFooter];
    const int32_t savedPageNo = rpPageNo;
    const bool savedDrawing = rpDrawingCross;
    rpDrawingCross = true;
    page->ColPos = 1;
    if (rpCurReport->OnBeginColumn) rpCurReport->OnBeginColumn(this);
    int32_t atX = header->View ? header->x : data->x;
    if (header->View) {
        DrawCross(header, atX);
        atX = header->x + header->dx;
    }
    TrpDataset* ds = CrossDataSet ? CrossDataSet : data->DataSet;
    if (data->View && ds) {
        for (ds->First(); !ds->Eof() && !MasterTerminated(); ds->Next()) {
            int32_t width = data->dx;
            if (rpCurReport->OnPrintColumn) rpCurReport->OnPrintColumn(page->ColPos, width);
            if (atX + width > page->RightMargin()) CrossPageOverflow(atX);
            DrawCross(data, atX);
            if (IsDataBand())
                rpAggregateInto(page, {btPageFooter, btMasterFooter, btDetailFooter, btSubDetailFooter, btGroupFooter,
                                       btReportSummary});
            atX += width;
            ++page->ColPos;
        }
    }
    if (footer->View) {
        if (atX + footer->dx > page->RightMargin()) CrossPageOverflow(atX);
        DrawCross(footer, atX);
    }
    rpDrawingCross = savedDrawing;
    rpPageNo = savedPageNo;
}

void TrpBand::DrawPageBreak()
{
    for (TrpView* v : Objects) {
        v->OriginalRect[0] = v->Left;
        v->OriginalRect[1] = v->Top;
        v->OriginalRect[2] = v->Width;
        v->OriginalRect[3] = v->Height;
        v->Selected = 1;   // not yet output
    }
    const int32_t height = CalculatedHeight >= 0 ? CalculatedHeight : dy;
    if (!CheckPageBreak(y, height, true) || Parent->BreakDepth > 0 || Typ == btColumnFooter) {
        DrawObjects();
        Parent->CurY = y + height;
    } else {
        for (std::size_t i = 0; i < Objects.size(); ++i)
            if (auto* m = dynamic_cast<TrpMemoView*>(Objects[i])) {
                m->ActualHeight = 0;
                // A stretched band has already stretched the memo to the
                // band: its growth counts from the designed height.
                const int32_t designHeight = i < FDesignHeights.size() ? FDesignHeights[i] : m->Height;
                m->Height = m->CalcHeight();   // leaves the laid-out lines in Memo1
                m->DrawMode = 2;
                // What lies below the memo moves down by the memo's growth.
                if (m->Height > designHeight) ShiftObjectsBelow(m, m->Height - designHeight);
            }
        // The piece of an object that a whole page takes, from its top to b;
        // the object ends there once its text is all out (a piece that took
        // a line taller than the page may have taken all of it).
        const auto pieceOfPage = [this](TrpView* v, TrpStretcheable* s, int32_t b) {
            const int32_t t = v->Top, h = v->Height;
            v->Top = 0;
            v->Height = b + 1;
            s->DrawMode = 3;
            DrawObject(v);
            if (s->RemainHeight() == 0) {
                v->Selected = 0;
            } else {
                v->Top = t;
                v->Height = h;
            }
        };
        int32_t used = 0;
        for (;;) {
            if (MasterTerminated()) break;
            const int32_t b = Parent->CurBottomY - Parent->BandHeight(btColumnFooter) - y - 2;
            bool remaining = false;
            for (TrpView* v : Objects) {
                if (!v->Selected) continue;
                auto* s = dynamic_cast<TrpStretcheable*>(v);
                const int32_t bottom = v->Top + v->Height;
                if (v->Top >= 0 && v->Top <= b && bottom <= b) {
                    DrawObject(v);
                    v->Selected = 0;
                } else if (v->Top >= 0 && v->Top <= b) {
                    if (s && b - v->Top + 1 > s->MinHeight()) {
                        const int32_t h = v->Height;
                        v->Height = b - v->Top + 1;
                        s->DrawMode = 3;
                        DrawObject(v);
                        s->ActualHeight += v->Height;
                        // A piece that took a line taller than the page may
                        // have taken the whole text: the object ends here.
                        if (s->RemainHeight() == 0) v->Selected = 0;
                        else v->Height = h;
                    } else if (!s && v->Selected == 2) {
                        // Moved to a piece of its own once and still too
                        // tall: placed there, cut to the page.
                        DrawObject(v);
                        v->Selected = 0;
                    } else if (!s) {
                        v->Top = b + 1;   // whole, at the top of the next piece
                        v->Selected = 2;
                    }
                } else if (v->Top < 0 && bottom > b) {
                    if (s) pieceOfPage(v, s, b);
                } else if (v->Top < 0) {
                    const int32_t rest = s ? s->RemainHeight() : 0;
                    if (s && rest + 2 * v->gapy + 1 > b + 1 && s->MinHeight() + 2 * v->gapy <= b) {
                        // What is left is taller than this page (the pieces
                        // before took whole lines only, or a line taller than
                        // a page): this page takes what fits and the next the
                        // rest, instead of running past the page's bottom.
                        pieceOfPage(v, s, b);
                    } else if (s) {
                        const int32_t t = v->Top, h = v->Height;
                        v->Top = 0;
                        v->Height = rest + 2 * v->gapy + 1;
                        s->DrawMode = 3;
                        DrawObject(v);
                        const int32_t growth = v->Height - (h + t);
                        v->Top = t;
                        v->Height = h;
                        if (growth > 0) ShiftObjectsBelow(v, growth);
                        used = std::max(used, rest + 2 * v->gapy + 1);
                        v->Selected = 0;
                    } else {
                        v->Selected = 0;
                    }
                }
                if (v->Selected) remaining = true;
                else used = std::max(used, v->Top + v->Height);
            }
            if (!remaining) break;
            for (TrpView* v : Objects) v->Top -= b;
            used = 0;
            Parent->NewColumn(this);
            y = Parent->CurY;
        }
        Parent->CurY = y + used;
    }
    for (TrpView* v : Objects) {
        v->Left = v->OriginalRect[0];
        v->Top = v->OriginalRect[1];
        v->Width = v->OriginalRect[2];
        v->Height = v->OriginalRect[3];
        v->Selected = 0;
        if (auto* s = dynamic_cast<TrpStretcheable*>(v)) s->DrawMode = 0;
    }
}

void TrpBand::DoDraw()
{
    if (Objects.empty()) return;
    const int32_t designY = y;
    if (!IsFixedType(Typ)) y = Parent->CurY;
    if (Stretched) {
        const int32_t a = CalculatedHeight >= 0 ? CalculatedHeight : CalcHeight();
        if (a > dy) StretchObjects(a);
        if (!PageBreak) {
            CheckPageBreak(y, a, false);
            y = Parent->CurY;
            DrawObjects();
            if (Typ != btPageFooter && HasCrossObjects()) DrawCrossCells();
            if (!FSubReportsTookOver) Parent->CurY += a;
        } else {
            DrawPageBreak();
        }
        for (std::size_t i = 0; i < Objects.size() && i < FDesignHeights.size(); ++i) Objects[i]->Height = FDesignHeights[i];
    } else {
        if (!IsFixedType(Typ) && !PageBreak) CheckPageBreak(y, dy, false);
        if (!IsFixedType(Typ)) y = Parent->CurY;
        if (PageBreak) {
            CalculatedHeight = dy;
            DrawPageBreak();
        } else {
            DrawObjects();
            if (Typ != btPageFooter && HasCrossObjects()) DrawCrossCells();
            if (!IsFixedType(Typ) && !FSubReportsTookOver) Parent->CurY += dy;
        }
    }
    y = designY;
    if (IsDataBand())
        rpAggregateInto(Parent, {btPageFooter, btMasterFooter, btDetailFooter, btSubDetailFooter, btGroupFooter,
                                 btReportSummary});
}

void TrpBand::Draw()
{
    if (IsDataBand() && DataSet && Next && !Next->DataSet) {
        // The bands after it in the chain have no source of their own: they
        // print with this one, one below the other.
        for (TrpBand* b = this; b; b = b->Next) {
            b->CalculatedHeight = b->StretchedHeight();
            b->DoDraw();
        }
        return;
    }
    DoDraw();
}

bool TrpBand::Show()
{
    // An expression or script of the band that cannot be evaluated (a
    // stretched height, a group condition, the band's script) stops the build
    // like an object's error does; the loops above end on the terminated
    // switch.
    try {
        return DoShow();
    } catch (const std::exception& e) {
        rpRecordError(View, e.what());
        return false;
    }
}

bool TrpBand::DoShow()
{
    TrpPage* page = Parent;
    rpCurView = View;
    rpCurBand = this;
    rpAggrBand = this;
    rpCurPage = page;
    CalculatedHeight = -1;
    FSubReportsPending = false;
    ForceNewPage = ForceNewColumn = false;
    if (rpCurReport && rpCurReport->OnBeginBand) rpCurReport->OnBeginBand(this);
    if (rpLanguage.RunScript) rpLanguage.RunScript(Script);
    if (page->BreakDepth > 0) {
        // A header asking for a new page while a page starts.
    } else if (ForceNewPage) {
        page->CurColumn = page->ColCount - 1;
        page->NewColumn(this);
    } else if (ForceNewColumn) {
        page->NewColumn(this);
    }
    bool notFit = false;
    if (Visible) {
        if (Typ == btColumnHeader) page->ColumnTopY = page->CurY;
        if (Typ == btPageFooter) y = page->CurBottomY;
        if (!Objects.empty()) {
            if (!IsFixedType(Typ)) {
                const int32_t h = CalcHeight();
                if (page->CurY + h > page->CurBottomY && !PageBreak) {
                    if (page->IsSubReportPage) {
                        // Shown again on the next piece, unless this piece
                        // is as empty as the next one would be.
                        notFit = page->CurY > page->FreshY;
                    } else {
                        CheckPageBreak(page->CurY, 10000, false);
                        notFit = true;
                    }
                }
            }
            if (!(notFit && page->IsSubReportPage)) {
                if (IsDataBand()) page->ClearPrinted(DataSet);
                Draw();
                if (!IsDataBand() && Typ != btGroupHeader && NewPageAfter) page->NewPage();
            }
        }
    } else if (IsDataBand()) {
        rpAggregateInto(page, {btPageFooter, btMasterFooter, btDetailFooter, btSubDetailFooter, btGroupFooter,
                               btReportSummary});
    }
    if (!IsReShow) {
        if (Typ != btPageFooter || rpPageNo == rpCurReport->EMFPages->GetCount() - 1) InitValues();
    }
    if (rpCurReport && rpCurReport->OnEndBand) rpCurReport->OnEndBand(this);
    return notFit || FSubReportsPending;
}

void TrpBand::DoAggregate()
{
    // Each entry's flag follows the last "=" of its line: its key may hold
    // others.
    for (int i = 0; i < Values->GetCount(); ++i) {
        std::string line = Values->Get(i);
        const auto eq = line.rfind('=');
        if (eq != std::string::npos && eq + 1 < line.size()) {
            line[eq + 1] = '0';
            Values->Put(i, line);
        }
    }
    const bool visible = Visible;
    Visible = false;
    TrpBand* savedAggr = rpAggrBand;
    rpAggrBand = this;
    for (TrpView* v : Objects)
        if (auto* m = dynamic_cast<TrpMemoView*>(v)) {
            rpCurView = m;
            m->ExpandMemo();
        }
    rpAggrBand = savedAggr;
    Visible = visible;
    ++Count;
}

void TrpBand::InitValues()
{
    if (Typ == btGroupHeader) {
        for (TrpBand* g = this; g; g = g->Next) {
            if (g->FooterBand) {
                g->FooterBand->Values->Clear();
                g->FooterBand->Count = 0;
            }
            g->LastGroupValue = g->GroupValue();
        }
        return;
    }
    Values->Clear();
    Count = 0;
}

Variant TrpBand::GroupValue()
{
    if (!rpLanguage.Calc) return Variant();
    try {
        return rpLanguage.Calc(GroupCondition);
    } catch (const std::exception& e) {
        rpRecordError(View, "[" + GroupCondition + "]: " + e.what());
        return Variant();
    }
}

void rpAggregateInto(TrpPage* page, std::initializer_list<TrpBandType> types)
{
    TrpBand* curBand = rpCurBand;
    for (TrpBandType t : types)
        for (TrpBand* b = page->Bands[t]; b; b = b->Next)
            if (!b->Objects.empty()) b->DoAggregate();
    rpCurBand = curBand;
    rpAggrBand = curBand;
}

// ---------------------------------------------------------------------------
// TrpPage

TrpPage::TrpPage(int32_t paperSize, int32_t paperWidth, int32_t paperHeight, uint8_t orientation)
{
    ChangePaper(paperSize, paperWidth, paperHeight, orientation);
}

TrpPage::~TrpPage()
{
    Clear();
    DoneReport();
    // The engine's current page never outlives the page.
    if (rpCurPage == this) rpCurPage = nullptr;
}

void TrpPage::ChangePaper(int32_t paperSize, int32_t paperWidth, int32_t paperHeight, uint8_t orientation)
{
    TrpPrinter* p = rpGlobalPrinter();
    try {
        p->SetPrinterInfo(paperSize, paperWidth, paperHeight, orientation);
        p->FillPrinterInfo(PrnInfo);
    } catch (const Exception&) {
        p->SetPrinterInfo(rpCustomPaper, paperWidth, paperHeight, orientation);
        p->FillPrinterInfo(PrnInfo);
    }
    PaperSize = p->PaperSize;
    PaperWidth = p->PaperWidth;
    PaperHeight = p->PaperHeight;
    Orientation = p->Orientation;
}

void TrpPage::Clear()
{
    for (TrpView* v : Objects) delete v;
    Objects.clear();
}

void TrpPage::Delete(int index)
{
    delete Objects.at(index);
    Objects.erase(Objects.begin() + index);
}

int TrpPage::FindObjectByID(int32_t id) const
{
    for (std::size_t i = 0; i < Objects.size(); ++i)
        if (Objects[i]->ID == id) return static_cast<int>(i);
    return -1;
}

TrpView* TrpPage::FindObject(const std::string& name) const
{
    for (TrpView* v : Objects)
        if (AnsiSameText(v->Name, name)) return v;
    return nullptr;
}

TrpView* TrpPage::FindRTObject(const std::string& name) const
{
    for (TrpView* v : RTObjects)
        if (AnsiSameText(v->Name, name)) return v;
    return nullptr;
}

int32_t TrpPage::TopMargin() const
{
    if (!UseMargins) return 0;
    return Margins[1] != 0 ? Margins[1] : PrnInfo.OfsY;
}

int32_t TrpPage::LeftMargin() const
{
    if (!UseMargins) return 0;
    return Margins[0] != 0 ? Margins[0] : PrnInfo.OfsX;
}

int32_t TrpPage::RightMargin() const
{
    if (!UseMargins) return PrnInfo.PPgWidth;
    return Margins[2] != 0 ? PrnInfo.PPgWidth - Margins[2] : PrnInfo.OfsX + PrnInfo.PrnPgWidth;
}

int32_t TrpPage::BottomMargin() const
{
    int32_t m;
    if (!UseMargins)
        m = PrnInfo.PPgHeight;
    else
        m = Margins[3] != 0 ? PrnInfo.PPgHeight - Margins[3] : PrnInfo.OfsY + PrnInfo.PrnPgHeight;
    if (rpDocMode == dmPrinting) m -= BandHeight(btPageFooter);
    return m;
}

int32_t TrpPage::BandHeight(TrpBandType type) const
{
    const TrpBand* b = Bands[type];
    return b && !b->Objects.empty() ? b->dy : 0;
}

void TrpPage::DoneReport()
{
    for (TrpBand*& first : Bands) {
        for (TrpBand* b = first; b;) {
            TrpBand* next = b->Next;
            delete b;
            b = next;
        }
        first = nullptr;
    }
    for (TrpView* v : RTObjects) {
        rpNotifyList.erase(std::remove(rpNotifyList.begin(), rpNotifyList.end(), v), rpNotifyList.end());
        delete v;
    }
    RTObjects.clear();
    IsBuilt = false;
}

void TrpPage::InitReport()
{
    DoneReport();
    rpCurPage = this;
    for (int t = 0; t < rpBandTypeCount; ++t) Bands[t] = new TrpBand(static_cast<TrpBandType>(t), this);
    CreateRuntimeObjects();
    PlaceCrossBands();
    for (int t = 0; t <= btGroupFooter; ++t) ChainBands(t);
    for (TrpView* o : RTObjects)
        if (o->Selected && !o->Parent) {
            o->Parent = Bands[btNone];
            o->Selected = 0;
            Bands[btNone]->Objects.push_back(o);
        }
    LinkHeadersAndFooters();
    InitCrossDataSources();
    if (ColCount < 1) ColCount = 1;
    ColWidth = (RightMargin() - LeftMargin()) / ColCount;
    IsBuilt = true;
    ColPos = 1;
    CurPosition = 1;
}

// The run-time copies of the page's objects, their scripts compiled, none
// yet given to a band.
void TrpPage::CreateRuntimeObjects()
{
    for (TrpView* d : Objects) {
        TrpView* v = rpCreateViewObject(d->Typ, d->ViewClassName());
        if (!v) continue;
        v->Assign(d);
        v->IsPrepared = true;
        RTObjects.push_back(v);
        if (v->Flags & flNotifyOnMemoPrint) rpNotifyList.push_back(v);
    }
    for (TrpView* v : RTObjects) {
        v->Selected = v->Typ == otBand ? 0 : 1;   // 1: not yet given to a band
        v->Parent = nullptr;
        PrepareObjectScript(v, v->Script);
        if (auto* s = dynamic_cast<TrpSubReportView*>(v); s && rpCurReport && s->SubPage >= 0 &&
                                                           s->SubPage < rpCurReport->Pages->GetCount())
            rpCurReport->Pages->GetPage(s->SubPage)->IsSubReportPage = true;
    }
}

void TrpPage::ConfigureBand(TrpBand* b, TrpBandView* bv) const
{
    b->Memo->Assign(bv->Memo);
    b->Script->Assign(bv->Script);   // compiled with the other objects
    b->View = bv;
    b->Flags = bv->Flags;
    b->Visible = bv->Visible;
    b->Stretched = bv->Flags & flStretched;
    b->PrintIfSubsetEmpty = bv->Flags & flPrintIfDetailEmpty;
    b->NewPageAfter = !IsSubReportPage && (bv->Flags & flForceNewPage);
    b->PageBreak = !IsSubReportPage && (bv->Flags & flBreaked);
}

// Cross bands take their horizontal extent; their objects stay available to
// the horizontal bands.
void TrpPage::PlaceCrossBands()
{
    for (TrpView* v : RTObjects) {
        auto* bv = dynamic_cast<TrpBandView*>(v);
        if (!bv || bv->GetBandType() < btCrossHeader || bv->GetBandType() > btCrossFooter) continue;
        TrpBand* b = Bands[bv->GetBandType()];
        ConfigureBand(b, bv);
        b->x = bv->Left;
        b->dx = bv->Width;
        b->InitDataSource(bv->FormatStr);
        // Objects inside it horizontally become its cells; they stay
        // unassigned so that the horizontal band they lie on takes them too.
        for (TrpView* o : RTObjects)
            if (o->Selected && !o->Parent && o->Left >= b->x && b->x + b->dx >= o->Left + o->Width) {
                o->Parent = b;
                o->Left -= b->x;
                b->Objects.push_back(o);
            }
    }
}

// The bands of one horizontal type, each with the objects lying on it,
// chained from top to bottom.
void TrpPage::ChainBands(int t)
{
    std::vector<TrpBand*> chain;
    for (TrpView* v : RTObjects) {
        auto* bv = dynamic_cast<TrpBandView*>(v);
        if (!bv || bv->GetBandType() != t) continue;
        TrpBand* b = chain.empty() ? Bands[t] : new TrpBand(static_cast<TrpBandType>(t), this);
        ConfigureBand(b, bv);
        b->y = bv->Top;
        b->dy = bv->Height;
        rpCurBand = b;
        b->InitDataSource(bv->FormatStr);
        for (TrpView* o : RTObjects) {
            if (!o->Selected || o->Parent || o->Typ == otSubReport) continue;
            if (b->y <= o->Top && o->Top <= b->y + b->dy) {
                o->Parent = b;
                o->Top -= b->y;
                o->Selected = 0;
                b->Objects.push_back(o);
            }
        }
        // Cross cells on this band, then its sub-reports.
        for (TrpView* o : RTObjects)
            if (o->Selected && o->Parent && o->Parent->IsCrossBand() && b->y <= o->Top &&
                o->Top <= b->y + b->dy) {
                o->Top -= b->y;
                o->Selected = 0;
                b->Objects.push_back(o);
            }
        for (TrpView* o : RTObjects)
            if (o->Selected && !o->Parent && o->Typ == otSubReport && b->y <= o->Top &&
                o->Top <= b->y + b->dy) {
                o->Parent = b;
                o->Top -= b->y;
                o->Selected = 0;
                b->Objects.push_back(o);
            }
        chain.push_back(b);
    }
    std::stable_sort(chain.begin(), chain.end(), [](TrpBand* a, TrpBand* b) { return a->y < b->y; });
    for (std::size_t i = 0; i < chain.size(); ++i) {
        chain[i]->Prev = i ? chain[i - 1] : nullptr;
        chain[i]->Next = i + 1 < chain.size() ? chain[i + 1] : nullptr;
    }
    if (!chain.empty()) {
        Bands[t] = chain.front();
        chain.front()->LastBand = chain.back();
    }
}

// The header and footer of each data level, and group headers paired from
// the innermost with group footers from the first.
void TrpPage::LinkHeadersAndFooters()
{
    for (int level = 0; level < 3; ++level) {
        const int header = btMasterHeader + 3 * level, data = header + 1, footer = header + 2;
        for (TrpBand* h = Bands[header]; h; h = h->Next) {
            if (!h->View) continue;
            for (TrpBand* d = Bands[data]; d; d = d->Next)
                if (d->View && d->y >= h->y + h->dy) {
                    if (!d->HeaderBand) d->HeaderBand = h;
                    break;
                }
        }
        for (TrpBand* f = Bands[footer]; f; f = f->Next) {
            if (!f->View) continue;
            TrpBand* found = nullptr;
            for (TrpBand* d = Bands[data]; d; d = d->Next)
                if (d->View && d->y + d->dy <= f->y) found = d;
            if (!found)
                for (TrpBand* d = Bands[data]; d; d = d->Next)
                    if (d->View) found = d;
            if (found && !found->FooterBand) found->FooterBand = f;
        }
    }
    std::vector<TrpBand*> headers, footers;
    for (TrpBand* b = Bands[btGroupHeader]; b; b = b->Next)
        if (b->View) headers.push_back(b);
    for (TrpBand* b = Bands[btGroupFooter]; b; b = b->Next)
        if (b->View) footers.push_back(b);
    for (std::size_t i = 0; i < headers.size() && i < footers.size(); ++i)
        headers[headers.size() - 1 - i]->FooterBand = footers[i];
}

// The cross data band's text may give horizontal bands their own cross
// source: "Name=source;" pairs.
void TrpPage::InitCrossDataSources()
{
    TrpBand* cross = Bands[btCrossData];
    if (!cross->View || cross->View->FormatStr.find(';') == std::string::npos) return;
    const std::string& text = cross->View->FormatStr;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(start, end - start);
        start = end + 1;
        const std::size_t eq = pair.find('=');
        if (eq == std::string::npos || eq + 1 >= pair.size()) continue;
        for (int t = btMasterHeader; t <= btGroupFooter; ++t)
            for (TrpBand* b = Bands[t]; b; b = b->Next)
                if (b->View && !b->CrossDataSet && AnsiSameText(b->View->Name, pair.substr(0, eq)))
                    b->InitCrossDataSource(pair.substr(eq + 1));
    }
}

bool TrpPage::ShowBand(TrpBand* band)
{
    if (!band) return false;
    if (Recording) {
        RecordBand(band, rpActionShow);
        // The data loop tests for group changes while it records, on the
        // records as they are then: each header's value is taken now, as
        // showing it takes it (a group broke at every record after the
        // first change).
        if (band->Typ == btGroupHeader && !band->IsReShow) band->LastGroupValue = band->GroupValue();
        return false;
    }
    return band->Show();
}

void TrpPage::RecordBand(TrpBand* band, int action)
{
    Actions.push_back({band, action});
}

bool TrpPage::ReplayActions()
{
    while (ReplayPos < Actions.size()) {
        const TrpAction a = Actions[ReplayPos];
        if (a.Action == rpActionShow) {
            bool notFit;
            if (PendingSubReports) {
                TrpBand* pending = PendingSubReports;
                PendingSubReports = nullptr;
                notFit = pending->DoSubReports();
            } else {
                notFit = a.Band->Show();
            }
            // The band that did not fit is shown again on the next piece.
            if (notFit) return true;
        } else if (a.Action == rpActionRestartLine) {
            a.Band->LineNo = 1;
        } else if (a.Action == rpActionFirst) {
            a.Band->DataSet->First();
            StartedRun(a.Band->DataSet);
            a.Band->LineNo = 1;
        } else if (a.Action == rpActionToGroupEnd) {
            a.Band->AfterNext = a.Band->DataSet->Mark();
            a.Band->DataSet->GotoMark(a.Band->BeforeNext);
        } else if (a.Action == rpActionFromGroupEnd) {
            a.Band->DataSet->GotoMark(a.Band->AfterNext);
        } else if (a.Action == rpActionSkip) {
            a.Band->BeforeNext = a.Band->DataSet->Mark();
            a.Band->DataSet->Next();
        } else {
            a.Band->BeforeNext = a.Band->DataSet->Mark();
            a.Band->DataSet->Next();
            ++CurPosition;
            ++a.Band->LineThrough;
            ++a.Band->LineNo;
        }
        ++ReplayPos;
    }
    Actions.clear();
    ReplayPos = 0;
    return false;
}

void TrpPage::ShowPageFooters()
{
    CurColumn = 0;
    XAdjust = LeftMargin();
    TrpBand* footer = Bands[btPageFooter];
    TrpEMFPages* pages = rpCurReport->EMFPages;
    if (rpPageNo > 0 || (footer->Flags & flOnFirstPage)) {
        for (int i = rpPageNo; i < pages->GetCount(); ++i) {
            if (rpAppendPage && LastFooterDone) continue;
            if (rpCurReport->OnEndPage) rpCurReport->OnEndPage(i);
            if (rpMasterReport && rpMasterReport != rpCurReport && rpMasterReport->OnEndPage)
                rpMasterReport->OnEndPage(i);
            rpPageNo = i;
            ShowBand(footer);
        }
    }
    rpPageNo = pages->GetCount();
}

namespace {

struct TBreakScope {
    explicit TBreakScope(TrpPage* page) : Page(page) { ++Page->BreakDepth; }
    ~TBreakScope() { --Page->BreakDepth; }
    TrpPage* Page;
};


}  // namespace

void TrpPage::NewPage(TrpDataset* source, const TrpRecordMark* ended)
{
    if (gOutputCount == gOutputAtLastPage) {
        if (++gPagesWithoutOutput > MaxPagesWithoutOutput) {
            rpRecordError(nullptr, "The report adds pages without printing anything on them");
            return;
        }
    } else {
        gPagesWithoutOutput = 0;
    }
    gOutputAtLastPage = gOutputCount;
    if (rpCurReport) rpCurReport->UpdateProgress(rpPageNo + 1);
    if (MasterTerminated()) return;
    TBreakScope scope(this);
    OnPrintedRecord(
        [this] {
            if (!FColumnFooterDone) ShowBand(Bands[btColumnFooter]);
            ShowPageFooters();
        },
        source, ended);
    CurBottomY = BottomMargin();
    rpCurReport->EMFPages->Add(this);
    rpAppendPage = false;
    ShowBand(Bands[btOverlay]);
    CurY = TopMargin();
    ShowBand(Bands[btPageHeader]);
    ShowBand(Bands[btColumnHeader]);
    FreshY = CurY;
}

void TrpPage::NewColumn(TrpBand* band)
{
    if (MasterTerminated()) return;
    TBreakScope scope(this);
    if (CurColumn < ColCount - 1) {
        if (!FColumnFooterDone) OnPrintedRecord([this] { ShowBand(Bands[btColumnFooter]); });
        ++CurColumn;
        XAdjust += ColWidth + ColGap;
        CurY = ColumnTopY;
        ShowBand(Bands[btColumnHeader]);
    } else {
        NewPage();
    }
    // Headers marked to show on all pages come again.
    for (TrpBand* g = Bands[btGroupHeader]; g && g != band; g = g->Next)
        if (g->View && (g->Flags & flShowOnAllPages)) {
            g->IsReShow = true;
            ShowBand(g);
            g->IsReShow = false;
        }
    if (band && band->IsDataBand() && band->HeaderBand && (band->HeaderBand->Flags & flShowOnAllPages)) {
        band->HeaderBand->IsReShow = true;
        ShowBand(band->HeaderBand);
        band->HeaderBand->IsReShow = false;
    }
    FreshY = CurY;
}

void TrpPage::OutputStack()
{
    for (TrpBand* b : FStack)
        if (!b->Objects.empty()) ShowBand(b);
    FStack.clear();
}

void TrpPage::ShowGroupChange(TrpBand* data, bool atEnd, const TrpRecordMark& last)
{
    TrpBand* changed = nullptr;
    TrpBand* first = Bands[btGroupHeader];
    if (atEnd) {
        changed = first;
    } else {
        for (TrpBand* g = first; g; g = g->Next) {
            const Variant v = g->GroupValue();
            if (MasterTerminated()) return;
            if (v != g->LastGroupValue) {
                changed = g;
                break;
            }
        }
    }
    if (!changed) return;
    // The footers show the group that ends: its last record, not the next
    // group's first one that the source has moved on to.
    // A recorded page does so when its actions are replayed.
    // A detail's source goes back to the last record it printed too, not
    // the one past the group's last detail that it has moved on to.
    TrpDataset* ds = data->DataSet;
    const auto showFooters = [&] {
        if (data->FooterBand) ShowBand(data->FooterBand);
        for (TrpBand* g = first->LastBand ? first->LastBand : first; g && g != changed; g = g->Prev) {
            if (g->FooterBand) ShowBand(g->FooterBand);
            g->LineNo = 0;
        }
        if (changed->FooterBand) ShowBand(changed->FooterBand);
    };
    if (Recording) {
        RecordBand(data, rpActionToGroupEnd);
        showFooters();
        RecordBand(data, rpActionFromGroupEnd);
    } else {
        OnPrintedRecord(showFooters, ds, &last);
    }
    if (atEnd) return;
    if (changed->NewPageAfter) NewPage(ds, &last);
    for (TrpBand* g = changed; g; g = g->Next) {
        ++g->LineNo;
        ++g->LineThrough;
        ShowBand(g);
    }
    if (data->HeaderBand) ShowBand(data->HeaderBand);
    data->LineNo = 1;
    if (Recording) RecordBand(data, rpActionRestartLine);
    // Headers of the new group that went on to a page of their own: that
    // page holds nothing of the record printed before them, and its footers
    // show the record the headers were printed on.
    if (rpCurReport)
        std::erase_if(FPrinted, [&](const TPrinted& p) {
            return p.Source == ds && p.Pages < rpCurReport->EMFPages->GetCount();
        });
}

void TrpPage::DoLoop(int level)
{
    const int dataType = btMasterData + 3 * (level - 1);
    for (TrpBand* b = Bands[dataType]; b && b->DataSet; b = b->Next) {
        TrpDataset* ds = b->DataSet;
        FLoopSources.resize(static_cast<std::size_t>(level - 1));
        FLoopSources.push_back(ds);
        ds->First();
        StartedRun(ds);
        if (Recording)
            RecordBand(b, rpActionFirst);
        else
            b->LineNo = 1;
        for (TrpBand* g = Bands[btGroupHeader]; g; g = g->Next) g->LineNo = g->LineThrough = 0;
        if (ds->Eof()) continue;
        const bool groups = level == 1 && FHasGroups;
        if (groups)
            for (TrpBand* g = Bands[btGroupHeader]; g; g = g->Next) {
                ++g->LineNo;
                ++g->LineThrough;
                ShowBand(g);
            }
        if (b->HeaderBand) FStack.push_back(b->HeaderBand);
        if (b->FooterBand) b->FooterBand->InitValues();
        bool anyOutput = false;
        while (!ds->Eof() && !MasterTerminated()) {
            if (rpCurReport) rpCurReport->ProcessMessages();
            if (MasterTerminated()) break;
            FStack.push_back(b);
            bool output = true;
            if (level >= FMaxLevel) {
                OutputStack();
            } else {
                DoLoop(level + 1);
                if (!FStack.empty()) {
                    if (b->PrintIfSubsetEmpty) {
                        OutputStack();
                    } else {
                        FStack.pop_back();
                        output = false;
                    }
                }
            }
            const TrpRecordMark last = ds->Mark();
            ds->Next();
            if (output && !Recording) {
                // Until the next record prints, a page that ends shows its
                // footers on this one, and so do the footers after the
                // data once it has ended.
                SetPrinted(ds, last);
            }
            // The record counts move on before a group change, which
            // restarts the record number of the group's first record.
            if (output) {
                anyOutput = true;
                if (Recording) {
                    RecordBand(b, rpActionNext);
                } else {
                    ++CurPosition;
                    ++b->LineThrough;
                    ++b->LineNo;
                }
            } else if (Recording) {
                // The replay passes the record too, uncounted: it showed
                // the bands after it on this record.
                RecordBand(b, rpActionSkip);
            }
            if (groups) ShowGroupChange(b, ds->Eof(), last);
            if (output && !ds->Eof() && b->NewPageAfter) NewPage(ds, &last);
        }
        if (!FStack.empty()) {
            FStack.pop_back();
        } else if (b->FooterBand && !(groups && anyOutput)) {
            // With groups the end of the data has shown the footer already.
            OnPrintedRecord([this, b] { ShowBand(b->FooterBand); });
        }
    }
}

void TrpPage::FormPage()
{
    FPrinted.clear();   // no record printed yet
    FColumnFooterDone = false;
    if (Recording) {
        // A sub-report page only records its title and data loop.
        ShowBand(Bands[btReportTitle]);
        FormDataLoop();
        return;
    }
    TrpEMFPages* pages = rpCurReport->EMFPages;
    if (rpAppendPage && SavedCurY == SavedCurBottomY) {
        rpAppendPage = false;
        LastFooterDone = false;
        rpPageNo = pages->GetCount();
    }
    CurBottomY = rpAppendPage && LastFooterDone ? SavedCurBottomY : BottomMargin();
    CurColumn = 0;
    XAdjust = LeftMargin();
    FreshY = TopMargin();
    gPagesWithoutOutput = 0;
    if (rpAppendPage) {
        CurY = SavedCurY;
    } else {
        pages->Add(this);
        CurY = TopMargin();
        ShowBand(Bands[btOverlay]);
        ShowBand(Bands[btNone]);
    }
    const int32_t pagesBefore = pages->GetCount();
    ShowBand(Bands[btReportTitle]);
    if (pages->GetCount() == pagesBefore) {
        if (Bands[btPageHeader]->Flags & flOnFirstPage) ShowBand(Bands[btPageHeader]);
        ShowBand(Bands[btColumnHeader]);
        // A page without a title has no more room after its headers than
        // the next one: a band that does not fit here fits on none.
        if (!rpAppendPage && Bands[btReportTitle]->Objects.empty()) FreshY = CurY;
    }
    FormDataLoop();
    if (IsSubReportPage) {
        FPrinted.clear();
        return;
    }
    OnPrintedRecord([this] {
        ShowBand(Bands[btColumnFooter]);
        // The data's last column has its footer: a summary that moves on
        // to another page or column does not show it again.
        FColumnFooterDone = true;
        ShowBand(Bands[btReportSummary]);
    });
    FColumnFooterDone = false;
    SavedCurY = CurColumn > 0 ? BottomMargin() : CurY;
    SavedCurBottomY = CurBottomY;
    CurColumn = 0;
    XAdjust = LeftMargin();
    TrpBand* footer = Bands[btPageFooter];
    if ((footer->Flags & flOnLastPage) && !footer->Objects.empty()) {
        OnPrintedRecord([this] { ShowPageFooters(); });
        LastFooterDone = true;
    }
    FPrinted.clear();
    ++rpPageNo;
}

namespace {

// Whether the source's records are those of its master's current record (a
// detail record set linked to its master).
bool FollowsItsMaster(TrpDataset* source)
{
    auto* db = dynamic_cast<TrpDBDataSet*>(source);
    TDataSet* ds = db ? db->GetDataSet() : nullptr;
    return ds && ds->GetDataSource();
}

}  // namespace

std::size_t TrpPage::LevelOf(const TrpDataset* source) const
{
    return static_cast<std::size_t>(std::find(FLoopSources.begin(), FLoopSources.end(), source) -
                                    FLoopSources.begin());
}

void TrpPage::SetPrinted(TrpDataset* source, const TrpRecordMark& mark)
{
    const std::size_t level = LevelOf(source);
    std::erase_if(FPrinted, [&](const TPrinted& p) {
        return p.Source == source ||
               (LevelOf(p.Source) > level && FollowsItsMaster(p.Source) && p.Mark.RecNo < 0);
    });
    for (TPrinted& p : FPrinted)
        if (LevelOf(p.Source) > level && FollowsItsMaster(p.Source)) {
            p.ByPlace = true;
            p.At = -1;
        }
    FPrinted.push_back({source, mark, rpCurReport ? rpCurReport->EMFPages->GetCount() : 0});
}

void TrpPage::StartedRun(TrpDataset* source)
{
    for (TPrinted& p : FPrinted)
        if (p.Source == source && p.ByPlace) p.At = 0;
}

void TrpPage::ClearPrinted(TrpDataset* source)
{
    const std::size_t level = LevelOf(source);
    std::erase_if(FPrinted, [&](const TPrinted& p) {
        return p.Source == source || (LevelOf(p.Source) > level && FollowsItsMaster(p.Source));
    });
}

bool TrpPage::GotoPlace(TrpDataset* source, int32_t place, const TrpRecordMark& counters)
{
    auto* db = static_cast<TrpDBDataSet*>(source);
    TDataSet* ds = db->GetDataSet();
    if (!ds->GetActive()) return false;
    // Counted from where its runs start: the first record, or the one it
    // stood on when the band took it.
    if (place < 0) {
        ds->First();
        place = 0;
    } else {
        db->GotoRangeStart();
    }
    if (ds->MoveBy(place) != place) return false;
    TrpRecordMark mark = source->Mark();
    mark.RecNo = counters.RecNo;
    mark.RangeEnded = counters.RangeEnded;
    source->GotoMark(mark);
    return true;
}

void TrpPage::OnPrintedRecord(const std::function<void()>& show, TrpDataset* source, const TrpRecordMark* ended)
{
    // A source that cannot be taken back to its record, or returned from
    // it, stops the build as a band that fails to show does.
    try {
        std::vector<TPrinted> back = FPrinted;
        if (source && ended) {
            std::erase_if(back, [source](const TPrinted& p) { return p.Source == source; });
            back.push_back({source, *ended});
        }
        // The outermost first, and back in the same order.
        std::stable_sort(back.begin(), back.end(), [this](const TPrinted& a, const TPrinted& b) {
            return LevelOf(a.Source) < LevelOf(b.Source);
        });
        // Where they stand, before any of them moves (a master that moves
        // reads its linked details again).
        std::vector<TrpRecordMark> moved;
        moved.reserve(back.size());
        for (const TPrinted& p : back) moved.push_back(p.Source->Mark());
        // A linked detail found by its place goes back to where it stood by
        // its place too: its master goes back there and reads it again.
        const auto placeOf = [this](const TrpDataset* source) -> int32_t* {
            for (TPrinted& p : FPrinted)
                if (p.Source == source && p.ByPlace) return &p.At;
            return nullptr;
        };
        std::vector<int32_t> stoodAt(back.size(), 0);
        for (std::size_t i = 0; i < back.size(); ++i) {
            const TPrinted& p = back[i];
            if (!p.ByPlace) {
                p.Source->GotoMark(p.Mark);
            } else if (int32_t* at = placeOf(p.Source)) {
                stoodAt[i] = *at;
                if (GotoPlace(p.Source, p.Mark.RecNo, p.Mark)) *at = p.Mark.RecNo;
            }
        }
        show();
        for (std::size_t i = 0; i < back.size(); ++i) {
            if (!back[i].ByPlace) {
                back[i].Source->GotoMark(moved[i]);
                continue;
            }
            GotoPlace(back[i].Source, stoodAt[i], moved[i]);
            if (int32_t* at = placeOf(back[i].Source)) *at = stoodAt[i];
        }
    } catch (const std::exception& e) {
        rpRecordError(nullptr, e.what());
    }
}

void TrpPage::FormDataLoop()
{
    FMaxLevel = 0;
    for (int level = 1; level <= 3; ++level) {
        const int dataType = btMasterData + 3 * (level - 1);
        for (TrpBand* b = Bands[dataType]; b; b = b->Next)
            if (!b->Objects.empty()) FMaxLevel = level;
    }
    FHasGroups = Bands[btGroupHeader]->View != nullptr;
    FStack.clear();
    FLoopSources.clear();
    DoLoop(1);
}

void TrpPage::LoadFromStream(TStream* stream)
{
    const int32_t size = rpReadInt(stream);
    const int32_t width = rpReadInt(stream);
    const int32_t height = rpReadInt(stream);
    for (int32_t& m : Margins) m = rpReadInt(stream);
    const uint8_t orientation = rpReadByte(stream);
    if (rpStreamVersion < rpCurrentStreamVersion) {
        uint8_t skipped[6];
        stream->ReadBuffer(skipped, 6);
    }
    PrintToPrevPage = rpReadBool16(stream);
    UseMargins = rpReadBool16(stream);
    ColCount = rpReadInt(stream);
    ColGap = rpReadInt(stream);
    ChangePaper(size, width, height, orientation);
    CheckLoadedLayout();
}

// The largest page side in design units (about 4.5 m): the designer draws a
// page on a bitmap of its size, so a page stays within 2^28 pixels.
constexpr int32_t rpMaxPageSide = 16384;

void TrpPage::CheckLoadedLayout() const
{
    const std::string fault = LayoutFault();
    if (!fault.empty()) throw EReadError("Stream read error: " + fault);
}

std::string TrpPage::LayoutFault() const
{
    const int32_t width = PrnInfo.PPgWidth, height = PrnInfo.PPgHeight;
    if (width < 0 || width > rpMaxPageSide || height < 0 || height > rpMaxPageSide)
        return "page of " + std::to_string(width) + " x " + std::to_string(height) + " units";
    for (int32_t m : Margins)
        if (m < -rpMaxCoordinate || m > rpMaxCoordinate) return "margin " + std::to_string(m);
    // Every column is at least one unit wide, and no gap is wider than the
    // page, so the columns' positions stay within the page's reach.
    if (ColCount < 0 || ColCount > std::max(1, width))
        return std::to_string(ColCount) + " columns on a page " + std::to_string(width) + " units wide";
    if (ColGap < -width || ColGap > width) return "column gap " + std::to_string(ColGap);
    return "";
}

void TrpPage::SaveToStream(TStream* stream) const
{
    rpWriteInt(stream, PaperSize);
    rpWriteInt(stream, PaperWidth);
    rpWriteInt(stream, PaperHeight);
    for (int32_t m : Margins) rpWriteInt(stream, m);
    rpWriteByte(stream, Orientation);
    rpWriteBool16(stream, PrintToPrevPage);
    rpWriteBool16(stream, UseMargins);
    rpWriteInt(stream, ColCount);
    rpWriteInt(stream, ColGap);
}

// ---------------------------------------------------------------------------
// TrpPages

void TrpPages::Clear()
{
    for (TrpPage* p : FPages) delete p;
    FPages.clear();
}

int TrpPages::Add()
{
    FPages.push_back(new TrpPage(rpPaperA4, 0, 0, 0));
    return GetCount() - 1;
}

TrpPage* TrpPages::Extract(int index)
{
    TrpPage* page = FPages.at(index);
    FPages.erase(FPages.begin() + index);
    return page;
}

void TrpPages::Delete(int index)
{
    delete FPages.at(index);
    FPages.erase(FPages.begin() + index);
}

void TrpPages::LoadFromStream(TStream* stream)
{
    Clear();
    Parent->PrintToDefault = rpReadBool16(stream);
    Parent->DoublePass = rpReadBool16(stream);
    const std::string printer = rpReadStreamString(stream);
    if (!Parent->PrintToDefault) {
        TrpPrinter* p = rpGlobalPrinter();
        const int i = p->Printers->IndexOf(printer);
        if (i >= 0) p->SetPrinterIndex(i);
    }
    TrpObjectNames names(nullptr);   // of the objects read so far
    while (stream->GetPosition() < stream->GetSize()) {
        const uint8_t tag = rpReadByte(stream);
        if (tag == 255) {
            GetPage(Add())->LoadFromStream(stream);
        } else if (tag == 254) {
            Parent->Values->ReadBinaryData(stream);
            rpReadStreamMemo(stream, Parent->Variables);
        } else if (tag == 253) {
            if (rpDataManager) rpDataManager->LoadFromStream(stream);
            break;
        } else {
            if (tag > otAddIn) throw EReadError("");
            const std::string className = tag == otAddIn ? rpReadStreamString(stream) : std::string();
            const uint8_t pageNo = rpReadByte(stream);
            if (pageNo >= GetCount()) throw EReadError("Report object on page " + std::to_string(pageNo + 1) +
                                                       ", which the stream does not hold");
            const bool framedMemo = tag == otAddIn && UpperCase(className) == "TRPFRAMEDMEMOVIEW";
            std::unique_ptr<TrpView> v(
                rpCreateViewObject(framedMemo ? static_cast<uint8_t>(otMemo) : tag, className));
            if (!v) throw EReadError("Unknown report object type " + std::to_string(tag));
            TrpPage* page = GetPage(pageNo);
            rpCurPage = page;
            v->LoadFromStream(stream);
            if (rpStreamVersion < rpCurrentStreamVersion) {
                v->CreateUniqueName(&names);
                names.Add(v->Name);
            }
            if (framedMemo) {
                uint8_t skipped[8];
                stream->ReadBuffer(skipped, 8);
            }
            page->Objects.push_back(v.release());
        }
    }
}

void TrpPages::SaveToStream(TStream* stream) const
{
    if (GetCount() > 256) throw EWriteError("A report stream holds at most 256 pages");
    rpWriteBool16(stream, Parent->PrintToDefault);
    rpWriteBool16(stream, Parent->DoublePass);
    rpWriteString(stream, rpGlobalPrinter()->CurrentPrinterName());
    for (TrpPage* p : FPages) {
        rpWriteByte(stream, 255);
        p->SaveToStream(stream);
    }
    for (int i = 0; i < GetCount(); ++i)
        for (TrpView* v : FPages[i]->Objects) {
            rpWriteByte(stream, v->Typ);
            if (v->Typ == otAddIn) rpWriteString(stream, v->ViewClassName());
            rpWriteByte(stream, static_cast<uint8_t>(i));
            const bool prepared = v->IsPrepared;
            v->IsPrepared = false;
            v->SaveToStream(stream);
            v->IsPrepared = prepared;
        }
    rpWriteByte(stream, 254);
    Parent->Values->WriteBinaryData(stream);
    rpWriteMemo(stream, Parent->Variables);
    if (rpDataManager) {
        rpWriteByte(stream, 253);
        rpDataManager->SaveToStream(stream);
    }
}

TDataSet* rpBandDefaultDataSet(const TrpBand* band)
{
    if (!band || !band->Parent) return nullptr;
    TrpBandType data;
    switch (band->Typ) {
        case btReportSummary:
        case btMasterData:
        case btMasterFooter:
        case btGroupHeader:
        case btGroupFooter:
            data = btMasterData;
            break;
        case btDetailData:
        case btDetailFooter:
            data = btDetailData;
            break;
        case btSubDetailData:
        case btSubDetailFooter:
            data = btSubDetailData;
            break;
        case btCrossData:
        case btCrossFooter:
            data = btCrossData;
            break;
        default:
            return nullptr;
    }
    const TrpBand* source = band->Parent->Bands[data];
    auto* bridge = source ? dynamic_cast<TrpDBDataSet*>(source->DataSet) : nullptr;
    if (!bridge) return nullptr;
    try {
        return bridge->GetDataSet();
    } catch (const EDatabaseError&) {
        return nullptr;
    }
}

void TrpPage::FindBlobSources()
{
    for (TrpView* v : RTObjects) {
        v->BlobDataSet = nullptr;
        v->BlobFieldName.clear();
        if (v->Memo->GetCount() == 0) continue;
        const std::string& line = v->Memo->Get(0);
        const std::size_t close = line.rfind(']');
        if (line.empty() || line[0] != '[' || close == std::string::npos || close < 1) continue;
        // A memo takes a blob field's text in place of its own only where it
        // holds the reference alone: the text after it was lost.
        if (dynamic_cast<TrpMemoView*>(v) && (v->Memo->GetCount() > 1 || close + 1 != line.size())) continue;
        const std::string name = line.substr(1, close - 1);
        if (rpCurReport)
            if (TrpValue* value = rpCurReport->Values->FindVariable(name); value && value->Kind == vtDBField) {
                v->BlobDataSet = dynamic_cast<TDataSet*>(value->DSet);
                v->BlobFieldName = value->FieldName;
                continue;
            }
        TDataSet* ds = rpBandDefaultDataSet(v->Parent);
        TField* field = nullptr;
        rpFindDataSetField(name, ds, field);
        if (field) {
            v->BlobDataSet = ds;
            v->BlobFieldName = field->GetFieldName();
        }
    }
}
