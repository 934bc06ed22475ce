// One window with every standard control, built, shown, grabbed and driven
// the way the application's windows are.
#include <gtest/gtest.h>

#include <QTabBar>

#include "gui/Buttons.h"
#include "gui/ComCtrls.h"
#include "gui/Dialogs.h"
#include "gui/ExtCtrls.h"
#include "gui/GuiTest.h"
#include "gui/Mask.h"
#include "gui/Menus.h"
#include "rtl/DateUtils.h"

using namespace guitest;

namespace {

// Builds a student-record window out of many kinds of control and drives it in a single test. The
// constructor creates the whole tree, with the form as owner of the parts, and leaves pointers in
// public fields for the test to reach. The test shows the window, grabs both tab pages, then
// types, clicks and sets values on the first page and around it. A menu click opens a second form
// modally, and the responder scope fills that form in while ShowModal is still running, so the
// call returns without a user.
class TShowcase : public TForm {
public:
    explicit TShowcase(TComponent* owner) : TForm(owner) {
        SetCaption("Cadastro do aluno");
        SetBounds(0, 0, 640, 480);

        Menu = new TMainMenu(this);
        auto* queries = Item(Menu->GetItems(), "&Consultas");
        Search = Item(queries, "Dados Pessoais...");
        Item(queries, "-");
        Item(queries, "Cadastro de Cursos...")->SetEnabled(false);
        SetMenu(Menu);

        Popup = new TPopupMenu(this);
        SortDefault = Item(Popup->GetItems(), "Padrão");
        SortDefault->SetDefault(true);
        SortName = Item(Popup->GetItems(), "Disciplina");

        Banner = Make<TPanel>(this, 0, 0, 640, 30);
        Banner->SetAlign(TAlign::alTop);
        // TColor holds blue, green, red from the high byte down: 0xD9FFFF is red 255, green 255,
        // blue 217, a pale yellow. The test looks for this same value in the grab.
        Banner->SetColor(static_cast<TColor>(0xD9FFFF));
        Banner->SetCaption("Para selecionar um aluno, digite o número de matrícula.");

        Status = Make<TStatusBar>(this, 0, 0, 640, 19);
        Status->GetPanels()->Add()->SetWidth(200);
        Status->GetPanels()->GetItem(0)->SetText("Situação da Matrícula: Cursando");
        Status->GetPanels()->Add()->SetText("Quorvia");

        // The zero width and height make Make keep the label's own size.
        auto* label = Make<TLabel>(this, 10, 40, 0, 0);
        label->SetCaption("&Nome");
        Name = Make<TEdit>(this, 60, 38, 250, 21);
        Name->SetCharCase(TEditCharCase::ecUpperCase);
        label->FocusControl = Name;
        Password = Make<TEdit>(this, 320, 38, 100, 21);
        Password->SetPasswordChar('*');
        Date = Make<TMaskEdit>(this, 430, 38, 90, 21);
        // The 1 in the middle field keeps the slashes in GetText, so the typed digits 05032009
        // read back as 05/03/2009; the underscore stands for a blank position.
        Date->SetEditMask("!99/99/0000;1;_");
        Validity = Make<TDateTimePicker>(this, 530, 38, 100, 21);
        Validity->SetDate(EncodeDate(2009, 3, 5));

        Pages = Make<TPageControl>(this, 10, 66, 420, 300);
        // Creation order gives the page index: this sheet is page 0 and the personal one page 1,
        // which the test relies on when it switches pages.
        auto* address = new TTabSheet(this);
        address->SetPageControl(Pages);
        address->SetCaption("Endereço");
        auto* personal = new TTabSheet(this);
        personal->SetPageControl(Pages);
        personal->SetCaption("Dados Pessoais");

        auto* group = Make<TGroupBox>(address, 8, 8, 190, 90);
        group->SetCaption("República");
        Republic = Make<TCheckBox>(group, 10, 24, 170, 17);
        Republic->SetCaption("Mora em República");
        // Both radio buttons have the group box as parent, which makes them siblings: checking one
        // unchecks the other.
        First = Make<TRadioButton>(group, 10, 46, 170, 17);
        First->SetCaption("&Primeiro Semestre");
        Second = Make<TRadioButton>(group, 10, 66, 170, 17);
        Second->SetCaption("&Segundo Semestre");
        State = Make<TComboBox>(address, 210, 8, 190, 21);
        State->SetStyle(TComboBoxStyle::csDropDownList);
        // The prompt takes index 0, so the states start at 1 and "SP" is item 3.
        for (const char* uf : {"--Selecione a UF", "MG", "RJ", "SP"}) State->GetItems()->Add(uf);
        State->SetItemIndex(0);
        Towns = Make<TListBox>(address, 210, 40, 190, 60);
        for (const char* town : {"Corvale", "Ouro Preto", "Mariana"}) Towns->GetItems()->Add(town);
        Notes = Make<TMemo>(address, 8, 110, 392, 60);
        Notes->GetLines()->Add("Observações");

        Sex = Make<TRadioGroup>(personal, 8, 8, 200, 60);
        Sex->SetCaption("Sexo ");
        Sex->GetItems()->Add("&Masculino");
        Sex->GetItems()->Add("&Feminino");
        Photo = Make<TImage>(personal, 220, 8, 90, 110);
        Photo->SetStretch(true);
        TBitmap picture;
        picture.SetSize(9, 11);
        picture.GetCanvas()->GetBrush()->SetColor(clSkyBlue);
        picture.GetCanvas()->FillRect(Rect(0, 0, 9, 11));
        Photo->GetPicture()->SetGraphic(&picture);

        Images = new TImageList(this);
        TBitmap mark;
        mark.SetSize(16, 16);
        mark.GetCanvas()->GetBrush()->SetColor(clGreen);
        mark.GetCanvas()->FillRect(Rect(0, 0, 16, 16));
        Images->Add(&mark, nullptr);
        Subjects = Make<TListView>(this, 440, 66, 190, 200);
        Subjects->SetCheckboxes(true);
        Subjects->SetSmallImages(Images);
        // Rows are kept in caption order, not in the order added: MAT102, FIS101, MAT101 puts
        // FIS101 at index 0. The loop below therefore fills a row through its pointer, not through
        // an index.
        Subjects->SetSortType(TListSortType::stText);
        Subjects->GetColumns()->Add()->SetCaption("Código");
        Subjects->GetColumns()->GetItem(0)->SetWidth(100);
        Subjects->GetColumns()->Add()->SetCaption("Créditos");
        for (const char* code : {"MAT102", "FIS101", "MAT101"}) {
            TListItem* item = Subjects->GetItems()->Add();
            item->SetCaption(code);
            item->GetSubItems()->Add("4");
            item->SetImageIndex(0);
        }
        Subjects->SetPopupMenu(Popup);

        Progress = Make<TProgressBar>(this, 440, 274, 190, 16);
        Progress->SetPosition(40);
        Find = Make<TButton>(this, 440, 300, 90, 25);
        Find->SetCaption("Localiza");
        Find->SetDefault(true);
        Close = Make<TBitBtn>(this, 540, 300, 90, 25);
        // The kind also makes this the form's cancel button, which is what lets Escape in another
        // control press it.
        Close->SetKind(TBitBtnKind::bkCancel);
        Tick = new TTimer(this);
        // Stopped so that no tick arrives while the test processes messages.
        Tick->SetEnabled(false);
    }

