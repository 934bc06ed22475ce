// Opening the transcript window ("Histórico Escolar") of one student and
// painting it, beside the statements the window sends run on raw libmariadb:
//   Raw        a plain libmariadb connection runs the window's statements
//              (the header row, the three temporary tables rebuilt, the
//              list in its default order), storing each result and reading
//              every cell into a std::string;
//   Window     the application as the "Histórico Escolar" command leaves it
//              once the search answered: TJan_Inicial::AbreHistorico for the
//              student, then the events that follow handled, in which the
//              window paints itself once as on screen (the offscreen
//              platform paints into an image of its backing store; a paint
//              of the grid is checked);
//   QtPlain    not a way of reading the rows but a floor for the window's
//              side: the same tree of widgets made of plain Qt widgets
//              (line edits, buttons, menu bar, scroll bars with the texts
//              and places the window showed; every other widget a plain
//              widget that fills its background), shown and painted the
//              same way under the application's style, with the edits'
//              texts set as the window sets them. It reads no rows and
//              draws no cell, so it is what Qt's own show and paint of such
//              a window costs before any data or grid. It runs beside the
//              raw loop in rounds of its own, after the others.
// After the timed part the window is grabbed (the image of the last round
// can be saved), its rows are summed and it is closed again.
//
// The data: the demo database (db/schema.sql, db/demo.sql) and a student of
// its own with a full curriculum: SUBJECTS subjects over eight terms, most
// of them taken (some failed and taken again, some under way), the rest
// listed as not taken, an internship and a subject outside the curriculum,
// so that the list is longer than the grid shows. With STUDENTS above 1,
// as many students of that curriculum, each with other grades, attendance
// and name, are opened in turn, one a round (the raw loop reads the same
// one in that round), so that what the window keeps from one opening to
// the next counts only as far as another student's transcript shares it.
//
// How it measures: one untimed opening first (it computes the student's
// figures, which the header needs, and, with QUORVIA_BENCH_TRANSCRIPT_LOG
// set, prints the statements the server received from the window there and
// on the next opening, and then the widgets one opening paints); then one untimed warm-up round and ROUNDS rounds
// run both ways, in an order that rotates. A way's figure is the median
// over the rounds of its time divided by the raw loop's in the same round:
// wall time (the server's work counts: it is most of the raw loop's time)
// and the client's own CPU time. Both ways must read the same rows: the
// row count, the bytes of every text cell, the sum of every numeric cell
// and the count of nulls, over the header row and the list (the window's
// through its datasets' fields, after the timed part).
//
// QUORVIA_BENCH_TRANSCRIPT_ROUNDS (default 61: a round takes a few milliseconds, and the window's
// ratio moves more from round to round than the row readers'), _SUBJECTS (default 48),
// _STUDENTS (default 1);
// QUORVIA_BENCH_TRANSCRIPT_GRAB=<file.png> saves the last grab (and the plain
// widgets' in <file.png>.plain.png, what the transcript and the main window
// show, their backing stores, in <file.png>.shown.png and .main.png). The server
// is the one CTest starts for the server tests (its state file in
// QUORVIA_MARIADB_STATE); run alone, the program starts its own with
// scripts/mariadb-test-server and stops it at the end.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <gtest/gtest.h>
#include <mysql.h>

#include <QEvent>
#include <QAbstractButton>
#include <QAction>
#include <QBackingStore>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QObject>
#include <QPaintEvent>
#include <QWidget>

#include "Rounds.h"
#include "Servers.h"
#include "app/server/AppServerSupport.h"
#include "gui/QtSupport.h"

