/*
 * Checks the shared Bases data module against a database holding known sample rows. Opening a
 * student's registration through Jan_Inicial->AbreCadastro positions the Aluno dataset and opens
 * the lookup and detail lists, so the tests that need a student call it first and then read or
 * edit the datasets. The writing test reads its results back with separate SQL on the same
 * connection, and the last test opens its datasets directly, without a student.
 */
#include <gtest/gtest.h>

#include "app/DB_uteis.h"
#include "app/server/AppServerSupport.h"
#include "components/server/DsServerSupport.h"

namespace {

using DataModuleTest = AppServerTest;

TEST_F(DataModuleTest, RegistrationRecordOpensItsListsAndDetailsFollowTheStudent) {
    // Asserted rather than expected, since the checks below read datasets that this call has to
    // open.
    ASSERT_TRUE(Jan_Inicial->AbreCadastro("23C001"));
    EXPECT_EQ(Bases->Aluno->FieldByName("NOME")->GetAsString(), "ANA BEATRIZ SOUZA");
    for (TDataSet* lista : std::initializer_list<TDataSet*>{
             Bases->Tab_Municipio, Bases->Nacionalidade, Bases->Tab_UF, Bases->Cad_Curso, Bases->INF_VEST,
             Bases->Inf_Estagio, Bases->NotaFinal, Bases->Inf_Trancamento, Bases->Inf_Status, Bases->Tab_STATUS})
        EXPECT_TRUE(lista->GetActive()) << lista->GetName();

    // Other students have entrance-exam rows too; only this one's show.
    EXPECT_EQ(FieldValues(*Bases->INF_VEST, "PROVA"),
              (std::vector<std::string>{"Matemática", "Português", "Física"}));
    EXPECT_EQ(FieldValues(*Bases->Inf_Status, "MATRICULA"), std::vector<std::string>{"23C001"});
    EXPECT_EQ(FieldValues(*Bases->Inf_Estagio, "EMPRESA"),
              std::vector<std::string>{"LABORATÓRIO DE COMPUTAÇÃO CIENTÍFICA"});

    // The lookups: towns with their display column, courses with their curricula.
    EXPECT_EQ(Bases->Tab_Municipio->GetRecordCount(), 10);
    // FieldByName reads the current record, which after opening is the first one, so this check
    // also depends on the order of the list.
    EXPECT_EQ(Bases->Tab_Municipio->FieldByName("MUNICIPIO_UF")->GetAsString(), "BELO HORIZONTE");
    EXPECT_EQ(FieldValues(*Bases->Cad_Curso, "COD_GRADE"), (std::vector<std::string>{"CC2019", "MAT2018"}));
    EXPECT_EQ(Bases->Tab_UF->GetRecordCount(), 27);
    EXPECT_EQ(Bases->Tab_STATUS->Lookup("CODIGO", Variant("C"), "SIGNIFICADO").ToString(), "Trancou Matrícula");

    // Another student: the details follow at once.
    ASSERT_TRUE(Jan_Inicial->AbreCadastro("23C004"));
    EXPECT_EQ(FieldValues(*Bases->INF_VEST, "PONTOS").size(), 2u);
    // The comparison covers order too: the 180-hour internship has to come before the 120-hour
    // one.
    EXPECT_EQ(FieldValues(*Bases->Inf_Estagio, "CH"), (std::vector<std::string>{"180", "120"}));
    // The hours-weighted internship grade: (180 * 9.0 + 120 * 8.5) / 300.
    ASSERT_EQ(Bases->NotaFinal->GetRecordCount(), 1);
    // 1620 + 1020 = 2640, and 2640 / 300 = 8.8; a plain average of the two grades would give 8.75,
    // so the weighting is really tested.
    EXPECT_DOUBLE_EQ(Bases->NotaFinal->FieldByName("NOTA_FINAL")->GetAsFloat(), 8.8);
    EXPECT_EQ(FieldValues(*Bases->Inf_Status, "MATRICULA"), std::vector<std::string>{"23C004"});

    // A student without internship rows: empty list, empty final grade.
    ASSERT_TRUE(Jan_Inicial->AbreCadastro("23C002"));
    EXPECT_TRUE(FieldValues(*Bases->Inf_Estagio, "EMPRESA").empty());
    EXPECT_TRUE(FieldValues(*Bases->NotaFinal, "NOTA_FINAL").empty());
}

TEST_F(DataModuleTest, UnknownOrHostileNumberFindsNoRecord) {
    EXPECT_FALSE(Jan_Inicial->AbreCadastro("99X999"));
    // Placed raw between double quotes, this text would turn the condition into "" OR ""="", which
    // is true for every row; the expected false means it matched no student.
    EXPECT_FALSE(Jan_Inicial->AbreCadastro("\" OR \"\"=\""));
    EXPECT_FALSE(Bases->INF_VEST->GetActive());
}

TEST_F(DataModuleTest, RecordAndDetailRowsPostBackThroughTheDatasets) {
    ASSERT_TRUE(Jan_Inicial->AbreCadastro("24C003"));
    // A dataset takes field values only in edit or insert state, and Post is what sends them to
    // the table.
    Bases->Aluno->Edit();
    Bases->Aluno->FieldByName("END_TEL")->SetAsString("(31) 99999-0000");
    Bases->Aluno->Post();

    // A new entrance-exam row takes the student's number from the link.
    Bases->INF_VEST->Append();
    Bases->INF_VEST->FieldByName("PROVA")->SetAsString("Química");
    Bases->INF_VEST->FieldByName("PONTOS")->SetAsString("66");
    Bases->INF_VEST->Post();

    EXPECT_EQ(ColumnOf(*Bases->BD, "SELECT END_TEL FROM CAD_ALUNOS WHERE MATRICULA = '24C003'"),
              std::vector<std::string>{"(31) 99999-0000"});
    // The query has no student filter, so the single expected value also shows that exactly one
    // row was added.
    EXPECT_EQ(ColumnOf(*Bases->BD, "SELECT MATRICULA FROM INF_VEST WHERE PROVA = 'Química'"),
              std::vector<std::string>{"24C003"});
}

TEST_F(DataModuleTest, FixedListsAndTheCatalogueOpen) {
    Bases->Inst_origem->Open();
    EXPECT_EQ(Bases->Inst_origem->FieldByName("NOME")->GetAsString(), "CENTRO UNIVERSITÁRIO DE BELO HORIZONTE");
    EXPECT_EQ(Bases->Inst_origem->FieldByName("SIGLA")->GetAsString(), "3");
    Bases->Disciplinas->Open();
    EXPECT_EQ(Bases->Disciplinas->GetRecordCount(), 19);
    EXPECT_EQ(Bases->Disciplinas->FieldByName("NOME")->GetAsString(), "Álgebra Linear");
    // The stored function of the second database gives the curriculum.
    EXPECT_EQ(ColumnOf(*Bases->BD, "SELECT matricula.getGrade(\"24M001\")"), std::vector<std::string>{"MAT2018"});
}

}  // namespace
