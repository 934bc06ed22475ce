// The two routes by which the application runs its SQL texts on a dataset,
// and the preparation of the values it pastes into those texts.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Funcoes_Uteis.h"
#include "rtl/SysUtils.h"

class TDataSet;
class TDsAbstractRODataset;
class TDsConnection;
class TDsQuery;
class TEdit;
class TField;
class TObject;

// E says the server cannot be reached or the connection to it is gone
// (client errors 2002 and 2003 "can't connect", 2006 "server has gone away",
// 2013 "lost connection").
bool ConexaoPerdida(const std::exception& E);

// When E says the server connection is gone (see ConexaoPerdida), makes
// sure of the connection of Conexao as GaranteConexao does, so that the
// next command finds a live one; a server that does not answer yet leaves
// everything as it is. True in that case. Nothing is sent again: the failed
// statement stays failed.
bool DescartaConexaoPerdida(TDsConnection* Conexao, const std::exception& E);

// Makes sure Conexao holds a connection whose server still answers: one that
// the server ended (a restart, a timeout, a kill) is let go, once a new one
// with the same settings can be made, and the new one made. The datasets
// open on the old connection are opened again on the new one, on their
// record (the row with the primary key values it was read with, whatever
// other clients added or removed meanwhile); those being edited go back in
// edit with what was typed in them. Where such a row is gone, its dataset
// is left browsing and the user is shown what was typed, which is written
// to no other row.
// Those that cannot be opened again (they read temporary tables of the old
// connection) stay closed. While the server does not answer, nothing is let go (the windows keep what
// they show) and the error of the attempt to reach it is raised. True when a
// new connection was made, so that what belonged to the old one (open
// datasets, temporary tables) is gone.
bool GaranteConexao(TDsConnection* Conexao);

// For its life, the query routines take the connection as made sure of:
// Conexao is made sure of once, when the object is made, for statements that
// belong together (one transcript's temporary tables, one student's
// figures), instead of before each of them. Objects may nest.
class TConexaoGarantida {
public:
    explicit TConexaoGarantida(TDsConnection* Conexao);
    ~TConexaoGarantida();
    TConexaoGarantida(const TConexaoGarantida&) = delete;
    TConexaoGarantida& operator=(const TConexaoGarantida&) = delete;

private:
    bool FAnterior;
};

// While the object lives, Query is being closed and opened again: the
// controls of its fields keep what they show until it opens (see
// TDataSet::BeginReopen). Objects may nest.
class TReabertura {
public:
    explicit TReabertura(TDataSet* Query);
    // The controls take the state the query is left in; an error of theirs
    // then is thrown, unless an error is already on its way out.
    ~TReabertura() noexcept(false);
    TReabertura(const TReabertura&) = delete;
    TReabertura& operator=(const TReabertura&) = delete;

private:
    TDataSet* FQuery;
    int FErros;
};

// Posts the record being edited in Dados after making sure of its
// connection (GaranteConexao: a connection the server ended is made again
// and the record comes back with what was typed). When the server cannot be
// reached, the user is told that the change was not saved and the record
// stays in edit with what was typed; false then. False too, posting
// nothing, when Dados is no longer being edited: the row in edit was gone
// from the server once the connection was made again (the user was told
// what was typed, see GaranteConexao). False as well when another user
// changed the row since it was read in a field that was typed over: the
// record is read again as stored, back in edit with what was typed, and
// the user told what the other user stored, to save again once checked;
// or when another user removed the row: the edit is left and the user
// told what was typed. The row is read for that check locked, in one
// transaction with the post, so that no other user's change comes between
// them; a row another station holds locked (its own save under way) is
// waited for a few seconds only (TransacaoComEsperaCurta), as are the
// rows a new record's insert meets locked: still locked then, the user is
// told, the record stays in edit (or insert) with what was typed, and false
// is returned. Other errors (a value the server refuses) reach
// the caller, the record still in edit. A row is stored once: a post whose
// answer the server never sent is looked for once the server answers (at
// once, or, for a new record, at the next save), and found stored the
// record is left for the stored row, read again; true then. That look, on
// the connection made again, waits for a row another station holds locked
// as briefly as the save does, and is told alike (false, the record in
// edit with what was typed). Found not stored there, the user is told that
// the connection fell and was made again and to save again (false, the
// record in edit with what was typed); only a server that does not answer
// is told as no connection (AvisaNaoGravado).
bool GravaEdicao(TDsAbstractRODataset* Dados);