namespace {

using bench::EnvInt;
using bench::Median;
using bench::Now;
using bench::Since;
using bench::TClock;

const int RoundCount = EnvInt("QUORVIA_BENCH_TRANSCRIPT_ROUNDS", 61);
const int SubjectCount = std::min(EnvInt("QUORVIA_BENCH_TRANSCRIPT_SUBJECTS", 48), 400);

const int StudentCount = std::min(EnvInt("QUORVIA_BENCH_TRANSCRIPT_STUDENTS", 1), 99);

// The number of the bench's K-th student.
std::string StudentNumber(int K) {
    char number[8];
    std::snprintf(number, sizeof number, "25C9%02d", K % 100);
    return number;
}

// The student the current round opens.
std::string Student = StudentNumber(0);

// What a way read.
struct TSums {
    int64_t Rows = 0;
    int64_t Bytes = 0;    // text cells
    double Numbers = 0;   // numeric cells
    int64_t Nulls = 0;
    bool operator==(const TSums& O) const {
        return Rows == O.Rows && Bytes == O.Bytes && Nulls == O.Nulls &&
               std::fabs(Numbers - O.Numbers) <= 1e-9 * std::max(1.0, std::fabs(Numbers));
    }
};

std::string Describe(const TSums& S) {
    char text[160];
    std::snprintf(text, sizeof text, "%lld rows, %lld text bytes, numbers %.6f, %lld nulls",
                  static_cast<long long>(S.Rows), static_cast<long long>(S.Bytes), S.Numbers,
                  static_cast<long long>(S.Nulls));
    return text;
}

// ---------------------------------------------------------------------------
// Server and data

MYSQL* RawConnect(const std::string& User, const std::string& Password) {
    const auto& server = TestServer();
    MYSQL* mysql = mysql_init(nullptr);
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(mysql, server.Host.c_str(), User.c_str(), Password.c_str(), "quorvdb",
                            static_cast<unsigned>(server.Port), nullptr, 0)) {
        const std::string error = mysql_error(mysql);
        mysql_close(mysql);
        throw std::runtime_error(error);
    }
    return mysql;
}

void Run(MYSQL* Mysql, const std::string& Sql) {
    if (mysql_query(Mysql, Sql.c_str()) != 0) throw std::runtime_error(mysql_error(Mysql) + (": " + Sql));
    if (MYSQL_RES* result = mysql_store_result(Mysql)) mysql_free_result(result);
}

// The curriculum of the bench: SubjectCount subjects over eight terms
// (every tenth optional) and the internship.
void SeedCurriculum(MYSQL* Root) {
    const std::string n = std::to_string(SubjectCount);
    const std::string taken = std::to_string(SubjectCount * 3 / 4);
    const std::string code = "CONCAT('BCH', LPAD(seq, 3, '0'))";
    Run(Root, "INSERT INTO CAD_DISCIPLINAS (CODIGO, NOME, APELIDO, CH, CR) SELECT " + code +
                  ", CONCAT(ELT(1 + seq % 6, 'Cálculo Numérico', 'Programação Orientada a Objetos', "
                  "'Física Experimental', 'Álgebra Linear Computacional', 'Estatística Aplicada', "
                  "'Teoria da Computação'), ' ', seq), CONCAT('Disc. ', seq), 60, 4 FROM seq_1_to_" + n);
    Run(Root, "INSERT INTO INF_GRADE (COD_GRADE, CURSO, CRT) VALUES ('BCH2021', 'C', 200)");
    Run(Root, "INSERT INTO GRADE_CURRICULAR (COD_GRADE, COD_DISC, CH, CR, PRE_REQ, PERIODO, TIPO) SELECT "
              "'BCH2021', " + code + ", 60, 4, '', IF(seq % 10 = 0, 22, 1 + (seq - 1) * 8 DIV " + n +
                  "), IF(seq % 10 = 0, 'O', 'C') FROM seq_1_to_" + n);
    Run(Root, "INSERT INTO GRADE_CURRICULAR (COD_GRADE, COD_DISC, CH, CR, PRE_REQ, PERIODO, TIPO) VALUES "
              "('BCH2021', 'EST900', 300, 0, '(040 CR)', 20, 'C')");
}

