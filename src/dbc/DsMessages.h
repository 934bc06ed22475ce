// The English message texts the database and dataset layers raise errors with.
#pragma once

// Gathers the error texts as inline constexpr arrays, so every source that includes the header
// shares them and none is built at start-up. A text with %s or %d is a pattern for Format, so the
// number, order and kind of the arguments must follow it; a text without placeholders can be
// thrown as it stands. SLibraryNotFound shows the path: the library loader joins the names it
// tried, formats them into the text and throws the result as an Exception. A text spread over
// source lines is one literal joined from several, so the blank at each break must stay inside the
// quotes.
inline constexpr char SLoginPromptFailure[] =
    "Can not find default login prompt dialog. Please add DBLogDlg to the uses section of "
    "your main file.";
inline constexpr char SUpdateSQLNoResult[] = "Update Refresh SQL delivered no resultset";
// %d takes the count of updated rows, and the wording fits none as well as several: "0 record(s)
// updated. Only one record should have been updated."
inline constexpr char SUpdateSQLRecordCount[] =
    "%d record(s) updated. Only one record should have been updated.";
inline constexpr char SRowNotFoundForUpdate[] =
    "The row to update was not found: it was changed or deleted by another user";
inline constexpr char SRowNotFoundForDelete[] =
    "The row to delete was not found: it was changed or deleted by another user";
inline constexpr char SRowNotInserted[] =
    "The new row was not stored: the statements that insert it stored no row";
// %s is the key. The loss lies in the dataset's copy: compared with the stored value, the copy
// would miss the row or meet another one.
inline constexpr char SKeyNotExact[] =
    "The row cannot be found: its key %s holds a value the dataset does not keep exactly (a number of "
    "more digits than it keeps, or a value its column's type does not hold)";
// Unlike SKeyNotExact, the digits are lost before the dataset gets them: the server shows a
// rounded number, which need not equal the one it stores.
inline constexpr char SKeyApproximate[] =
    "The row cannot be found: its key %s holds numbers the server shows rounded";
inline constexpr char SValueNotExact[] =
    "The value of %s cannot be bound: the dataset does not keep it exactly (a number of more digits "
    "than it keeps, or a value its column's type does not hold)";
// Here the loss would come on writing, not on reading as in SValueNotExact. For example,
// 18446744073709551617 (2^64 + 1) becomes 18446744073709551616 as the nearest double.
inline constexpr char SValueNotKeptWhole[] =
    "The value of %s cannot be stored whole: the database keeps a number beyond 64 bits, or of more "
    "digits than a double keeps, as its nearest float";
// A stored 12:00:00.123456 is kept as 12:00:00.123, and a comparison for equality with the kept
// value does not find the stored one.
inline constexpr char SOldTimeNotExact[] =
    "The old value of %s cannot be bound: its column holds fractions of a second finer than a "
    "millisecond, which the dataset does not keep";
inline constexpr char SOldDateEmpty[] =
    "The old value of %s cannot be bound: it holds a date read as empty, which the dataset does "
    "not keep";
// A date is stored, yet the dataset shows none, so its empty value cannot serve to find the row. A
// date the calendar lacks is, for example, 30 February.
inline constexpr char SKeyDateNotShown[] =
    "The row cannot be found: its key %s holds a date the dataset cannot show (an infinite date or "
    "one the calendar lacks), which it reads as empty";
inline constexpr char SNotANumberNotHeld[] =
    "The value of %s cannot be written: it is not a number, which the server does not hold";
// Wider than SNotANumberNotHeld: infinities are not finite either. It takes the number of the
// parameter, where that text takes a name.
inline constexpr char SParameterNotFinite[] =
    "The value of parameter %d is not a finite number, which the server cannot store";
// The name comes first, then the limit. The limit counts bytes, not characters: "João" takes 5
// bytes in UTF-8 and does not fit a field of 4.
inline constexpr char SBytesTooLong[] = "The value of %s is longer than the %d bytes its field holds";
// Keys of 10:00:00.1231 and 10:00:00.1234 both read as 10:00:00.123, so the kept key cannot tell
// which of the two rows is meant.
inline constexpr char SKeyNotExactTime[] =
    "The row cannot be found: another row's key %s lies within a millisecond of its own";