// Tells the user that a change was not saved because the server cannot be
// reached, and that what was typed is still in the window.
void AvisaNaoGravado();
// The same after E, the error of a save; where E is an EGravacaoIncerta the
// user is told instead that the change may have been stored, and that
// saving again once the server answers does not store it twice.
void AvisaNaoGravado(const std::exception& E);

// The error of a change that reached the server while the connection was
// lost (the server may have stored it, only its answer lost) and whose
// outcome could not be known since (the server does not answer): it stays
// kept in mind (see GravaUmaVez). It tells a lost connection
// (ConexaoPerdida) as the error it comes from does.
class EGravacaoIncerta : public Exception {
public:
    EGravacaoIncerta(std::string Mensagem, int32_t Codigo) : Exception(std::move(Mensagem)), FCodigo(Codigo) {}
    int32_t Codigo() const { return FCodigo; }

private:
    int32_t FCodigo;
};

// Leaves the edit of Dados as a window that is given up (closed without
// saving) does: a record put back in edit after a save whose commit lost
// its answer (see GravaEdicao) leaves it even while the server does not
// answer, where a cancel of its own keeps it in edit, the user told that
// what is stored cannot be read.
void DesisteDaEdicao(TDataSet* Dados);

// Whether a window over Dados may close, asked as it closes: what its edits
// hold is taken into the record first; a record nothing was typed in (one
// unchanged, or a new one whose only value is Chave, set for it) is given
// up unasked; otherwise the user is asked Pergunta: Yes runs Grava (the
// window closes only when it stored the record), No gives the record up,
// Cancel keeps the window on it. An error taking the edits is shown, and
// the window stays.
bool PodeFecharEdicao(TDataSet* Dados, const std::string& Pergunta, const std::function<bool()>& Grava,
                      const std::string& Chave);

// A value another user stored in a column, as the user is told it among
// Alterados below: "label: stored value", "(vazio)" for none; what was
// typed in a column is told alike.
std::string ValorDeOutro(const std::string& Rotulo, const std::optional<std::string>& Gravado);
// The same of field Campo, stored as Gravado; bytes are told by their count.
std::string ValorDeOutro(TField* Campo, TField* Gravado);

// Tells the user that another user changed what was typed over since it was
// read (Alterados: "label: stored value"), that nothing was stored, and that
// what he stored was read again with what was typed over it.
void AvisaAlteradosPorOutro(const std::vector<std::string>& Alterados);
// Tells the user that another user removed the row a change was typed for,
// and what was typed (Digitados: "label: value"), which was stored nowhere.
void AvisaLinhaRemovidaPorOutro(const std::vector<std::string>& Digitados);
// For a removal: that another user changed the row since it was read
// (Alterados as above), that nothing was removed, and that the rows were
// read again; or that the row was already removed by another user.
void AvisaRemocaoAlteradaPorOutro(const std::vector<std::string>& Alterados);
void AvisaRemocaoJaFeitaPorOutro();

// Removes the record of Dados (its current row), after making sure of its
// connection: a connection made again reads the rows again, so that the
// user is told (AvisaDadosRelidos) and removes nothing until he selects the
// row again. The row is read again locked and compared, every column, with
// the record, in one transaction with the deletion, so that no other
// user's change comes between them: one another user changed since it was
// read is not removed (the rows are read again and the user told what he
// stored, AvisaAlteradosPorOutro), nor is one he removed told as removed
// here (AvisaLinhaRemovidaPorOutro); nor one another station holds locked
// for longer than a few seconds (TransacaoComEsperaCurta tells the user).
// Without the server the user is told nothing was saved (AvisaNaoGravado).
// True when the row was removed here.
bool RemoveRegistro(TDsAbstractRODataset* Dados);
// Every deletion of Dados (a navigator's, a grid's) goes through
// RemoveRegistro, which is then all it does (set as its BeforeDelete).
void ConfereRemocoes(TDsAbstractRODataset* Dados);

// Ends the transaction of Conexao that an error left open, storing nothing
// of it.
void DesfazTransacao(TDsConnection* Conexao);

// How long, in seconds, a save or a removal waits at most for its row while
// another station holds it locked (that station's own save under way),
// before it gives up (see TransacaoComEsperaCurta).
constexpr int32_t EsperaPorLinhaTravada = 5;

// What a transaction of TransacaoComEsperaCurta does: a record's save, a
// row's removal, a command's changes stored together (ExecutaJuntos: an
// enrolment lock or reopening, subjects locked), the student's figures, or
// one photo of a bulk load (the load goes on with the next one).
enum class TOperacao { Gravacao, Remocao, Lote, Figuras, Foto };

