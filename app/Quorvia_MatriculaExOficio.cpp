#include "Quorvia_MatriculaExOficio.h"

#include "DB_uteis.h"
#include "Quorvia_Bases.h"
#include "Quorvia_Controles.h"
#include "Quorvia_Historico.h"
#include "Quorvia_MenuPrinc.h"
#include "gui/Dialogs.h"
#include "Funcoes_Uteis.h"
#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"
#include "rtl/Utf8.h"

#include <cctype>

TfrmMatriculaExOficio* frmMatriculaExOficio = nullptr;

TfrmMatriculaExOficio::TfrmMatriculaExOficio(TComponent* AOwner) : TForm(AOwner) {
    BeginLoading();
    SetName("frmMatriculaExOficio");
    SetCaption("Matrícula Ex-ofício");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientWidth(420);
    SetClientHeight(196);

    Label1 = CriaControle<TLabel>(this, this, "Label1", 12, 10, 120, 13);
    Label1->SetCaption("Nome do aluno");
    Edit1 = CriaControle<TEdit>(this, this, "Edit1", 12, 26, 396, 21);
    Edit1->SetCharCase(TEditCharCase::ecUpperCase);
    Label1->FocusControl = Edit1;

    Label2 = CriaControle<TLabel>(this, this, "Label2", 12, 54, 120, 13);
    Label2->SetCaption("Data da matrícula");
    DataMatricula = CriaControle<TMaskEdit>(this, this, "DataMatricula", 12, 70, 90, 21);
    DataMatricula->SetEditMask("!99/99/0000;1;_");
    DataMatricula->SetMaxLength(10);
    Label2->FocusControl = DataMatricula;

    Label3 = CriaControle<TLabel>(this, this, "Label3", 120, 54, 120, 13);
    Label3->SetCaption("Curso");
    CursoSel = CriaControle<TComboBox>(this, this, "CursoSel", 120, 70, 288, 21);
    CursoSel->SetStyle(TComboBoxStyle::csDropDownList);
    Label3->FocusControl = CursoSel;

    Label4 = CriaControle<TLabel>(this, this, "Label4", 12, 98, 140, 13);
    Label4->SetCaption("Número de Matrícula");
    Edit2 = CriaControle<TEdit>(this, this, "Edit2", 12, 114, 90, 21);
    Edit2->SetCharCase(TEditCharCase::ecUpperCase);
    Edit2->SetReadOnly(true);

    BitBtn1 = CriaControle<TBitBtn>(this, this, "BitBtn1", 240, 158, 80, 25);
    BitBtn1->SetCaption("OK");
    BitBtn1->ModalResult = mrOk;
    BitBtn1->SetDefault(true);
    BitBtn2 = CriaControle<TBitBtn>(this, this, "BitBtn2", 328, 158, 80, 25);
    BitBtn2->SetCaption("Cancelar");
    BitBtn2->ModalResult = mrCancel;
    BitBtn2->Cancel = true;

    CursoSel->OnChange = [this](TObject* s) { CursoSelChange(s); };
    DataMatricula->OnChange = [this](TObject* s) { DataMatriculaChange(s); };
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    EndLoading();
}

std::string TfrmMatriculaExOficio::NovaMatricula(const std::string& Ano, const std::string& Curso) {
    TDsQuery* query = Bases->Query;
    const bool achou = AbreSQL(
        query, Format("SELECT CONCAT(SUBSTRING(MATRICULA, 1,3), IF(MAX(SUBSTRING(MATRICULA, 4) * 1) + 1 < 100, "
                      "IF(MAX(SUBSTRING(MATRICULA, 4) * 1) + 1 < 10,\"00\",\"0\"),\"\"), MAX(SUBSTRING(MATRICULA, "
                      "4) * 1) + 1) AS NOVA_MATRICULA FROM quorvdb.CAD_ALUNOS WHERE CURSO = \"%s\" AND "
                      "SUBSTRING(MATRICULA, 1,2) = \"%s\" ORDER BY MATRICULA;",
                      TextoSQL(Curso), TextoSQL(Ano)));
    std::string numero = achou ? query->FieldByName("NOVA_MATRICULA")->GetAsString() : std::string();
    // No student of the course in that year yet: its first number.
    const bool anoValido = Ano.size() == 2 && std::isdigit(static_cast<unsigned char>(Ano[0])) &&
                           std::isdigit(static_cast<unsigned char>(Ano[1]));
    if (numero.empty() && anoValido && !Curso.empty()) {
        // The code's first character, whole (a letter may take several bytes).
        char32_t letra;
        const size_t bytes = qv_utf8::DecodeValid(Curso, 0, letra);
        numero = Ano + Curso.substr(0, bytes > 0 ? bytes : 1) + "001";
    }
    return numero;
}

