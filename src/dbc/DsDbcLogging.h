// The logging event that drivers send through the driver manager, and the
// listener interface that receives it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rtl/Interfaces.h"
#include "rtl/Types.h"

enum TDsLoggingCategory : uint8_t {
    lcConnect,      // connecting, connection options
    lcDisconnect,
    lcTransaction,  // start, commit and rollback
    lcExecute,      // statements and native calls
    lcOther
};

// One logged driver event; Timestamp is the moment it was made.
class TDsLoggingEvent {
public:
    TDsLoggingEvent(TDsLoggingCategory Category, std::string Protocol, std::string Message,
                    int32_t ErrorCode, std::string Error);

    TDsLoggingCategory Category;
    std::string Protocol;  // the protocol of the plain driver that logged
    std::string Message;   // the statement or action
    int32_t ErrorCode;     // 0 when none
    std::string Error;     // empty when none
    TDateTime Timestamp;
};

class IDsLoggingListener;
using IDsLoggingListenerPtr = std::shared_ptr<IDsLoggingListener>;

// Receives logged events; the event lives only for the duration of the call.
class IDsLoggingListener : public virtual IInterface {
public:
    virtual void LogEvent(const TDsLoggingEvent& Event) = 0;
};
