#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "app/DB_uteis.h"
#include "app/server/AppServerConsulta.h"
#include "app/server/AppServerSupport.h"

using namespace guitest;

namespace {

struct TDisciplina {
    std::string Codigo, Nome, Apelido, CH, CR;
};

class CadastroDisciplinasTest : public AppServerTest {
protected:
    TResponderScope Dialogos;

    void TearDown() override {
        ExecutaSQL(Bases->Query, "DELETE FROM quorvdb.CAD_DISCIPLINAS WHERE CODIGO LIKE \"TST%\" OR CODIGO IS NULL");
    }

    // Opens the catalogue from the main menu and works it with Trabalho.
    void Catalogo(std::function<void(TfrmCadDisciplinas*)> Trabalho) {
        Dialogos.Responder.OnModal = [this, Trabalho](TCustomForm* form) {
            if (auto* catalogo = dynamic_cast<TfrmCadDisciplinas*>(form)) {
                Trabalho(catalogo);
                Click(catalogo->BitBtn3);
            } else if (auto* dialogo = dynamic_cast<TfrmAdicionaEditaDisciplina*>(form)) {
                Dialogo(dialogo);
            }
        };
        Jan_Inicial->CadastrodeDisciplinas1->Click();
    }

    // What the subject dialog does when shown: types these values and saves,
    // or cancels when there are none.
    std::optional<TDisciplina> Valores;
    std::string Titulo;
    void Dialogo(TfrmAdicionaEditaDisciplina* dialogo) {
        Titulo = dialogo->GetCaption();
        if (!Valores) {
            Click(dialogo->BitBtn2);
            return;
        }
        const std::pair<TEdit*, std::string> campos[] = {{dialogo->CODIGO, Valores->Codigo},
                                                         {dialogo->DISCIPLINA, Valores->Nome},
                                                         {dialogo->APELIDO, Valores->Apelido},
                                                         {dialogo->CH, Valores->CH},
                                                         {dialogo->CR, Valores->CR}};
        for (const auto& [edit, valor] : campos) {
            edit->SetText("");
            // No key types a zero character: such a text is pasted.
            if (valor.find('\0') != std::string::npos) {
                QGuiApplication::clipboard()->setText(QString::fromUtf8(valor.data(), static_cast<int>(valor.size())));
                edit->PasteFromClipboard();
            } else {
                TypeText(edit, valor);
            }
        }
        SaveGrab(dialogo, "app-adiciona-edita-disciplina");
        Click(dialogo->BitBtn1);
        Resultado = dialogo->GetModalResult();
        HorasDigitadas = dialogo->CH->GetText();
    }
    TModalResult Resultado = mrNone;
    std::string HorasDigitadas;