// The K-th student of the bench: three quarters of the curriculum taken,
// every seventh of those failed once and passed a year later, the last
// three under way this semester; one subject outside the curriculum. Its
// grades, attendance and name depend on K.
void SeedStudent(MYSQL* Root, int K) {
    const std::string n = std::to_string(SubjectCount);
    const std::string taken = std::to_string(SubjectCount * 3 / 4);
    const std::string code = "CONCAT('BCH', LPAD(seq, 3, '0'))";
    const std::string student = StudentNumber(K);
    const std::string name = K == 0 ? "RAFAELA MONTEIRO DE CASTRO BRANDÃO" : "JOAQUIM PEREIRA DA SILVA " + std::to_string(K);
    Run(Root, "INSERT INTO CAD_ALUNOS (MATRICULA, NOME, SEXO, STATUS, CURSO, GRADE, ANO_MATRICULA) VALUES ('" +
                  student + "', '" + name + "', 'F', 'A', 'C', 'BCH2021', "
                                         "'2021-02-22')");
    const std::string insert = "INSERT INTO NOTAS (MATRICULA, COD_DISC, SEMESTRE, ANO, TURMA, STATUS, NOTA, NOTA2, "
                               "PERC_FREQ, PERIODO) SELECT '" + student + "', " + code + ", ";
    // Passed (or failed) in the term of the curriculum.
    Run(Root, insert + "1 + seq % 2, 2021 + (seq - 1) * 4 DIV " + n +
                  ", CHAR(65 + seq % 3), IF(seq % 7 = 0, 'R', 'A'), IF(seq % 7 = 0, 3 + seq % 20 / 10, "
                  "6 + (seq * 37 + " + std::to_string(K * 13) + ") % 40 / 10), IF(seq % 11 = 0, 7.5, NULL), 70 + (seq * 13 + " +
                  std::to_string(K * 7) + ") % 31, 'N' FROM seq_1_to_" +
                  taken + " WHERE seq <= " + taken + " - 3");
    // Failed ones passed a year later.
    Run(Root, insert + "1 + seq % 2, 2022 + (seq - 1) * 4 DIV " + n +
                  ", 'A', 'A', 5 + seq % 5, NULL, 80 + seq % 20, 'N' FROM seq_1_to_" + taken +
                  " WHERE seq % 7 = 0 AND seq <= " + taken + " - 3");
    // Under way this semester.
    Run(Root, insert + "IF(MONTH(CURDATE()) <= 6, '1', '2'), YEAR(CURDATE()), 'A', 'C', NULL, NULL, NULL, "
                       "'N' FROM seq_1_to_" + taken + " WHERE seq > " + taken + " - 3");
    Run(Root, "INSERT INTO NOTAS (MATRICULA, COD_DISC, SEMESTRE, ANO, TURMA, STATUS, NOTA, PERC_FREQ, PERIODO) "
              "VALUES ('" + student + "', 'LET101', '2', '2022', 'A', 'A', 8.5, 100.00, 'N')");
}

// ---------------------------------------------------------------------------
// The ways

