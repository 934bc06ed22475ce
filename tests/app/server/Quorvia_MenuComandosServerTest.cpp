// Every command of the main window, chosen with a click through its menu bar
// as staff choose it, opens its window on the expected student.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

#include "app/server/AppServerConsulta.h"
#include "app/server/AppServerSupport.h"

using namespace guitest;

namespace {

// Escolhe clicks a command and, when given a number, has the search answered with it. NaJanela
// works the window that a command opens, so it must be set before the Escolhe that opens it.
class MenuComandosTest : public AppMenuTest {
protected:
    // The windows shown modally other than the search, in order.
    std::vector<TCustomForm*> Modais() const {
        // The search window is left out, so a command that goes through it is judged only by what
        // it opens afterwards. A window shown twice appears twice.
        std::vector<TCustomForm*> janelas;
        for (TCustomForm* f : Dialogos.Responder.ModalForms)
            if (f != frmLocalizaAluno) janelas.push_back(f);
        return janelas;
    }
};

TEST_F(MenuComandosTest, DadosPessoaisOpensTheRegistrationRecordOfTheStudentFound) {
    Escolhe(Jan_Inicial->DadosPessoais1, "23C005");
    ASSERT_TRUE(frmCadastro->GetVisible());
    EXPECT_EQ(Bases->Aluno->FieldByName("MATRICULA")->GetAsString(), "23C005");
    EXPECT_EQ(Jan_Inicial->VerHistorico->GetCaption(), "Ver Histórico (23C005)");
    // The registration record is not modal, so it is checked through its visibility and must not
    // turn up in this list.
    EXPECT_TRUE(Modais().empty());
    // Its caption sits below the strip, the strip's below the screen's top.
    EXPECT_GE(Jan_Inicial->GetTop() - AlturaDaBarraDeTitulo(), 0);
    // GetTop leaves out the title bar, so its height is subtracted to find where the caption
    // begins. That point may touch the strip's bottom edge but not lie above it.
    EXPECT_GE(frmCadastro->GetTop() - AlturaDaBarraDeTitulo(), Jan_Inicial->GetTop() + Jan_Inicial->GetHeight());
    EXPECT_EQ(frmCadastro->GetLeft(), Jan_Inicial->GetLeft());
}

TEST_F(MenuComandosTest, DadosPessoaisShowsTheThreeListsAsEnhancedGridsInBands) {
    Escolhe(Jan_Inicial->DadosPessoais1, "23C001");
    ASSERT_TRUE(frmCadastro->GetVisible());
    frmCadastro->PageControl1->SetActivePage(frmCadastro->TabSheet3);
    // Called by hand after the page is set from code, so that the page's own preparation has run
    // before its data is used.
    frmCadastro->PageControl1Change(frmCadastro->PageControl1);
    Bases->INF_VEST->Last();   // the current row shows highlighted
    Application->ProcessMessages();
    SaveGrab(frmCadastro, "app-cadastro-vestibular");
    // The entrance-exam rows alternate the light green and the window colour.
    TGdXcDBGrid* provas = frmCadastro->InfVest;
    // With exactly three rows, Last() puts the highlight on the third and leaves the first two in
    // their band colours for the samples below.
    ASSERT_EQ(Bases->INF_VEST->GetRecordCount(), 3);
    const QImage bands = SaveGrab(provas, "app-cadastro-provas");
    const TRect first = provas->CellRect(1, 1);
    const TRect second = provas->CellRect(1, 2);
    // A TColor holds blue, green and red from the high byte down, so 0xBAFF6F is red 6F, green FF,
    // blue BA, a light green. Row 0 holds the titles, which makes row 1 the first record. The
    // samples have to land on background, not on text.
    EXPECT_EQ(PixelAt(bands, first.Left + 150, first.Bottom - 2), static_cast<TColor>(0xBAFF6F));
    EXPECT_EQ(PixelAt(bands, second.Left + 150, second.Bottom - 2), ColorToRGB(clWindow));
    for (TGdXcDBGrid* grade : {frmCadastro->InfVest, frmCadastro->TblTranc, frmCadastro->TabEstagio}) {
        EXPECT_TRUE(grade->GetUseRowColors());
        EXPECT_EQ(grade->GetDefaultRowHeight(), 17);
        EXPECT_EQ(grade->GetGdMenuOptions(), AllGdMenuOptions());
        EXPECT_TRUE(grade->GetShowTitlesWhenInactive());
    }
    EXPECT_EQ(frmCadastro->TblTranc->GetRowColor2(), clTeal);
}

TEST_F(MenuComandosTest, HistoricoEscolarOpensTheTranscriptOfTheStudentFound) {
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C002");
    ASSERT_TRUE(frmHistorico->GetVisible());
    EXPECT_EQ(frmHistorico->NumeroAluno(), "23C002");
    EXPECT_EQ(frmHistorico->DBEdit2->GetText(), "BRUNO HENRIQUE ALVES");
    EXPECT_GT(Bases->Query2->GetRecordCount(), 0);
    // The transcript is reached directly from the search, without opening the registration record
    // on the way.
    EXPECT_FALSE(frmCadastro->GetVisible());
    EXPECT_GE(frmHistorico->GetTop() - AlturaDaBarraDeTitulo(), Jan_Inicial->GetTop() + Jan_Inicial->GetHeight());
}

// A name as long as its column, longer than the header's box, shows its
// first names there, not its last ones.
TEST_F(MenuComandosTest, HistoricoEscolarShowsALongNameFromItsStart) {
    const std::string nome = "MARIA DA CONCEIÇÃO ÂNGELA JÚLIA ÉDIPO WÖLMER SANTANA ÑOÑO BRÁS DE ITÚ WANDERLÉIA";
    // The original name is kept so that the last statement can put it back. Both names are joined
    // into SQL between single quotes, so neither may contain one.
    const std::string antes = ValorSQL("SELECT NOME FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '23C002'");
    ExecutaSQLTeste("UPDATE quorvdb.CAD_ALUNOS SET NOME = '" + nome + "' WHERE MATRICULA = '23C002'");
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C002");
    ASSERT_TRUE(frmHistorico->GetVisible());
    auto* linha = qobject_cast<QLineEdit*>(frmHistorico->DBEdit2->GetWidget());
    ASSERT_NE(linha, nullptr);
    SaveGrab(frmHistorico, "app-historico-nome-longo");
    EXPECT_FALSE(linha->hasFocus());
    // A QLineEdit scrolls to keep its cursor in view, so position 0 is what makes the start of a
    // long name visible. The box also must not have the focus.
    EXPECT_EQ(linha->cursorPosition(), 0);
    // Only the view is limited by the box: the text behind it is still the whole name.
    EXPECT_EQ(frmHistorico->DBEdit2->GetText(), nome);
    frmHistorico->Close();
    ExecutaSQLTeste("UPDATE quorvdb.CAD_ALUNOS SET NOME = '" + antes + "' WHERE MATRICULA = '23C002'");
}

TEST_F(MenuComandosTest, CommandsThatAreNeverEnabledOpenNothing) {
    for (TMenuItem* item : {Jan_Inicial->CadastrodeCursos1, Jan_Inicial->GradeCurricular1}) {
        EXPECT_FALSE(item->GetEnabled());
        Escolhe(item);
    }
    EXPECT_TRUE(Dialogos.Responder.ModalForms.empty());
    // ModalForms records modal windows only, so every form on the screen is looked at as well to
    // catch one opened without being modal.
    for (int i = 0; i < Screen->GetFormCount(); ++i) {
        if (Screen->GetForms(i) != Jan_Inicial) {
            EXPECT_FALSE(Screen->GetForms(i)->GetVisible()) << Screen->GetForms(i)->GetName();
        }
    }
}

TEST_F(MenuComandosTest, CadastroDeDisciplinasOpensTheCatalogue) {
    Escolhe(Jan_Inicial->CadastrodeDisciplinas1);
    ASSERT_EQ(Modais(), std::vector<TCustomForm*>{frmCadDisciplinas});
    EXPECT_TRUE(Bases->Disciplinas->GetActive());
    EXPECT_GT(Bases->Disciplinas->GetRecordCount(), 0);
}

TEST_F(MenuComandosTest, SairDoProgramaClosesTheStripAndDisconnects) {
    // A query makes sure the connection is open beforehand; otherwise the check for a closed one
    // at the end would prove nothing.
    AbreSQL(Bases->Query, "SELECT 1");
    ASSERT_TRUE(Bases->BD->GetConnected());
    Escolhe(Jan_Inicial->SairdoPrograma1);
    EXPECT_FALSE(Jan_Inicial->GetVisible());
    EXPECT_FALSE(Bases->BD->GetConnected());
}

TEST_F(MenuComandosTest, MatriculaExOficioRegistersAndOpensTheNewStudent) {
    NaJanela = [](TCustomForm* form) {
        // A failed assertion here leaves only the handler, not the test, so the checks after
        // Escolhe still run.
        ASSERT_EQ(form, frmMatriculaExOficio);
        TypeText(frmMatriculaExOficio->Edit1, "NOVA ALUNA");
        frmMatriculaExOficio->DataMatricula->SetText("02/03/2024");
        frmMatriculaExOficio->CursoSel->SetItemIndex(0);
        // The date is already set at this point, so the handler can propose the number from both:
        // year 24, then the first course in the list, which gives 24C005 below.
        frmMatriculaExOficio->CursoSelChange(frmMatriculaExOficio->CursoSel);
        Click(frmMatriculaExOficio->BitBtn1);
    };
    Dialogos.Responder.MessageAnswers = {mrYes};
    Escolhe(Jan_Inicial->MatriculaExOficio);
    ASSERT_TRUE(frmCadastro->GetVisible());
    EXPECT_EQ(Bases->Aluno->FieldByName("MATRICULA")->GetAsString(), "24C005");
    EXPECT_EQ(Bases->Aluno->FieldByName("NOME")->GetAsString(), "NOVA ALUNA");
    frmCadastro->Close();
    ExecutaSQLTeste("DELETE FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24C005'");
    // A registration leaves a row in each of two tables, and both go, so that 24C005 is the next
    // free number again.
    ExecutaSQLTeste("DELETE FROM quorvdb.CRA WHERE MATRICULA = '24C005'");
}

TEST_F(MenuComandosTest, TrancarReabrirMatriculaOpensTheLocksOfTheRecordShown) {
    // With no record open there is no student to lock, so the command starts disabled.
    EXPECT_FALSE(Jan_Inicial->mpTrancamentoMatricula->GetEnabled());
    Escolhe(Jan_Inicial->DadosPessoais1, "23C003");
    std::string numero;
    NaJanela = [&numero](TCustomForm* form) {
        ASSERT_EQ(form, frmTrancamento);
        // Read inside the handler, while the window still holds its data open on the student.
        numero = Bases->Inf_Trancamento->FieldByName("MATRICULA")->GetAsString();
    };
    Escolhe(Jan_Inicial->mpTrancamentoMatricula);
    ASSERT_EQ(Modais(), std::vector<TCustomForm*>{frmTrancamento});
    EXPECT_EQ(numero, "23C003");
}

TEST_F(MenuComandosTest, TheMenuFollowsTheRecordShownWhenAnotherStudentIsOpened) {
    Escolhe(Jan_Inicial->DadosPessoais1, "23C003");   // "Trancou Matrícula"
    ASSERT_TRUE(Jan_Inicial->mpTrancamentoMatricula->GetEnabled());
    Escolhe(Jan_Inicial->DadosPessoais1, "24C002");   // "Desligado"
    ASSERT_TRUE(frmCadastro->GetVisible());
    EXPECT_EQ(Jan_Inicial->VerHistorico->GetCaption(), "Ver Histórico (24C002)");
    // The student before left the command enabled, so opening a dismissed one has to turn it off,
    // not merely leave it as it was.
    EXPECT_FALSE(Jan_Inicial->mpTrancamentoMatricula->GetEnabled());

    // The lock command cannot reach the dismissed student.
    Escolhe(Jan_Inicial->mpTrancamentoMatricula);
    EXPECT_TRUE(Modais().empty());
    EXPECT_EQ(ValorSQL("SELECT STATUS FROM quorvdb.CAD_ALUNOS WHERE MATRICULA = '24C002'"), "D");
    // Status still "D" and no lock row: the click neither opened the window nor changed the
    // database.
    EXPECT_EQ(ValorSQL("SELECT COUNT(*) FROM quorvdb.INF_TRANCAMENTO WHERE MATRICULA = '24C002'"), "0");

    Escolhe(Jan_Inicial->DadosPessoais1, "23C001");   // "Cursando"
    EXPECT_EQ(Jan_Inicial->VerHistorico->GetCaption(), "Ver Histórico (23C001)");
    // Enabled again after the dismissed student, which shows that the state is worked out for each
    // record and not only switched off.
    EXPECT_TRUE(Jan_Inicial->mpTrancamentoMatricula->GetEnabled());
}

TEST_F(MenuComandosTest, TrancarDisciplinasListsTheSubjectsOfTheTranscriptShown) {
    Escolhe(Jan_Inicial->HistricoEscolar1, "23C001");
    ASSERT_TRUE(Jan_Inicial->TrancarDisc->GetEnabled());
    // Starts at -1 so that a handler that never ran can be told from an empty list, which would
    // give 0.
    int linhas = -1;
    NaJanela = [&linhas](TCustomForm* form) {
        ASSERT_EQ(form, frmTrancaDisciplinas);
        linhas = frmTrancaDisciplinas->Disciplinas->GetItems()->GetCount();
    };
    Escolhe(Jan_Inicial->TrancarDisc);
    ASSERT_EQ(Modais(), std::vector<TCustomForm*>{frmTrancaDisciplinas});
    EXPECT_EQ(frmTrancaDisciplinas->Matricula->GetText(), "23C001");
    EXPECT_EQ(linhas, 3);
}

TEST_F(MenuComandosTest, VerHistoricoOpensTheTranscriptOfTheRecordShown) {
    Escolhe(Jan_Inicial->DadosPessoais1, "24M001");
    // No number is passed: the student comes from the record on screen, not from a new search.
    Escolhe(Jan_Inicial->VerHistorico);
    ASSERT_TRUE(frmHistorico->GetVisible());
    EXPECT_EQ(frmHistorico->NumeroAluno(), "24M001");
    EXPECT_EQ(frmHistorico->DBEdit2->GetText(), "JOÃO PEDRO SANTOS");
}

TEST_F(MenuComandosTest, AdicionarDisciplinaOpensThePickersForTheTranscriptsStudent) {
    const struct {
        // A pointer to member names the menu item without needing the window. It is resolved
        // against Jan_Inicial where the command is chosen.
        TMenuItem* TJan_Inicial::*Item;
        const char* Titulo;
        const char* Lista;   // the codes offered, in order
    } casos[] = {
        {&TJan_Inicial::Optativa1, "Seleciona Disciplina Optativa", "LET101"},
        {&TJan_Inicial::Extracurricular1, "Seleciona Disciplina Extra-curricular", nullptr},
    };
    Escolhe(Jan_Inicial->HistricoEscolar1, "24M001");
    ASSERT_TRUE(Jan_Inicial->AdicionarDisciplina1->GetEnabled());
    for (const auto& caso : casos) {
        // Modais reads everything recorded so far, so the first picker would be counted again in
        // the second round without this.
        Dialogos.Responder.ModalForms.clear();
        std::string codigos;
        NaJanela = [&codigos](TCustomForm* form) {
            ASSERT_EQ(form, frmSelecionaDisciplina);
            TDsQuery* q = Bases->Query3;
            // Walks the picker's whole query and joins the codes with commas, so one subject gives
            // "LET101" and a second would follow as ",CODE". The comparison thus covers order and
            // extra rows too.
            for (q->First(); !q->GetEof(); q->Next())
                codigos += (codigos.empty() ? "" : ",") + q->FieldByName("COD_DISC")->GetAsString();
        };
        Escolhe(Jan_Inicial->*caso.Item);
        ASSERT_EQ(Modais(), std::vector<TCustomForm*>{frmSelecionaDisciplina}) << caso.Titulo;
        EXPECT_EQ(frmSelecionaDisciplina->GetCaption(), caso.Titulo);
        // The optional list is compared whole. The extracurricular one has no fixed list, so one
        // code that must be there and one that must not are looked for instead.
        if (caso.Lista) {
            EXPECT_EQ(codigos, caso.Lista);
        } else {
            // Subjects of the other curriculum: none of the student's own.
            EXPECT_NE(codigos.find("DCC101"), std::string::npos) << codigos;
            EXPECT_EQ(codigos.find("MAT201"), std::string::npos) << codigos;
        }
    }
}

TEST_F(MenuComandosTest, ThePickerListsItsSubjectsInBandsAndAClickChoosesOne) {
    Escolhe(Jan_Inicial->HistricoEscolar1, "24M001");
    std::string escolhido;
    NaJanela = [&escolhido](TCustomForm* form) {
        ASSERT_EQ(form, frmSelecionaDisciplina);
        // Shown by hand so that the grid is laid out before it is grabbed, measured and clicked;
        // the handler hides it again at the end.
        form->Show();
        Application->ProcessMessages();
        TGdDBGrid* grade = frmSelecionaDisciplina->GdDBGrid1;
        EXPECT_EQ(grade->GetGridAutoWidth(), awProportional);
        // The colours of rows 2 and 3 are sampled below, so fewer than three records would leave
        // nothing to measure.
        ASSERT_GE(Bases->Query3->GetRecordCount(), 3);
        const QImage imagem = SaveGrab(form, "app-seleciona-disciplina-faixas");
        // Rows 2 and 3 (the first is current): window colour, then light green.
        const TPoint origem = grade->ClientToScreen({0, 0});
        const TPoint janela = form->ClientToScreen({0, 0});
        const TRect segunda = grade->CellRect(2, 2);
        const TRect terceira = grade->CellRect(2, 3);
        // CellRect counts from the grid while the image covers the form, so the grid's offset is
        // added. With the grid at screen (110, 240) and the form at (100, 200), dx is 10 and dy is
        // 40.
        const int dx = origem.X - janela.X;
        const int dy = origem.Y - janela.Y;
        EXPECT_EQ(PixelAt(imagem, dx + segunda.Right - 3, dy + segunda.Bottom - 2), ColorToRGB(clWindow));
        EXPECT_EQ(PixelAt(imagem, dx + terceira.Right - 3, dy + terceira.Bottom - 2), static_cast<TColor>(0xBAFF6F));
        // A click on a row fills the code and the name.
        Click(grade, (terceira.Left + terceira.Right) / 2, (terceira.Top + terceira.Bottom) / 2);
        escolhido = frmSelecionaDisciplina->Edit1->GetText();
        // The click must move the query to the clicked row as well as fill the boxes, so the two
        // are compared with each other and not with a fixed code.
        EXPECT_EQ(escolhido, Bases->Query3->FieldByName("COD_DISC")->GetAsString());
        EXPECT_EQ(frmSelecionaDisciplina->Edit2->GetText(), Bases->Query3->FieldByName("NOME")->GetAsString());
        form->Hide();
    };
    Escolhe(Jan_Inicial->Extracurricular1);
    // Still empty if the handler never ran, in which case none of its checks would have been made.
    EXPECT_FALSE(escolhido.empty());
}

// The CRA window's radio buttons, opened from its command: the glyphs sit on
// the window's colour with no ring of the strip's transparent colour, and a
// disabled one is drawn grey.
TEST_F(MenuComandosTest, CalculoDoCRAShowsItsRadioGlyphsCleanAndGreyWhenDisabled) {
    bool aberta = false;
    NaJanela = [&aberta](TCustomForm* form) {
        ASSERT_EQ(form, frmCalculaCRA);
        aberta = true;
        // Selecting Individual leaves Coletivo without its dot, so the inside of that circle shows
        // plain background in both images.
        Click(frmCalculaCRA->Individual);
        Application->ProcessMessages();
        const QImage ativos = SaveGrab(form, "app-cra-radios");
        frmCalculaCRA->Coletivo->SetEnabled(false);
        Application->ProcessMessages();
        const QImage inativo = SaveGrab(form, "app-cra-radio-disabled");
        // Enabled again before leaving, because the form is a global object that outlives this
        // handler.
        frmCalculaCRA->Coletivo->SetEnabled(true);
        const TPoint origem = frmCalculaCRA->ClientOffset();
        auto pixel = [&](const QImage& image, TThRadioButton* b, int x, int y) {
            // The third layout rectangle is the glyph's, relative to the button.
            const TRect g = b->GetLayoutRects()[2];
            // Adds up the client area's offset, the button's place, the glyph's place in it and
            // the point. An offset of 4, a button at 20 and a glyph at 2 put x = 3 at image column
            // 29.
            return image.pixelColor(origem.X + b->GetLeft() + g.Left + x, origem.Y + b->GetTop() + g.Top + y);
        };
        // No olive-tinted pixel anywhere in the glyphs.
        for (const QImage* image : {&ativos, &inativo})
            for (TThRadioButton* b : {frmCalculaCRA->Individual, frmCalculaCRA->Coletivo})
                for (int y = 0; y < 13; ++y)
                    for (int x = 0; x < 13; ++x) {
                        const QColor q = pixel(*image, b, x, y);
                        // Olive has red and green well above blue: (128, 128, 0) differs by 128 on
                        // both counts and fails, while a grey such as (192, 192, 192) differs by 0
                        // and passes. The margin of 24 lets slight tints through.
                        EXPECT_FALSE(q.red() - q.blue() > 24 && q.green() - q.blue() > 24)
                            << b->GetName() << " " << x << "," << y;
                    }
        // The circle's inside: white while enabled, grey once disabled.
        EXPECT_EQ(pixel(ativos, frmCalculaCRA->Coletivo, 3, 6), QColor(Qt::white));
        EXPECT_NE(pixel(inativo, frmCalculaCRA->Coletivo, 3, 6), QColor(Qt::white));
        // Individual stays enabled in the same image and must stay white, so only the disabled
        // button turns grey. Its dot does not reach this point, near the circle's left side.
        EXPECT_EQ(pixel(inativo, frmCalculaCRA->Individual, 3, 6), QColor(Qt::white));
    };
    Escolhe(Jan_Inicial->CalculoDoCRA);
    EXPECT_TRUE(aberta);
}

TEST_F(MenuComandosTest, ToolWindowsOpenFromTheirCommands) {
    const std::pair<TMenuItem*, TCustomForm*> casos[] = {
        {Jan_Inicial->CalculoDoCRA, frmCalculaCRA},
        {Jan_Inicial->CarregarFotos1, frmCarregaFotos},
        {Jan_Inicial->ImprCarteiraEstudante, frmImprimeCarteraEstudantil},
        {Jan_Inicial->ConfiguraodoSistema1, frmConfigura},
    };
    std::string servidor;
    NaJanela = [&servidor](TCustomForm* form) {
        // The handler runs for each tool window, and only the settings window has the server box
        // to read.
        if (form == frmConfigura) servidor = frmConfigura->Servidor->GetText();
    };
    for (const auto& [item, janela] : casos) {
        Dialogos.Responder.ModalForms.clear();
        Escolhe(item);
        // Comparing the whole list also fails a command that opens a second window besides its
        // own.
        EXPECT_EQ(Modais(), std::vector<TCustomForm*>{janela}) << item->GetCaption();
    }
    EXPECT_EQ(servidor, ServidorTeste());
}

}  // namespace

