#include "components/DsConnection.h"

#include <algorithm>

#include "components/DsAbstractRODataset.h"
#include "components/DsDatasetUtils.h"
#include "components/DsSequence.h"
#include "dbc/DsDbcUtils.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"

namespace {

// The busy-cursor bracket of the whole process: only the outermost show
// saves the screen's cursor and only the matching last hide restores it.
int32_t HourGlassCounter = 0;
TDBScreenCursor SavedCursor = dcrDefault;

// A user name or password with ";" would end the URL's property list early.
bool CutsUrlProperties(const std::string& Value) { return Value.find(';') != std::string::npos; }

// What a disconnect tells of the datasets whose changes kept back were
// dropped (Dropped) or may have been stored (MayBeStored); empty when none.
std::string ChangesKeptBackText(const std::string& Dropped, const std::string& MayBeStored) {
    std::string told;
    if (!Dropped.empty()) told = Format(SPendingUpdatesOnDisconnect, Dropped);
    if (!MayBeStored.empty())
        told += (told.empty() ? "" : "; ") + Format(SPendingUpdatesMayBeStoredOnDisconnect, MayBeStored);
    return told;
}

}   // namespace

TDsConnection::TDsConnection(TComponent* AOwner)
    : TComponent(AOwner), FProperties(std::make_unique<TStringList>()) {}

TDsConnection::~TDsConnection() {
    try {
        Disconnect();
    } catch (...) {
        // a destructor cannot report it
    }
    while (!FDatasets.empty()) {
        TDsAbstractRODataset* dataset = FDatasets.back();
        FDatasets.pop_back();
        try {
            dataset->SetConnection(nullptr);
        } catch (...) {
        }
    }
}

std::string TDsConnection::GetVersion() const { return "6.6.4-stable"; }

void TDsConnection::SetProperties(const TStrings* Value) {
    if (Value)
        FProperties->Assign(Value);
    else
        FProperties->Clear();
}

void TDsConnection::FireEvent(const TNotifyEvent& Event) {
    if (Event) Event(this);
}

// ---------------------------------------------------------------------------
// Connecting

bool TDsConnection::GetConnected() { return FConnection && !FConnection->IsClosed(); }

void TDsConnection::SetConnected(bool Value) {
    if (IsLoading()) {
        if (Value) FStreamedConnected = true;
        return;
    }
    if (Value != GetConnected()) {
        if (Value)
            Connect();
        else
            Disconnect();
    }
}

std::string TDsConnection::BuildConnectionURL(const std::string& User,
                                              const std::string& Password) const {
    // An IPv6 address goes between brackets, so that its colons are not
    // taken for the one before the port (a name given with its port,
    // "host:3307", stays as it is).
    const std::string host = BracketedHost(FHostName);
    // A "?" of the database (a file name may hold one) would start the
    // properties: it is written escaped, and the driver reads it back.
    const std::string database = UrlDatabasePart(FDatabase);
    if (FPort != 0)
        return Format("qdbc:%s://%s:%d/%s?UID=%s;PWD=%s", FProtocol, host, FPort, database, User,
                      Password);
    return Format("qdbc:%s://%s/%s?UID=%s;PWD=%s", FProtocol, host, database, User, Password);
}