// The statements the window sends for one opening of student N, in its order.
std::vector<std::string> WindowStatements(const std::string& n) {
    return {
        "Select A.MATRICULA, A.NOME, A.FOTO,B.CRA, B.MEDIA, B.REPROVACOES, B.CH_CURSADA, B.CR_CURSADOS, "
        "C.SIGNIFICADO, A.SEXO From quorvdb.CAD_ALUNOS A, quorvdb.CRA B, quorvdb.TBL_STATUS C Where A.MATRICULA = "
        "\"" + n + "\" AND A.MATRICULA = B.MATRICULA AND C.CODIGO = A.STATUS;",
        "DROP TABLE IF EXISTS GRADE;",
        "DROP TABLE IF EXISTS HISTORICO;",
        "DROP TABLE IF EXISTS VIDA_ACADEMICA;",
        "Create Temporary Table GRADE select A.* From quorvdb.GRADE_CURRICULAR A, quorvdb.CAD_ALUNOS B Where "
        "B.MATRICULA = \"" + n + "\" AND A.COD_GRADE = B.GRADE;",
        "Create Temporary Table HISTORICO select * From quorvdb.NOTAS Where MATRICULA = \"" + n + "\";",
        "INSERT INTO HISTORICO (MATRICULA, COD_DISC, STATUS) SELECT \"" + n + "\" AS MATRICULA, G.COD_DISC, NULL "
        "AS STATUS FROM NOTAS N RIGHT JOIN GRADE G ON N.COD_DISC = G.COD_DISC AND N.MATRICULA = \"" + n + "\" "
        "WHERE N.MATRICULA IS NULL AND G.TIPO <> \"O\";",
        "Create Temporary Table VIDA_ACADEMICA SELECT H.ITEM, H.COD_DISC, C.NOME, CAST(REPLACE(H.NOTA,\".\",\",\") "
        "AS CHAR) AS NOTA, CAST(REPLACE(H.NOTA2,\".\",\",\") AS CHAR) AS NOTA2, CAST(REPLACE(H.PERC_FREQ,\".00\","
        "\"\") AS CHAR) AS PERC_FREQ, CASE H.SEMESTRE WHEN \"1\" THEN \"1º\" WHEN \"2\" THEN \"2º\" ELSE \"\" END "
        "AS SEMESTRE, H.ANO, H.TURMA, CASE H.STATUS WHEN \"A\" THEN \"Aprovado\" WHEN \"R\" THEN \"Reprovado\" "
        "WHEN \"C\" THEN \"Cursando\" WHEN \"D\" THEN \"Dispensado\" WHEN \"E\" THEN \"Equivalência\" WHEN \"T\" "
        "THEN \"Trancou\" WHEN \"P\" THEN \"Aproveitada\" WHEN \"Q\" THEN \"Aprov. Equiv.\" WHEN \"F\" THEN "
        "\"Repr./Freq.\" WHEN \"J\" THEN \"Reprovado\" ELSE \"Não Cursou\" END AS STATUS, G.PRE_REQ, "
        "CAST(IF(G.PERIODO = 22, \"Optativa\", IF(G.PERIODO = 20,\"Estágio\", IF(G.PERIODO IS NULL, "
        "\"Extra-Curr.\", G.PERIODO))) AS CHAR) AS PERIODO, IF(G.PERIODO IS NULL, 99, G.PERIODO) AS ORDEM FROM "
        "HISTORICO H LEFT JOIN GRADE G ON G.COD_DISC=H.COD_DISC LEFT JOIN CAD_DISCIPLINAS C ON H.COD_DISC = "
        "C.CODIGO ",
        "SELECT * FROM VIDA_ACADEMICA ORDER BY ORDEM, ANO, SEMESTRE, NOME;",
    };
}

struct TRawWay {
    MYSQL* Mysql = RawConnect(UsuarioTeste, SenhaTeste);
    std::map<std::string, std::vector<std::string>> Statements;
    TRawWay() {
        for (int k = 0; k < StudentCount; ++k) Statements[StudentNumber(k)] = WindowStatements(StudentNumber(k));
    }
    ~TRawWay() { mysql_close(Mysql); }