namespace {

// "Selecionar" picks from the list a search of this opening shows: at a
// later opening, where the list is hidden, it opened the student picked the
// time before (whose row the hidden list still held) whatever number was
// typed, and the record or transcript shown was another student's.
TEST_F(MenuComandosTest, SelecionarActsOnlyOnTheListOfThisOpeningsSearch) {
    // "23" lists five students; the second one is picked.
    Dialogos.Responder.OnModal = [](TCustomForm* form) {
        ASSERT_EQ(form, frmLocalizaAluno);
        TypeText(frmLocalizaAluno->matricula, "23");
        Click(frmLocalizaAluno->BitBtn1);
        // The list opens on its first row, so one step forward makes 23C002 the current one.
        Click(frmLocalizaAluno->DBNavigator1->GetButton(nbNext));
        Click(frmLocalizaAluno->BitBtn2);
    };
    // ClickMenuItem is used here because the test supplies its own OnModal to work the search
    // window, where Escolhe would answer the search itself.
    ASSERT_TRUE(ClickMenuItem(Jan_Inicial, Jan_Inicial->DadosPessoais1));
    ASSERT_TRUE(frmCadastro->GetVisible());
    ASSERT_EQ(Bases->Aluno->FieldByName("MATRICULA")->GetAsString(), "23C002");
    frmCadastro->Close();

    // Both commands go through the same search window, so the second round also starts after an
    // earlier search has been made.
    for (TMenuItem* comando : {Jan_Inicial->DadosPessoais1, Jan_Inicial->HistricoEscolar1}) {
        SCOPED_TRACE(comando->GetCaption());
        // Another number typed, and "Selecionar" pressed before "Localiza":
        // nothing is chosen, the window stays open on what was typed.
        TModalResult resultado = mrOk;
        std::string digitado;
        Dialogos.Responder.OnModal = [&](TCustomForm* form) {
            ASSERT_EQ(form, frmLocalizaAluno);
            EXPECT_FALSE(frmLocalizaAluno->DsDBGrid1->GetVisible());
            TypeText(frmLocalizaAluno->matricula, "24M001");
            Click(frmLocalizaAluno->BitBtn2);
            // Read before "Localiza" is pressed, which sets a result of its own. The variable
            // starts as mrOk, so a handler that never ran fails the mrNone check.
            resultado = frmLocalizaAluno->GetModalResult();
            digitado = frmLocalizaAluno->matricula->GetText();
            // "Localiza" then finds the student typed.
            Click(frmLocalizaAluno->BitBtn1);
        };
        ASSERT_TRUE(ClickMenuItem(Jan_Inicial, comando));
        EXPECT_EQ(resultado, mrNone);
        EXPECT_EQ(digitado, "24M001");
        if (comando == Jan_Inicial->DadosPessoais1) {
            ASSERT_TRUE(frmCadastro->GetVisible());
            EXPECT_EQ(Bases->Aluno->FieldByName("MATRICULA")->GetAsString(), "24M001");
            frmCadastro->Close();
        } else {
            ASSERT_TRUE(frmHistorico->GetVisible());
            EXPECT_EQ(frmHistorico->NumeroAluno(), "24M001");
            frmHistorico->Close();
        }
    }
    // Pressing "Selecionar" with no list shown is ignored silently, without an error message.
    EXPECT_TRUE(Dialogos.Responder.Messages.empty());
}

}  // namespace