// Runs Transacao: a save or a removal that, in a transaction of Conexao,
// reads its row locked to check it for another user's change, and stores;
// or statements that change rows (Lote, Figuras). A row another station
// holds locked is waited for EsperaPorLinhaTravada seconds at most, not for
// the server's own lock timeout: for the run the session's lock wait is
// that, and afterwards what it was. Conexao is to be made sure of before
// (GaranteConexao, TConexaoGarantida): a session made anew during the run
// would wait the server's own time. When the wait runs out, the transaction
// is undone (nothing of it is stored), the user is told that another user
// is saving the same data right now and to try again in a moment (of
// figures: that they stay owed), and false is returned: what the window
// holds (a record in edit with what was typed, the choices of a command) is
// left as it is. Other errors reach the caller.
bool TransacaoComEsperaCurta(TDsConnection* Conexao, TOperacao Operacao, const std::function<void()>& Transacao);

// Tells the user that another user is saving the same data right now, in
// another station, and to try again in a moment (what Operacao was to
// store was not stored; of figures: that they stay owed), as
// TransacaoComEsperaCurta does when its wait runs out.
void AvisaGravacaoEmCurso(TOperacao Operacao);

// While it lives, the session of Conexao holds the server's lock named after
// one student (the number Numero) and Assunto, what it guards ("CRA": the
// computation of his figures; "NOTAS": the check and the write of a subject
// added to his transcript), so that no other station runs the same work on
// him meanwhile: the later one waits for it, then finds what it stored. It
// waits as a save waits for a row another station holds locked,
// EsperaPorLinhaTravada seconds at most; then it holds nothing (Obtida
// false). A lock the server does not grant at all throws Recusada, or holds
// nothing either when Recusada is empty.
class TTravaDoAluno {
public:
    TTravaDoAluno(TDsConnection* Conexao, const std::string& Assunto, const std::string& Numero,
                  const std::string& Recusada = {});
    ~TTravaDoAluno();
    TTravaDoAluno(const TTravaDoAluno&) = delete;
    TTravaDoAluno& operator=(const TTravaDoAluno&) = delete;

    // False when another station kept the lock past the wait.
    bool Obtida() const { return FObtida; }

private:
    std::unique_ptr<TDsQuery> FQuery;
    std::string FNome;
    bool FObtida = false;
};

// Runs Copia, statements that copy rows of the database into temporary
// tables of Conexao (CREATE TEMPORARY TABLE ... SELECT, INSERT ... SELECT),
// reading the rows as last committed, without locking them: for the run the
// session reads at READ COMMITTED, where such a copy takes no lock on the
// rows it reads, and afterwards at the level it had. So a row another
// station holds locked (its own save under way) is copied as stored, not
// waited for. Conexao is made sure of once, before (TConexaoGarantida), so
// that no session made anew meanwhile reads at the server's own level.
// Errors reach the caller, the session's level put back.
void CopiaSemTravar(TDsConnection* Conexao, const std::function<void()>& Copia);

// Tells the user that what a command was to read (a search, a list, a
// window's data, a print) could not be read because the server cannot be
// reached; the command is to be repeated once it answers.
void AvisaNaoLido();

// The application's handler of the errors no window handled (set as the
// application's OnException by the data module): an error of a server that
// cannot be reached is told as such (AvisaNaoLido), not as the client
// library's text, and the dead connection let go once the server answers
// again (DescartaConexaoPerdida), so the next command finds a live one;
// what is being typed is kept. Any other error is shown as it is.
void TrataErroNaoTratado(TObject* Sender, Exception& E);

// Tells the user that the connection was made again and the rows read
// again: the row under the cursor may now be another one, so the command
// is to be repeated on the row selected then.
void AvisaDadosRelidos();

// The longest statement the server of Conexao takes (its
// max_allowed_packet), in bytes.
int64_t LimiteDoComando(TDsConnection* Conexao);
// Dados (a photo) fits, as the escaped text it becomes, in a statement of
// at most Limite bytes, with room left for the rest of the statement.
bool CabeNumComando(const std::string& Dados, int64_t Limite);

// A binary field (a photo) of a record being edited holds another value
// than it was read with (or, inserting, a value).
bool BinarioAlterado(TField* Campo);

// Before Dados (in edit or insert) is posted: raises EDatabaseError with
// the message of ValorForaDaFaixa for the first of Campos (column, label,
// range) whose value lies outside its range. A value as it was read is let
// through, so that a row stored otherwise can still be edited in its other
// columns.
void ConfereFaixas(TDataSet* Dados,
                   std::initializer_list<std::tuple<const char*, const char*, TFaixaDeValor>> Campos);

