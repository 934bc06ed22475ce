#include "dbc/drivers/DsRegisterDrivers.h"

#include "dbc/mysql/DsDbcMySql.h"

void DsRegisterDrivers() {
    RegisterMySqlDriver();
}
