// The plain drivers of the Firebird client generations: 1.0, 1.5 and 2.0,
// and the embedded forms of 1.5 and 2.0, which answer their own protocol and
// load through their own loader.
#pragma once

#include <string>

#include "dbc/drivers/interbase/DsPlainInterbaseDriver.h"

class IDsFirebird10PlainDriver : public virtual IDsInterbasePlainDriver {};
class IDsFirebird15PlainDriver : public virtual IDsInterbasePlainDriver {};
class IDsFirebird20PlainDriver : public virtual IDsInterbasePlainDriver {};

// "firebird-1.0".
class TDsFirebird10PlainDriver : public TDsInterbaseAbstractPlainDriver,
                                 public virtual IDsFirebird10PlainDriver {
public:
    TDsFirebird10PlainDriver();
    std::string GetProtocol() override;
    std::string GetDescription() override;
};

// "firebird-1.5".
class TDsFirebird15PlainDriver : public TDsInterbaseAbstractPlainDriver,
                                 public virtual IDsFirebird15PlainDriver {
public:
    TDsFirebird15PlainDriver();
    std::string GetProtocol() override;
    std::string GetDescription() override;

protected:
    explicit TDsFirebird15PlainDriver(DsPlainInterbase6::TDsInterbaseNativeLibraryLoaderPtr Loader);
};

// "firebirdd-1.5": the embedded engine.
class TDsFirebirdD15PlainDriver : public TDsFirebird15PlainDriver {
public:
    TDsFirebirdD15PlainDriver();
    std::string GetProtocol() override;
    std::string GetDescription() override;
};

// "firebird-2.0".
class TDsFirebird20PlainDriver : public TDsInterbaseAbstractPlainDriver,
                                 public virtual IDsFirebird20PlainDriver {
public:
    TDsFirebird20PlainDriver();
    std::string GetProtocol() override;
    std::string GetDescription() override;

protected:
    explicit TDsFirebird20PlainDriver(DsPlainInterbase6::TDsInterbaseNativeLibraryLoaderPtr Loader);
};

// "firebirdd-2.0": the embedded engine.
class TDsFirebirdD20PlainDriver : public TDsFirebird20PlainDriver {
public:
    TDsFirebirdD20PlainDriver();
    std::string GetProtocol() override;
    std::string GetDescription() override;
};