// Gives the fields of Dados, now and each time it opens, the labels a
// window shows beside them (column, label), so that a message naming a
// field names it as the user sees it. The labels of a later call are added
// to those of an earlier one.
void RotulaCampos(TDataSet* Dados, std::vector<std::pair<std::string, std::string>> Rotulos);

// E is the server refusing a second row with the same unique key.
bool ChaveDuplicada(const std::exception& E);

// Makes sure the dataset's connection is alive (GaranteConexao), closes the
// dataset, makes Sql its only SQL line and executes it as a statement
// without a result. Errors reach the caller (a connection lost meanwhile is
// let go first, see DescartaConexaoPerdida).
void ExecutaSQL(TDsAbstractRODataset* Query, const std::string& Sql);
// Runs the statements, which belong together, with ExecutaSQL in one
// transaction: all are stored, or, when one fails (the server refuses it or
// the connection is lost halfway), none; the error reaches the caller.
void ExecutaJuntos(TDsAbstractRODataset* Query, const std::vector<std::string>& Sqls);
// Makes sure of the connection as ExecutaSQL does, closes the dataset, makes
// Sql its only SQL line and opens it; true when it holds at least one row.
// Errors reach the caller as with ExecutaSQL.
bool AbreSQL(TDsAbstractRODataset* Query, const std::string& Sql);

// A change that adds rows, run by Grava (ExecutaSQL or ExecutaJuntos), so
// that it is stored once: Conta is a "SELECT COUNT(*)" of the stored rows
// that hold the change's values, read with Query before it runs. A
// connection lost while the server ran it leaves unknown whether it was
// stored (the server may have stored it and lost only the answer): once the
// server answers, Conta tells, and a change found stored is done. When the
// server does not answer yet, the error reaches the caller and the change
// is kept in mind: the next run of the same change (the same Conta), and
// JaGravada, find it stored instead of storing it again. True when Grava
// stored it, false when it was found stored. Not known to be stored or not
// while the server does not answer, the error is an EGravacaoIncerta.
bool GravaUmaVez(TDsAbstractRODataset* Query, const std::string& Conta, const std::function<void()>& Grava);
// Whether the change of Conta, kept in mind by GravaUmaVez with its outcome
// unknown, is now found stored; it is forgotten once this is known. False
// for a change not kept in mind. Errors (the server still not answering)
// reach the caller, the change still kept in mind.
bool JaGravada(TDsAbstractRODataset* Query, const std::string& Conta);

// After E, an error of a removal (one or more statements in a transaction)
// of the row that Conta (a "SELECT COUNT(*)") counts: whether E says the
// connection was lost and, once the server answers, the row is found gone
// (the server removed it and only its answer was lost), so that the removal
// is done. False when the server does not answer yet or the row is there.
bool RemocaoFeita(TDsAbstractRODataset* Query, const std::exception& E, const std::string& Conta);

// Each edit stops at what its column of Tabela holds, counted in
// characters; the sizes are read with Query from the table's empty result.
void LimitaAsColunas(TDsAbstractRODataset* Query, const std::string& Tabela,
                     std::initializer_list<std::pair<TEdit*, const char*>> Campos);

// A text value ready to be pasted between the double quotes of an SQL text:
// escaped by the connection's own routine (connecting first when needed),
// so no quote or backslash in it can end the literal. A text with a zero
// character raises Exception.
std::string TextoSQL(TDsConnection* Conexao, const std::string& Texto);
// The same for the data module's connection.
std::string TextoSQL(const std::string& Texto);
// A text read from the database, pasted to find the rows that hold it:
// escaped as TextoSQL does, a zero character another program stored in it
// included (it stands for itself).
std::string TextoGuardadoSQL(const std::string& Texto);

// Texto as a control shows it: each zero character (which would end the
// text of an edit there) as the visible sign for it, "\u2400".
std::string TextoVisivel(const std::string& Texto);
// The text and memo fields of Dados show their values whole (in edits and
// memos), as TextoVisivel makes them, where a value another program stored
// with a zero character would show only up to it. Such a value left as shown keeps its stored bytes; a
// field takes no zero character, so a text changed with the sign still in
// it is refused (EDatabaseError), for the user to delete the sign. To be
// set again each time Dados opens (its fields are made anew).
void MostraCaracteresZero(TDataSet* Dados);
// A typed number to be pasted bare: the decimal integer the text holds
// (blanks around it allowed; "$10" and "0x10" are no number), written in
// decimal. Anything else raises EConvertError, so no text can reach the
// statement through it.
std::string InteiroSQL(const std::string& Texto);
