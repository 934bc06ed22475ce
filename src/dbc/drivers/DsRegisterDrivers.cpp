/*
 * Runs the registration call of one driver family after another. An exception from one of them
 * leaves the function at once, so the calls listed below it are not reached.
 */
#include "dbc/drivers/DsRegisterDrivers.h"

#include "dbc/drivers/asa/DsDbcASA.h"
#include "dbc/drivers/dblib/DsDbcDBLib.h"
#include "dbc/drivers/ado/DsDbcAdo.h"
#include "dbc/drivers/oracle/DsDbcOracle.h"
#include "dbc/drivers/sqlite/DsDbcSqLite.h"
#include "dbc/drivers/interbase/DsDbcInterbase6.h"
#include "dbc/drivers/postgresql/DsDbcPostgreSql.h"
#include "dbc/mysql/DsDbcMySql.h"

void DsRegisterDrivers() {
    RegisterASADriver();
    RegisterOracleDriver();
    RegisterSqLiteDriver();
    RegisterInterbaseDriver();
    RegisterPostgreSqlDriver();
    RegisterMySqlDriver();
    RegisterDBLibDriver();
    RegisterAdoDriver();
}
