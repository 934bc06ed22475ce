// Preparing a report and printing it to a PDF file, beside a plain QPainter
// loop that draws the same pages:
//   Plain      QPrinter to PDF at the printer's file resolution, four texts
//              per row at the memos' places, a new page every so many rows;
//   Report     a report of one master data band over a record count (four
//              memos: the line number, a name, a mark and a date, the values
//              coming from the report's OnGetValue), PrepareReport, then
//              PrintPreparedReport to the PDF file.
//
// Every way runs in a child process of its own (this program started again
// with --way=<name>), so that its peak resident memory is its own: the child
// reports the client CPU time of the work itself and its peak RSS before the
// work (Qt and the fonts loaded), the parent reads the child's peak RSS from
// wait4; the growth is the difference, what the pages cost. One untimed warm-up round runs every way and
// checks the result: both PDFs hold the same number of pages and, through
// pdftotext, the same words. Then ROUNDS rounds run the ways in an order
// that rotates; a way's figure is the median over the rounds of its CPU time
// divided by the plain loop's in the same round.
//
// Then the text export of the same prepared report, beside a plain buffered
// write of the same lines:
//   Write      the four texts of every row, a line each, through a FILE*;
//   Export     TrpReport::ExportTo with a filter that writes each memo line
//              it is handed as a line of text (the text, then the line end:
//              two writes to the file stream), the report prepared before
//              the clock starts.
// Both files must hold the same bytes.
//
// QUORVIA_BENCH_REPORT_PAGES (default 2000, a comma list runs each size) and
// QUORVIA_BENCH_REPORT_ROUNDS (default 5).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include "gui/Printers.h"
#include "report/RP_Class.h"
#include "report/RP_DSet.h"
#include "report/RP_Memo.h"
#include "report/RP_Report.h"

namespace {

namespace fs = std::filesystem;

int EnvInt(const char* Name, int Default) {
    const char* text = std::getenv(Name);
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : Default;
}

const int RoundCount = EnvInt("QUORVIA_BENCH_REPORT_ROUNDS", 5);

// Rows of the band on one page: what the report fits on an A4 sheet with
// its default margins (checked by the page count of both PDFs).
constexpr int RowHeight = 20;

double CpuNow() {
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9;
}

// The texts of row n (from 1).
std::string NameOf(int n) { return "Aluno " + std::to_string(n) + " da Silva Araújo Pereira"; }
std::string MarkOf(int n) {
    char text[32];
    std::snprintf(text, sizeof text, "%d,%02d", n * 7919 % 1000 / 100, n * 13 % 100);
    return text;
}
std::string DayOf(int n) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", n % 28 + 1, n % 12 + 1, 2000 + n % 25);
    return text;
}

struct TColumn {
    int32_t Left;
    int32_t Width;
};
constexpr TColumn Columns[4] = {{20, 60}, {90, 300}, {400, 80}, {490, 100}};

// ---------------------------------------------------------------------------
// The ways, each run in a child; they return the CPU seconds of the work.

// The report of the measurements: one master data band of Rows rows, four
// memos a row, owned by Owner.
TrpReport* MakeReport(TComponent& Owner, int Rows) {
    TComponent& owner = Owner;
    auto* data = new TdaDovuDataset(&owner);
    data->SetName("rpDados");
    data->RangeEnd = TRangeEnd::reCount;
    data->RangeEndCount = Rows;
    auto* report = new TrpReport(&owner);
    report->SetName("Relatorio");
    report->ShowProgress = false;
    report->Pages->Add();
    TrpPage* page = report->Pages->GetPage(0);
    auto* band = new TrpBandView;
    band->SetBandType(btMasterData);
    band->SetBounds(0, 40, 700, RowHeight);
    band->FormatStr = "rpDados";
    band->Flags = flOnFirstPage | flOnLastPage;
    page->Objects.push_back(band);
    const char* texts[4] = {"[Line#]", "[NOME]", "[NOTA]", "[DIA]"};
    for (int k = 0; k < 4; ++k) {
        auto* memo = new TrpMemoView;
        memo->SetBounds(Columns[k].Left, 41, Columns[k].Width, RowHeight - 2);
        memo->Flags = 0;
        memo->Memo->SetText(texts[k]);
        page->Objects.push_back(memo);
    }
    report->OnGetValue = [data](const std::string& Name, Variant& Value) {
        const int n = data->RecordNo() + 1;
        if (Name == "NOME") Value = Variant(NameOf(n));
        else if (Name == "NOTA") Value = Variant(MarkOf(n));
        else if (Name == "DIA") Value = Variant(DayOf(n));
    };
    return report;
}

