/*
 * Runs a report's long work inside a modal window: RunModal queues a start message, Dispatch
 * answers it by calling OnStartWork, and that handler closes the window by setting the modal
 * result.
 */
#include "report/RP_Progr.h"

#include "report/RP_Ctrls.h"
#include "report/RP_Report.h"
#include "win/Windows.h"

TrpProgressForm::TrpProgressForm(TComponent* owner) : TForm(owner)
{
    SetName("rpProgressForm");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetBorderIcons(TBorderIcons{});
    SetPosition(TPosition::poScreenCenter);
    SetClientWidth(260);
    SetClientHeight(80);
    Label1 = rpNewControl<TLabel>(this, this, "Label1", 8, 12, 244, 16);
    Label1->SetAlignment(taCenter);
    Label1->SetAutoSize(false);
    Button1 = rpNewControl<TButton>(this, this, "Button1", 92, 44, 75, 25);
    Button1->SetCaption("Cancel");
    Button1->Cancel = true;
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
}

TModalResult TrpProgressForm::RunModal(TrpReport* report)
{
    Report = report;
    // Posted rather than sent, because ShowModal blocks: the message waits in the queue until the
    // modal loop fetches it.
    PostMessage(GetHandle(), rpStartWorkMessage, 0, 0);
    return ShowModal();
}

void TrpProgressForm::Dispatch(TMessage& message)
{
    if (message.Msg == rpStartWorkMessage) {
        if (OnStartWork) OnStartWork(this);
        return;
    }
    TForm::Dispatch(message);
}

void TrpProgressForm::Button1Click(TObject*)
{
    // The build, print and export loops poll this flag; the modal result alone would not stop
    // them.
    if (Report) Report->Terminated = true;
    SetModalResult(mrCancel);
}
