// The interface of a client-library binding. Each driver family extends it
// with the entry points of its client library.
#pragma once

#include <memory>
#include <string>

#include "rtl/Interfaces.h"

class IDsPlainDriver : public virtual IInterface {
public:
    // The protocol name that selects this binding.
    virtual std::string GetProtocol() = 0;
    virtual std::string GetDescription() = 0;
    // Loads the client library if needed and binds it; may be called any
    // number of times.
    virtual void Initialize() = 0;
};
using IDsPlainDriverPtr = std::shared_ptr<IDsPlainDriver>;
