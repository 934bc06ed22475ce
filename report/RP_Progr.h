// The modal progress window in which the report component runs long work
// (preparing, printing) so that the user can cancel it.
#pragma once

#include <string>

#include "gui/Forms.h"
#include "gui/StdCtrls.h"

class TrpReport;

// The start message the window posts to itself.
constexpr UINT rpStartWorkMessage = WM_USER + 1;

class TrpProgressForm : public TForm {
public:
    explicit TrpProgressForm(TComponent* owner);

    TLabel* Label1;
    TButton* Button1;
    TrpReport* Report = nullptr;
    std::string FirstCaption;
    // Runs the work; it ends the modal loop by setting ModalResult.
    TNotifyEvent OnStartWork;

    // Starts the work inside the modal loop and answers its result.
    TModalResult RunModal(TrpReport* report);
    void Button1Click(TObject* sender);

protected:
    void Dispatch(TMessage& message) override;
};
