/*
 * Creates the database connection, then the queries and tables on it, then the data sources that
 * feed the windows' controls. The order matters: NovaQuery and NovaTabela read BD, NovaFonte needs
 * its dataset, and LigaAoAluno needs DSAluno. The components are owned by the module and reached
 * through the global Bases. Five detail queries are tied to the student record, so moving or
 * rereading Aluno moves them too.
 */
#include "Quorvia_Bases.h"

#include "DB_uteis.h"

TBases* Bases = nullptr;

namespace {

// The server's mode with STRICT_ALL_TABLES added, for the session.
constexpr char ModoEstrito[] =
    "SET SESSION sql_mode = IF(@@SESSION.sql_mode = '', 'STRICT_ALL_TABLES', "
    "CONCAT(@@SESSION.sql_mode, ',STRICT_ALL_TABLES'))";

}  // namespace

TBases::TBases(TComponent* AOwner) : TDataModule(AOwner) {
    SetName("Bases");
    // The errors of the connection that no window handled.
    Application->OnException = TrataErroNaoTratado;

    BD = new TDsConnection(this);
    BD->SetName("BD");
    BD->SetProtocol("mysql-4.1");
    BD->SetHostName("localhost");
    BD->SetDatabase("quorvdb");
    BD->SetUser("root");
    BD->SetPort(0);
    BD->SetReadOnly(true);
    BD->SetLoginPrompt(false);
    // Every session refuses a value that does not fit its column instead of
    // cutting it, whatever the server's own mode is.
    BD->AfterConnect = [this](TObject*) {
        // Set in the connect event and not once at start, because the mode belongs to the session:
        // a connection made again begins with the server's own mode.
        BD->GetDbcConnection()->CreateStatement()->ExecuteUpdate(ModoEstrito);
    };

    // These start with no SQL, so a text has to be put in them before they are opened.
    Query1 = NovaQuery("Query1");
    Query2 = NovaQuery("Query2");
    Query3 = NovaQuery("Query3");
    Query = NovaQuery("Query");
    QueryNome = NovaQuery("QueryNome");
    DsMySqlQuery1 = NovaQuery("DsMySqlQuery1");
    Notas = NovaQuery("Notas");
    Obs_Eqv = NovaQuery("Obs_Eqv");
    QueryLocaliza = NovaQuery("QueryLocaliza");

    Aluno = NovaQuery("Aluno");
    INF_VEST = NovaQuery("INF_VEST", {"select * from INF_VEST"});
    Inf_Estagio = NovaQuery("Inf_Estagio", {"Select * From INF_ESTAGIO"});
    // The average of the internship grades weighted by their hours, one row per student: 100 hours
    // at 8 and 50 hours at 6.5 give (800 + 325) / 150 = 7.5. Being grouped, it is a result to show
    // and not a row to edit.
    NotaFinal = NovaQuery("NotaFinal",
                          {"Select ",
                           " MATRICULA, ROUND(SUM(INF_ESTAGIO.CH * INF_ESTAGIO.NOTA) / "
                           "SUM(INF_ESTAGIO.CH), 1) AS NOTA_FINAL",
                           "From ", " INF_ESTAGIO", "GROUP BY MATRICULA"});
    Inf_Trancamento = NovaQuery("Inf_Trancamento", {"Select * From INF_TRANCAMENTO"});
    Inf_Status = NovaQuery("Inf_Status", {"Select * From INF_STATUS"});

    Disciplinas = NovaQuery("Disciplinas", {"SELECT * FROM quorvdb.CAD_DISCIPLINAS ORDER BY NOME"});
    // The join gives one row for each pair of course and curriculum: a course with two curricula
    // appears twice, and one without a curriculum does not appear.
    Cad_Curso = NovaQuery("Cad_Curso", {"SELECT A.*, B.COD_GRADE", "FROM", "  CAD_CURSO A,",
                                        "  INF_GRADE B", "WHERE A.COD_CURSO = B.CURSO "});
    // CONCAT with a single argument returns ITEM as text, under the name SIGLA that the
    // registration window uses as its lookup key.
    Inst_origem = NovaQuery("Inst_origem", {"SELECT", "  CONCAT(ITEM) AS SIGLA, UPPER(NOME) AS NOME",
                                            "FROM", "  TBL_INSTITUICOES", "ORDER BY NOME"});
    // The same column is selected under two names because the lookup list in the registration
    // window asks for a key column and a display column.
    Tab_Municipio = NovaQuery("Tab_Municipio", {"SELECT DISTINCT", "A.MUNICIPIO, A.MUNICIPIO AS MUNICIPIO_UF",
                                                "FROM `quorvdb`.`TBL_MUNICIPIOS` A ORDER BY A.MUNICIPIO"});
    Tab_Municipio->SetReadOnly(true);
    Nacionalidade = NovaTabela("Nacionalidade", "TBL_NACIONALIDADE");
    Tab_UF = NovaTabela("Tab_UF", "TBL_UF");
    Tab_STATUS = NovaTabela("Tab_STATUS", "TBL_STATUS");
    Curso = NovaQuery("Curso");
    Inf_Grade = NovaQuery("Inf_Grade");
    Grade = NovaQuery("Grade");

    DS1 = NovaFonte("DS1", Query1);
    DS2 = NovaFonte("DS2", Query2);
    DS3 = NovaFonte("DS3", Query3);
    DSLocaliza = NovaFonte("DSLocaliza", QueryLocaliza);
    DSAluno = NovaFonte("DSAluno", Aluno);
    DSInf_Vest = NovaFonte("DSInf_Vest", INF_VEST);
    DSInf_Estagio = NovaFonte("DSInf_Estagio", Inf_Estagio);
    DSNotaFinal = NovaFonte("DSNotaFinal", NotaFinal);
    DSInf_Trancamento = NovaFonte("DSInf_Trancamento", Inf_Trancamento);
    DSInf_Status = NovaFonte("DSInf_Status", Inf_Status);
    DSNacionalidade = NovaFonte("DSNacionalidade", Nacionalidade);
    DSTab_UF = NovaFonte("DSTab_UF", Tab_UF);
    DSTab_Municipio = NovaFonte("DSTab_Municipio", Tab_Municipio);
    DSTab_STATUS = NovaFonte("DSTab_STATUS", Tab_STATUS);
    DSCad_Curso = NovaFonte("DSCad_Curso", Cad_Curso);
    DSNotas = NovaFonte("DSNotas", Notas);
    DSObs_Eqv = NovaFonte("DSObs_Eqv", Obs_Eqv);
    DSInst_Origem = NovaFonte("DSInst_Origem", Inst_origem);
    DSDisciplinas = NovaFonte("DSDisciplinas", Disciplinas);
    DSCurso = NovaFonte("DSCurso", Curso);
    DSInf_Grade = NovaFonte("DSInf_Grade", Inf_Grade);
    DSGrade = NovaFonte("DSGrade", Grade);

    // Linked only now, since LigaAoAluno hands DSAluno to each detail and it must exist by then.
    for (TDsQuery* detalhe : {INF_VEST, Inf_Estagio, NotaFinal, Inf_Trancamento, Inf_Status})
        LigaAoAluno(detalhe);
    // The registration record, its internships, the transcript row being
    // edited and its equivalence notes show a text another program stored
    // with a zero character whole.
    for (TDsQuery* editado : {Aluno, Inf_Estagio, Notas, Obs_Eqv})
        editado->AfterOpen = [](TDataSet* Dados) { MostraCaracteresZero(Dados); };
}

