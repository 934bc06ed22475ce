// The whole road of the dataset layer on the private MariaDB server: a table
// dataset and a query on one connection, rows as fields, named parameters, a
// detail following its master, sorting, filtering, locating, refreshing, and
// rows inserted, changed and deleted. The tables are ds10e_*.
#include <gtest/gtest.h>

#include "DsServerSupport.h"

using Strings = std::vector<std::string>;

TEST(DsEndToEndServer, StudentsAndTheirGradesFromOpeningToEditing) {
    auto connection = MakeServerConnection();
    RunSQL(*connection,
           {"DROP TABLE IF EXISTS ds10e_aluno, ds10e_nota",
            "CREATE TABLE ds10e_aluno (MATRICULA BIGINT PRIMARY KEY, NOME VARCHAR(40))",
            "INSERT INTO ds10e_aluno VALUES (200810001, 'Ana Souza'), (200810002, 'Bruno Lima')",
            "CREATE TABLE ds10e_nota (ID INT AUTO_INCREMENT PRIMARY KEY, MATRICULA BIGINT, "
            "DISCIPLINA VARCHAR(20), NOTA DOUBLE)",
            "INSERT INTO ds10e_nota (MATRICULA, DISCIPLINA, NOTA) VALUES "
            "(200810001, 'Calculo', 7.5), (200810001, 'Fisica', 6), (200810001, 'Quimica', 3.5), "
            "(200810001, 'Cinema', 9), (200810002, 'Calculo', 8), (200810002, 'Desenho', 5)"});

    // A table dataset presents the students as typed fields.
    TDsTable students(nullptr);
    students.SetConnection(connection.get());
    students.SetTableName("ds10e_aluno");
    students.Open();
    ASSERT_EQ(students.GetFieldCount(), 2);
    EXPECT_EQ(students.FieldByName("MATRICULA")->GetDataType(), ftLargeint);
    EXPECT_EQ(students.FieldByName("NOME")->GetDataType(), ftString);
    EXPECT_EQ(students.FieldByName("NOME")->GetAsString(), "Ana Souza");
    TDataSource studentSource(nullptr);
    studentSource.SetDataSet(&students);

    // The grades follow the student by parameter and by field, sorted.
    TDsQuery grades(nullptr);
    grades.SetConnection(connection.get());
    grades.GetSQL()->SetText(
        "SELECT ID, MATRICULA, DISCIPLINA, NOTA FROM ds10e_nota "
        "WHERE MATRICULA = :MATRICULA AND NOTA >= :MINIMA");
    grades.GetParams()->ParamByName("MINIMA")->SetAsFloat(4);
    grades.SetDataSource(&studentSource);
    grades.SetMasterSource(&studentSource);
    grades.SetMasterFields("MATRICULA");
    grades.SetLinkedFields("MATRICULA");
    grades.SetSortedFields("NOTA DESC");
    grades.GetProperties()->Add("KeyFields=ID");
    grades.Open();
    EXPECT_EQ(FieldValues(grades, "DISCIPLINA"), (Strings{"Cinema", "Calculo", "Fisica"}));
    students.Next();
    EXPECT_EQ(FieldValues(grades, "DISCIPLINA"), (Strings{"Calculo", "Desenho"}));
    students.First();

    // Filtering with an expression, and locating.
    grades.SetFilter("DISCIPLINA LIKE 'C*' AND NOTA < 9");
    grades.SetFiltered(true);
    EXPECT_EQ(FieldValues(grades, "DISCIPLINA"), Strings{"Calculo"});
    grades.SetFiltered(false);
    ASSERT_TRUE(grades.Locate("DISCIPLINA", Variant("fis"), {loCaseInsensitive, loPartialKey}));
    EXPECT_EQ(grades.FieldByName("NOTA")->GetAsFloat(), 6);

    // A refresh sees the server's change and stays on the same grade.
    RunSQL(*connection, {"UPDATE ds10e_nota SET NOTA = 9.5 WHERE DISCIPLINA = 'Fisica'"});
    grades.Refresh();
    EXPECT_EQ(grades.FieldByName("DISCIPLINA")->GetAsString(), "Fisica");
    EXPECT_EQ(grades.FieldByName("NOTA")->GetAsFloat(), 9.5);
    EXPECT_EQ(FieldValues(grades, "DISCIPLINA"), (Strings{"Fisica", "Cinema", "Calculo"}));

    // A new grade takes the student's number and its place in the order.
    grades.Append();
    grades.FieldByName("DISCIPLINA")->SetAsString("Historia");
    grades.FieldByName("NOTA")->SetAsFloat(8);
    grades.Post();
    EXPECT_EQ(grades.FieldByName("DISCIPLINA")->GetAsString(), "Historia");
    EXPECT_EQ(FieldValues(grades, "DISCIPLINA"),
              (Strings{"Fisica", "Cinema", "Historia", "Calculo"}));

    // Changing and deleting reach the server.
    grades.Edit();
    grades.FieldByName("NOTA")->SetAsFloat(4.5);
    grades.Post();
    ASSERT_TRUE(grades.Locate("DISCIPLINA", Variant("Cinema"), {}));
    grades.Delete();
    students.Edit();
    students.FieldByName("NOME")->SetAsString("Ana Souza Reis");
    students.Post();
    EXPECT_EQ(FieldValues(grades, "DISCIPLINA"), (Strings{"Fisica", "Calculo", "Historia"}));

    EXPECT_EQ(ColumnOf(*connection,
                       "SELECT CONCAT(MATRICULA, ' ', DISCIPLINA, ' ', NOTA) FROM ds10e_nota "
                       "WHERE MATRICULA = 200810001 ORDER BY DISCIPLINA"),
              (Strings{"200810001 Calculo 7.5", "200810001 Fisica 9.5",
                       "200810001 Historia 4.5", "200810001 Quimica 3.5"}));
    EXPECT_EQ(ColumnOf(*connection, "SELECT NOME FROM ds10e_aluno ORDER BY MATRICULA"),
              (Strings{"Ana Souza Reis", "Bruno Lima"}));
}
