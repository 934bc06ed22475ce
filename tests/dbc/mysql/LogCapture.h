// Collects the events the driver manager logs while it lives.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dbc/DsDbcIntfs.h"

// Registers a listener with the driver manager on construction and removes it on destruction, so
// its scope decides which events are seen. The listener copies the fields of each event into one
// list in order of arrival, and the queries read that list until it is cleared.
class TLogCapture {
public:
    struct TEntry {
        TDsLoggingCategory Category;
        std::string Protocol;
        std::string Message;
        int32_t ErrorCode;
        std::string Error;
    };

    TLogCapture() : FListener(std::make_shared<TListener>()) {
        DriverManager()->AddLoggingListener(FListener);
    }
    ~TLogCapture() { DriverManager()->RemoveLoggingListener(FListener); }
    // A copy would share the listener, and the first one destroyed would unregister it for both.
    TLogCapture(const TLogCapture&) = delete;
    TLogCapture& operator=(const TLogCapture&) = delete;

    const std::vector<TEntry>& Entries() const { return FListener->Entries; }
    std::vector<std::string> Messages() const {
        std::vector<std::string> result;
        for (const auto& e : FListener->Entries) result.push_back(e.Message);
        return result;
    }
    // The whole message must match, not a part of it.
    bool Contains(const std::string& Message) const {
        const auto messages = Messages();
        return std::find(messages.begin(), messages.end(), Message) != messages.end();
    }
    void Clear() { FListener->Entries.clear(); }

private:
    struct TListener : TInterfacedObject, IDsLoggingListener {
        void LogEvent(const TDsLoggingEvent& Event) override {
            Entries.push_back(
                {Event.Category, Event.Protocol, Event.Message, Event.ErrorCode, Event.Error});
        }
        std::vector<TEntry> Entries;
    };
    std::shared_ptr<TListener> FListener;
};