// With Layout, writes the rows of each prepared page there (one count a
// line), after the timed work.
double RunReport(int Rows, const std::string& Pdf, const std::string& Layout) {
    TComponent owner(nullptr);
    TrpReport* report = MakeReport(owner, Rows);
    const double start = CpuNow();
    if (!report->PrepareReport()) throw std::runtime_error("the report was not prepared");
    Printer()->SetPrinterIndex(-1);
    Printer()->OutputFileName = Pdf;
    report->PrintPreparedReport("", 1);
    const double seconds = CpuNow() - start;
    if (!Layout.empty()) {
        std::ofstream out(Layout);
        for (int i = 0; i < report->EMFPages->GetCount(); ++i) {
            report->EMFPages->ObjectsToPage(i);
            int memos = 0;
            for (TrpView* v : report->EMFPages->GetPageInfo(i)->Page->Objects)
                memos += dynamic_cast<TrpMemoView*>(v) != nullptr;
            out << memos / 4 << "\n";
        }
    }
    return seconds;
}

// The report's page geometry at 600 dpi: pixels of the 96 dpi design. The
// first page holds FirstPage rows, every other RowsPerPage.
double RunPlain(int Rows, int FirstPage, int RowsPerPage, int TopMargin, const std::string& Pdf) {
    const double start = CpuNow();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(Pdf));
    printer.setResolution(600);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    QPainter painter(&printer);
    const double scale = 600.0 / 96.0;
    QFont font("Arial");
    font.setPixelSize(static_cast<int>(10 * 600 / 72.0 + 0.5));
    painter.setFont(font);
    const int ascent = QFontMetrics(font, &printer).ascent();
    const auto px = [scale](double v) { return static_cast<int>(v * scale + 0.5); };
    for (int n = 1, onPage = 0, room = FirstPage; n <= Rows; ++n, ++onPage) {
        if (onPage == room) {
            printer.newPage();
            onPage = 0;
            room = RowsPerPage;
        }
        const int y = px(TopMargin + onPage * RowHeight + 1 + 2) + ascent;
        const std::string texts[4] = {std::to_string(n), NameOf(n), MarkOf(n), DayOf(n)};
        for (int k = 0; k < 4; ++k)
            painter.drawText(px(Columns[k].Left + 2), y, QString::fromStdString(texts[k]));
    }
    painter.end();
    return CpuNow() - start;
}

// An export filter that writes each memo line as a line of text.
class TLineFilter : public TrpExportFilter {
public:
    using TrpExportFilter::TrpExportFilter;
    void OnText(int32_t, int32_t, const std::string& Text, TrpView*) override {
        Stream->WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
        Stream->WriteBuffer("\n", 1);
    }
};

double RunExport(int Rows, const std::string& File) {
    TComponent owner(nullptr);
    TrpReport* report = MakeReport(owner, Rows);
    if (!report->PrepareReport()) throw std::runtime_error("the report was not prepared");
    const double start = CpuNow();
    report->ExportTo([](TStream* Stream) { return new TLineFilter(Stream); }, File);
    return CpuNow() - start;
}

double RunWrite(int Rows, const std::string& File) {
    const double start = CpuNow();
    FILE* out = std::fopen(File.c_str(), "wb");
    if (!out) throw std::runtime_error("cannot write " + File);
    for (int n = 1; n <= Rows; ++n) {
        const std::string texts[4] = {std::to_string(n), NameOf(n), MarkOf(n), DayOf(n)};
        for (const std::string& text : texts) {
            std::fwrite(text.data(), 1, text.size(), out);
            std::fputc('\n', out);
        }
    }
    if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + File);
    return CpuNow() - start;
}

// ---------------------------------------------------------------------------
// Checks

