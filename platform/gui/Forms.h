// Forms, the application object and the screen.
//
// A form is a top-level window. ShowModal shows it and runs the message
// loop until ModalResult is set; a test answers it through the dialog seam
// (gui/DialogSeam.h) instead. The application creates the program's forms,
// runs the message loop until the main form closes, and shows exceptions
// that reach the loop in a message box.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include <QPoint>

#include "gui/Controls.h"

class QCursor;
class TMainMenu;
class THintWindow;

enum class TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TBorderIcon : uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum class TPosition : uint8_t {
    poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
    poMainFormCenter, poOwnerFormCenter
};
enum class TWindowState : uint8_t { wsNormal, wsMinimized, wsMaximized };
enum class TFormStyle : uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum class TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TExceptionEvent = std::function<void(TObject* Sender, Exception& E)>;
// A help request (HELP_ command and its data) about to go to the help file;
// setting CallHelp false answers it with the result instead.
using THelpEvent = std::function<bool(UINT Command, intptr_t Data, bool& CallHelp)>;

// ---------------------------------------------------------------------------
// Forms

class TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;

    // Construction is complete: runs OnCreate (once). The application's
    // CreateForm calls it; code that creates a form with new calls it too.
    virtual void AfterConstruction();
    // Runs OnDestroy (once) while the form is still whole; the application
    // calls it before freeing its forms, the destructor as a last resort.
    virtual void BeforeDestruction();

    TFormBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle value);
    TBorderIcons GetBorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons value);
    // Asks WM_GETMINMAXINFO again for the sizes the user may give a
    // sizeable window (they are asked whenever the bounds change).
    void TrackingLimitsChanged();
    TPosition GetPosition() const { return FPosition; }
    void SetPosition(TPosition value) { FPosition = value; }
    TWindowState GetWindowState() const { return FWindowState; }
    void SetWindowState(TWindowState value);
    TFormStyle FormStyle = TFormStyle::fsNormal;
    bool KeyPreview = false;

    TModalResult GetModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult value) { FModalResult = value; }
    bool IsModal() const { return FModal; }
    bool GetActive() const { return FActive; }
    TWinControl* GetActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* control);
    // The control that has the keyboard (the form itself when none).
    TWinControl* GetFocusedControl() const { return FFocusedControl; }
    TMainMenu* GetMenu() const { return FMenu; }
    void SetMenu(TMainMenu* value);
    TCanvas* GetCanvas() const { return FCanvas; }
    TIcon* GetIcon() const { return FIcon; }

    void Show();
    TModalResult ShowModal();
    // Asks OnCloseQuery, then OnClose decides: hide (the default), free,
    // minimise or stay. Closing the main form ends the application.
    void Close();
    virtual bool CloseQuery();
    // Frees the form once the messages queued now are handled.
    void Release();
    void FocusControl(TWinControl* control);
    // Rebuilds the menu bar after the main menu changed.
    void MenuChanged();

    TPoint ClientOffset() const override;
    // The control got the keyboard (WM_SETFOCUS): leaves the controls that
    // had it (CM_EXIT) and enters those that hold the new one (CM_ENTER).
    bool SetFocusedControl(TWinControl* control);
    // The control the last WM_SETFOCUS went to.
    void NoteFocusTarget(TWinControl* control);

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnPaint;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

protected:
    friend class TWinControl;
    friend class TControl;
    friend class TApplication;

    bool PaintsItself() const override { return true; }
    void PaintWindow(HDC dc) override;
    QWidget* CreateWidget() override;
    void InitWidget() override;
    void DestroyWnd() override;
    void ApplyBoundsToWidget() override;
    void PlaceFrame();
    void SetWidgetText(const std::string& text) override;
    void Notification(TComponent* component, TOperation operation) override;
    void Dispatch(TMessage& message) override;
    void CMVisibleChanged(TMessage& message) override;
    void CMDialogKey(TMessage& message) override;
    virtual void WMClose(TMessage& message);
    virtual void CMActivate(TMessage& message);
    virtual void CMDeactivate(TMessage& message);
    virtual void CMRelease(TMessage& message);
    void WMSetFocus(TMessage& message) override;

    virtual void DoCreate();
    virtual void DoDestroy();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& action);
    virtual void Activate();
    virtual void Deactivate();
    void CloseModal();
    void EndModal();
    // A control leaves the form: forget it as the active one.
    void ControlRemoved(TControl* control);
    void SetWindowFocus();