void TDsConnection::Connect() {
    if (FConnection) return;
    FireEvent(BeforeConnect);

    std::string user = FUser;
    std::string password = FPassword;
    if (FLoginPrompt) {
        if (user.empty()) user = FProperties->GetValue("UID");
        if (user.empty()) user = FProperties->GetValue("username");
        if (password.empty()) password = FProperties->GetValue("PWD");
        if (password.empty()) password = FProperties->GetValue("password");
        if (OnLogin) {
            std::string shownUser = user;
            std::string shownPassword = password;
            OnLogin(this, shownUser, shownPassword);
        } else if (LoginDialogProc) {
            if (!LoginDialogProc(FDatabase, user, password)) return;
        } else {
            throw Exception(SLoginPromptFailure);
        }
    }

    ShowSQLHourGlass();
    {
        TDsFinally hide([this] { HideSQLHourGlass(); });
        // A name or password that the URL's property list would cut goes to
        // the driver as a property of its own instead.
        const TStrings* info = FProperties.get();
        TStringList credentials;
        std::string url;
        if (CutsUrlProperties(user) || CutsUrlProperties(password)) {
            credentials.Add("username=" + user);
            credentials.Add("password=" + password);
            credentials.AddStrings(FProperties.get());
            info = &credentials;
            url = BuildConnectionURL("", "");
        } else {
            url = BuildConnectionURL(user, password);
        }
        FConnection = DriverManager()->GetConnectionWithParams(url, info);
        try {
            FConnection->SetAutoCommit(FAutoCommit);
            FConnection->SetReadOnly(FReadOnly);
            FConnection->SetCatalog(FCatalog);
            FConnection->SetTransactionIsolation(FTransactIsolationLevel);
            FConnection->Open();
            // A session taken out of auto-commit by SQL before holds what
            // runs on the one made anew too: in auto-commit again, the
            // server would store as they run the statements its caller
            // means to commit or roll back.
            if (FTextAutoCommitOff && FAutoCommit) FConnection->TakeTextAutoCommitOff();
        } catch (...) {
            FConnection.reset();
            throw;
        }
        FStatementsAtTransactionStart = FConnection->GetStatementsRun();
        // The COMMIT sent as SQL of a transaction begun by text and lost
        // with the session before is refused.
        if (FTextTransactionLost && FAutoCommit) FConnection->SetTextTransactionLost(true);
    }
    if (FConnection && !FConnection->IsClosed()) FireEvent(AfterConnect);
}

void TDsConnection::Disconnect() {
    if (!FConnection) return;
    // The connection's own transaction (auto-commit off, none started)
    // holds what ran since the last commit or rollback: it ends with the
    // connection, not committed, like an explicit one. Asked before the
    // datasets and sequences close, which may run statements of their own.
    // A COMMIT or ROLLBACK sent as SQL ended it there.
    const bool manualWorkPending =
        !FAutoCommit && FExplicitTransactionCounter == 0 &&
        FConnection->GetStatementsRun() !=
            std::max(FStatementsAtTransactionStart, FConnection->GetStatementsAtTransactionEnd());
    // So does a transaction begun by SQL text, with what it held.
    const bool textTransactionLost =
        FAutoCommit && FExplicitTransactionCounter == 0 &&
        (FConnection->TextTransactionOpen() || FConnection->TextCommitRefusal() != nullptr);
    // Closing a dataset drops the changes it keeps back (cached updates not
    // applied): the disconnect goes on, as it must for a link already lost,
    // and then says which datasets lost changes.
    // Changes applied by a commit the server never confirmed may be stored:
    // they are told apart.
    std::string dropped, mayBeStored;
    for (TDsAbstractRODataset* dataset : FDatasets) {
        if (!dataset->HoldsPendingUpdates()) continue;
        std::string& list = dataset->PendingUpdatesMayBeStored() ? mayBeStored : dropped;
        list += (list.empty() ? "" : ", ") + (dataset->GetName().empty() ? "a dataset" : dataset->GetName());
    }
    FireEvent(BeforeDisconnect);
    ShowSQLHourGlass();
    {
        TDsFinally hide([this] { HideSQLHourGlass(); });
        // Copies: closing a dataset may change the lists.
        const std::vector<TDsAbstractRODataset*> datasets = FDatasets;
        for (TDsAbstractRODataset* dataset : datasets) {
            try {
                dataset->Close();
            } catch (...) {
            }
            dataset->ConnectionClosing();
        }
        const std::vector<TDsSequence*> sequences = FSequences;
        for (TDsSequence* sequence : sequences) {
            try {
                sequence->DropSequence();
            } catch (...) {
            }
        }
        // What the explicit transaction did on this connection ends with
        // it, not committed: a later Commit must not report the rest as
        // the whole transaction stored.
        if ((FExplicitTransactionCounter > 0 || manualWorkPending) && FConnection->HoldsTransactions())
            FTransactionLost = true;
        FTextTransactionLost = textTransactionLost;
        FTextAutoCommitOff = FAutoCommit && FConnection->TextAutoCommitOff();
        IDsConnectionPtr connection = std::move(FConnection);
        FConnection.reset();
        try {
            connection->Close();
        } catch (const std::exception& E) {
            // A closing that failed (a link already lost) still tells what
            // became of the changes kept back, before its own error.
            const std::string told = ChangesKeptBackText(dropped, mayBeStored);
            if (told.empty()) throw;
            const auto* error = dynamic_cast<const Exception*>(&E);
            throw EDsDatabaseError(told + "; " + (error ? error->Message() : std::string(E.what())));
        }
    }
    FireEvent(AfterDisconnect);
    const std::string told = ChangesKeptBackText(dropped, mayBeStored);
    if (!told.empty()) throw EDsDatabaseError(told);
}

