/*
 * Keeps a script, its named parameters and its parser settings in step on one connection. A change
 * of the script text rebuilds the parameters through OnChange, while a new script, connection,
 * delimiter setting or cleanup flag clears the parser. To run SQL, CreateStatement prepares it on
 * the connection, then BindParameters fills its markers by name from the parameters passed in.
 */
#include "components/DsSqlProcessor.h"

#include "components/DsConnection.h"
#include "components/DsDatasetUtils.h"
#include "dbc/DsMessages.h"

TDsSQLProcessor::TDsSQLProcessor(TComponent* AOwner)
    : TComponent(AOwner),
      FParams(std::make_unique<TParams>()),
      FScript(std::make_unique<TDsSQLStrings>()) {
    FScript->SetOwnerComponent(this);
    // Edits made directly on the list reach the parameters through this hook too, not only those
    // made through SetScript.
    FScript->OnChange = [this](TObject*) { UpdateParams(); };
}

TDsSQLProcessor::~TDsSQLProcessor() = default;

void TDsSQLProcessor::SetConnection(TDsConnection* Value) {
    if (Value == FConnection) return;
    if (FConnection) FConnection->RemoveFreeNotification(this);
    FConnection = Value;
    // Told when the connection goes away, so it is never used after that.
    if (FConnection) FConnection->FreeNotification(this);
    FScriptParser.Clear();
}

void TDsSQLProcessor::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // FConnection is null while no connection is set, so a null component must not count as a
    // match.
    if (Operation == opRemove && AComponent != nullptr && AComponent == FConnection) {
        FConnection = nullptr;
        FScriptParser.Clear();
    }
}

void TDsSQLProcessor::SetScript(const TStrings* Value) {
    FScript->Assign(Value);
    FScriptParser.Clear();
}

void TDsSQLProcessor::SetParamCheck(bool Value) {
    FScript->SetParamCheck(Value);
    // The list parses itself again on this switch without firing OnChange, so the parameters have
    // to be rebuilt here.
    UpdateParams();
}

void TDsSQLProcessor::SetParams(const TParams* Value) {
    if (Value) FParams->AssignValues(*Value);
}

void TDsSQLProcessor::SetDelimiter(const std::string& Value) {
    if (Value == FScriptParser.GetDelimiter()) return;
    FScriptParser.SetDelimiter(Value);
    FScriptParser.Clear();
}

void TDsSQLProcessor::SetDelimiterType(TDsDelimiterType Value) {
    if (Value == FScriptParser.GetDelimiterType()) return;
    FScriptParser.SetDelimiterType(Value);
    FScriptParser.Clear();
}

void TDsSQLProcessor::SetCleanupStatements(bool Value) {
    if (Value == FScriptParser.GetCleanupStatements()) return;
    FScriptParser.SetCleanupStatements(Value);
    FScriptParser.Clear();
}

void TDsSQLProcessor::UpdateParams() { RebuildParams(*FParams, {FScript.get()}); }

IDsPreparedStatementPtr TDsSQLProcessor::CreateStatement(const std::string& SQL,
                                                         const TStrings* Properties) {
    if (!FConnection) throw EDsDatabaseError(SConnectionIsNotAssigned);
    FConnection->CheckOpened();
    TStringList properties;
    // Null Properties leave the list empty; the caller's entries are copied, its own list is not
    // handed on.
    if (Properties) properties.AddStrings(Properties);
    return FConnection->GetDbcConnection()->PrepareStatementWithParams(SQL, &properties);
}

void TDsSQLProcessor::BindParameters(IDsPreparedStatement& Statement,
                                     const TStringDynArray& MarkerNames, TParams& Params) {
    for (size_t i = 0; i < MarkerNames.size(); ++i) {
        const TParam* param = Params.FindParam(MarkerNames[i]);
        // A skipped marker still uses up its position: for the names a, b, a with b an output
        // parameter, a is set at 1 and 3 and position 2 is left alone.
        if (!param || param->GetParamType() == ptOutput || param->GetParamType() == ptResult)
            continue;
        SetStatementParameter(Statement, static_cast<int32_t>(i) + 1, *param);
    }
}