std::string TfrmMatriculaExOficio::DadosInvalidos() const {
    if (Vazio(Edit1->GetText())) return "Preencha o campo \"Nome do aluno\".";
    // A pasted zero character would be stored, and every read of the record
    // would stop at it.
    if (Edit1->GetText().find('\0') != std::string::npos)
        return "O campo \"Nome do aluno\" não pode conter o caractere zero.";
    const std::string data = DataMatricula->GetText();
    if (Vazio(StringReplace(data, "/", "", rfReplaceAll))) return "Preencha o campo \"Data da matrícula\".";
    TDateTime dia;
    if (!TryStrToDate(data, dia, FormatSettings())) return Format("'%s' não é uma data válida", data);
    if (CursoSel->GetItemIndex() < 0) return "Escolha o \"Curso\".";
    const std::string numero = Edit2->GetText();
    if (Vazio(numero))
        return "O \"Número de Matrícula\" não foi gerado: informe a data da matrícula e escolha o curso.";
    // Past the last sequence that fits, the next number would be refused by
    // the server (or stored cut, as another student's number).
    if (TamanhoMatricula > 0 && CharactersLength(numero.data(), numero.size(), TamanhoMatricula) < numero.size())
        return Format("Não há mais números de matrícula livres para o curso \"%s\" no ano da data da matrícula: o "
                      "número seguinte, \"%s\", passa dos %d caracteres do número de matrícula.",
                      CursoSel->GetText(), numero, TamanhoMatricula);
    return "";
}

void TfrmMatriculaExOficio::FormShow(TObject* Sender) {
    // The name takes what its column holds; a proposed number longer than
    // its column is refused.
    LimitaAsColunas(Bases->Query, "quorvdb.CAD_ALUNOS", {{Edit1, "NOME"}});
    AbreSQL(Bases->Query, "SELECT MATRICULA FROM quorvdb.CAD_ALUNOS LIMIT 0");
    TamanhoMatricula = Bases->Query->FieldByName("MATRICULA")->GetSize();
    Bases->Query->Close();
    TDsQuery* cursos = Bases->Cad_Curso;
    cursos->Open();
    CursoSel->GetItems()->Clear();
    CursosListados.clear();
    cursos->First();
    while (!cursos->GetEof()) {
        CursoSel->GetItems()->Add(cursos->FieldByName("NOM_CURSO")->GetAsString());
        CursosListados.emplace_back(cursos->FieldByName("COD_CURSO")->GetAsString(),
                                    cursos->FieldByName("COD_GRADE")->GetAsString());
        cursos->Next();
    }
    cursos->First();
    CursoSel->SetItemIndex(-1);
    Edit1->SetText("");
    Edit2->SetText("");
    DataMatricula->SetText("//");
    CodCurso.clear();
    CodGrade.clear();
    AnoMatricula.clear();
}