// The handler is removed with the module, so that no error raised later is sent to it.
TBases::~TBases() { Application->OnException = nullptr; }

// The module owns the query and frees it, so callers must not delete it. Each item of Linhas
// becomes one line of the SQL, and with none the SQL stays empty.
TDsQuery* TBases::NovaQuery(const char* Nome, std::initializer_list<const char*> Linhas) {
    auto* query = new TDsQuery(this);
    query->SetName(Nome);
    query->SetConnection(BD);
    for (const char* linha : Linhas) query->GetSQL()->Add(linha);
    return query;
}

// Lookup tables are opened by table name and read-only: the windows choose from them but cannot
// change them.
TDsTable* TBases::NovaTabela(const char* Nome, const char* Tabela) {
    auto* tabela = new TDsTable(this);
    tabela->SetName(Nome);
    tabela->SetConnection(BD);
    tabela->SetTableName(Tabela);
    tabela->SetReadOnly(true);
    return tabela;
}

TDataSource* TBases::NovaFonte(const char* Nome, TDataSet* DataSet) {
    auto* fonte = new TDataSource(this);
    fonte->SetName(Nome);
    fonte->SetDataSet(DataSet);
    return fonte;
}

// Both sides are joined by MATRICULA, so the detail shows only the rows of the current student. A
// detail query must therefore return that column, as NotaFinal does by grouping on it.
void TBases::LigaAoAluno(TDsQuery* Detalhe) {
    Detalhe->SetMasterSource(DSAluno);
    Detalhe->SetMasterFields("MATRICULA");
    Detalhe->SetLinkedFields("MATRICULA");
    Detalhe->SetSortedFields("MATRICULA");
    Detalhe->SetSortType(stAscending);
}
