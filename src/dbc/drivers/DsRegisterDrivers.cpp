#include "dbc/drivers/DsRegisterDrivers.h"

#include "dbc/drivers/oracle/DsDbcOracle.h"
#include "dbc/drivers/sqlite/DsDbcSqLite.h"
#include "dbc/drivers/postgresql/DsDbcPostgreSql.h"
#include "dbc/mysql/DsDbcMySql.h"

void DsRegisterDrivers() {
    RegisterOracleDriver();
    RegisterSqLiteDriver();
    RegisterPostgreSqlDriver();
    RegisterMySqlDriver();
}
