// The control classes the windows are designed with. The extended grids,
// lookup combos and status bars of the control libraries are not built yet;
// until they are, each name stands for the nearest platform control, so the
// swap is one line here.
#pragma once

#include "gui/ComCtrls.h"
#include "gui/DBCtrls.h"
#include "gui/DBGrids.h"
#include "controls/image/DsImage.h"
#include "gui/Dialogs.h"
#include "gui/ExtCtrls.h"
#include "gui/StdCtrls.h"
#include "gui/Buttons.h"

// Data grids: the extended grid and the two enhanced grids.
using TXcDBGrid = TDBGrid;
using TGdDBGrid = TDBGrid;
using TGdXcDBGrid = TDBGrid;

// The multi-field lookup combo.
using TXcDBLookupCombo = TDBLookupComboBox;

// The status bar that holds child controls.
using TGdStatusBar = TStatusBar;

// The data-aware combo box with stored values: a radio group offers the same
// items and writes the same values to the field.
using TXcDBComboBox = TDBRadioGroup;

// The themed radio button.
using TThRadioButton = TRadioButton;

// The button with a drop-down arrow: the button itself, with its arrow as a
// small button beside it that drops the menu down.
using TScArrowButton = TBitBtn;

// The list view and the radio button with linked controls.
using TScListView = TListView;
using TScRadioButton = TRadioButton;

// Until the folder edit and the file-name edit arrive: an edit with a
// browse button at its right. Text is the edit's; OnChange follows it.
class TEditComBotao : public TPanel {
public:
    explicit TEditComBotao(TComponent* AOwner) : TPanel(AOwner) {
        SetBevelOuter(TBevelCut::bvNone);
        TPanel::SetCaption("");
        Botao = new TButton(this);
        Botao->SetParent(this);
        Botao->SetWidth(23);
        Botao->SetAlign(TAlign::alRight);
        Botao->SetCaption("...");
        Botao->OnClick = [this](TObject*) { Procura(); };
        Edit = new TEdit(this);
        Edit->SetParent(this);
        Edit->SetAlign(TAlign::alClient);
        Edit->OnChange = [this](TObject*) {
            if (OnChange) OnChange(this);
        };
    }
    std::string GetText() { return Edit->GetText(); }
    void SetText(const std::string& Valor) { Edit->SetText(Valor); }
    // What the button does.
    virtual void Procura() = 0;

    TEdit* Edit;
    TButton* Botao;
    TNotifyEvent OnChange;
};

// The folder edit: its button opens the folder browser titled DialogText.
class TEditaPasta : public TEditComBotao {
public:
    using TEditComBotao::TEditComBotao;
    void Procura() override {
        std::string pasta = GetText();
        if (SelectDirectory(DialogText, "", pasta)) SetText(pasta);
    }
    std::string DialogText;
};
using TDirectoryEdit = TEditaPasta;

// The file-name edit: its button opens a file dialog; OnAfterDialog sees
// the chosen name (and may change it or refuse it) before the edit shows it.
using TAfterDialogEvent = std::function<void(TObject* Sender, std::string& Name, bool& Action)>;
class TEditaArquivo : public TEditComBotao {
public:
    using TEditComBotao::TEditComBotao;
    void Procura() override {
        TOpenDialog dialogo(nullptr);
        dialogo.Filter = Filter;
        dialogo.Title = DialogTitle;
        dialogo.Options = DialogOptions;
        dialogo.FileName = GetText();
        if (!dialogo.Execute()) return;
        std::string nome = dialogo.FileName;
        bool aceita = true;
        if (OnAfterDialog) OnAfterDialog(this, nome, aceita);
        if (aceita) SetText(nome);
    }
    std::string Filter;
    std::string DialogTitle;
    TOpenOptions DialogOptions{TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing};
    TAfterDialogEvent OnAfterDialog;
};
using TScFilenameEdit = TEditaArquivo;

// A pair (or more) of data-aware radio buttons on one column, standing in
// for the data-aware radio button: a choice reaches the field only while its
// dataset is already being edited or inserted; otherwise the buttons go back
// to the field's value.
class TDBRadioButtons : public TDBRadioGroup {
public:
    using TDBRadioGroup::TDBRadioGroup;

protected:
    void CanModify(bool& allowed) override {
        TDataSet* dados = GetDataSource() ? GetDataSource()->GetDataSet() : nullptr;
        allowed = dados && (dados->GetState() == dsEdit || dados->GetState() == dsInsert);
    }
};