private:
    void ApplyWindowFlags();
    void ApplyPosition();
    void LayoutMenuBar();
    void FocusNow(TWinControl* control);
    void SetActive(bool value);
    TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSizeable;
    TBorderIcons FBorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize};
    TPosition FPosition = TPosition::poDesigned;
    TWindowState FWindowState = TWindowState::wsNormal;
    TModalResult FModalResult = mrNone;
    bool FModal = false;
    bool FActive = false;
    bool FCreated = false;
    bool FDestroyed = false;
    TWinControl* FActiveControl = nullptr;
    TWinControl* FFocusedControl = nullptr;
    TWinControl* FFocusTarget = nullptr;
    TMainMenu* FMenu = nullptr;
    QWidget* FMenuBar = nullptr;
    TCanvas* FCanvas;
    TIcon* FIcon;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};

// A container of non-visual components (connections, datasets) that the
// program creates like a form.
class TDataModule : public TComponent {
public:
    explicit TDataModule(TComponent* owner);
    ~TDataModule() override;
    virtual void AfterConstruction();
    virtual void BeforeDestruction();
    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;

private:
    bool FCreated = false;
    bool FDestroyed = false;
};

// ---------------------------------------------------------------------------
// The screen

class TScreen : public TComponent {
public:
    explicit TScreen(TComponent* owner);

    int GetWidth() const;
    int GetHeight() const;
    int GetDesktopWidth() const { return GetWidth(); }
    int GetDesktopHeight() const { return GetHeight(); }
    TRect GetWorkAreaRect() const;
    int GetWorkAreaWidth() const { return GetWorkAreaRect().Width(); }
    int GetWorkAreaHeight() const { return GetWorkAreaRect().Height(); }
    int PixelsPerInch = 96;

    // The cursor the whole application shows (crDefault: each control's own).
    TCursor GetCursor() const { return FCursor; }
    void SetCursor(TCursor value);
    // The cursors the program adds under numbers of its own.
    void SetCursors(TCursor index, const QCursor& cursor);
    bool HasCursor(TCursor index) const;

    int GetFormCount() const { return static_cast<int>(FForms.size()); }
    TCustomForm* GetForms(int index) const { return FForms.at(static_cast<size_t>(index)); }
    TCustomForm* GetActiveForm() const { return FActiveForm; }
    TWinControl* GetActiveControl() const;

    TNotifyEvent OnActiveFormChange;
    TNotifyEvent OnActiveControlChange;

private:
    friend class TCustomForm;
    void AddForm(TCustomForm* form);
    void RemoveForm(TCustomForm* form);
    void SetActiveForm(TCustomForm* form);
    std::vector<TCustomForm*> FForms;
    TCustomForm* FActiveForm = nullptr;
    TCursor FCursor = crDefault;
};

// ---------------------------------------------------------------------------
// The application