    // CODIGO|NOME|APELIDO|CH|CR of the subject with that code ("-" for NULL).
    std::string Linha(const std::string& Codigo) {
        if (!AbreSQL(Bases->Query, "SELECT * FROM quorvdb.CAD_DISCIPLINAS WHERE CODIGO = \"" + TextoSQL(Codigo) + "\""))
            return "<nenhuma>";
        std::string linha;
        for (const char* campo : {"CODIGO", "NOME", "APELIDO", "CH", "CR"}) {
            TField* f = Bases->Query->FieldByName(campo);
            linha += (linha.empty() ? "" : "|") + (f->IsNull() ? std::string("-") : f->GetAsString());
        }
        return linha;
    }
};

TEST_F(CadastroDisciplinasTest, AddingStoresBlankValuesAsNullAndShowsTheNewSubject) {
    Valores = TDisciplina{"TST1", "Zoologia d'Água \\ \"Doce\"", " ", "45", ""};
    Catalogo([](TfrmCadDisciplinas* catalogo) {
        EXPECT_EQ(Bases->Disciplinas->FieldByName("NOME")->GetAsString(), "Álgebra Linear");
        SaveGrab(catalogo, "app-cadastro-disciplinas");
        Click(catalogo->Adiciona);
        EXPECT_EQ(Bases->Disciplinas->FieldByName("CODIGO")->GetAsString(), "TST1");
        EXPECT_EQ(catalogo->EdCH->GetText(), "45");
    });
    EXPECT_EQ(Titulo, "Adicionar Disciplina");
    EXPECT_EQ(Linha("TST1"), "TST1|Zoologia d'Água \\ \"Doce\"|-|45|-");
}

// Blanks typed or pasted around a code or a text are no part of it: a code
// with a blank before it would be another subject to the server than the
// one without, and one of an existing subject's code is refused as that
// code is.
TEST_F(CadastroDisciplinasTest, BlanksAroundTheTextsAreNotStored) {
    Valores = TDisciplina{" TST5 ", "  Zoologia  ", " Zoo ", " 45", "4 "};
    Catalogo([](TfrmCadDisciplinas* catalogo) {
        Click(catalogo->Adiciona);
        EXPECT_EQ(Bases->Disciplinas->FieldByName("CODIGO")->GetAsString(), "TST5");
    });
    EXPECT_EQ(Linha("TST5"), "TST5|Zoologia|Zoo|45|4");

    Valores = TDisciplina{" MAT101", "Outro Cálculo", "", "", ""};
    Dialogos.Responder.Messages.clear();
    int dialogos = 0;
    Catalogo([&dialogos, this](TfrmCadDisciplinas* catalogo) {
        Dialogos.Responder.OnModal = [&dialogos, this](TCustomForm* form) {
            auto* dialogo = dynamic_cast<TfrmAdicionaEditaDisciplina*>(form);
            ASSERT_NE(dialogo, nullptr);
            if (++dialogos == 1)
                Dialogo(dialogo);
            else
                Click(dialogo->BitBtn2);
        };
        Click(catalogo->Adiciona);
    });
    EXPECT_EQ(dialogos, 2);
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
    EXPECT_EQ(Dialogos.Responder.Messages[0].Text,
              "Já existe uma disciplina com o código \"MAT101\" no cadastro. Informe outro código.");
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.CAD_DISCIPLINAS WHERE TRIM(CODIGO) = 'MAT101'"), "1");
}

TEST_F(CadastroDisciplinasTest, EditingRewritesEveryColumnOfTheRow) {
    ExecutaSQL(Bases->Query, "INSERT INTO quorvdb.CAD_DISCIPLINAS (CODIGO, NOME, APELIDO, CH, CR) VALUES "
                             "(\"TST2\", \"AAA Teste\", \"Teste\", 30, 2)");
    ASSERT_TRUE(AbreSQL(Bases->Query, "SELECT ITEM FROM quorvdb.CAD_DISCIPLINAS WHERE CODIGO = \"TST2\""));
    const std::string item = Bases->Query->FieldByName("ITEM")->GetAsString();
    Valores = TDisciplina{"TST3", "aaa teste revista", "Revista", "60", "4"};
    Catalogo([](TfrmCadDisciplinas* catalogo) {
        ASSERT_EQ(Bases->Disciplinas->FieldByName("CODIGO")->GetAsString(), "TST2");
        Click(catalogo->BitBtn4);
        // The subject edited is shown after the save.
        EXPECT_EQ(Bases->Disciplinas->FieldByName("CODIGO")->GetAsString(), "TST3");
    });
    EXPECT_EQ(Titulo, "Editar Disciplina (RegNo:" + item + ")");
    EXPECT_EQ(Linha("TST2"), "<nenhuma>");
    EXPECT_EQ(Linha("TST3"), "TST3|aaa teste revista|Revista|60|4");
}

// A subject edited in the dialog while another user (the server's own
// command-line client) changes or removes it: over his name, the first save
// stores nothing and says what he stored, the dialog opening again on the
// subject as he left it with the typed name over it, and the next save
// stores it (the catalogue behind it shows the subject as stored meanwhile);
// his short name and credits, columns not typed over, are kept
// beside the typed name, and his name, when it is the one typed, is no
// change to tell; a subject he removed is written nowhere and the user is
// told what he typed.
TEST_F(CadastroDisciplinasTest, ASubjectChangedByAnotherUserMeanwhileIsNeitherOverwrittenUnseenNorWrittenWhenRemoved) {
    const std::string alterada = "A alteração não foi gravada: outro usuário alterou estes dados depois que eles "
                                 "foram lidos. Eles foram lidos de novo, com o que foi digitado por cima; confira e "
                                 "grave de novo.\r\nGravado pelo outro usuário:\r\n";
    const std::string removida = "A alteração não foi gravada: a linha que estava sendo alterada foi removida por "
                                 "outro usuário. O que foi digitado:\r\n";
    struct Caso {
        const char* Nome;
        const char* Outro;                   // what the other user does to the subject
        std::vector<std::string> AoGravar;   // the messages of the first save
        const char* Guardada;                // the row after the first save
        const char* Reaberto;                // what the dialog shows when it opens again ("" for not)
        const char* Final;                   // the row after the second save
    };
    const Caso casos[] = {
        {"the same column", "UPDATE CAD_DISCIPLINAS SET NOME = 'AAA do Outro' WHERE CODIGO = 'TST2'",
         {alterada + "Disciplina: AAA do Outro"}, "TST2|AAA do Outro|Teste|30|2", "TST2|AAA Nova|Teste|30|2",
         "TST2|AAA Nova|Teste|30|2"},
        {"both", "UPDATE CAD_DISCIPLINAS SET NOME = 'AAA do Outro', APELIDO = NULL WHERE CODIGO = 'TST2'",
         {alterada + "Disciplina: AAA do Outro"}, "TST2|AAA do Outro|-|30|2", "TST2|AAA Nova||30|2",
         "TST2|AAA Nova|-|30|2"},
        {"other columns", "UPDATE CAD_DISCIPLINAS SET APELIDO = 'Outro', CR = 6 WHERE CODIGO = 'TST2'", {},
         "TST2|AAA Nova|Outro|30|6", "", "TST2|AAA Nova|Outro|30|6"},
        {"the name typed", "UPDATE CAD_DISCIPLINAS SET NOME = 'AAA Nova' WHERE CODIGO = 'TST2'", {},
         "TST2|AAA Nova|Teste|30|2", "", "TST2|AAA Nova|Teste|30|2"},
        {"the subject removed", "DELETE FROM CAD_DISCIPLINAS WHERE CODIGO = 'TST2'",
         {removida + "Código: TST2\r\nDisciplina: AAA Nova\r\nApelido: Teste\r\nCarga Horária: 30\r\nCréditos: 2"},
         "<nenhuma>", "", "<nenhuma>"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        TearDown();
        ExecutaSQL(Bases->Query, "INSERT INTO quorvdb.CAD_DISCIPLINAS (CODIGO, NOME, APELIDO, CH, CR) VALUES "
                                 "(\"TST2\", \"AAA Teste\", \"Teste\", 30, 2)");
        const std::string contagem = ValorSQL("SELECT COUNT(*) FROM quorvdb.CAD_DISCIPLINAS");
        Dialogos.Responder.Messages.clear();
        std::vector<std::string> aoGravar;
        std::string guardada, reaberto, listada;
        int dialogos = 0;
        Catalogo([&](TfrmCadDisciplinas* catalogo) {
            Dialogos.Responder.OnModal = [&](TCustomForm* form) {
                auto* dialogo = dynamic_cast<TfrmAdicionaEditaDisciplina*>(form);
                ASSERT_NE(dialogo, nullptr);
                if (++dialogos == 1) {
                    dialogo->DISCIPLINA->SetText("");
                    TypeText(dialogo->DISCIPLINA, "AAA Nova");
                    ExecutaNoServidor(std::string("quorvdb -e \"") + caso.Outro + "\"");
                } else {
                    for (TEdit* edit : {dialogo->CODIGO, dialogo->DISCIPLINA, dialogo->APELIDO, dialogo->CH,
                                        dialogo->CR})
                        reaberto += (reaberto.empty() ? "" : "|") + edit->GetText();
                    aoGravar.clear();
                    for (const auto& m : Dialogos.Responder.Messages) aoGravar.push_back(m.Text);
                    Dialogos.Responder.Messages.clear();
                    guardada = Linha("TST2");
                    listada = Bases->Disciplinas->FieldByName("NOME")->GetAsString();
                }
                Click(dialogo->BitBtn1);
            };
            ASSERT_TRUE(Bases->Disciplinas->Locate("CODIGO", Variant("TST2"), {}));
            Click(catalogo->BitBtn4);
        });
        if (dialogos == 1) {
            for (const auto& m : Dialogos.Responder.Messages) aoGravar.push_back(m.Text);
            guardada = Linha("TST2");
            Dialogos.Responder.Messages.clear();
        }
        EXPECT_EQ(dialogos, *caso.Reaberto ? 2 : 1);
        EXPECT_EQ(aoGravar, caso.AoGravar);
        EXPECT_EQ(guardada, caso.Guardada);
        EXPECT_EQ(reaberto, caso.Reaberto);
        // Behind the dialog opened again, the catalogue shows the subject as stored.
        EXPECT_EQ(listada, *caso.Reaberto ? "AAA do Outro" : "");
        EXPECT_EQ(Dialogos.Responder.Messages.size(), 0u);
        EXPECT_EQ(Linha("TST2"), caso.Final);
        // No row was added in place of the one removed.
        EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.CAD_DISCIPLINAS"),
                  caso.Final == std::string("<nenhuma>") ? std::to_string(std::stoi(contagem) - 1) : contagem);
    }
}

// Another user's change that reaches the server between the edit's check of
// the subject and its UPDATE would be overwritten unseen: the subject is
// held locked from the check to the end of the save, so his change, made
// then, waits for the save (here, the server gives up on it after a
// second); the save stores what was typed and says nothing.
TEST_F(CadastroDisciplinasTest, NoOtherUsersChangeComesBetweenTheCheckOfASubjectAndItsSave) {
    ExecutaSQL(Bases->Query, "INSERT INTO quorvdb.CAD_DISCIPLINAS (CODIGO, NOME, APELIDO, CH, CR) VALUES "
                             "(\"TST2\", \"AAA Teste\", \"Teste\", 30, 2)");
    int vezes = 0;
    bool recusado = false;
    const TSondaDeComandos sonda(
        [](const std::string& Texto) {
            return Texto.rfind("SELECT ", 0) == 0 && Texto.find("CAD_DISCIPLINAS") != std::string::npos &&
                   Texto.find(" FOR UPDATE") != std::string::npos;
        },
        [&] {
            ++vezes;
            try {
                ExecutaNoServidor("quorvdb -e \"SET SESSION innodb_lock_wait_timeout = 1; UPDATE CAD_DISCIPLINAS "
                                  "SET NOME = 'AAA do Outro' WHERE CODIGO = 'TST2'\"");
            } catch (const std::runtime_error&) {
                recusado = true;
            }
        });
    Valores = TDisciplina{"TST2", "AAA Nova", "Teste", "30", "2"};
    Catalogo([](TfrmCadDisciplinas* catalogo) {
        ASSERT_TRUE(Bases->Disciplinas->Locate("CODIGO", Variant("TST2"), {}));
        Click(catalogo->BitBtn4);
    });
    EXPECT_EQ(vezes, 1);
    EXPECT_TRUE(recusado);
    EXPECT_EQ(Dialogos.Responder.Messages.size(), 0u);
    EXPECT_EQ(Linha("TST2"), "TST2|AAA Nova|Teste|30|2");
}

// A text another program stored with a zero character in it shows in the
// edit dialog only up to that character: left as shown, it keeps its stored
// value, where saving a change of the hours cut it there; a text the user
// changes is stored as typed.
TEST_F(CadastroDisciplinasTest, AStoredTextTheDialogCannotShowWholeIsKeptUnlessChanged) {
    ExecutaSQL(Bases->Query, "INSERT INTO quorvdb.CAD_DISCIPLINAS (CODIGO, NOME, APELIDO, CH, CR) VALUES (\"TST7\", "
                             "CONCAT(\"AAA Zoo\", CHAR(0), \"logia\"), CONCAT(\"Z\", CHAR(0), \"x\"), 30, 2)");
    Valores = TDisciplina{"TST7", "AAA Zoo", "Zoo", "45", "2"};
    Catalogo([](TfrmCadDisciplinas* catalogo) {
        ASSERT_TRUE(Bases->Disciplinas->Locate("CODIGO", Variant("TST7"), {}));
        Click(catalogo->BitBtn4);
    });
    EXPECT_EQ(Resultado, mrYes);
    EXPECT_EQ(ValorSQL("SELECT CONCAT_WS('|', HEX(NOME), APELIDO, CH, CR) FROM quorvdb.CAD_DISCIPLINAS WHERE "
                       "CODIGO = 'TST7'"),
              "414141205A6F6F006C6F676961|Zoo|45|2");
}

TEST_F(CadastroDisciplinasTest, TypedTextsStopWhereTheirColumnsEnd) {
    // Many-byte characters count as one each, as the server counts them.
    const std::string nome = []() {
        std::string n;
        for (int i = 0; i < 90; ++i) n += "é";
        return n;
    }();
    Valores = TDisciplina{"TST4567890XYZ", nome, std::string(35, 'a'), "", ""};
    Catalogo([](TfrmCadDisciplinas* catalogo) { Click(catalogo->Adiciona); });
    EXPECT_EQ(Resultado, mrYes);
    std::string esperado;
    for (int i = 0; i < 80; ++i) esperado += "é";
    EXPECT_EQ(Linha("TST4567890"), "TST4567890|" + esperado + "|" + std::string(30, 'a') + "|-|-");
}

// A subject saved under the name of others ("Física I" beside FIS101) is
// the one the catalogue shows after the save, so the next command reaches
// it: the list moved to the first subject of that name, and a removal
// confirmed under that very name took another subject away.
TEST_F(CadastroDisciplinasTest, AfterASaveTheListShowsTheSubjectSavedNotAnotherOfItsName) {
    const std::string fisica = Linha("FIS101");
    ASSERT_EQ(fisica, "FIS101|Física I|Física I|60|4");
    std::vector<std::string> mostradas;
    for (const char* nome : {"Física I", "Física I", "física i"}) {
        Valores = TDisciplina{"TST" + std::to_string(mostradas.size()), nome, "", "", "4"};
        Catalogo([&mostradas](TfrmCadDisciplinas* catalogo) {
            Click(catalogo->Adiciona);
            mostradas.push_back(catalogo->EdCodigo->GetText());
        });
    }
    EXPECT_EQ(mostradas, (std::vector<std::string>{"TST0", "TST1", "TST2"}));

    // Edited, it is shown, and removed, it alone goes.
    ASSERT_TRUE(AbreSQL(Bases->Query, "SELECT ITEM FROM quorvdb.CAD_DISCIPLINAS WHERE CODIGO = \"TST1\""));
    const int64_t item = Bases->Query->FieldByName("ITEM")->GetAsLargeInt();
    Valores = TDisciplina{"TST1", "Física I", "", "", "6"};
    std::string mostrada;
    Dialogos.Responder.MessageAnswers = {mrYes};
    Catalogo([&mostrada, item](TfrmCadDisciplinas* catalogo) {
        ASSERT_TRUE(Bases->Disciplinas->Locate("ITEM", Variant(item), {}));
        Click(catalogo->BitBtn4);
        mostrada = catalogo->EdCodigo->GetText();
        Click(catalogo->BitBtn2);
    });
    EXPECT_EQ(mostrada, "TST1");
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
    EXPECT_EQ(Dialogos.Responder.Messages[0].Text, "Você quer realmente remover a disciplina \"Física I\" do cadastro?");
    EXPECT_EQ(ValorSQL("SELECT GROUP_CONCAT(CODIGO ORDER BY CODIGO) FROM quorvdb.CAD_DISCIPLINAS WHERE NOME = "
                       "'Física I'"),
              "FIS101,TST0,TST2");
    EXPECT_EQ(Linha("FIS101"), fisica);
}

TEST_F(CadastroDisciplinasTest, CancellingOrANonNumericValueChangesNothing) {
    const std::string antes = Linha("MAT110");
    Valores.reset();
    Catalogo([](TfrmCadDisciplinas* catalogo) {
        Click(catalogo->Adiciona);
        Click(catalogo->BitBtn4);
    });
    EXPECT_EQ(Linha("MAT110"), antes);

    // Hours that are not a number never reach the statement.
    Valores = TDisciplina{"TST4", "Teste", "", "1); DROP TABLE NOTAS; --", "2"};
    Catalogo([](TfrmCadDisciplinas* catalogo) { EXPECT_NO_THROW(catalogo->AdicionaClick(catalogo->Adiciona)); });
    EXPECT_EQ(Resultado, mrNone);   // the dialog stays open on what was typed
    EXPECT_EQ(HorasDigitadas, "1); DROP TABLE NOTAS; --");
    EXPECT_EQ(Linha("TST4"), "<nenhuma>");
    EXPECT_TRUE(AbreSQL(Bases->Query, "SELECT COUNT(*) FROM quorvdb.NOTAS"));
}

TEST_F(CadastroDisciplinasTest, ASubjectWithoutCodeOrNameOrWithWordsForNumbersIsRefused) {
    const std::pair<TDisciplina, const char*> casos[] = {
        {{"", "", "", "", ""}, "Preencha o campo \"Código\"."},
        {{"TST6", "   ", "", "60", "4"}, "Preencha o campo \"Disciplina\"."},
        {{"TST6", "Teste", "", "60", "dois"}, "Créditos: 'dois' não é um valor inteiro válido"},
        {{"TST6", "Teste", "", "6O", ""}, "Carga Horária: '6O' não é um valor inteiro válido"},
        // A hexadecimal prefix is no number typed (it stored 16 and 60).
        {{"TST6", "Teste", "", "60", "$10"}, "Créditos: '$10' não é um valor inteiro válido"},
        {{"TST6", "Teste", "", "0x3C", "4"}, "Carga Horária: '0x3C' não é um valor inteiro válido"},
        // Numbers past what the INT columns hold.
        {{"TST6", "Teste", "", "60", "2147483648"}, "Créditos: '2147483648' não é um valor inteiro válido"},
        {{"TST6", "Teste", "", "-2147483649", "4"}, "Carga Horária: '-2147483649' não é um valor inteiro válido"},
        // No subject has negative credits or hours.
        {{"TST6", "Teste", "", "60", "-1"}, "Créditos: o valor não pode ser negativo."},
        {{"TST6", "Teste", "", "-1", "4"}, "Carga Horária: o valor não pode ser negativo."},
        {{"TST6", "Teste", "", "-2147483648", "4"}, "Carga Horária: o valor não pode ser negativo."},
        // A pasted zero character is refused with the dialog still open.
        {{std::string("TS\0T6", 5), "Teste", "", "60", "4"}, "O campo \"Código\" não pode conter o caractere zero."},
        {{"TST6", std::string("Te\0ste", 6), "", "60", "4"},
         "O campo \"Disciplina\" não pode conter o caractere zero."},
        {{"TST6", "Teste", std::string("T\0", 2), "60", "4"}, "O campo \"Apelido\" não pode conter o caractere zero."},
    };
    for (const auto& [valores, mensagem] : casos) {
        Valores = valores;
        Dialogos.Responder.Messages.clear();
        Catalogo([](TfrmCadDisciplinas* catalogo) { Click(catalogo->Adiciona); });
        EXPECT_EQ(Resultado, mrNone) << mensagem;
        ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u) << mensagem;
        EXPECT_EQ(Dialogos.Responder.Messages[0].Text, mensagem);
        EXPECT_EQ(Dialogos.Responder.Messages[0].DlgType, TMsgDlgType::mtError);
    }
    EXPECT_EQ(Linha("TST6"), "<nenhuma>");
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.CAD_DISCIPLINAS WHERE CODIGO IS NULL OR CODIGO = ''"), "0");