// The SRowNotAlone texts report too many rows found, not too few: a change sent with such a
// condition would reach another row too. Here %s names what cannot take part in the comparison.
inline constexpr char SRowNotAloneWithout[] =
    "The row cannot be found alone: %s cannot be compared exactly, and the other columns find "
    "another row as well";
// Under such a comparison "abc" equals "abc " and perhaps "ABC", so rows whose values differ still
// meet the same condition.
inline constexpr char SRowNotAloneLoose[] =
    "The row cannot be found alone: the server compares %s without regard to trailing blanks (or "
    "case, by its collation), and finds another row as well";
// It takes no column name, because no single column is the cause: when all compared values are
// equal, no condition on them separates the two rows.
inline constexpr char SRowNotAloneAlike[] =
    "The row cannot be found alone: the table has no key, and another row holds the same values in "
    "every column compared";
// When clocks go back from 3:00 to 2:00, 2:30 comes twice that night: two moments an hour apart
// show the same local time.
inline constexpr char SRowNotAloneLocalTime[] =
    "The row cannot be found alone: another row's %s shows the same local time (within a "
    "millisecond of its own, or in the hour repeated when clocks go back)";
inline constexpr char SValueServerMade[] =
    "The value of %s cannot be written: the server makes it (an identity generated always, or a "
    "generated column)";
// Two different stored dates that both read as empty leave two rows with the same key in the
// dataset.
inline constexpr char SKeyEmptyDate[] =
    "The row cannot be found: its key %s holds a date read as empty, as another row's key does";
// In SQL a comparison with null is not true even for another null, so a null key needs IS NULL,
// which every row with a null there meets.
inline constexpr char SKeyNullNotAlone[] =
    "The row cannot be found alone: its key %s is null, as another row's key is";
// The row number comes first, then the cause as a text of its own. With 3 and
// SRowNotFoundForUpdate it begins "Cannot apply the change of row 3: The row to update was not
// found".
inline constexpr char SCanNotApplyRowChange[] = "Cannot apply the change of row %d: %s";
inline constexpr char STransactionRolledBack[] =
    "The transaction was rolled back by the server after an error; its changes are lost";
inline constexpr char SNoTransactionToRollBack[] =
    "Nothing can be rolled back: without a transaction isolation level each change was stored as "
    "it was made";
inline constexpr char SPendingUpdatesOnDisconnect[] =
    "Disconnected with cached changes not applied: the changes of %s were not stored";
// %s takes the cause. The wording leaves the outcome open because a connection lost just after the
// server committed looks, from the client, like one lost just before; calling it a failure could
// lead to the same changes being stored twice.
inline constexpr char SCommitNotConfirmed[] =
    "The commit of the cached changes was not confirmed (%s): they may have been stored; look at the "
    "stored rows before applying them again";
// The same open outcome for a single row; the row number goes before the cause.
inline constexpr char SChangeNotConfirmed[] =
    "The change of row %d was not confirmed (%s): it may have been stored; look at the stored row "
    "before applying it again";
// This text and the next begin with "; " because they are tails to append to another message. With
// 2 this one adds "; the 2 change(s) applied before it are stored".
inline constexpr char SChangesBeforeStored[] = "; the %d change(s) applied before it are stored";
inline constexpr char SChangesAfterNotSent[] = "; the %d change(s) after it were not sent and stay pending";
inline constexpr char STransactionCommitNotConfirmed[] =
    "The commit was not confirmed (%s): the changes of the transaction may have been stored; look at "
    "the stored rows before making them again";
// The counterpart of SPendingUpdatesOnDisconnect for a commit with an unknown outcome: "were not
// stored" would be wrong if the commit had reached the server.
inline constexpr char SPendingUpdatesMayBeStoredOnDisconnect[] =
    "Disconnected with cached changes whose commit was not confirmed: the changes of %s may have been "
    "stored";
// It advises a rollback because a commit would now store only the later part of the work,
// splitting what was meant to be stored as a whole.
inline constexpr char STransactionLostWithConnection[] =
    "The connection that held the transaction was lost or closed, and the transaction ended with it: "
    "a commit would store only what was done since; roll it back, look at what is stored and make "
    "the changes again";
inline constexpr char SPendingUpdatesOnRefresh[] =
    "Cannot refresh %s: it holds cached changes not applied, which reading the rows anew would drop";