bool TDsConnection::PingServer() { return FConnection && FConnection->PingServer() == 0; }

bool TDsConnection::PingOpenServer() { return FConnection && FConnection->PingServer() == 0; }

bool TDsConnection::AnsweredJustNow() { return FConnection && FConnection->AnsweredJustNow(); }

void TDsConnection::CheckOpened() const {
    if (!FConnection) throw EDsDatabaseError(SConnectionIsNotOpened);
}

IDsDriverPtr TDsConnection::ResolveDriver() {
    if (FConnection) return FConnection->GetDriver();
    return DriverManager()->GetDriver(BuildConnectionURL("", ""));
}

void TDsConnection::Loaded() {
    TComponent::Loaded();
    if (!FStreamedConnected) return;
    if (IsDesigning()) {
        try {
            SetConnected(true);
        } catch (const std::exception& e) {
            ShowException(e);
        }
    } else if (!FDesignConnection) {
        SetConnected(true);
    }
}

void TDsConnection::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (auto* dataset = dynamic_cast<TDsAbstractRODataset*>(AComponent))
        UnregisterDataset(dataset);
    if (auto* sequence = dynamic_cast<TDsSequence*>(AComponent)) UnregisterSequence(sequence);
}

// ---------------------------------------------------------------------------
// Transactions

void TDsConnection::CheckAutoCommitMode() const {
    if (FAutoCommit) throw EDsDatabaseError(SInvalidOpInAutoCommit);
}

void TDsConnection::CheckNonAutoCommitMode() const {
    if (!FAutoCommit && FExplicitTransactionCounter == 0)
        throw EDsDatabaseError(SInvalidOpInNonAutoCommit);
}

void TDsConnection::SetAutoCommit(bool Value) {
    if (Value == FAutoCommit) return;
    if (FExplicitTransactionCounter > 0) throw Exception(SInvalidOperationInTrans);
    // Back in auto-commit, the server would store what ran since the lost
    // transaction's connection was made again, as if it were the whole.
    if (Value && FTransactionLost) throw EDsDatabaseError(STransactionLostWithConnection);
    FAutoCommit = Value;
    // The mode asked for now is the session's, whatever SQL set before.
    FTextAutoCommitOff = false;
    ShowSQLHourGlass();
    TDsFinally hide([this] { HideSQLHourGlass(); });
    if (!FConnection) return;
    // What ran in auto-commit is stored: the transaction starts here.
    FStatementsAtTransactionStart = FConnection->GetStatementsRun();
    try {
        FConnection->SetAutoCommit(Value);
    } catch (...) {
        // A connection that could not leave auto-commit (its link lost) is
        // in it still, and so is the next one made: left out of it, every
        // post after a reconnect would wait for a commit that never comes.
        // One that could not go back stays meant for auto-commit.
        if (!Value) FAutoCommit = true;
        throw;
    }
}

void TDsConnection::SetTransactIsolationLevel(TDsTransactIsolationLevel Value) {
    if (Value == FTransactIsolationLevel) return;
    FTransactIsolationLevel = Value;
    ShowSQLHourGlass();
    TDsFinally hide([this] { HideSQLHourGlass(); });
    if (FConnection) FConnection->SetTransactionIsolation(Value);
}

void TDsConnection::StartTransaction() {
    CheckNonAutoCommitMode();
    if (FExplicitTransactionCounter == 0) SetAutoCommit(false);
    FireEvent(OnStartTransaction);
    ++FExplicitTransactionCounter;
}