    // Creates a control owned by the form but shown inside the given parent, which may be a panel,
    // sheet or group. A width or height of 0 keeps the size the control has after it is parented.
    template <typename T>
    T* Make(TWinControl* parent, int left, int top, int width, int height) {
        auto* control = new T(this);
        control->SetParent(parent);
        control->SetBounds(left, top, width ? width : control->GetWidth(), height ? height : control->GetHeight());
        return control;
    }
    // Appends to the given item and returns the new one, so the result can serve as parent of a
    // submenu, as "&Consultas" does.
    TMenuItem* Item(TMenuItem* parent, const char* caption) {
        auto* item = new TMenuItem(this);
        item->SetCaption(caption);
        parent->Add(item);
        return item;
    }

    TMainMenu* Menu;
    TMenuItem* Search;
    TPopupMenu* Popup;
    TMenuItem* SortDefault;
    TMenuItem* SortName;
    TPanel* Banner;
    TStatusBar* Status;
    TEdit* Name;
    TEdit* Password;
    TMaskEdit* Date;
    TDateTimePicker* Validity;
    TPageControl* Pages;
    TCheckBox* Republic;
    TRadioButton* First;
    TRadioButton* Second;
    TComboBox* State;
    TListBox* Towns;
    TMemo* Notes;
    TRadioGroup* Sex;
    TImage* Photo;
    TImageList* Images;
    TListView* Subjects;
    TProgressBar* Progress;
    TButton* Find;
    TBitBtn* Close;
    TTimer* Tick;
};

// The search dialog the menu command opens.
class TSearch : public TForm {
public:
    explicit TSearch(TComponent* owner) : TForm(owner) {
        SetCaption("Localiza aluno");
        SetBorderStyle(TFormBorderStyle::bsDialog);
        SetBounds(0, 0, 300, 100);
        Number = new TEdit(this);
        Number->SetParent(this);
        Number->SetCharCase(TEditCharCase::ecUpperCase);
        Number->SetBounds(10, 10, 120, 21);
        auto* select = new TButton(this);
        select->SetParent(this);
        select->SetCaption("Selecionar");
        select->SetBounds(10, 50, 90, 25);
        // Clicking the button ends ShowModal with mrOk, the result on which the menu handler reads
        // Number.
        select->ModalResult = mrOk;
        Select = select;
    }
    TEdit* Number;
    TButton* Select;
};

TEST(ShowcaseTest, AWindowWithEveryStandardControlIsBuiltShownGrabbedAndDriven) {
    TResponderScope scope;
    auto* window = new TShowcase(nullptr);
    auto* search = new TSearch(nullptr);
    std::string chosen;
    // The handler captures locals by reference, so they must outlive any click on the item. Any
    // result other than mrOk leaves chosen empty.
    window->Search->OnClick = [&](TObject*) {
        if (search->ShowModal() == mrOk) chosen = search->Number->GetText();
        else ShowMessage("Registro de Cadastro não encontrado!");
    };
    // Runs while ShowModal waits. A failed ASSERT_EQ leaves this lambda, not the test.
    scope.Responder.OnModal = [&](TCustomForm* form) {
        ASSERT_EQ(form, search);
        TypeText(search->Number, "08a123");
        Click(search->Select);
    };
    window->AfterConstruction();
    window->Show();
    Application->ProcessMessages();

    const QImage first = SaveGrab(window, "showcase-address");
    EXPECT_EQ(first.width(), 640);
    // Halfway across and 2 pixels into the client area lies inside the 30-pixel banner, above its
    // centred caption.
    EXPECT_EQ(PixelAt(first, 320, window->ClientOffset().Y + 2), 0xD9FFFF);   // the banner
    window->Pages->SetActivePageIndex(1);
    Application->ProcessMessages();
    SaveGrab(window, "showcase-personal");
    // The controls clicked next sit on the address page, so it has to be the active one again.
    window->Pages->SetActivePageIndex(0);

    // Typing, clicking and choosing.
    window->Name->SetFocus();
    TypeText(window->Name, "joão da silva");
    EXPECT_EQ(window->Name->GetText(), "JOÃO DA SILVA");
    window->Date->SetFocus();
    TypeText(window->Date, "05032009");
    EXPECT_EQ(window->Date->GetText(), "05/03/2009");
    // The point (6, 8) falls on the box itself, halfway down the 17-pixel control.
    Click(window->Republic, 6, 8);
    EXPECT_TRUE(window->Republic->GetChecked());
    Click(window->Second, 6, 8);
    window->First->SetChecked(true);
    EXPECT_FALSE(window->Second->GetChecked());
    window->State->SetItemIndex(3);
    EXPECT_EQ(window->State->GetText(), "SP");
    EXPECT_EQ(window->Subjects->GetItems()->GetItem(0)->GetCaption(), "FIS101");
    window->Sex->SetItemIndex(1);
    EXPECT_TRUE(window->Sex->GetButton(1)->GetChecked());

    // A menu command runs a modal search that the seam answers.
    window->Search->Click();
    // ShowModal blocks inside the click, so chosen is already set here; the edit's upper case
    // turned 08a123 into 08A123.
    EXPECT_EQ(chosen, "08A123");
    EXPECT_EQ(scope.Responder.ModalForms.size(), 1u);
    // Ending the modal run hides the form without destroying it, which is why its text could still
    // be read afterwards.
    EXPECT_FALSE(search->GetVisible());
    // The popup's default item changes as a sort is chosen.
    window->SortName->SetDefault(true);
    EXPECT_FALSE(window->SortDefault->GetDefault());
    // The cancel button answers Escape.
    window->Name->SetFocus();
    int closes = 0;
    window->Close->OnClick = [&](TObject*) { ++closes; };
    // The key goes to the edit, not to the button: the form has to pass Escape on to its cancel
    // button.
    PressKey(window->Name, VK_ESCAPE, Qt::NoModifier, QString(QChar(27)));
    EXPECT_EQ(closes, 1);

    SaveGrab(window, "showcase-driven");
    // Both forms were made without an owner, so the test deletes them itself; the messages still
    // pending are then processed while the responder scope exists.
    delete search;
    delete window;
    Application->ProcessMessages();
}

}  // namespace
