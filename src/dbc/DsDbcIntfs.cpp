/*
 * Picks the driver for a database URL, hands connection requests to it, and passes log events on
 * to listeners. The connection calls all end in GetConnectionWithParams, where the registered
 * drivers are asked in turn, so a driver must be registered before its URLs can be opened.
 * LogMessage goes through LogError, which builds the event and calls the listeners.
 * DriverManager() gives every caller the same instance, so its drivers, listeners and login
 * timeout are shared across the process.
 */
#include "dbc/DsDbcIntfs.h"

#include <vector>

#include "dbc/DsCollections.h"
#include "dbc/DsMessages.h"
#include "dbc/DsSysUtils.h"

// Fallback for statements that do not override it: the text passes through floating point, so
// "0.1" arrives as the nearest binary value, not exactly.
void IDsPreparedStatement::SetBigDecimalText(int32_t ParameterIndex, const std::string& Value) {
    SetBigDecimal(ParameterIndex, SqlStrToFloatDef(Value, 0));
}

TDsDriverManager::TDsDriverManager()
    : FDrivers(std::make_shared<TDsCollection>()),
      FLoggingListeners(std::make_shared<TDsCollection>()) {}

IDsConnectionPtr TDsDriverManager::GetConnection(const std::string& Url) {
    return GetConnectionWithParams(Url, nullptr);
}

IDsConnectionPtr TDsDriverManager::GetConnectionWithParams(const std::string& Url,
                                                           const TStrings* Info) {
    return RequireDriver(Url)->Connect(Url, Info);
}

IDsConnectionPtr TDsDriverManager::GetConnectionWithLogin(const std::string& Url,
                                                          const std::string& User,
                                                          const std::string& Password) {
    // This list is gone once the call returns, so a driver must copy whatever it keeps from it.
    TStringList info;
    info.Add("username=" + User);
    info.Add("password=" + Password);
    return GetConnectionWithParams(Url, &info);
}

IDsDriverPtr TDsDriverManager::GetDriver(const std::string& Url) {
    const int32_t count = FDrivers->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        auto driver = std::dynamic_pointer_cast<IDsDriver>(FDrivers->Get(i));
        // The first match wins, so registration order decides between two drivers that accept the
        // same URL.
        if (driver && driver->AcceptsURL(Url)) return driver;
    }
    return nullptr;
}

IDsDriverPtr TDsDriverManager::RequireDriver(const std::string& Url) {
    auto driver = GetDriver(Url);
    if (!driver) throw EDsSQLException(SDriverWasNotFound);
    return driver;
}

int32_t TDsDriverManager::GetClientVersion(const std::string& Url) {
    return RequireDriver(Url)->GetClientVersion(Url);
}

void TDsDriverManager::RegisterDriver(const IDsDriverPtr& Driver) {
    // A null driver is ignored, and a repeated registration adds no second entry.
    if (Driver && !FDrivers->Contains(Driver)) FDrivers->Add(Driver);
}

void TDsDriverManager::DeregisterDriver(const IDsDriverPtr& Driver) {
    FDrivers->Remove(Driver);
}

IDsCollectionPtr TDsDriverManager::GetDrivers() {
    return std::make_shared<TDsUnmodifiableCollection>(FDrivers);
}

int32_t TDsDriverManager::GetLoginTimeout() {
    return FLoginTimeout;
}

// The value is only stored; Connect is not passed it, so a driver has to ask for it.
void TDsDriverManager::SetLoginTimeout(int32_t Seconds) {
    FLoginTimeout = Seconds;
}

void TDsDriverManager::AddLoggingListener(const IDsLoggingListenerPtr& Listener) {
    FLoggingListeners->Add(Listener);
}

void TDsDriverManager::RemoveLoggingListener(const IDsLoggingListenerPtr& Listener) {
    FLoggingListeners->Remove(Listener);
}

void TDsDriverManager::LogMessage(TDsLoggingCategory Category, const std::string& Protocol,
                                  const std::string& Msg) {
    if (FLoggingListeners->GetCount() > 0) LogError(Category, Protocol, Msg, 0, "");
}

void TDsDriverManager::LogError(TDsLoggingCategory Category, const std::string& Protocol,
                                const std::string& Msg, int32_t ErrorCode,
                                const std::string& Error) {
    const int32_t count = FLoggingListeners->GetCount();
    if (count == 0) return;
    // A listener may add or remove listeners while it is called.
    std::vector<IDsLoggingListenerPtr> listeners;
    // The copies also share ownership: if the first of two listeners removes the second, the
    // second stays alive and still gets this event. One added meanwhile starts with the next
    // event.
    listeners.reserve(count);
    for (int32_t i = 0; i < count; ++i)
        listeners.push_back(std::dynamic_pointer_cast<IDsLoggingListener>(FLoggingListeners->Get(i)));

    const TDsLoggingEvent event(Category, Protocol, Msg, ErrorCode, Error);
    for (const auto& listener : listeners) {
        if (!listener) continue;
        try {
            listener->LogEvent(event);
        } catch (...) {
            // A listener's failure never reaches the code that logged.
        }
    }
}

// The local static is built on the first call, once even when threads race, so static initialisers
// elsewhere may already use it.
const IDsDriverManagerPtr& DriverManager() {
    // Never destroyed: connections closed while the process exits still log
    // through it, after static destruction has begun.
    static const auto* manager = new IDsDriverManagerPtr(std::make_shared<TDsDriverManager>());
    return *manager;
}
