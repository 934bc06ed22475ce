/*
 * Translates type codes, schema GUIDs and isolation levels between this system's numbering and
 * ADO's. The functions are stateless lookups that don't call one another and raise no error of
 * their own for an unknown input: each falls back to a default, which the caller has to recognise.
 * The two directions between SQL types and ADO types are not inverses, so a type sent out and read
 * back can come back wider.
 */
#include "dbc/drivers/ado/DsDbcAdoUtils.h"

TDsSQLType MapAdoTypeToSQLType(int32_t AdoType) {
    // Several ADO types share one result, so the way back is lossy: stByte goes out as adTinyInt
    // and returns as stShort, stFloat goes out as adSingle and returns as stDouble.
    switch (AdoType) {
        case adSmallInt: case adTinyInt: case adUnsignedTinyInt: case adUnsignedSmallInt:
            return stShort;
        case adInteger: case adUnsignedInt:
            return stInteger;
        case adBigInt: case adUnsignedBigInt:
            return stLong;
        case adSingle: case adDouble:
            return stDouble;
        case adCurrency: case adDecimal: case adNumeric: case adVarNumeric:
            return stBigDecimal;
        case adBoolean:
            return stBoolean;
        case adDate: case adDBDate:
            return stDate;
        case adDBTime:
            return stTime;
        case adFileTime: case adDBTimeStamp:
            return stTimestamp;
        case adWChar: case adVarWChar:
            return stUnicodeString;
        case adLongVarChar:
            return stAsciiStream;
        case adLongVarWChar:
            return stUnicodeStream;
        case adBinary: case adVarBinary: case adLongVarBinary:
            return stBinaryStream;
        // Types not listed, such as adVarChar, adChar and adGUID, are handled as text.
        default:
            return stString;
    }
}

int32_t MapSQLTypeToAdoType(int32_t SQLType) {
    // Clearing bit 7 first lets a flagged code find its plain case: 0x80 + stLong still gives
    // adBigInt.
    switch (SQLType & ~0x80) {
        case stBoolean: return adBoolean;
        case stByte: return adTinyInt;
        case stShort: return adSmallInt;
        case stInteger: return adInteger;
        case stLong: return adBigInt;
        case stFloat: return adSingle;
        case stDouble: return adDouble;
        case stBigDecimal: return adDecimal;
        case stString: return adVarChar;
        case stUnicodeString: return adVarWChar;
        case stBytes: return adVarBinary;
        case stDate: return adDBDate;
        case stTime: return adDBTime;
        case stTimestamp: return adDBTimeStamp;
        case stAsciiStream: return adLongVarChar;
        case stUnicodeStream: return adLongVarWChar;
        case stBinaryStream: return adLongVarBinary;
        default: return adEmpty;
    }
}

int32_t MapVariantTypeToAdoType(const Variant& Value) {
    // The mask removes the array and by-reference flags, so an array is judged by its element
    // type.
    switch (Value.VarType() & varTypeMask) {
        case varEmpty: return adEmpty;
        // A null carries no type of its own, so it is passed as text.
        case varNull: return adVarChar;
        case varSmallint: return adSmallInt;
        case varInteger: return adInteger;
        case varSingle: return adSingle;
        case varDouble: return adDouble;
        case varCurrency: return adCurrency;
        case varDate: return adDate;
        case varOleStr: return adVarWChar;
        case varDispatch: return adIDispatch;
        case varError: return adError;
        case varBoolean: return adBoolean;
        case varVariant: return adVariant;
        case varUnknown: return adIUnknown;
        // The mask has already dropped the array flag, hence the separate question: 0x2011 becomes
        // 0x11, the same as a single byte.
        case varByte: return Value.IsArray() ? adLongVarBinary : adUnsignedTinyInt;
        case varInt64: return adBigInt;
        case 72: return adWChar;  // VT_CLSID
        case varString: return adVarChar;
        default: return adEmpty;
    }
}

int32_t MapSchemaGuidToAdoSchema(const TGUID& Guid) {
    // The schema rowsets in the order of ADO's schema numbers 0 to 29, then
    // the multidimensional ones (32 to 38) and one more (39).
    static const uint32_t firsts[] = {
        0xC8B52210, 0xC8B52211, 0xC8B52212, 0xC8B52213, 0xC8B52214, 0xC8B52215, 0xC8B52216,
        0xC8B52217, 0xC8B52218, 0xC8B52219, 0xC8B5221A, 0xC8B5221B, 0xC8B5221E, 0xC8B52221,
        0xC8B52222, 0xC8B52223, 0xC8B52224, 0xC8B52225, 0xC8B52226, 0xC8B52227, 0xC8B52229,
        0xC8B5222A, 0xC8B5222C, 0xC8B5222D, 0xC8B5222E, 0xC8B5222F, 0xC8B522B8, 0xC8B522C4,
        0xC8B522C5, 0xC8B522C9};
    // The position in the table is the result, so entries must keep their order: 0xC8B5221E stands
    // at index 12 and gives 12.
    for (int32_t i = 0; i < static_cast<int32_t>(sizeof firsts / sizeof firsts[0]); ++i)
        if (Guid == SchemaRowsetGuid(firsts[i])) return i;
    // These identifiers are consecutive, so the offset is enough: 0xC8B522DA gives 32 + 2 = 34.
    for (uint32_t first = 0xC8B522D8; first <= 0xC8B522DE; ++first)
        if (Guid == SchemaRowsetGuid(first)) return 32 + static_cast<int32_t>(first - 0xC8B522D8);
    if (Guid == SchemaRowsetGuid(0xC8B522E1)) return 39;
    return -1;
}

int32_t MapIsolationLevel(TDsTransactIsolationLevel Level) {
    switch (Level) {
        case tiReadUncommitted: return adXactReadUncommitted;
        case tiReadCommitted: return adXactReadCommitted;
        case tiRepeatableRead: return adXactRepeatableRead;
        case tiSerializable: return adXactSerializable;
        // Any level without a case above ends here, not in an error.
        default: return adXactChaos;
    }
}