namespace {

// A server name pasted with a zero character is refused with the window open
// on it: it was saved, and at the next start the program connected to the
// name up to that character, or to none.
TEST_F(MenuComandosTest, ConfiguracaoRefusesAServerNameWithAZeroCharacter) {
    const std::string antes = ServidorTeste();
    // The length is given because a plain C string would end at the zero: 12 characters of name,
    // the zero and the "x" make 14.
    const std::string colado("db.escola.br\0x", 14);
    std::vector<TModalResult> resultados;
    std::string mostrado;
    NaJanela = [&](TCustomForm* form) {
        ASSERT_EQ(form, frmConfigura);
        frmConfigura->Servidor->SetText("");
        // The size is passed here as well, so that the text after the zero reaches the clipboard.
        QGuiApplication::clipboard()->setText(QString::fromUtf8(colado.data(), static_cast<qsizetype>(colado.size())));
        // Pasted with the keyboard so that the text enters as a user's would; the box was emptied
        // first, so it holds nothing but the pasted name.
        PressKey(frmConfigura->Servidor, 'V', Qt::ControlModifier);
        mostrado = frmConfigura->Servidor->GetText();
        Click(frmConfigura->BitBtn1);
        resultados.push_back(frmConfigura->GetModalResult());
        // Corrected, it is saved.
        frmConfigura->Servidor->SetText("db.escola.br");
        Click(frmConfigura->BitBtn1);
        resultados.push_back(frmConfigura->GetModalResult());
    };
    Escolhe(Jan_Inicial->ConfiguraodoSistema1);
    // std::string compares all 14 characters, so this shows that the box kept the zero and what
    // follows it instead of cutting the name short.
    EXPECT_EQ(mostrado, colado);
    // The refusal leaves mrNone and the window open, which is what allows the second press, on the
    // corrected name, to give mrOk.
    EXPECT_EQ(resultados, (std::vector<TModalResult>{mrNone, mrOk}));
    ASSERT_EQ(Dialogos.Responder.Messages.size(), 1u);
    EXPECT_EQ(Dialogos.Responder.Messages[0].Text, "O campo \"Servidor\" não pode conter o caractere zero.");
    EXPECT_EQ(Dialogos.Responder.Messages[0].DlgType, TMsgDlgType::mtError);
    TIniFile ini(Pasta.Ini().string());
    // Read back from the file itself, so the check covers what was saved and not just what the
    // window shows.
    EXPECT_EQ(ini.ReadString(SecaoServidor, "Nome", ""), "db.escola.br");
    // Had the file already held this name, the check above would pass without anything being
    // saved.
    EXPECT_NE(antes, "db.escola.br");
}

}  // namespace
