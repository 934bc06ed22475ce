// Registers every driver family of the program with the driver manager. The
// program and the tests call it once before they ask the manager for a
// connection; a driver family is added here with its one registration call.
#pragma once

void DsRegisterDrivers();