    TSums Run() {
        TSums sums;
        std::vector<std::string> cells;
        for (const std::string& sql : Statements.at(Student)) {
            if (mysql_real_query(Mysql, sql.data(), sql.size()) != 0) throw std::runtime_error(mysql_error(Mysql));
            MYSQL_RES* result = mysql_store_result(Mysql);
            if (!result) continue;
            const unsigned count = mysql_num_fields(result);
            const MYSQL_FIELD* fields = mysql_fetch_fields(result);
            while (MYSQL_ROW row = mysql_fetch_row(result)) {
                const unsigned long* lengths = mysql_fetch_lengths(result);
                for (unsigned i = 0; i < count; ++i) {
                    if (!row[i]) {
                        ++sums.Nulls;
                        continue;
                    }
                    cells.emplace_back(row[i], lengths[i]);
                    if (IS_NUM(fields[i].type)) {
                        double value = 0;
                        std::from_chars(row[i], row[i] + lengths[i], value);
                        sums.Numbers += value;
                    } else if (fields[i].type != MYSQL_TYPE_BLOB || fields[i].charsetnr != 63) {
                        sums.Bytes += static_cast<int64_t>(lengths[i]);
                    }
                }
                ++sums.Rows;
            }
            mysql_free_result(result);
        }
        benchmark::DoNotOptimize(cells.data());
        return sums;
    }
};

bool Numeric(TFieldType Type) {
    switch (Type) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftAutoInc:
    case ftLargeint:
        return true;
    default:
        return false;
    }
}

// The rows of the window's datasets, through their fields.
TSums WindowSums() {
    TSums sums;
    for (TDsQuery* q : {Bases->Query1, Bases->Query2}) {
        const TBookmark mark = q->GetBookmark();
        q->DisableControls();
        for (q->First(); !q->GetEof(); q->Next()) {
            for (int i = 0; i < q->GetFields()->GetCount(); ++i) {
                TField* field = q->GetFields()->GetField(i);
                if (field->IsNull())
                    ++sums.Nulls;
                else if (Numeric(field->GetDataType()))
                    sums.Numbers += field->GetAsFloat();
                else if (field->GetDataType() != ftBlob && field->GetDataType() != ftGraphic)
                    sums.Bytes += static_cast<int64_t>(field->GetAsString().size());
            }
            ++sums.Rows;
        }
        q->GotoBookmark(mark);
        q->EnableControls();
    }
    return sums;
}

// Counts the paint events of a widget.
class TPaintCounter : public QObject {
public:
    int Count = 0;
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Paint) ++Count;
        return QObject::eventFilter(Watched, Event);
    }
};

TPaintCounter GridPaints;
QImage LastGrab;

// With QUORVIA_BENCH_TRANSCRIPT_LOG set: which widgets paint during one
// opening, and what area.
class TPaintCensus : public QObject {
public:
    std::map<std::string, std::pair<int, int64_t>> Paints;
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Paint && Watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(Watched);
            const QRect r = static_cast<QPaintEvent*>(Event)->rect();
            auto& p = Paints[std::string(widget->metaObject()->className()) + " " +
                             widget->objectName().toStdString() + " " + std::to_string(widget->width()) + "x" +
                             std::to_string(widget->height())];
            ++p.first;
            p.second += int64_t(r.width()) * r.height();
        }
        return QObject::eventFilter(Watched, Event);
    }
};

// Opens the window and lets the event loop paint it, as on screen (the
// offscreen platform paints into its backing store); the grid must have
// been painted. Out of line, so that a profiler can collect it alone
// (valgrind --toggle-collect='*OpenWindow*').
[[gnu::noinline]] void OpenWindow() {
    const int before = GridPaints.Count;
    Jan_Inicial->AbreHistorico(Student);
    if (!frmHistorico->GetVisible()) throw std::runtime_error("the transcript window did not open");
    Application->ProcessMessages();
    if (GridPaints.Count == before) throw std::runtime_error("the transcript grid was not painted");
}

// The window as painted, grabbed after the timed part.
QImage LastShown, LastMainShown;

// What a window shows: its backing store as painted.
QImage Shown(QWidget* window) {
    QBackingStore* store = window ? window->backingStore() : nullptr;
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    return device && device->devType() == QInternal::Image ? static_cast<QImage*>(device)->copy() : QImage();
}

