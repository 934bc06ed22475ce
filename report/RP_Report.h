// The report component: design pages, value table and variable list, the
// report stream and report files, and building the prepared pages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "report/RP_Class.h"
#include "report/RP_EMF.h"
#include "report/RP_Page.h"
#include "report/RP_Values.h"

class TrpDataset;

enum class TrpReportType : uint8_t { rtSimple, rtMultiple };

using TrpBandEvent = std::function<void(TrpBand* Band)>;
using TrpPageEvent = std::function<void(int pgNo)>;
using TrpEnterRectEvent = std::function<void(TStrings* Memo, TrpView* View)>;
using TrpPrintColumnEvent = std::function<void(int ColNo, int& Width)>;
using TrpManualBuildEvent = std::function<void(TrpPage* Page)>;

// Something that reads and writes its own block after tag 253.
class TrpDataManager {
public:
    virtual ~TrpDataManager() = default;
    virtual void LoadFromStream(TStream* stream) = 0;
    virtual void SaveToStream(TStream* stream) = 0;
};
extern TrpDataManager* rpDataManager;

class TrpReport : public TComponent {
public:
    explicit TrpReport(TComponent* owner);
    ~TrpReport() override;

    TrpDataset* Dataset = nullptr;
    TrpReportType ReportType = TrpReportType::rtSimple;
    bool StoreInDFM = false;
    std::string Title;

    TrpBandEvent OnBeginBand;
    TrpBandEvent OnEndBand;
    TrpPageEvent OnBeginPage;
    TrpPageEvent OnEndPage;
    TrpEnterRectEvent OnEnterRect;
    TrpBandEvent OnBeginColumn;
    TrpPrintColumnEvent OnPrintColumn;
    TrpManualBuildEvent OnManualBuild;
    TNotifyEvent OnBeginDoc;
    TNotifyEvent OnEndDoc;

    TrpPages* Pages;
    TrpEMFPages* EMFPages;
    TStringList* Variables;
    TrpValues* Values;
    bool CanRebuild = false;
    bool Terminated = false;
    bool PrintToDefault = true;
    bool DoublePass = false;
    bool FinalPass = false;
    std::string FileName = "Untitled";

    // Report stream: version byte, then the page list. Loading raises
    // nothing: a failure shows one error box and leaves one blank page.
    void LoadFromStream(TStream* stream);
    void SaveToStream(TStream* stream);
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
    // Template files: description, the page list's position, an optional
    // preview bitmap, then the page list.
    void LoadTemplate(const std::string& fileName, TStrings* comments, TBitmap* bitmap, bool load);
    void SaveTemplate(const std::string& fileName, const TStrings* comments, TBitmap* bitmap);
    // The "ReportForm" window-resource property.
    void WriteReportForm(TStream* stream);
    void ReadReportForm(TStream* stream);

    TrpView* FindObject(const std::string& name) const;
    // Blob loading and OnEnterRect, just before an object is output.
    void EnterRect(TStrings* lines, TrpView* view);

    // Forms every design page into prepared pages; true when it ran to the end.
    bool PrepareReport();
    virtual void BuildReport();

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    bool DoPrepareReport();
    // Frees every page and adds one blank page after a failed load.
    void LoadFailed();
};

// Shows the stop box "Unsupported RLF format".
void rpShowUnsupportedFormat();