void TDsConnection::EndTransaction(bool Commit) {
    if (Commit && FTransactionLost) throw EDsDatabaseError(STransactionLostWithConnection);
    CheckOpened();
    CheckAutoCommitMode();
    const int32_t depth = FExplicitTransactionCounter;
    if (depth >= 2) {
        --FExplicitTransactionCounter;
        return;
    }
    // Rolled back at the outermost level, a lost transaction is over.
    if (!Commit) FTransactionLost = false;
    ShowSQLHourGlass();
    {
        // Back to auto-commit whatever the server answered. A link lost
        // once the server ended the transaction fails the next command, not
        // this one: what it committed is stored, and must not be made again.
        // A commit refused with the transaction kept open (a lock another
        // connection holds) leaves it as it is, to be committed again or
        // rolled back: in auto-commit, its changes would be stored with the
        // next statement, or lost at the disconnect.
        bool kept = false;
        // The server's transaction ends however it answered (a failure
        // says so to the caller), but for a commit refused with it kept
        // open: the connection's own transaction starts anew.
        bool ended = true;
        TDsFinally restore([this, depth, &kept, &ended] {
            TDsFinally hide([this] { HideSQLHourGlass(); });
            if (ended && FConnection) FStatementsAtTransactionStart = FConnection->GetStatementsRun();
            if (kept) return;
            FExplicitTransactionCounter = 0;
            if (depth <= 0) return;
            try {
                SetAutoCommit(true);
            } catch (const std::exception&) {
            }
        });
        try {
            if (Commit)
                FConnection->Commit();
            else
                FConnection->Rollback();
        } catch (const EDsSQLCommitRefused&) {
            ended = !Commit;
            kept = Commit && depth > 0;
            throw;
        }
    }
    FireEvent(Commit ? OnCommit : OnRollback);
}

void TDsConnection::Commit() { EndTransaction(true); }

void TDsConnection::Rollback() { EndTransaction(false); }

void TDsConnection::PrepareTransaction(const std::string& TransactionId) {
    CheckOpened();
    CheckAutoCommitMode();
    if (FExplicitTransactionCounter != 1) throw EDsDatabaseError(SInvalidOpPrepare);
    if (FTransactionLost) throw EDsDatabaseError(STransactionLostWithConnection);
    ShowSQLHourGlass();
    TDsFinally restore([this] {
        TDsFinally hide([this] { HideSQLHourGlass(); });
        FExplicitTransactionCounter = 0;
        SetAutoCommit(true);
    });
    FConnection->PrepareTransaction(TransactionId);
}

void TDsConnection::EndPreparedTransaction(const std::string& TransactionId, bool Commit) {
    CheckNonAutoCommitMode();
    CheckOpened();
    const TDsTransactIsolationLevel level = FTransactIsolationLevel;
    SetTransactIsolationLevel(tiNone);
    TDsFinally restore([this, level] { SetTransactIsolationLevel(level); });
    if (Commit)
        FConnection->CommitPrepared(TransactionId);
    else
        FConnection->RollbackPrepared(TransactionId);
}

void TDsConnection::CommitPrepared(const std::string& TransactionId) {
    EndPreparedTransaction(TransactionId, true);
}

void TDsConnection::RollbackPrepared(const std::string& TransactionId) {
    EndPreparedTransaction(TransactionId, false);
}

// ---------------------------------------------------------------------------
// The busy cursor

void TDsConnection::ShowSQLHourGlass() {
    if (!FSQLHourGlass) return;
    if (HourGlassCounter == 0 && DBScreen) {
        SavedCursor = DBScreen->GetCursor();
        if (SavedCursor != dcrOther) DBScreen->SetCursor(dcrSQLWait);
    }
    ++HourGlassCounter;
}

void TDsConnection::HideSQLHourGlass() {
    if (!FSQLHourGlass) return;
    if (HourGlassCounter > 0) --HourGlassCounter;
    if (HourGlassCounter == 0 && SavedCursor != dcrOther && DBScreen)
        DBScreen->SetCursor(SavedCursor);
}

// ---------------------------------------------------------------------------
// Datasets and sequences

void TDsConnection::RegisterDataset(TDsAbstractRODataset* Value) { FDatasets.push_back(Value); }

void TDsConnection::UnregisterDataset(TDsAbstractRODataset* Value) {
    auto it = std::find(FDatasets.begin(), FDatasets.end(), Value);
    if (it != FDatasets.end()) FDatasets.erase(it);
}

void TDsConnection::RegisterSequence(TDsSequence* Value) { FSequences.push_back(Value); }

void TDsConnection::UnregisterSequence(TDsSequence* Value) {
    auto it = std::find(FSequences.begin(), FSequences.end(), Value);
    if (it != FSequences.end()) FSequences.erase(it);
}