inline constexpr char SSequenceGaveNoValue[] =
    "The sequence \"%s\" gave no value: the server sees no sequence of that name";
inline constexpr char SUnknownCharacterSet[] = "Unknown character set: %s";
inline constexpr char SInvalidTableName[] = "Invalid table name: %s";
inline constexpr char SCanNotOpenResultSet[] = "Can not open a Resultset";
inline constexpr char SCircularLink[] = "Datasource makes a circular link";
inline constexpr char SBookmarkWasNotFound[] = "Bookmark was not found";
inline constexpr char SIncorrectSearchFieldsNumber[] = "Incorrect number of search field values";
inline constexpr char SInvalidOperationInTrans[] = "Invalid operation in explicit transaction mode";
inline constexpr char SIncorrectSymbol[] = "Incorrect symbol in field list \"%s\".";
inline constexpr char SIncorrectToken[] = "Incorrect token followed by \":\"";
inline constexpr char SPatternIsTooLong[] = "Pattern is too long";
inline constexpr char SStatementIsNotAllowed[] = "Statement is not allowed";
// C strings end at their first zero byte, so a statement with such a byte in the middle would
// reach a C interface cut short, perhaps as a valid but different statement.
inline constexpr char SStatementHoldsZeroByte[] =
    "The statement text holds a zero byte, which would end it there";
// %s is a noun for the setting, as in "The password to connect with holds a zero byte", and not
// the setting's value.
inline constexpr char SConnectValueHoldsZeroByte[] =
    "The %s to connect with holds a zero byte, which would end it there";
inline constexpr char SInvalidState[] = "Invalid state";
inline constexpr char SConvertionError[] = "Convertion error";
inline constexpr char SNotADecimalNumber[] = "\"%s\" is not a decimal number";
inline constexpr char SUnsupportedParameterType[] = "Unsupported parameter type";
inline constexpr char SUnsupportedDataType[] = "Unsupported data type";
// The field name goes first, the SQL type second. Both are strings, so swapped arguments still
// format and only the message turns out wrong.
inline constexpr char SErrorConvertionField[] = "Conversion error for field \"%s\" to SQLType \"%s\"";
inline constexpr char SUnknownError[] = "Unknown error";
inline constexpr char SFieldNotFound1[] = "Field \"%s\" was not found";
inline constexpr char SIsolationIsNotSupported[] = "Transaction isolation level is not supported";
inline constexpr char SColumnWasNotFound[] = "Column with name \"%s\" was not found";
inline constexpr char SWrongTypeForBlobParameter[] = "Wrong type for Blob parameter";
inline constexpr char SIncorrectConnectionURL[] = "Incorrect connection URL: %s";
inline constexpr char SUnsupportedProtocol[] = "Unsupported protocol: %s";
inline constexpr char SConnectionIsNotOpened[] = "Connection is not opened yet";
inline constexpr char SInvalidOpInAutoCommit[] = "Invalid operation in AutoCommit mode";
inline constexpr char SInvalidOpInNonAutoCommit[] = "Invalid operation in non AutoCommit mode";
inline constexpr char SInvalidOpPrepare[] =
    "Prepare transaction only possible on matching first(!) Starttransaction";
inline constexpr char SConnectionIsNotAssigned[] = "Database connection component is not assigned";
inline constexpr char SQueryIsEmpty[] = "SQL Query is empty";
inline constexpr char SCanNotExecuteMoreQueries[] = "Cannot execute more then one query";
// The three numbered texts differ in what forbids the operation: a result that only moves forward,
// one that is read only, or a dataset that is closed.
inline constexpr char SOperationIsNotAllowed1[] = "Operation is not allowed in FORWARD ONLY mode";
inline constexpr char SOperationIsNotAllowed2[] = "Operation is not allowed in READ ONLY mode";
inline constexpr char SOperationIsNotAllowed3[] = "Operation is not allowed for closed dataset";
inline constexpr char SNoMoreRecords[] = "No more records in the Resultset";
inline constexpr char SCanNotAccessBlobRecord[] =
    "Cannot access blob record in column %d with type %s";
// The arguments are the column number, the type converted from and the type converted to, in that
// order.
inline constexpr char SConvertionIsNotPossible[] =
    "Convertion is not possible for column %d from %s to %s";
