/*
 * Drives the student record window the way a user would and checks what it shows, what it lets
 * through and what reaches the database. A test opens a student through the main window, works on
 * frmCadastro by clicks, typed text or direct handler calls, then compares the controls, the
 * datasets held in Bases and the values read back with separate SQL. Dialogs are answered and
 * recorded by the fixture's responder instead of a person. The tests share the same student rows,
 * so a test that stores something puts the old value back, and each test closes the window before
 * it ends.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QLineEdit>

#include "app/DB_uteis.h"
#include "app/server/AppServerConsulta.h"
#include "app/server/AppServerSupport.h"
#include "gui/Clipbrd.h"

using namespace guitest;

namespace {

// Fixture shared by the tests below. GoogleTest builds a new one for each test, so the recorded
// messages and queued answers never carry over from one test to the next.
class CadastroTest : public AppServerTest {
protected:
    // Messages grows with each dialog until a test clears it, so its size tells how many dialogs
    // have appeared so far. MessageAnswers supplies the replies.
    TResponderScope Dialogos;

    // Returns void because ASSERT_TRUE leaves the function with a plain return. If the record
    // cannot be opened, the helper ends before it touches frmCadastro.
    void Abre(const std::string& Matricula) {
        ASSERT_TRUE(Jan_Inicial->AbreCadastro(Matricula));
        frmCadastro->Show();
    }
    // Gives what the user reads in the control bound to a column. The lookup combo is tried first
    // because its display text is wanted: END_UF gives "Minas Gerais". A column with no control,
    // or one that is not a TWinControl, yields "<sem controle>", so a comparison fails with a
    // readable value instead of a crash.
    std::string Texto(const char* Coluna) {
        TControl* controle = frmCadastro->ControleDoCampo(Coluna);
        if (auto* lista = dynamic_cast<TXcDBLookupCombo*>(controle)) return lista->GetDisplayText();
        auto* janela = dynamic_cast<TWinControl*>(controle);
        return janela ? janela->GetText() : "<sem controle>";
    }
};

TEST_F(CadastroTest, ListColumnsAndCaptionsFitWithoutScrollingSideways) {
    Abre("23C001");
    for (TDBGrid* grade :
         std::initializer_list<TDBGrid*>{frmCadastro->InfVest, frmCadastro->TblTranc, frmCadastro->TabEstagio}) {
        SCOPED_TRACE(grade->GetName());
        // Adds up the width the grid needs: the indicator column and its line, then each column
        // and its line. Columns of 100, 80 and 60 need IndicatorWidth + 244, that is 1 + 101 + 81
        // + 61.
        int largura = IndicatorWidth + 1;
        TDBGridColumns* colunas = grade->GetColumns();
        for (int i = 0; i < colunas->GetCount(); ++i) {
            // The lower bound keeps the total from being met by squeezing a column until it is
            // unreadable.
            EXPECT_GE(colunas->GetItem(i)->GetWidth(), 40) << colunas->GetItem(i)->GetTitle()->GetCaption();
            largura += colunas->GetItem(i)->GetWidth() + 1;
        }
        EXPECT_LE(largura, grade->GetClientWidth());
    }
    // "Ano de  Conclusão" ends inside its group.
    TControl* ano = frmCadastro->ControleDoCampo("COL_CONCL");
    // A control's left edge is measured from its parent, so it must be compared with the client
    // width of the group and not of the window. Every sibling in the group is checked, with two
    // pixels left free at the right.
    TWinControl* grupo = ano->GetParent();
    for (int i = 0; i < grupo->GetControlCount(); ++i) {
        TControl* c = grupo->GetControl(i);
        EXPECT_LE(c->GetLeft() + c->GetWidth(), grupo->GetClientWidth() - 2) << c->GetName();
    }
    frmCadastro->PageControl1->SetActivePage(frmCadastro->TabSheet3);
    SaveGrab(frmCadastro, "app-cadastro-vestibular");
    frmCadastro->PageControl1->SetActivePage(frmCadastro->TabSheet4);
    SaveGrab(frmCadastro, "app-cadastro-situacao");
    frmCadastro->PageControl1->SetActivePage(frmCadastro->TabSheet5);
    SaveGrab(frmCadastro, "app-cadastro-estagio");
    frmCadastro->Close();
}

// Every column of the record and of its entrance-exam rows is named, in
// the messages that name a field, by the caption the window shows beside it,
// and keeps it when the record is read again.
TEST_F(CadastroTest, EveryFieldTheWindowEditsIsNamedAsItsCaption) {
    Abre("23C002");
    for (int vez = 0; vez < 2; ++vez) {
        for (TDataSet* dados : {static_cast<TDataSet*>(Bases->Aluno), static_cast<TDataSet*>(Bases->INF_VEST)}) {
            TFields* campos = dados->GetFields();
            for (int i = 0; i < campos->GetCount(); ++i) {
                TField* campo = campos->GetField(i);
                // The entrance-exam row's keys are not shown.
                if (dados == Bases->INF_VEST && campo->GetFieldName() != "PROVA" && campo->GetFieldName() != "PONTOS")
                    continue;
                // A field without a display label of its own reports its field name, so equality
                // here means that no caption was given to it.
                EXPECT_NE(campo->GetDisplayLabel(), campo->GetFieldName()) << dados->GetName();
            }
        }
        Bases->Aluno->Close();
        Bases->Aluno->Open();
    }
    const std::pair<const char*, const char*> rotulos[] = {
        {"NOME", "Nome"}, {"END_NUMERO", "Número"}, {"VEST_PONTOS", "Pontuação"}, {"SEXO", "Sexo"},
        {"REPUBLICA", "Mora em República (Corvale)"}, {"STATUS", "Situação da matrícula"}, {"OBS", "Observações"}};
    for (const auto& [coluna, rotulo] : rotulos)
        EXPECT_EQ(Bases->Aluno->FieldByName(coluna)->GetDisplayLabel(), rotulo);
    EXPECT_EQ(Bases->INF_VEST->FieldByName("PONTOS")->GetDisplayLabel(), "Pontuação");
    // The course's semester buttons have no caption: the group around them names them.
    EXPECT_EQ(Bases->Inf_Status->FieldByName("SEMESTRE")->GetDisplayLabel(), "Do Curso");
    EXPECT_EQ(Bases->Inf_Status->FieldByName("ANO")->GetDisplayLabel(), "Ano");
    frmCadastro->Close();
}

TEST_F(CadastroTest, ShowsTheStudentsRecordAndOnlyTheirDetailRows) {
    Abre("23C001");
    SaveGrab(frmCadastro, "app-cadastro-dados-pessoais");
    EXPECT_EQ(frmCadastro->PageControl1->GetActivePage(), frmCadastro->TabSheet2);
    EXPECT_EQ(Texto("MATRICULA"), "23C001");
    EXPECT_EQ(Texto("NOME_MAE"), "MARIA APARECIDA SOUZA");
    EXPECT_EQ(Texto("NATURALIDADE"), "BELO HORIZONTE");
    EXPECT_EQ(Texto("END_UF"), "Minas Gerais");
    // Item indexes count from zero, so 1 is the second button of the group.
    EXPECT_EQ(dynamic_cast<TDBRadioGroup*>(frmCadastro->ControleDoCampo("SEXO"))->GetItemIndex(), 1);
    EXPECT_EQ(frmCadastro->SituacaoMatr->GetDisplayText(), "Cursando");
    // Three entrance-exam rows of this student among the others' rows.
    EXPECT_EQ(Bases->INF_VEST->GetRecordCount(), 3);
    EXPECT_EQ(Bases->Inf_Status->FieldByName("MATRICULA")->GetAsString(), "23C001");

    // The internship tab hides the record navigator; a research internship
    // names its supervisor "Orientador".
    frmCadastro->PageControl1->SetActivePage(frmCadastro->TabSheet5);
    // As in the VCL, choosing the page from code does not raise the change event, so the handler
    // that shows or hides the navigator is called by hand after each switch.
    frmCadastro->PageControl1Change(frmCadastro->PageControl1);
    EXPECT_FALSE(frmCadastro->DBNavigator1->GetVisible());
    EXPECT_EQ(Bases->Inf_Estagio->GetRecordCount(), 1);
    EXPECT_EQ(frmCadastro->TipoEstagio->GetItemIndex(), 1);
    EXPECT_EQ(frmCadastro->Label60->GetCaption(), "Orientador");
    SaveGrab(frmCadastro, "app-cadastro-estagio");
    frmCadastro->PageControl1->SetActivePage(frmCadastro->TabSheet4);
    frmCadastro->PageControl1Change(frmCadastro->PageControl1);
    EXPECT_TRUE(frmCadastro->DBNavigator1->GetVisible());
    SaveGrab(frmCadastro, "app-cadastro-situacao");
    frmCadastro->Close();
}

// Checks the menu in three states: a student with a locked enrolment open, no window open, and a
// graduate open. The four items do not move together: two are enabled by this student and two are
// disabled, and closing the window reverses all four.
TEST_F(CadastroTest, TheMainMenuFollowsTheWindow) {
    Abre("23C003");   // "Trancou Matrícula"
    EXPECT_EQ(Jan_Inicial->VerHistorico->GetCaption(), "Ver Histórico (23C003)");
    EXPECT_TRUE(Jan_Inicial->VerHistorico->GetEnabled());
    EXPECT_FALSE(Jan_Inicial->MatriculaExOficio->GetEnabled());
    EXPECT_FALSE(Jan_Inicial->CalculoDoCRA->GetEnabled());
    EXPECT_TRUE(Jan_Inicial->mpTrancamentoMatricula->GetEnabled());
    EXPECT_EQ(Jan_Inicial->GetWidth(), frmCadastro->GetWidth());
    frmCadastro->Close();
    EXPECT_EQ(Jan_Inicial->VerHistorico->GetCaption(), "Ver Histórico");
    EXPECT_FALSE(Jan_Inicial->VerHistorico->GetEnabled());
    EXPECT_TRUE(Jan_Inicial->MatriculaExOficio->GetEnabled());
    EXPECT_TRUE(Jan_Inicial->CalculoDoCRA->GetEnabled());
    EXPECT_FALSE(Jan_Inicial->mpTrancamentoMatricula->GetEnabled());
    // Closing the window also closes the datasets it opened, so a later opening reads them afresh.
    EXPECT_FALSE(Bases->INF_VEST->GetActive());
    EXPECT_FALSE(Bases->Tab_STATUS->GetActive());

    // A graduate's enrolment can be neither locked nor reopened.
    Abre("23C004");   // "Concluiu Curso"
    EXPECT_FALSE(Jan_Inicial->mpTrancamentoMatricula->GetEnabled());
    EXPECT_EQ(Bases->Inf_Estagio->GetRecordCount(), 2);
    frmCadastro->Close();
}

// The name has the focus when the window opens: selected whole, ready to
// be typed over, it shows its start, however long.
TEST_F(CadastroTest, TheNameFocusedAtOpeningIsSelectedAndShowsItsStart) {
    const std::string nome = "MARIA DA CONCEIÇÃO ÂNGELA JÚLIA ÉDIPO WÖLMER SANTANA ÑOÑO BRÁS DE ITÚ WANDERLÉIA";
    // The long name is stored before the window opens, because the test is about the state right
    // after opening.
    ExecutaSQL(Bases->Query, "UPDATE quorvdb.CAD_ALUNOS SET NOME = \"" + nome + "\" WHERE MATRICULA = \"24C002\"");
    Abre("24C002");
    TDBEdit* edit = frmCadastro->EdNome;
    auto* linha = qobject_cast<QLineEdit*>(edit->GetWidget());
    ASSERT_NE(linha, nullptr);
    // Without text wider than the edit, the start would be visible wherever the cursor stood, and
    // the cursor check below would prove nothing.
    ASSERT_GT(linha->fontMetrics().horizontalAdvance(linha->text()), linha->width());
    EXPECT_TRUE(edit->Focused());
    EXPECT_EQ(edit->GetSelText(), nome);
    // QLineEdit scrolls to keep its cursor in view, so a cursor at 0 is what shows the start. Its
    // own selectAll leaves the cursor at the end, which would show the tail of the name.
    EXPECT_EQ(linha->cursorPosition(), 0);
    SaveGrab(frmCadastro, "app-cadastro-nome-longo");
    frmCadastro->Close();
    ExecutaSQL(Bases->Query,
               "UPDATE quorvdb.CAD_ALUNOS SET NOME = \"GABRIELA NUNES\" WHERE MATRICULA = \"24C002\"");
}

TEST_F(CadastroTest, TheNavigatorPostsAnEditedRecord) {
    Abre("24C002");
    Click(frmCadastro->DBNavigator1->GetButton(nbEdit));
    auto* rua = dynamic_cast<TDBEdit*>(frmCadastro->ControleDoCampo("ENDERECO"));
    rua->SetText("");
    // The typed text has an apostrophe and one backslash, both special inside an SQL string, so it
    // also proves that they are escaped. It is typed in lower case and expected back in upper
    // case.
    TypeText(rua, "rua d'ajuda \\ 5");
    Click(frmCadastro->DBNavigator1->GetButton(nbPost));
    // Reads the row with a separate query, so the check covers what was stored and not just what
    // the dataset still holds.
    ASSERT_TRUE(AbreSQL(Bases->Query, "SELECT ENDERECO FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = \"24C002\""));
    EXPECT_EQ(Bases->Query->FieldByName("ENDERECO")->GetAsString(), "RUA D'AJUDA \\ 5");
    frmCadastro->Close();
    ExecutaSQL(Bases->Query,
               "UPDATE quorvdb.CAD_ALUNOS SET ENDERECO = \"AVENIDA RIO BRANCO\" WHERE MATRICULA = \"24C002\"");
}

// Dates typed at the ends of the calendar, 30/12/1899 (the day the
// date-time scale counts from, which was read back as no date) and an
// empty one are stored on the student's row as typed and shown so, also
// when the record is opened again; a day the year 1 lacks is refused and
// nothing is stored.
TEST_F(CadastroTest, DatesAtTheEndsOfTheCalendarAreStoredAsTyped) {
    const struct {
        const char* Coluna;
        const char* Digitada;
        const char* Guardada;   // CAST(... AS CHAR)
    } datas[] = {{"DATA_NASC", "01/01/0001", "0001-01-01"},
                 {"VEST_DATA", "31/12/9999", "9999-12-31"},
                 {"DT_EMISSDIP", "30/12/1899", "1899-12-30"},
                 {"DT_CONCLU", "", ""}};
    // The server turns the date into text, so the check does not pass through the dataset's own
    // date conversion. An empty result stands for NULL here.
    const auto guardada = [](const std::string& Coluna, const char* Matricula) {
        return ValorSQL("SELECT CAST(" + Coluna + " AS CHAR) FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '" +
                        Matricula + "'");
    };
    const auto digita = [](const char* Coluna, const std::string& Texto) {
        auto* edit = dynamic_cast<TDBEdit*>(frmCadastro->ControleDoCampo(Coluna));
        ASSERT_NE(edit, nullptr) << Coluna;
        edit->SetText("");
        TypeText(edit, Texto);
    };
    // Another student's date, compared after the Post to show that only the open student's row was
    // changed.
    const std::string outroAntes = guardada("DATA_NASC", "23C002");
    // Collects the assignments that undo the test, taken before anything is typed. A stored date
    // is quoted and an empty one becomes NULL, as in "DATA_NASC = '2004-05-10', VEST_DATA = NULL".
    std::string restaura;
    for (const auto& d : datas) {
        const std::string antes = guardada(d.Coluna, "24C002");
        restaura += (restaura.empty() ? "" : ", ") + std::string(d.Coluna) + " = " +
                    (antes.empty() ? "NULL" : "'" + antes + "'");
    }
    Abre("24C002");
    Click(frmCadastro->DBNavigator1->GetButton(nbEdit));
    digita("DT_COLACAO", "29/02/0001");
    Click(frmCadastro->DBNavigator1->GetButton(nbPost));
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
    EXPECT_EQ(Dialogos.Responder.Messages[0].Text, "'29/02/0001' não é uma data válida.");
    EXPECT_EQ(guardada("DT_COLACAO", "24C002"), "");
    // Drops the refused date so that the next edit starts from the stored record.
    Click(frmCadastro->DBNavigator1->GetButton(nbCancel));

    Click(frmCadastro->DBNavigator1->GetButton(nbEdit));
    for (const auto& d : datas) digita(d.Coluna, d.Digitada);
    Click(frmCadastro->DBNavigator1->GetButton(nbPost));
    // The list was not cleared after the refusal, so a size still at 1 means the second Post
    // raised no message.
    EXPECT_EQ(Dialogos.Responder.Messages.size(), 1u);
    for (const auto& d : datas) {
        EXPECT_EQ(guardada(d.Coluna, "24C002"), d.Guardada) << d.Coluna;
        EXPECT_EQ(Texto(d.Coluna), d.Digitada) << d.Coluna;
    }
    EXPECT_EQ(guardada("DATA_NASC", "23C002"), outroAntes);
    frmCadastro->Close();
    Abre("24C002");
    for (const auto& d : datas) EXPECT_EQ(Texto(d.Coluna), d.Digitada) << d.Coluna;
    frmCadastro->Close();
    ExecutaSQLTeste("UPDATE quorvdb.CAD_ALUNOS SET " + restaura + " WHERE MATRICULA = '24C002'");
}

// The grid swaps two options: cell editing while a row is being inserted, whole-row selection
// otherwise. The navigator's click handler is called directly with the button code, and cancelling
// must bring back both options.
TEST_F(CadastroTest, EntranceExamGridEditsCellsOnlyWhileARowIsEdited) {
    Abre("24M001");
    TDBGrid* grade = frmCadastro->InfVest;
    frmCadastro->DBNavigator2Click(frmCadastro->DBNavigator2, nbInsert);
    EXPECT_TRUE(grade->GetOptions().Contains(dgEditing));
    EXPECT_FALSE(grade->GetOptions().Contains(dgRowSelect));
    frmCadastro->DBNavigator2Click(frmCadastro->DBNavigator2, nbCancel);
    EXPECT_FALSE(grade->GetOptions().Contains(dgEditing));
    EXPECT_TRUE(grade->GetOptions().Contains(dgRowSelect));
    frmCadastro->Close();
}

TEST_F(CadastroTest, TheSemesterButtonsWriteOnlyWhileTheRowIsBeingEdited) {
    Abre("23C003");   // second semester of 2025
    TDBRadioButtons* semestre = frmCadastro->SemestreCurso;
    ASSERT_EQ(semestre->GetItemIndex(), 1);
    // Outside edit mode the click must neither move the selection nor start an edit, hence the
    // check on the dataset state as well.
    Click(semestre->GetButton(0));
    EXPECT_EQ(semestre->GetItemIndex(), 1);
    EXPECT_EQ(Bases->Inf_Status->GetState(), dsBrowse);
    Bases->Inf_Status->Edit();
    Click(semestre->GetButton(0));
    // UpdateRecord makes the bound controls hand their pending values to the fields; the button's
    // choice is read from the field only after that. Item 0 writes "1".
    Bases->Inf_Status->UpdateRecord();
    EXPECT_EQ(Bases->Inf_Status->FieldByName("SEMESTRE")->GetAsString(), "1");
    // The change was never posted, so cancelling is enough and no row has to be restored.
    Bases->Inf_Status->Cancel();
    frmCadastro->Close();
}

// A photo pasted into the record that is longer than one statement of the
// server (its max_allowed_packet) is refused by the window with a message
// that says so; the record stays in edit on the same connection, so a
// smaller photo or the other changes can still be saved.
TEST_F(CadastroTest, APastedPhotoTheServerCannotTakeIsRefusedByTheWindow) {
    AbreSQL(Bases->Query, "SELECT @@max_allowed_packet AS LIMITE");
    const int64_t limite = Bases->Query->FieldByName("LIMITE")->GetAsLargeInt();
    // The server gives each connection its own number, so the same value after the refusal shows
    // that the connection was not dropped and replaced.
    const std::string conexao = ValorSQL("SELECT CONNECTION_ID()");
    Abre("24C002");
    Click(frmCadastro->DBNavigator1->GetButton(nbEdit));
    // A 24-bit bitmap of more bytes than the server takes in a statement.
    const int lado = static_cast<int>(std::sqrt(static_cast<double>(limite) / 3)) + 16;
    TBitmap grande;
    grande.SetPixelFormat(TPixelFormat::pf24bit);
    grande.SetSize(lado, lado);
    Clipboard()->Assign(&grande);
    frmCadastro->Foto->PastePicture();
    Click(frmCadastro->DBNavigator1->GetButton(nbPost));
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
    EXPECT_EQ(Dialogos.Responder.Messages[0].Text,
              Format("A foto não foi gravada: ela ocupa mais do que o servidor do banco de dados aceita (%d "
                     "bytes).\r\nUse uma foto menor.",
                     limite));
    EXPECT_EQ(Bases->Aluno->GetState(), dsEdit);
    EXPECT_EQ(ValorSQL("SELECT CONNECTION_ID()"), conexao);
    // IFNULL keeps a missing photo apart from an empty one, which would give 0.
    EXPECT_EQ(ValorSQL("SELECT IFNULL(LENGTH(FOTO), 'NULL') FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24C002'"),
              "NULL");

    // A photo that fits is stored by the next Post.
    Dialogos.Responder.Messages.clear();
    TBitmap pequena;
    pequena.SetSize(30, 40);
    Clipboard()->Assign(&pequena);
    frmCadastro->Foto->PastePicture();
    Click(frmCadastro->DBNavigator1->GetButton(nbPost));
    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
    EXPECT_EQ(Bases->Aluno->GetState(), dsBrowse);
    // 424D is "BM", the two letters a BMP file starts with.
    EXPECT_EQ(ValorSQL("SELECT HEX(LEFT(FOTO, 2)) FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24C002'"), "424D");
    frmCadastro->Close();
    ExecutaSQL(Bases->Query, "UPDATE quorvdb.CAD_ALUNOS SET FOTO = NULL WHERE MATRICULA = \"24C002\"");
}

// Refresh on the record's navigator while the course year or an
// entrance-exam row is being edited asks about them, as leaving the record
// does: No gives them up, Cancel keeps them in edit as typed, Yes saves
// them; nothing is stored unasked.
TEST_F(CadastroTest, RefreshAsksBeforeStoringWhatIsBeingEditedInTheDetails) {
    const std::string pergunta =
        "As alterações do cadastro do aluno ainda não foram gravadas.\r\nGravar antes de ler os dados de novo?";
    // One row for each detail dataset: which one to edit, the column and typed text, the query
    // that reads the stored value, that value before the test, and the statement that restores it.
    // The dataset is a pointer to member, resolved against Bases once the window is open.
    const struct {
        const char* Nome;
        TDsQuery* TBases::*Dados;
        const char* Coluna;
        const char* Digitado;
        const char* Consulta;
        const char* Antes;
        const char* Restaura;
    } casos[] = {
        {"course year", &TBases::Inf_Status, "ANO", "2019",
         "SELECT ANO FROM quorvdb.INF_STATUS WHERE MATRICULA = '23C004'", "2025",
         "UPDATE quorvdb.INF_STATUS SET ANO = '2025' WHERE MATRICULA = '23C004'"},
        {"entrance-exam row", &TBases::INF_VEST, "PONTOS", "12",
         "SELECT CAST(PONTOS AS CHAR) FROM quorvdb.INF_VEST WHERE MATRICULA = '23C004' AND PROVA = 'Matemática'", "95.50",
         "UPDATE quorvdb.INF_VEST SET PONTOS = 95.50 WHERE MATRICULA = '23C004' AND PROVA = 'Matemática'"},
    };
    for (const auto& caso : casos) {
        for (const TModalResult resposta : {mrNo, mrCancel, mrYes}) {
            SCOPED_TRACE(std::string(caso.Nome) + ", answer " + std::to_string(static_cast<int>(resposta)));
            Abre("23C004");
            TDsQuery* dados = Bases->*caso.Dados;
            // The student may have several exam rows, and the query and the restoring statement
            // both name this one.
            if (dados == Bases->INF_VEST) ASSERT_TRUE(dados->Locate("PROVA", Variant("Matemática"), {}));
            dados->Edit();
            dados->FieldByName(caso.Coluna)->SetAsString(caso.Digitado);
            Dialogos.Responder.Messages.clear();
            // The answer is queued before the click, because the question is raised and answered
            // while the click is being handled.
            Dialogos.Responder.MessageAnswers = {resposta};
            Click(frmCadastro->DBNavigator1->GetButton(nbRefresh));
            ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
            EXPECT_EQ(Dialogos.Responder.Messages[0].Text, pergunta);
            const std::string guardado = ValorSQL(caso.Consulta);
            if (resposta == mrYes) {
                // Compared as numbers because the server writes decimals its own way: "12" typed
                // into PONTOS can come back as "12.00".
                EXPECT_EQ(std::stod(guardado), std::stod(caso.Digitado));
                EXPECT_EQ(dados->GetState(), dsBrowse);
            } else {
                EXPECT_EQ(guardado, caso.Antes);
                // With 95.50 stored and 12 typed, No leaves the row in browse showing 95.50, while
                // Cancel leaves it in edit showing 12. The stored value is 95.50 in both cases.
                EXPECT_EQ(dados->GetState(), resposta == mrCancel ? dsEdit : dsBrowse);
                EXPECT_EQ(dados->FieldByName(caso.Coluna)->GetAsFloat(),
                          std::stod(resposta == mrCancel ? caso.Digitado : caso.Antes));
            }
            // After the Cancel answer the row is still in edit; the typed value is dropped here so
            // that the window closes with nothing pending.
            if (dados->GetState() == dsEdit) dados->Cancel();
            Dialogos.Responder.MessageAnswers.clear();
            frmCadastro->Close();
            // Runs after each answer, since Yes has stored the typed value and the next pass
            // expects the old one again.
            ExecutaSQLTeste(caso.Restaura);
        }
    }
}

}  // namespace
