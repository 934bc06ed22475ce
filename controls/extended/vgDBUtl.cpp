#include "controls/extended/vgDBUtl.h"

#include <vector>

#include <QCoreApplication>
#include <QThread>

#include "gui/Dialogs.h"
#include "gui/Forms.h"

namespace {

constexpr TCursor crSQLWait = -17;

std::vector<TCursor>& CursorStack() {
    static std::vector<TCursor> stack;
    return stack;
}

bool OnMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

const std::string& KeyFieldOr(const std::string& keyField) {
    static const std::string defaultKey = DefaultKeyField;
    return keyField.empty() ? defaultKey : keyField;
}

// Pushes the SQL-wait cursor and disables the dataset's controls for a scope.
class TWaitScope {
public:
    explicit TWaitScope(TDataSet* dataSet, bool disable) : FDataSet(disable ? dataSet : nullptr) {
        PushScreenCursor(crSQLWait);
        if (FDataSet) FDataSet->DisableControls();
    }
    ~TWaitScope() {
        if (FDataSet) FDataSet->EnableControls();
        PopScreenCursor();
    }

private:
    TDataSet* FDataSet;
};

}  // namespace

std::function<bool(TDataSet*, const std::string&, const Variant&)> LocateRoutine =
    [](TDataSet* dataSet, const std::string& keyField, const Variant& keyValue) {
        return dataSet->Locate(keyField, keyValue, {});
    };
std::function<void(TDataSet*)> ReopenRoutine = OpenWithRetry;

void PushScreenCursor(TCursor cursor) {
    if (!OnMainThread()) return;
    CursorStack().push_back(Screen->GetCursor());
    Screen->SetCursor(cursor);
}

void PopScreenCursor() {
    if (!OnMainThread()) return;
    auto& stack = CursorStack();
    if (stack.empty()) {
        Screen->SetCursor(crDefault);
        return;
    }
    Screen->SetCursor(stack.back());
    stack.pop_back();
}

PPKBookMarkData GetKeyBookmark(TDataSet* dataSet, const std::string& keyField) {
    try {
        auto bookmark = std::make_unique<TPKBookMarkData>();
        bookmark->KeyField = KeyFieldOr(keyField);
        bookmark->KeyValue = dataSet->FieldByName(bookmark->KeyField)->GetAsVariant();
        return bookmark;
    } catch (const Exception&) {
        return nullptr;
    }
}

bool GotoKeyBookmark(TDataSet* dataSet, const TPKBookMarkData* bookmark) {
    return bookmark && LocateKey(dataSet, bookmark->KeyField, bookmark->KeyValue);
}

void FreeKeyBookmark(PPKBookMarkData& bookmark) { bookmark.reset(); }

bool LocateKey(TDataSet* dataSet, const std::string& keyField, const Variant& keyValue) {
    TWaitScope wait(dataSet, true);
    try {
        return LocateRoutine(dataSet, KeyFieldOr(keyField), keyValue);
    } catch (const Exception&) {
        return false;
    }
}

void OpenWithRetry(TDataSet* dataSet) {
    TWaitScope wait(dataSet, false);
    for (;;) {
        try {
            dataSet->Open();
            return;
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            // Off the main thread nobody can answer: the error goes to the caller.
            if (!OnMainThread()) throw;
            if (MessageDlg(Format(SOpenRetry, e.Message()), TMsgDlgType::mtWarning,
                           TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) != mrYes)
                throw EAbort("");
        }
    }
}

void RefreshDataSet(TDataSet* dataSet, const std::string& keyField, const Variant& keyValue) {
    TWaitScope wait(dataSet, true);
    PPKBookMarkData bookmark = GetKeyBookmark(dataSet, keyField);
    dataSet->Close();
    ReopenRoutine(dataSet);
    const bool noKey = keyValue.IsNull() || keyValue.IsEmpty() || keyValue.ToString().empty();
    if (noKey || !LocateKey(dataSet, keyField, keyValue))
        GotoKeyBookmark(dataSet, bookmark.get());
}
