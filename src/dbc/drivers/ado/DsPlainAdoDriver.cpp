/*
 * Answers with fixed strings and keeps no state between calls.
 */
#include "dbc/drivers/ado/DsPlainAdoDriver.h"

std::string TDsAdoPlainDriver::GetProtocol() { return "ado"; }
std::string TDsAdoPlainDriver::GetDescription() { return "Native driver for Microsoft ADO"; }
void TDsAdoPlainDriver::Initialize() {}