std::string Slurp(const std::string& File) {
    std::ifstream in(File, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int PageCount(const std::string& Pdf) {
    const std::string bytes = Slurp(Pdf);
    int pages = 0;
    for (std::size_t at = bytes.find("/Type /Page\n"); at != std::string::npos; at = bytes.find("/Type /Page\n", at + 1))
        ++pages;
    return pages;
}

// The words of the PDF's text, sorted.
std::vector<std::string> Words(const std::string& Pdf) {
    const std::string text = Pdf + ".txt";
    const std::string command = "pdftotext -raw '" + Pdf + "' '" + text + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("pdftotext failed on " + Pdf);
    std::istringstream in(Slurp(text));
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    std::sort(words.begin(), words.end());
    fs::remove(text);
    return words;
}

// ---------------------------------------------------------------------------
// Children

struct TRun {
    double Cpu = 0;
    double PeakMB = 0;
    double GrowthMB = 0;   // the peak less the peak before the work
};

std::string Self;

struct TPaging {
    int First = 0;
    int Others = 0;
};

TRun RunChild(const std::string& Way, int Rows, TPaging Paging, const std::string& Pdf,
              const std::string& Layout = "") {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        const std::string a1 = "--way=" + Way, a2 = "--rows=" + std::to_string(Rows),
                          a3 = "--first=" + std::to_string(Paging.First),
                          a4 = "--per-page=" + std::to_string(Paging.Others), a5 = "--pdf=" + Pdf,
                          a6 = "--layout=" + Layout;
        // Qt's note about the runtime folder is of no interest here.
        if (!std::getenv("XDG_RUNTIME_DIR")) {
            const fs::path runtime = fs::path(Pdf).parent_path() / "runtime";
            fs::create_directories(runtime);
            fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        }
        execl(Self.c_str(), Self.c_str(), a1.c_str(), a2.c_str(), a3.c_str(), a4.c_str(), a5.c_str(),
              a6.c_str(), nullptr);
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(Way + " failed: " + out);
    TRun run;
    std::istringstream figures(out);
    double before = 0;
    if (!(figures >> run.Cpu >> before)) throw std::runtime_error(Way + " printed no figures: " + out);
    run.PeakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.GrowthMB = run.PeakMB - before / 1024.0;
    return run;
}

double Median(std::vector<double> Values) {
    if (Values.empty()) return 0;
    std::sort(Values.begin(), Values.end());
    const size_t n = Values.size();
    return n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

// The rows of the band on the first page and on the others, found by
// preparing a short report.
TPaging Paging(const std::string& Dir) {
    const std::string pdf = Dir + "/probe.pdf", layout = Dir + "/probe.txt";
    RunChild("Report", 1000, {}, pdf, layout);
    std::ifstream in(layout);
    std::vector<int> rows;
    for (int n; in >> n;) rows.push_back(n);
    fs::remove(pdf);
    fs::remove(layout);
    if (rows.size() < 3) throw std::runtime_error("the probe report has fewer than 3 pages");
    for (size_t i = 2; i + 1 < rows.size(); ++i)
        if (rows[i] != rows[1]) throw std::runtime_error("the probe report's pages differ");
    return {rows[0], rows[1]};
}

bool Failed = false;

void PrintRounds(int Pages) {
    const std::string dir = (fs::temp_directory_path() / ("quorvia-bench-report-" + std::to_string(getpid()))).string();
    fs::create_directories(dir);
    const TPaging paging = Paging(dir);
    const int rows = paging.First + (Pages - 1) * paging.Others;
    const std::vector<std::string> ways{"Plain", "Report"};
    std::map<std::string, std::vector<double>> cpu, ratio, peak, growth;
    for (int round = 0; round <= RoundCount; ++round) {
        std::map<std::string, TRun> runs;
        for (size_t k = 0; k < ways.size(); ++k) {
            const std::string& way = ways[(k + static_cast<size_t>(round)) % ways.size()];
            runs[way] = RunChild(way, rows, paging, dir + "/" + way + ".pdf");
        }
        if (round == 0) {
            const int plainPages = PageCount(dir + "/Plain.pdf");
            const int reportPages = PageCount(dir + "/Report.pdf");
            if (plainPages != Pages || reportPages != Pages)
                throw std::runtime_error("pages: plain " + std::to_string(plainPages) + ", report " +
                                         std::to_string(reportPages) + ", expected " + std::to_string(Pages));
            if (Words(dir + "/Plain.pdf") != Words(dir + "/Report.pdf"))
                throw std::runtime_error("the report's words differ from the plain loop's");
            continue;
        }
        for (const std::string& way : ways) {
            cpu[way].push_back(runs[way].Cpu);
            ratio[way].push_back(runs[way].Cpu / std::max(runs["Plain"].Cpu, 1e-9));
            peak[way].push_back(runs[way].PeakMB);
            growth[way].push_back(runs[way].GrowthMB);
        }
    }
    fs::remove_all(dir);
    std::printf("\nReport prepare + print to PDF, %d pages, %d rows (%d rounds, median)\n", Pages, rows, RoundCount);
    std::printf("%-10s %10s %14s %14s %12s\n", "way", "cpu ms", "cpu / first", "peak RSS MB", "growth MB");
    for (const std::string& way : ways)
        std::printf("%-10s %10.1f %14.2f %14.1f %12.1f\n", way.c_str(), Median(cpu[way]) * 1e3, Median(ratio[way]),
                    Median(peak[way]), Median(growth[way]));
}

void ExportRounds(int Pages) {
    const std::string dir = (fs::temp_directory_path() / ("quorvia-bench-export-" + std::to_string(getpid()))).string();
    fs::create_directories(dir);
    const TPaging paging = Paging(dir);
    const int rows = paging.First + (Pages - 1) * paging.Others;
    const std::vector<std::string> ways{"Write", "Export"};
    std::map<std::string, std::vector<double>> cpu, ratio;
    for (int round = 0; round <= RoundCount; ++round) {
        std::map<std::string, TRun> runs;
        for (size_t k = 0; k < ways.size(); ++k) {
            const std::string& way = ways[(k + static_cast<size_t>(round)) % ways.size()];
            runs[way] = RunChild(way, rows, paging, dir + "/" + way + ".txt");
        }
        if (round == 0) {
            if (Slurp(dir + "/Write.txt") != Slurp(dir + "/Export.txt"))
                throw std::runtime_error("the exported text differs from the plain write's");
            continue;
        }
        for (const std::string& way : ways) {
            cpu[way].push_back(runs[way].Cpu);
            ratio[way].push_back(runs[way].Cpu / std::max(runs["Write"].Cpu, 1e-9));
        }
    }
    fs::remove_all(dir);
    std::printf("\nReport text export, %d pages, %d rows (%d rounds, median)\n", Pages, rows, RoundCount);
    std::printf("%-10s %10s %14s\n", "way", "cpu ms", "cpu / first");
    for (const std::string& way : ways)
        std::printf("%-10s %10.1f %14.2f\n", way.c_str(), Median(cpu[way]) * 1e3, Median(ratio[way]));
}

void Print(benchmark::State& State) {
    for (auto _ : State) {
        try {
            const char* list = std::getenv("QUORVIA_BENCH_REPORT_PAGES");
            std::istringstream sizes(list && *list ? list : "2000");
            for (std::string size; std::getline(sizes, size, ',');) {
                PrintRounds(std::max(2, std::atoi(size.c_str())));
                ExportRounds(std::max(2, std::atoi(size.c_str())));
            }
        } catch (const std::exception& e) {
            State.SkipWithError(e.what());
            std::fprintf(stderr, "bench_report: %s\n", e.what());
            Failed = true;
        }
    }
}

BENCHMARK(Print)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A child: runs one way and prints its CPU seconds.
int RunWay(int argc, char** argv) {
    std::map<std::string, std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const std::size_t eq = a.find('=');
        if (a.rfind("--", 0) == 0 && eq != std::string::npos) args[a.substr(2, eq - 2)] = a.substr(eq + 1);
    }
    QApplication application(argc, argv);
    rpStartup();
    const int rows = std::atoi(args["rows"].c_str());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long before = usage.ru_maxrss;
    double seconds = 0;
    if (args["way"] == "Plain")
        seconds = RunPlain(rows, std::atoi(args["first"].c_str()), std::atoi(args["per-page"].c_str()), 40,
                           args["pdf"]);
    else if (args["way"] == "Write")
        seconds = RunWrite(rows, args["pdf"]);
    else if (args["way"] == "Export")
        seconds = RunExport(rows, args["pdf"]);
    else
        seconds = RunReport(rows, args["pdf"], args["layout"]);
    std::printf("%.6f %ld\n", seconds, before);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Self = fs::canonical("/proc/self/exe").string();
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--way=", 0) == 0) {
            try {
                return RunWay(argc, argv);
            } catch (const std::exception& e) {
                std::printf("%s\n", e.what());
                return 1;
            }
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return Failed ? 1 : 0;
}