class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* owner);
    ~TApplication() override;

    void Initialize();
    // Creates a form (or data module) owned by the application and stores it
    // in reference before OnCreate runs; the first form created is the main
    // form.
    template <typename T>
    void CreateForm(T*& reference) {
        T* instance = new T(this);
        reference = instance;
        instance->AfterConstruction();
        if constexpr (std::is_base_of_v<TCustomForm, T>) {
            if (!FMainForm) FMainForm = instance;
        }
    }
    TCustomForm* GetMainForm() const { return FMainForm; }
    // Shows the main form and handles messages until the application ends.
    void Run();
    void Terminate();
    bool GetTerminated() const { return FTerminated; }
    // Handles every message waiting now, then returns.
    void ProcessMessages();
    // Waits for the next message and handles it.
    void HandleMessage();
    // Runs OnDestroy of every form and data module, then frees them.
    void DestroyForms();

    // Call from a catch block: the exception goes to OnException, or is
    // shown in a message box (EAbort is silent).
    void HandleException(TObject* sender);
    void ShowException(const Exception& e);
    // A message box with MB_ styles; answers IDOK, IDYES, ...
    int MessageBox(const std::string& text, const std::string& caption, UINT flags = MB_OK);

    std::string GetTitle() const;
    void SetTitle(const std::string& value) { FTitle = value; }
    std::string GetExeName() const;

    TColor GetHintColor() const { return FHintColor; }
    void SetHintColor(TColor value);
    int HintPause = 500;
    int HintHidePause = 2500;
    bool GetShowHint() const { return FShowHint; }
    void SetShowHint(bool value) { FShowHint = value; }
    const std::string& GetHint() const { return FHint; }
    void SetHint(const std::string& value);
    // The mouse moved over control: its long hint becomes the application's.
    void HintMouseMessage(TControl* control, TMessage& message);
    // The window the application shows its controls' hints in (made on
    // first use), showing the hint that info describes: sized by
    // CalcHintRect within HintMaxWidth (half the screen when 0), placed at
    // HintPos, coloured HintColor, hidden after HideTimeout ms (0: never).
    THintWindow* GetHintWindow();
    void ActivateHint(const THintInfo& info);
    // Hides the hint window (the mouse left its control or pressed).
    void CancelHint();
    // The control whose hint shows now (null when none).
    TControl* GetHintControl() const { return FHintControl; }
    // An action nobody handled: offered to the controls of the active form
    // (or the main form); true when one took it.
    bool ExecuteAction(TBasicAction* action);
    // The idle update: the actions of the visible forms' controls update
    // themselves. HandleMessage runs it before it waits.
    void DoActionIdle();

    TExceptionEvent OnException;
    TNotifyEvent OnHint;

    // The application's help file; a relative name is looked for in the
    // program's folder.
    const std::string& GetHelpFile() const { return FHelpFile; }
    void SetHelpFile(const std::string& value) { FHelpFile = value; }
    // Where the help file is looked for (empty without a help file).
    std::string HelpFilePath() const;
    // Shows the help file through the help viewer: HELP_CONTENTS (its
    // contents), HELP_CONTEXT or HELP_CONTEXTPOPUP (the topic numbered
    // data). OnHelp sees the request first. Without a help file nothing
    // shows; when the file is not there, a message box says so and names
    // the file looked for. True when the viewer showed it.
    bool HelpCommand(UINT command, intptr_t data);
    bool HelpContext(intptr_t context) { return HelpCommand(HELP_CONTEXT, context); }
    THelpEvent OnHelp;

private:
    friend class TCustomForm;
    TCustomForm* FMainForm = nullptr;
    THintWindow* FHintWindow = nullptr;
    TControl* FHintControl = nullptr;
    int FHintShown = 0;
    std::string FTitle;
    std::string FHelpFile;
    std::string FHint;
    TColor FHintColor = clInfoBk;
    bool FShowHint = true;
    bool FTerminated = false;
    bool FHandlingException = false;
};

extern TApplication* Application;
extern TScreen* Screen;

// Frees the application's forms and data modules (end of the program).
void DoneApplication();

class QWidget;
// The looks a form's menu bar keeps as pictures (-1 for a widget that is
// not a form's menu bar).
int MenuBarKeptPictures(QWidget* bar);
// How many times a form's menu bar has been painted from a kept picture.
int MenuBarPicturePaints();