void GrabWindow() {
    LastShown = Shown(frmHistorico->GetWidget());
    LastMainShown = Shown(Jan_Inicial->GetWidget());
    LastGrab = frmHistorico->GrabImage();
    if (LastGrab.isNull()) throw std::runtime_error("the transcript window gave no image");
}

void CloseWindow() {
    frmHistorico->Close();
    Application->ProcessMessages();
}

// The window's tree of widgets as plain Qt widgets (see QtPlain above),
// copied from the window while it is open.
class TPlainWindow {
public:
    explicit TPlainWindow(QWidget* Window) {
        // A window the platform does not activate when it shows it (its other
        // windows it does): the application's windows keep the focus, so
        // that the transcript window opens in the same state whichever way
        // ran before it.
        Root.setWindowFlags(Qt::ToolTip);
        Root.resize(Window->size());
        Root.setWindowTitle(Window->windowTitle());
        Copy(Window, &Root);
        Root.move(Window->pos());
    }
    // Out of line, so that a profiler can collect it alone
    // (valgrind --toggle-collect='*TPlainWindow::Open*').
    [[gnu::noinline]] void Open() {
        for (size_t i = 0; i < Edits.size(); ++i) Edits[i]->setText(EditTexts[i]);
        Root.show();
        QApplication::processEvents();
    }
    void Close() {
        Root.hide();
        QApplication::processEvents();
        for (QLineEdit* edit : Edits) edit->clear();
    }
    int Widgets() const { return Count; }
    QImage Grab() {
        Open();
        QImage image = Root.grab().toImage();
        Close();
        return image;
    }

private:
    QWidget Root;
    std::vector<QLineEdit*> Edits;
    std::vector<QString> EditTexts;
    int Count = 0;

    void Copy(QWidget* From, QWidget* To) {
        for (QObject* object : From->children()) {
            if (!object->isWidgetType()) continue;
            auto* child = static_cast<QWidget*>(object);
            if (child->isWindow() || !child->isVisibleTo(From)) continue;
            QWidget* copy = nullptr;
            if (auto* edit = qobject_cast<QLineEdit*>(child)) {
                auto* plain = new QLineEdit(To);
                plain->setReadOnly(edit->isReadOnly());
                plain->setFrame(edit->hasFrame());
                plain->setAlignment(edit->alignment());
                Edits.push_back(plain);
                EditTexts.push_back(edit->text());
                copy = plain;
            } else if (auto* button = qobject_cast<QPushButton*>(child)) {
                copy = new QPushButton(button->icon(), button->text(), To);
            } else if (auto* bar = qobject_cast<QMenuBar*>(child)) {
                auto* plain = new QMenuBar(To);
                for (QAction* action : bar->actions()) plain->addAction(action->text());
                copy = plain;
            } else if (auto* scroll = qobject_cast<QScrollBar*>(child)) {
                auto* plain = new QScrollBar(scroll->orientation(), To);
                plain->setRange(scroll->minimum(), scroll->maximum());
                plain->setPageStep(scroll->pageStep());
                plain->setValue(scroll->value());
                copy = plain;
            } else {
                copy = new QWidget(To);
                copy->setAutoFillBackground(true);
            }
            copy->setPalette(child->palette());
            copy->setFont(child->font());
            copy->setGeometry(child->geometry());
            ++Count;
            if (!qobject_cast<QLineEdit*>(child) && !qobject_cast<QAbstractButton*>(child) &&
                !qobject_cast<QMenuBar*>(child) && !qobject_cast<QScrollBar*>(child))
                Copy(child, copy);
        }
    }
};

// ---------------------------------------------------------------------------
// The server's record of what a connection sent, while the window opens.

