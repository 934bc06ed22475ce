// Shared pieces of the report tests: a dialog responder that records the
// message boxes instead of showing them, a child process for work that
// could hang or crash, bands, queries and the texts a report printed.
#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QThreadPool>

#include "components/DsConnection.h"
#include "components/DsDataset.h"
#include "gui/DialogSeam.h"
#include "report/RP_Class.h"
#include "report/RP_DSet.h"
#include "report/RP_Page.h"
#include "report/RP_Report.h"

namespace rptest {

class RecordingResponder : public TDialogResponder {
public:
    RecordingResponder() { FPrevious = SetDialogResponder(this); }
    ~RecordingResponder() override { SetDialogResponder(FPrevious); }
    TModalResult Message(const TMessageRequest& request) override
    {
        Messages.push_back(request.Caption + ": " + request.Text);
        return mrOk;
    }
    bool InputQuery(const TInputRequest&, std::string&) override { return false; }
    bool FileDialog(const TFileRequest&, std::vector<std::string>&, int&) override { return false; }
    bool BrowseFolder(const TFolderRequest&, std::string&) override { return false; }

    std::vector<std::string> Messages;

private:
    TDialogResponder* FPrevious;
};

// Runs body in a forked child with a time limit and a bound on its memory,
// so that a crash, an endless loop or a runaway allocation fails the test
// instead of taking the test program down or hanging it. Returns "" when the
// body returned true, else what happened ("false", "exception: ...",
// "signal 11", "timeout").
inline std::string RunInChild(const std::function<bool()>& body, unsigned seconds = 10,
                              rlim_t memoryBytes = rlim_t(3) << 30)
{
    // A forked child has none of the parent's threads: the pool's idle
    // threads are let go first, or the child's image conversions would wait
    // for work handed to threads that are not there.
    QThreadPool::globalInstance()->waitForDone();
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(seconds);
        rlimit limit{memoryBytes, memoryBytes};
        ::setrlimit(RLIMIT_AS, &limit);
        std::string result;
        try {
            result = body() ? "" : "false";
        } catch (const std::exception& e) {
            result = std::string("exception: ") + e.what();
        } catch (...) {
            result = "exception";
        }
        if (!result.empty()) (void)!::write(fds[1], result.data(), result.size());
        ::_exit(result.empty() ? 0 : 1);
    }
    ::close(fds[1]);
    std::string out;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGALRM ? "timeout" : "signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    return out.empty() ? "exit " + std::to_string(WEXITSTATUS(status)) : out;
}

// A band of the given kind across the page at top, printed on the first and
// the last page, its data source (or its count) in source.
inline TrpBandView* AddBand(TrpPage* page, TrpBandType type, int32_t top, int32_t height,
                            const std::string& source = "") {
    auto* band = new TrpBandView;
    band->SetBandType(type);
    band->SetBounds(0, top, 700, height);
    band->FormatStr = source;
    band->Flags = flOnFirstPage | flOnLastPage;
    page->Objects.push_back(band);
    return band;
}

// The text of every memo on the prepared pages of a report, in order, its
// lines joined without the last line break; through shown where given
// (with its page, counted from 1, and its object).
using TShownText = std::function<std::string(int page, const TrpView* view, const std::string& text)>;
inline std::vector<std::string> PrintedTexts(TrpReport* report, const TShownText& shown = {})
{
    std::vector<std::string> texts;
    for (int i = 0; i < report->EMFPages->GetCount(); ++i) {
        report->EMFPages->ObjectsToPage(i);
        for (TrpView* v : report->EMFPages->GetPageInfo(i)->Page->Objects) {
            std::string text = v->Memo1->GetText();
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            texts.push_back(shown ? shown(i + 1, v, text) : text);
        }
    }
    return texts;
}

// A query named name over sql on a connection, owned by owner, with the
// report's bridge to it named "rp" + name.
inline TDsQuery* AddQuery(TComponent* owner, TDsConnection* connection, const std::string& name,
                          const std::string& sql)
{
    auto* query = new TDsQuery(owner);
    query->SetName(name);
    query->SetConnection(connection);
    query->GetSQL()->SetText(sql);
    auto* bridge = new TrpDBDataSet(owner);
    bridge->SetName("rp" + name);
    bridge->SetDataSet(query);
    return query;
}

}  // namespace rptest