inline constexpr char SRowDataIsNotAvailable[] = "Row data is not available";
inline constexpr char SResultsetIsAlreadyOpened[] = "Resultset is already open";
inline constexpr char SCanNotUpdateEmptyRow[] = "Cannot update an empty row";
inline constexpr char SCanNotUpdateDeletedRow[] = "Cannot update a deleted row";
inline constexpr char SCanNotDeleteEmptyRow[] = "Cannot delete an empty row";
inline constexpr char SCannotUseCommit[] = "You cannot use COMMIT in AUTOCOMMIT mode";
inline constexpr char SCannotUseRollBack[] = "You cannot use ROLLBACK in AUTOCOMMIT mode";
inline constexpr char SCanNotUpdateComplexQuery[] =
    "Cannot update a complex query with more then one table";
inline constexpr char SCanNotUpdateThisQueryType[] = "Cannot update this query type";
inline constexpr char SDriverWasNotFound[] = "Requested database driver was not found";
inline constexpr char SCanNotConnectToServer[] = "Cannot connect to SQL server";
inline constexpr char STableIsNotSpecified[] = "Table is not specified";
inline constexpr char SLiveResultSetsAreNotSupported[] = "Live query is not supported by this class";
inline constexpr char SInvalidInputParameterCount[] = "Input parameter count is less then expected";
// The expected count goes first: 3 and 2 give "3 parameters were expected but 2 were found".
inline constexpr char SIsNotAssigned[] = "%d parameters were expected but %d were found";
inline constexpr char SMoreThanTwoParameters[] = "More than two parameters are expected";
inline constexpr char SInvalidVarByteArray[] = "Invalid VarByte array";
inline constexpr char SVariableAlreadyExists[] = "Variable \"%s\" already exists";
inline constexpr char STypesMismatch[] = "Types mismatch";
inline constexpr char SUnsupportedOperation[] = "Unsupported operation";
// The loader fills %s with the candidates in the order tried, separated by ", "; with an empty
// candidate list nothing follows the colon.
inline constexpr char SLibraryNotFound[] = "None of the dynamic libraries can be found: %s";
// The isc_ names in this text and the next five are date and time functions of the InterBase and
// Firebird client library. Each text holds its function's name, so none takes an argument.
inline constexpr char SEncodeDateIsNotSupported[] =
    "This version does not support isc_encode_sql_date";
inline constexpr char SEncodeTimeIsNotSupported[] =
    "This version does not support isc_encode_sql_time";
inline constexpr char SEncodeTimestampIsNotSupported[] =
    "This version does not support isc_encode_sql_timestamp";
inline constexpr char SDecodeDateIsNotSupported[] =
    "This version does not support isc_decode_sql_date";
inline constexpr char SDecodeTimeIsNotSupported[] =
    "This version does not support isc_decode_sql_time";
inline constexpr char SDecodeTimestampIsNotSupported[] =
    "This version does not support isc_decode_sql_timestamp";
inline constexpr char SCanNotRetrieveResultSetData[] = "Cannot retrieve Resultset data";
inline constexpr char SRowBufferIsNotAssigned[] = "Row buffer is not assigned";
inline constexpr char SColumnIsNotAccessable[] = "Column with index %d is not accessable";
inline constexpr char SSQLError1[] = "SQL Error: %s";
inline constexpr char SClonningIsNotSupported[] = "Clonning is not supported by this class";
inline constexpr char SImmutableOpIsNotAllowed[] =
    "The operation is not allowed on not changeable collections";
inline constexpr char SStackIsEmpty[] = "Stack is empty";
inline constexpr char SVariableWasNotFound[] = "Variable \"%s\" was not found";
inline constexpr char SFunctionWasNotFound[] = "Function \"%s\" was not found";
inline constexpr char SInternalError[] = "Internal error";
inline constexpr char SSyntaxErrorNear[] = "Syntax error near \"%s\"";
inline constexpr char SSyntaxError[] = "Syntax error";
inline constexpr char SUnknownSymbol[] = "Unknown symbol \"%s\"";
inline constexpr char SUnexpectedExprEnd[] = "Unexpected end of expression";
inline constexpr char SRightBraceExpected[] = ") expected";
// Kept apart from the syntax errors because an expression can be well formed and still be nested
// too deeply.
inline constexpr char SExpressionTooDeep[] = "Expression nested too deeply";