    // The ends of the range a subject's hours and credits take.
    Valores = TDisciplina{"TST7", "Teste", "", "0", "2147483647"};
    Dialogos.Responder.Messages.clear();
    Catalogo([](TfrmCadDisciplinas* catalogo) { Click(catalogo->Adiciona); });
    EXPECT_EQ(Dialogos.Responder.Messages.size(), 0u);
    EXPECT_EQ(Linha("TST7"), "TST7|Teste|-|0|2147483647");
    Valores = TDisciplina{"TST8", "Teste", "", "2147483647", "0"};
    Catalogo([](TfrmCadDisciplinas* catalogo) { Click(catalogo->Adiciona); });
    EXPECT_EQ(Dialogos.Responder.Messages.size(), 0u);
    EXPECT_EQ(Linha("TST8"), "TST8|Teste|-|2147483647|0");
}

TEST_F(CadastroDisciplinasTest, RemovingAsksFirst) {
    ExecutaSQL(Bases->Query, "INSERT INTO quorvdb.CAD_DISCIPLINAS (CODIGO, NOME) VALUES (\"TST5\", \"AAA Remover\")");
    Dialogos.Responder.MessageAnswers = {mrNo, mrYes};
    Catalogo([](TfrmCadDisciplinas* catalogo) {
        ASSERT_EQ(Bases->Disciplinas->FieldByName("CODIGO")->GetAsString(), "TST5");
        Click(catalogo->BitBtn2);
        EXPECT_EQ(Bases->Disciplinas->FieldByName("CODIGO")->GetAsString(), "TST5");
        Click(catalogo->BitBtn2);
    });
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 2u);
    EXPECT_EQ(Dialogos.Responder.Messages[0].Text,
              "Você quer realmente remover a disciplina \"AAA Remover\" do cadastro?");
    EXPECT_EQ(Dialogos.Responder.Messages[0].DlgType, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(Linha("TST5"), "<nenhuma>");
}

