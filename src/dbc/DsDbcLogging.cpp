/*
 * Builds one logging event by moving the given texts into it and stamping it with the current
 * time.
 */
#include "dbc/DsDbcLogging.h"

#include <utility>

#include "rtl/DateUtils.h"

TDsLoggingEvent::TDsLoggingEvent(TDsLoggingCategory Category, std::string Protocol,
                                 std::string Message, int32_t ErrorCode, std::string Error)
    : Category(Category),
      Protocol(std::move(Protocol)),
      Message(std::move(Message)),
      ErrorCode(ErrorCode),
      Error(std::move(Error)),
      Timestamp(Now()) {}