std::vector<std::string> LoggedStatements(MYSQL* Root, const std::function<void()>& Action) {
    Run(Root, "SET GLOBAL log_output = 'TABLE'");
    Run(Root, "TRUNCATE TABLE mysql.general_log");
    Run(Root, "SET GLOBAL general_log = 1");
    Action();
    Run(Root, "SET GLOBAL general_log = 0");
    std::vector<std::string> lines;
    if (mysql_query(Root, "SELECT command_type, argument FROM mysql.general_log WHERE user_host LIKE 'secretaria%' "
                          "ORDER BY event_time") != 0)
        throw std::runtime_error(mysql_error(Root));
    MYSQL_RES* result = mysql_store_result(Root);
    while (MYSQL_ROW row = mysql_fetch_row(result))
        lines.push_back(std::string(row[0] ? row[0] : "") + ": " + (row[1] ? row[1] : ""));
    mysql_free_result(result);
    return lines;
}

// ---------------------------------------------------------------------------

struct TWay {
    const char* Name;
    std::function<TSums()> Run;
    std::vector<TClock> Times;
    std::vector<double> Wall, Cpu;
};

// One untimed warm-up round and RoundCount rounds of the ways, in an order
// that rotates; After(w, sums) follows the timed part of way w. Ratios are
// to the first way in the same round.
void RunRounds(std::vector<TWay>& Ways, const std::function<void(size_t, TSums&)>& After) {
    for (int round = 0; round <= RoundCount; ++round) {
        Student = StudentNumber(round % StudentCount);
        std::vector<TClock> times(Ways.size());
        for (size_t k = 0; k < Ways.size(); ++k) {
            const size_t w = (k + static_cast<size_t>(round)) % Ways.size();
            const TClock start = Now();
            TSums sums = Ways[w].Run();
            times[w] = Since(start);
            After(w, sums);
        }
        if (round == 0) continue;
        for (size_t w = 0; w < Ways.size(); ++w) {
            Ways[w].Times.push_back(times[w]);
            Ways[w].Wall.push_back(times[w].Wall / std::max(times[0].Wall, 1e-9));
            Ways[w].Cpu.push_back(times[w].Cpu / std::max(times[0].Cpu, 1e-9));
        }
    }
}

void PrintWays(const std::vector<TWay>& Ways) {
    std::printf("%-8s %10s %10s %14s %14s\n", "way", "wall ms", "cpu ms", "wall / raw", "cpu / raw");
    for (const TWay& way : Ways) {
        std::vector<double> wall, cpu;
        for (const TClock& t : way.Times) {
            wall.push_back(t.Wall);
            cpu.push_back(t.Cpu);
        }
        std::printf("%-8s %10.2f %10.2f %14.2f %14.2f\n", way.Name, Median(wall) * 1e3, Median(cpu) * 1e3,
                    Median(way.Wall), Median(way.Cpu));
    }
}

bool Failed = false;