// A subject another user changed while the removal's question was open
// (turned into another subject, or only its credits) or removed: nothing is
// removed, the list shows the subject as stored, and the user is told what
// he stored, or that it is gone, where the subject he made of it was
// removed, or success was told. Untouched, it is removed.
TEST_F(CadastroDisciplinasTest, ASubjectChangedOrRemovedByAnotherUserIsNotRemovedUnseen) {
    const std::string alterada = "A remoção não foi feita: outro usuário alterou estes dados depois que eles "
                                 "foram lidos. Eles foram lidos de novo; confira e remova de novo, se for o "
                                 "caso.\r\nGravado pelo outro usuário:\r\n";
    struct Caso {
        const char* Nome;
        const char* Outro;                  // what the other user does to TST5 ("" for nothing)
        std::vector<std::string> Depois;    // the messages after the question
        const char* Guardada;               // the subject afterwards, by its ITEM
        const char* Listada;                // the name the list shows then
    };
    const Caso casos[] = {
        {"another subject", "UPDATE CAD_DISCIPLINAS SET CODIGO = 'TST6', NOME = 'AAA Outra' WHERE CODIGO = 'TST5'",
         {alterada + "Código: TST6\r\nDisciplina: AAA Outra"}, "TST6|AAA Outra", "AAA Outra"},
        {"its credits", "UPDATE CAD_DISCIPLINAS SET CR = 4 WHERE CODIGO = 'TST5'", {alterada + "Créditos: 4"},
         "TST5|AAA Remover", "AAA Remover"},
        {"removed", "DELETE FROM CAD_DISCIPLINAS WHERE CODIGO = 'TST5'",
         {"A linha a remover já tinha sido removida por outro usuário."}, "", ""},
        {"untouched", "", {}, "", ""},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        TearDown();
        ExecutaSQL(Bases->Query, "INSERT INTO quorvdb.CAD_DISCIPLINAS (CODIGO, NOME) VALUES (\"TST5\", \"AAA Remover\")");
        const std::string item = ValorSQL("SELECT ITEM FROM quorvdb.CAD_DISCIPLINAS WHERE CODIGO = 'TST5'");
        Dialogos.Responder.Messages.clear();
        Dialogos.Responder.MessageAnswers = {mrYes};
        const std::string outro = caso.Outro;
        Dialogos.Responder.OnMessage = [outro, feito = false](const TMessageRequest&) mutable {
            if (!feito && !outro.empty()) ExecutaNoServidor("quorvdb -e \"" + outro + "\"");
            feito = true;
        };
        std::string listada;
        Catalogo([&](TfrmCadDisciplinas* catalogo) {
            ASSERT_TRUE(Bases->Disciplinas->Locate("CODIGO", Variant("TST5"), {}));
            Click(catalogo->BitBtn2);
            Dialogos.Responder.OnMessage = nullptr;
            if (Bases->Disciplinas->Locate("ITEM", Variant(std::stoi(item)), {}))
                listada = Bases->Disciplinas->FieldByName("NOME")->GetAsString();
        });
        std::vector<std::string> depois;
        for (size_t i = 1; i < Dialogos.Responder.Messages.size(); ++i)
            depois.push_back(Dialogos.Responder.Messages[i].Text);
        EXPECT_EQ(depois, caso.Depois);
        EXPECT_EQ(ValorSQL("SELECT CONCAT_WS('|', CODIGO, NOME) FROM quorvdb.CAD_DISCIPLINAS WHERE ITEM = " + item),
                  caso.Guardada);
        EXPECT_EQ(listada, caso.Listada);
    }
}

}  // namespace