void TfrmMatriculaExOficio::FormClose(TObject* Sender, TCloseAction& Action) {
    Bases->Cad_Curso->Close();
    // Given up with a registration sent whose answer was lost: found
    // stored, its student gets his figures and the user is told his number;
    // while the server does not answer it stays in mind for the next OK.
    if (FContaIncerta.empty()) return;
    try {
        const std::string numero = IncertaGravada();
        if (numero.empty()) return;
        CriaFiguras(numero);
        MessageDlg(Format("O cadastro enviado antes, quando a conexão com o servidor caiu, foi gravado com o "
                          "número de matrícula \"%s\".",
                          numero),
                   TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
    } catch (const std::exception& e) {
        if (!ConexaoPerdida(e)) throw;
    }
}

void TfrmMatriculaExOficio::CursoSelChange(TObject* Sender) {
    const int escolhido = CursoSel->GetItemIndex();
    if (escolhido < 0 || static_cast<size_t>(escolhido) >= CursosListados.size()) return;
    // The codes of the course shown: the list of courses read again (on a
    // connection made anew) may hold other rows at that place.
    CodCurso = CursosListados[static_cast<size_t>(escolhido)].first;
    CodGrade = CursosListados[static_cast<size_t>(escolhido)].second;
    AtualizaNumero();
}

void TfrmMatriculaExOficio::AtualizaNumero() {
    // Characters 9 and 10 of "dd/mm/yyyy": the year's last two digits.
    const std::string data = DataMatricula->GetText();
    AnoMatricula = data.size() > 8 ? data.substr(8, 2) : std::string();
    Edit2->SetText(NovaMatricula(AnoMatricula, CodCurso));
}

void TfrmMatriculaExOficio::DataMatriculaChange(TObject* Sender) {
    if (CursoSel->GetItemIndex() >= 0 && !CodCurso.empty()) AtualizaNumero();
}

void TfrmMatriculaExOficio::BitBtn1Click(TObject* Sender) {
    // The number is proposed again from what the window holds now (the
    // date's year, the course, the students registered meanwhile).
    std::string numero;
    try {
        if (!CodCurso.empty() && CursoSel->GetItemIndex() >= 0) AtualizaNumero();
        // A registration of these data whose answer the server never sent
        // may be stored already: its record is the one to open.
        numero = GravadaSemResposta();
    } catch (const std::exception& e) {
        // Nothing was stored now: the window stays open on what was typed
        // (the button has already set the window's result), the user told,
        // also that what was sent before may have been stored.
        SetModalResult(mrNone);
        if (!ConexaoPerdida(e)) throw;
        if (FContaIncerta.empty())
            AvisaNaoGravado();
        else
            AvisaNaoGravado(EGravacaoIncerta(e.what(), 0));
        return;
    }
    // A record without a number, a name or a real date is refused; the
    // window stays open on what was typed.
    if (const std::string erro = DadosInvalidos(); !erro.empty()) {
        MessageDlg(erro, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        SetModalResult(mrNone);
        return;
    }
    if (!numero.empty()) {
        Edit2->SetText(numero);
        CriaFiguras(numero);
        return;
    }
    // Stored, and told, without the blanks typed around them.
    numero = Trim(Edit2->GetText());
    const std::string nome = Trim(Edit1->GetText());
    const std::string data = DataMatricula->GetText();
    const TModalResult resposta = MessageDlg(
        Format("Será adicionado um novo registro na base de dados com os dados abaixo:\r\n\r\nNº de matrícula: "
               "\"%s\"\r\nNome: \"%s\"\r\nData de matrícula inicial: \"%s\"\r\nCurso: \"%s\" \r\nGrade: \"%s\" "
               "\r\n\r\nContinua?",
               numero, nome, data, CursoSel->GetText(), CodGrade),
        TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo});
    if (resposta != mrYes) return;
    // The new student's figures are owed from before he is stored.
    FigurasDevidas(numero);
    try {
        // Stored once: found stored when the server ran it but its answer
        // was lost, under the number it was stored with. A number another
        // station holds locked (its own registration under way) is waited
        // for a few seconds only: then nothing is stored, the user is told,
        // and the window stays open on what was typed.
        TDsConnection* conexao = Bases->BD;
        const TConexaoGarantida garantida(conexao);
        bool gravada = true;
        if (!TransacaoComEsperaCurta(conexao, TOperacao::Gravacao, [&] {
                gravada = GravaUmaVez(Bases->Query, ContaDosDados(), [&] {
                    ExecutaSQL(Bases->Query,
                               Format("INSERT INTO quorvdb.CAD_ALUNOS (MATRICULA, NOME, ANO_MATRICULA, CURSO, "
                                      "STATUS, GRADE) VALUES (\"%s\",\"%s\",\"%s\",\"%s\", \"A\", \"%s\")",
                                      TextoSQL(numero), TextoSQL(nome), TextoSQL(data), TextoSQL(CodCurso),
                                      TextoSQL(CodGrade)));
                });
            })) {
            SetModalResult(mrNone);
            return;
        }
        if (!gravada) {
            numero = NumeroGravado(CondicaoDosDados());
            Edit2->SetText(numero);
        }
    } catch (const std::exception& e) {
        // Refused: the window stays open on what was typed, and the error
        // is told.
        SetModalResult(mrNone);
        if (ChaveDuplicada(e)) {
            // Another station stored a student under this number since it
            // was proposed: the next free one is proposed in its place.
            AtualizaNumero();
            MessageDlg(Format("O número de matrícula \"%s\" acabou de ser usado em outro cadastro. Foi proposto "
                              "o número seguinte livre, \"%s\": confira os dados e clique em OK de novo.",
                              numero, Edit2->GetText()),
                       TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
            return;
        }
        if (!ConexaoPerdida(e)) throw;
        // Sent with its answer lost, it is looked for by the data sent,
        // whatever is typed over them before the next OK.
        if (dynamic_cast<const EGravacaoIncerta*>(&e)) {
            FContaIncerta = ContaDosDados();
            FCondicaoIncerta = CondicaoDosDados();
        }
        AvisaNaoGravado(e);
        return;
    }
    CriaFiguras(numero);
}

void TfrmMatriculaExOficio::CriaFiguras(const std::string& Numero) {
    // The new student's figures: a CRA row of zeros. The student is stored
    // even when they cannot follow (the server gone meanwhile), which the
    // user is told, and the record opens.
    try {
        Jan_Inicial->AtualizaCRA(Numero);
    } catch (const std::exception& e) {
        AvisaFigurasNaoAtualizadas(Numero, e);
    }
}

std::string TfrmMatriculaExOficio::CondicaoDosDados() const {
    return Format("NOME = \"%s\" AND ANO_MATRICULA = \"%s\" AND CURSO = \"%s\"", TextoSQL(Trim(Edit1->GetText())),
                  TextoSQL(DataMatricula->GetText()), TextoSQL(CodCurso));
}

std::string TfrmMatriculaExOficio::ContaDosDados() const {
    return "SELECT COUNT(*) FROM quorvdb.CAD_ALUNOS WHERE " + CondicaoDosDados();
}

std::string TfrmMatriculaExOficio::NumeroGravado(const std::string& Condicao) {
    // The latest number of the students of these data: the one just stored.
    AbreSQL(Bases->Query, "SELECT MAX(MATRICULA) AS MATRICULA FROM quorvdb.CAD_ALUNOS WHERE " + Condicao);
    const std::string numero = Bases->Query->FieldByName("MATRICULA")->GetAsString();
    Bases->Query->Close();
    return numero;
}

std::string TfrmMatriculaExOficio::IncertaGravada() {
    if (FContaIncerta.empty()) return "";
    const std::string numero = JaGravada(Bases->Query, FContaIncerta) ? NumeroGravado(FCondicaoIncerta) : "";
    FContaIncerta.clear();
    FCondicaoIncerta.clear();
    return numero;
}

std::string TfrmMatriculaExOficio::GravadaSemResposta() {
    // The registration sent before, found stored, is the one made: the
    // user is told when it holds other data than those typed now, which
    // its record, opening, lets him correct.
    // (Data that cannot be registered are told as other data, before any
    // statement is built of them.)
    const bool outrosDados = !FContaIncerta.empty() && (!DadosInvalidos().empty() || FContaIncerta != ContaDosDados());
    if (std::string numero = IncertaGravada(); !numero.empty()) {
        if (outrosDados)
            MessageDlg(Format("O cadastro enviado antes, quando a conexão com o servidor caiu, foi gravado com o "
                              "número de matrícula \"%s\".\r\nO cadastro desse aluno será aberto: corrija nele o "
                              "que for preciso.",
                              numero),
                       TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
        return numero;
    }
    // Data that cannot be registered were never sent.
    if (!DadosInvalidos().empty()) return "";
    return JaGravada(Bases->Query, ContaDosDados()) ? NumeroGravado(CondicaoDosDados()) : std::string();
}