void Transcript(benchmark::State& State) {
    for (auto _ : State) {
        try {
            MYSQL* root = RawConnect(TestServer().User, TestServer().Password);
            SeedCurriculum(root);
            for (int k = 0; k < StudentCount; ++k) SeedStudent(root, k);
            TPastaTemporaria pasta;
            pasta.EscreveIni("[Servidor]\nNome=" + ServidorTeste() + "\nLoginPrompt=0\n");
            TJanelas janelas;
            guitest::TResponderScope dialogos;
            Bases->BD->SetHostName(ServidorTeste());
            Bases->BD->SetUser(UsuarioTeste);
            Bases->BD->SetPassword(SenhaTeste);
            Bases->BD->Connect();
            Jan_Inicial->Show();
            frmHistorico->GridHistorico->GetWidget()->installEventFilter(&GridPaints);

            // The first opening computes the student's figures.
            const bool log = std::getenv("QUORVIA_BENCH_TRANSCRIPT_LOG") != nullptr;
            for (const char* which : {"first", "second"}) {
                const std::vector<std::string> sent = LoggedStatements(root, [] {
                    OpenWindow();
                    CloseWindow();
                });
                std::printf("%s opening: the window sent %zu statements\n", which, sent.size());
                if (log)
                    for (const std::string& s : sent) std::printf("  %s\n", s.c_str());
            }
            if (log) {
                TPaintCensus census;
                qApp->installEventFilter(&census);
                OpenWindow();
                qApp->removeEventFilter(&census);
                CloseWindow();
                std::printf("paints of one opening (widget, count, pixels):\n");
                for (const auto& [name, p] : census.Paints)
                    std::printf("  %-60s %3d %8lld\n", name.c_str(), p.first, static_cast<long long>(p.second));
            }
            mysql_close(root);
            // The other students' first openings compute their figures.
            for (int k = 1; k < StudentCount; ++k) {
                Student = StudentNumber(k);
                OpenWindow();
                CloseWindow();
            }
            Student = StudentNumber(0);

            OpenWindow();
            TPlainWindow plain(frmHistorico->GetWidget());
            CloseWindow();

            TRawWay raw;
            std::map<std::string, TSums> references;  // by student
            std::vector<TWay> ways{
                {"Raw", [&] { return raw.Run(); }, {}, {}, {}},
                {"Window", [&] { OpenWindow(); return TSums{}; }, {}, {}, {}},
            };
            RunRounds(ways, [&](size_t w, TSums& sums) {
                if (w == 1) {
                    GrabWindow();
                    sums = WindowSums();
                    CloseWindow();
                }
                TSums& reference = references[Student];
                if (reference.Rows == 0 && w == 0) reference = sums;
                if (reference.Rows != 0 && !(sums == reference))
                    throw std::runtime_error(std::string(ways[w].Name) + " read " + Describe(sums) +
                                             ", the raw loop " + Describe(reference));
            });
            const TSums& reference = references[StudentNumber(0)];
            if (reference.Rows < 2) throw std::runtime_error("the raw loop read no list");
            if (StudentCount == 1)
                std::printf("\nTranscript window of %s, %lld rows listed (%d rounds, median)\n", Student.c_str(),
                            static_cast<long long>(reference.Rows - 1), RoundCount);
            else
                std::printf("\nTranscript windows of %d students in turn, %lld rows listed each (%d rounds, median)\n",
                            StudentCount, static_cast<long long>(reference.Rows - 1), RoundCount);
            PrintWays(ways);

            // The plain widgets beside the raw loop in rounds of their own:
            // taken into the rounds above, they left the raw loop after them
            // slower, and so every ratio there.
            std::vector<TWay> floor{
                {"Raw", [&] { return raw.Run(); }, {}, {}, {}},
                {"QtPlain", [&] { plain.Open(); return TSums{}; }, {}, {}, {}},
            };
            RunRounds(floor, [&](size_t w, TSums&) {
                if (w == 1) plain.Close();
            });
            std::printf("\nThe same widgets in plain Qt (%d of them), beside the raw loop (%d rounds, median)\n",
                        plain.Widgets(), RoundCount);
            PrintWays(floor);
            if (const char* grab = std::getenv("QUORVIA_BENCH_TRANSCRIPT_GRAB"); grab && *grab)
            {
                LastGrab.save(QString::fromLocal8Bit(grab), "PNG");
                // Both windows as they show (their backing stores).
                LastShown.save(QString::fromLocal8Bit(grab) + ".shown.png", "PNG");
                LastMainShown.save(QString::fromLocal8Bit(grab) + ".main.png", "PNG");
                plain.Grab().save(QString::fromLocal8Bit(grab) + ".plain.png", "PNG");
            }
            Bases->BD->Disconnect();
        } catch (const std::exception& e) {
            State.SkipWithError(e.what());
            std::fprintf(stderr, "bench_transcript: %s\n", e.what());
            Failed = true;
        }
    }
}

BENCHMARK(Transcript)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    bench::ControlAllocator();
    EnsureQtApplication();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        bench::TBenchServer server("mariadb", QUORVIA_SOURCE_DIR);
        CarregaBaseDemo();
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_transcript: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return Failed ? 1 : 0;
}
