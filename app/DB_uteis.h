// The two routes by which the application runs its SQL texts on a dataset,
// and the preparation of the values it pastes into those texts.
#pragma once

#include <exception>
#include <string>

class TDsAbstractRODataset;
class TDsConnection;

// When E says the server connection is gone (client errors 2006 "server has
// gone away" and 2013 "lost connection"), lets go of the dead connection of
// Conexao, so that the next command connects again; true in that case.
// Nothing is sent again: the failed statement stays failed.
bool DescartaConexaoPerdida(TDsConnection* Conexao, const std::exception& E);

// Makes sure Conexao holds a connection whose server still answers: one that
// the server ended (a restart, a timeout, a kill) is let go and a new one is
// made with the same settings. True when a new connection was made, so that
// what belonged to the old one (open datasets, temporary tables) is gone.
bool GaranteConexao(TDsConnection* Conexao);

// E is the server refusing a second row with the same unique key.
bool ChaveDuplicada(const std::exception& E);

// Closes the dataset, makes Sql its only SQL line and executes it as a
// statement without a result. Errors reach the caller (a lost connection is
// let go first, see DescartaConexaoPerdida).
void ExecutaSQL(TDsAbstractRODataset* Query, const std::string& Sql);
// Closes the dataset, makes Sql its only SQL line and opens it; true when it
// holds at least one row. Errors reach the caller as with ExecutaSQL.
bool AbreSQL(TDsAbstractRODataset* Query, const std::string& Sql);

// A text value ready to be pasted between the double quotes of an SQL text:
// escaped by the connection's own routine (connecting first when needed),
// so no quote or backslash in it can end the literal.
std::string TextoSQL(TDsConnection* Conexao, const std::string& Texto);
// The same for the data module's connection.
std::string TextoSQL(const std::string& Texto);
// A typed number to be pasted bare: the integer the text holds (blanks
// around it allowed), written in decimal. Anything else raises
// EConvertError, so no text can reach the statement through it.
std::string InteiroSQL(const std::string& Texto);
