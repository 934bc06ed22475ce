// The template dialogs of the designer's File commands.
#pragma once

#include <string>

#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"

// Set when the designer's last save succeeded.
extern bool rpDesignerSaved;

// Lists the templates of the template folder; after OK TemplateFileName
// names the chosen one.
class TrpTemplForm : public TForm {
public:
    explicit TrpTemplForm(TComponent* owner);
    TListBox* LB1;
    TGroupBox* GroupBox1;
    TMemo* Memo1;
    TImage* Image1;
    TButton* Button1;
    TButton* Button2;
    void Fill();
    void ListClick();
    std::string TemplateFileName();

private:
    std::string FFolder;
};

// Describes a template being saved: comment lines and an icon.
class TrpTemplNewForm : public TForm {
public:
    explicit TrpTemplNewForm(TComponent* owner);
    TMemo* Memo1;
    TGroupBox* GroupBox1;
    TImage* Image1;
    TButton* Button3;
    TButton* Button1;
    TButton* Button2;
};
