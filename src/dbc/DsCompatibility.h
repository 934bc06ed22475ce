// Array and event types shared by the database layer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "rtl/Types.h"

// TIntegerDynArray, TSmallIntDynArray, TBooleanDynArray, TStringDynArray and
// TByteDynArray come from rtl/Types.h.
using TObjectDynArray = std::vector<TObject*>;

// Asks for the user name and password before a connection logs in; the
// handler may change both.
using TLoginEvent =
    std::function<void(TObject* Sender, std::string& Username, std::string& Password)>;
