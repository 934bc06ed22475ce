// The ADO driver's type mappings and the schema rowset identifiers.
#pragma once

#include <cstdint>

#include "ado/Ado.h"
#include "dbc/DsDbcIntfs.h"

// The system's type of an ADO data type (no ADO type gives Byte, Float or
// Bytes).
TDsSQLType MapAdoTypeToSQLType(int32_t AdoType);
// The ADO data type of a parameter of the system's type (bit 7 of the code
// ignored); adEmpty for an unknown code.
int32_t MapSQLTypeToAdoType(int32_t SQLType);
// The ADO data type of a Variant's type (its low 12 bits); a byte array
// gives adLongVarBinary, a 64-bit integer adBigInt.
int32_t MapVariantTypeToAdoType(const Variant& Value);
// The ADO schema number of an OLE DB schema rowset GUID, -1 for any other.
int32_t MapSchemaGuidToAdoSchema(const TGUID& Guid);
// The ADO isolation level of a transaction isolation level.
int32_t MapIsolationLevel(TDsTransactIsolationLevel Level);
