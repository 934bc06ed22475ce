// Shared pieces of the report tests: a dialog responder that records the
// message boxes instead of showing them.
#pragma once

#include <string>
#include <vector>

#include "gui/DialogSeam.h"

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

}  // namespace rptest
