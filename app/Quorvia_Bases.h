// The data module: the application's one database connection and every
// dataset its windows show or use, with their data sources. Everything is
// created closed; the windows reach the components through Bases.
#pragma once

#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "db/DB.h"
#include "gui/Forms.h"

class TBases : public TDataModule {
public:
    explicit TBases(TComponent* AOwner);
    // The application's error handler the module set goes with it.
    ~TBases() override;

    TDsConnection* BD;

    // Work queries whose SQL is set before each use.
    TDsQuery* Query1;
    TDsQuery* Query2;
    TDsQuery* Query3;
    TDsQuery* Query;
    TDsQuery* QueryNome;
    TDsQuery* DsMySqlQuery1;
    TDsQuery* Notas;
    TDsQuery* Obs_Eqv;
    // The search window's results, apart from the transcript header in
    // Query1: a search never changes whose transcript is shown.
    TDsQuery* QueryLocaliza;

    // The registration record and the details that follow it.
    TDsQuery* Aluno;
    TDsQuery* INF_VEST;
    TDsQuery* Inf_Estagio;
    TDsQuery* NotaFinal;
    TDsQuery* Inf_Trancamento;
    TDsQuery* Inf_Status;

    // Catalogue and lookup lists.
    TDsQuery* Disciplinas;
    TDsQuery* Cad_Curso;
    TDsQuery* Inst_origem;
    TDsQuery* Tab_Municipio;
    TDsTable* Nacionalidade;
    TDsTable* Tab_UF;
    TDsTable* Tab_STATUS;
    TDsQuery* Curso;
    TDsQuery* Inf_Grade;
    TDsQuery* Grade;

    TDataSource* DS1;
    TDataSource* DS2;
    TDataSource* DS3;
    TDataSource* DSLocaliza;
    TDataSource* DSAluno;
    TDataSource* DSInf_Vest;
    TDataSource* DSInf_Estagio;
    TDataSource* DSNotaFinal;
    TDataSource* DSInf_Trancamento;
    TDataSource* DSInf_Status;
    TDataSource* DSNacionalidade;
    TDataSource* DSTab_UF;
    TDataSource* DSTab_Municipio;
    TDataSource* DSTab_STATUS;
    TDataSource* DSCad_Curso;
    TDataSource* DSNotas;
    TDataSource* DSObs_Eqv;
    TDataSource* DSInst_Origem;
    TDataSource* DSDisciplinas;
    TDataSource* DSCurso;
    TDataSource* DSInf_Grade;
    TDataSource* DSGrade;

private:
    TDsQuery* NovaQuery(const char* Nome, std::initializer_list<const char*> Linhas = {});
    TDsTable* NovaTabela(const char* Nome, const char* Tabela);
    TDataSource* NovaFonte(const char* Nome, TDataSet* DataSet);
    // Follows Aluno through its registration number.
    void LigaAoAluno(TDsQuery* Detalhe);
};

extern TBases* Bases;
