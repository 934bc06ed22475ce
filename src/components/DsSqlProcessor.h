// A script component: SQL text with named parameters on a connection, its
// delimiter settings, and the preparing and binding of its statements.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "components/DsScriptParser.h"
#include "components/DsSqlStrings.h"
#include "db/DB.h"
#include "dbc/DsDbcIntfs.h"
#include "rtl/Classes.h"

class TDsConnection;
class TDsSQLProcessor;

// What an OnError handler can write into its ErrorHandleAction argument, which is passed by
// reference.
enum TDsErrorHandleAction : uint8_t { eaFail, eaAbort, eaSkip, eaRetry };

using TDsProcessorNotifyEvent = std::function<void(TDsSQLProcessor* Processor, int32_t StatementIndex)>;
using TDsProcessorErrorEvent =
    std::function<void(TDsSQLProcessor* Processor, int32_t StatementIndex,
                       const std::exception& E, TDsErrorHandleAction& ErrorHandleAction)>;

// Owns the script and its parameters but not the connection, which it forgets when told of its
// removal.
class TDsSQLProcessor : public TComponent {
public:
    explicit TDsSQLProcessor(TComponent* AOwner);
    ~TDsSQLProcessor() override;

    TDsConnection* GetConnection() const { return FConnection; }
    void SetConnection(TDsConnection* Value);
    TDsSQLStrings* GetScript() const { return FScript.get(); }
    void SetScript(const TStrings* Value);
    bool GetParamCheck() const { return FScript->GetParamCheck(); }
    void SetParamCheck(bool Value);
    // The TParams object stays the same, but a script change clears it and makes its items anew,
    // so look a parameter up again by name rather than keep a pointer to it.
    TParams* GetParams() const { return FParams.get(); }
    // Copies the values of the parameters of the same names.
    void SetParams(const TParams* Value);
    const std::string& GetDelimiter() const { return FScriptParser.GetDelimiter(); }
    void SetDelimiter(const std::string& Value);
    TDsDelimiterType GetDelimiterType() const { return FScriptParser.GetDelimiterType(); }
    void SetDelimiterType(TDsDelimiterType Value);
    bool GetCleanupStatements() const { return FScriptParser.GetCleanupStatements(); }
    void SetCleanupStatements(bool Value);
    // Read-only, because changes go through the setters above, which also clear the parser.
    const TDsSQLScriptParser& GetScriptParser() const { return FScriptParser; }

    // A statement prepared on the connection's low-level connection.
    virtual IDsPreparedStatementPtr CreateStatement(const std::string& SQL,
                                                    const TStrings* Properties);
    // Sets each marker from the parameter of its name.
    virtual void BindParameters(IDsPreparedStatement& Statement,
                                const TStringDynArray& MarkerNames, TParams& Params);

    // The three events are empty until assigned; calling an empty std::function throws, so test
    // each one first.
    TDsProcessorNotifyEvent BeforeExecute;
    TDsProcessorNotifyEvent AfterExecute;
    TDsProcessorErrorEvent OnError;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void UpdateParams();

    // Declared before FScript so that it is destroyed after it: the script's OnChange writes into
    // these parameters.
    std::unique_ptr<TParams> FParams;
    std::unique_ptr<TDsSQLStrings> FScript;
    // Holds the delimiter and cleanup settings the accessors read; the parameter names come from
    // FScript's own parse, not from here.
    TDsSQLScriptParser FScriptParser{";", dtDefault, false};
    // Not owned; null while none is set and again once the connection is removed.
    TDsConnection* FConnection = nullptr;
};
