// The enhanced grids' services over the desktop engine's datasets: title
// sort and search, export, layout storage, the column chooser, the blob
// viewer, query and sort by form, and the listing printout. Each starts
// from the grid: a title click, a double click, or the option menu that the
// title-check cell opens.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <regex>
#include <sstream>

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "controls/grids/GdColSelect.h"
#include "controls/grids/GdDBGrid.h"
#include "controls/grids/GdDBGridCtls.h"
#include "controls/grids/GdDBQbf.h"
#include "controls/grids/GdXcColSelect.h"
#include "controls/grids/GdXcDBGrid.h"
#include "controls/grids/UnitReport.h"
#include "controls/extended/XcQuery.h"
#include "db/BDETestSupport.h"
#include "gui/DBTestSupport.h"
#include "gui/Jpeg.h"
#include "gui/ListingReport.h"
#include "gui/PrintDlg.h"
#include "gui/ScrollBox.h"
#include "gui/Printers.h"
#include "rtl/Registry.h"

using namespace guitest;

namespace {

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string RunCommand(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// A formatted note: a bold word, then plain text.
const std::string kRichNote =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\ql {\\f0\\fs20\\b Negrito}{\\f0\\fs20  comum}}";

template <class G>
class TServiceGrid : public G {
public:
    using G::G;
    using G::Loaded;
};

// A grid of either twin over the students' table, on a form, with the
// registry store and the printer's file in a folder of the test's own.
template <class G>
class GdGridServices : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        TRegistry::SetStoreFileName((Db.Folder() / "registro.store").string());
        Printer()->OutputFileName = (Db.Folder() / "listagem.pdf").string();
        Form = new TForm(nullptr);
        Form->SetBounds(10, 10, 720, 420);
        Table = new TTable(Form);
        Table->SetDatabaseName(Db.Name());
        Table->SetTableName("ALUNO");
        Source = new TDataSource(Form);
        Source->SetDataSet(Table);
        Grid = MakeGrid();
    }
    void TearDown() override {
        delete Form;
        Application->ProcessMessages();
        TRegistry::SetStoreFileName("");
        Printer()->OutputFileName.clear();
    }
    TServiceGrid<G>* MakeGrid() {
        auto* grid = new TServiceGrid<G>(Form);
        grid->SetParent(Form);
        grid->SetBounds(8, 8, 700, 360);
        grid->SetDataSource(Source);
        grid->SetTitleCheck(true);
        return grid;
    }
    void Open() {
        Form->Show();
        Table->Open();
        Application->ProcessMessages();
    }
    // Opens the option menu from the title-check cell and picks a command.
    void RunMenu(const char* command) {
        Scope.Responder.PopupAnswers.push_back(std::string(command));
        const TRect corner = Grid->CellRect(0, 0);
        Click(Grid, corner.Left + 3, corner.Top + 3);
        Application->ProcessMessages();
    }
    TColumn* Column(const char* field) {
        for (int i = 0; i < Grid->GetColumns()->GetCount(); ++i)
            if (Grid->GetColumns()->GetItem(i)->GetFieldName() == field) return Grid->GetColumns()->GetItem(i);
        return nullptr;
    }
    void ClickTitle(const char* field) {
        const TRect r = Grid->CellRect(Grid->DataToRawColumn(Column(field)->GetIndex()), 0);
        Click(Grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        Application->ProcessMessages();
    }
    std::string Ids() {
        std::string ids;
        TBookmark at = Table->GetBookmark();
        Table->DisableControls();
        Table->First();
        while (!Table->GetEof()) {
            ids += (ids.empty() ? "" : ",") + Table->FieldByName("ID")->GetAsString();
            Table->Next();
        }
        if (!at.empty()) Table->GotoBookmark(at);
        Table->EnableControls();
        return ids;
    }
    int Id() const { return Table->FieldByName("ID")->GetAsInteger(); }
    // The students' table opened anew: the rows as they are stored.
    std::unique_ptr<TTable> StoredRows() {
        auto table = std::make_unique<TTable>(nullptr);
        table->SetDatabaseName(Db.Name());
        table->SetTableName("ALUNO");
        table->Open();
        return table;
    }
    // A bitmap file of 4 x 3 pixels behind the 78-byte header of an
    // embedded object.
    static std::string BitmapBehindObjectHeader() {
        TBitmap bitmap;
        bitmap.SetSize(4, 3);
        TMemoryStream bytes;
        bitmap.SaveToStream(&bytes);
        return std::string(78, '\0') + std::string(bytes.Bytes().begin(), bytes.Bytes().end());
    }
    // The blob viewer over a field of the table, as the grid opens it.
    TGdDBGridCtlsForm* NewViewer(const std::string& field) {
        auto* viewer = new TGdDBGridCtlsForm(Form);
        viewer->CaptionText = "Field: " + field;
        viewer->Field = Table->FieldByName(field);
        viewer->DataSource = Source;
        return viewer;
    }

    TBDETestDatabase Db{std::string(StudentTableSql()) + "CREATE INDEX NOTA_IDX ON ALUNO (NOTA);" +
                        "CREATE TABLE RICO (ID INTEGER PRIMARY KEY, TEXTO FMTMEMO);" +
                        "INSERT INTO RICO VALUES (1, '" + kRichNote + "');"};
    TResponderScope Scope;
    TForm* Form = nullptr;
    TTable* Table = nullptr;
    TDataSource* Source = nullptr;
    TServiceGrid<G>* Grid = nullptr;
};

using Twins = ::testing::Types<TGdXcDBGrid, TGdDBGrid>;
TYPED_TEST_SUITE(GdGridServices, Twins);

class XcGridServices : public GdGridServices<TGdXcDBGrid> {};

}  // namespace

// ---------------------------------------------------------------------------
// Title sort

TEST_F(XcGridServices, TitleButtonsSortATableThroughItsIndexes) {
    Grid->SetTitleButtons(true);
    Grid->Loaded();   // installs the sort handlers the form left empty
    Open();
    struct TCase {
        const char* Field;
        const char* Ids;
        const char* IndexName;
        const char* IndexFieldNames;
        TSortMarker Marker;
    };
    const TCase cases[] = {
        {"NOME", "2,3,1,4", "", "NOME", smkUp},      // first click: ascending
        {"NOME", "2,3,1,4", "", "NOME", smkUp},      // no NOMED index: stays ascending
        {"NOTA", "4,3,1,2", "", "NOTA", smkUp},      // another title: ascending
        {"NOTA", "2,1,3,4", "NOTAD", "", smkDown},   // second click: the descending index
        {"NOTA", "4,3,1,2", "", "NOTA", smkUp},
        {"NASC", "4,3,1,2", "", "NOTA", smkNone},    // no index at all: nothing changes
        {"ID", "1,2,3,4", "", "ID", smkUp},          // the primary index
    };
    for (const TCase& c : cases) {
        ClickTitle(c.Field);
        EXPECT_EQ(Ids(), c.Ids) << c.Field;
        EXPECT_EQ(Table->GetIndexName(), c.IndexName) << c.Field;
        EXPECT_EQ(Table->GetIndexFieldNames(), c.IndexFieldNames) << c.Field;
        TSortMarker marker = smkNone;
        TColor background = clWindow;
        Grid->OnGetBtnParams(Grid, Table->FieldByName(c.Field), Grid->GetFont(), background, marker, false);
        EXPECT_EQ(marker, c.Marker) << c.Field;
        EXPECT_EQ(Id(), std::string(c.Ids).front() - '0') << "the first record after a sort";
    }
}

TEST_F(XcGridServices, TitleButtonsRewriteTheOrderOfAQuery) {
    auto* query = new TXcQuery(Form);
    query->SetDatabaseName(Db.Name());
    TStringList pattern;
    pattern.Add("SELECT ID, NOME AS \"NOME COMPLETO\", NOTA FROM ALUNO WHERE %COND");
    pattern.Add("order by ID");
    query->SetSQL(&pattern);
    Source->SetDataSet(query);
    Grid->SetTitleButtons(true);
    Grid->Loaded();
    Form->Show();
    query->Open();
    Application->ProcessMessages();
    auto order = [&] {
        std::string ids;
        query->First();
        while (!query->GetEof()) {
            ids += (ids.empty() ? "" : ",") + query->FieldByName("ID")->GetAsString();
            query->Next();
        }
        return ids;
    };
    // The name with a blank is taken only quoted; the clause on ID is gone.
    // The query's own text is rewritten, so it becomes the pattern.
    ClickTitle("NOME COMPLETO");
    EXPECT_EQ(query->GetSQL()->GetText(),
              "SELECT ID, NOME AS \"NOME COMPLETO\", NOTA FROM ALUNO WHERE 0=0\r\n\r\nORDER BY \"NOME COMPLETO\"\r\n");
    EXPECT_EQ(order(), "2,3,4,1");
    ClickTitle("NOME COMPLETO");
    EXPECT_EQ(order(), "1,4,3,2");
    EXPECT_FALSE(Grid->GetAscending());
    ClickTitle("NOTA");
    EXPECT_EQ(query->GetQuerySQL()->GetText(),
              "SELECT ID, NOME AS \"NOME COMPLETO\", NOTA FROM ALUNO WHERE 0=0\r\n\r\n\r\n\r\nORDER BY NOTA\r\n");
    EXPECT_EQ(order(), "4,3,1,2");
    EXPECT_EQ(Grid->GetSortFieldName(), "NOTA");
    EXPECT_TRUE(Grid->GetAscending());
}

TYPED_TEST(GdGridServices, OtherDatasetsAreNeitherSortedNorSearched) {
    TMemDataSet data(this->Form, {{"ID", ftInteger, 0}, {"NOME", ftString, 20}});
    data.AddRow({Variant(2), Variant("B")});
    data.AddRow({Variant(1), Variant("A")});
    this->Source->SetDataSet(&data);
    if constexpr (std::is_same_v<TypeParam, TGdXcDBGrid>) this->Grid->SetTitleButtons(true);
    this->Grid->Loaded();
    this->Form->Show();
    data.Open();
    int titleClicks = 0;
    this->Grid->OnTitleClick = [&](TColumn*) { ++titleClicks; };
    this->ClickTitle("NOME");
    EXPECT_EQ(data.FieldByName("ID")->GetAsInteger(), 2);
    // Title buttons take the title clicks from search mode.
    if constexpr (std::is_same_v<TypeParam, TGdXcDBGrid>) this->Grid->SetTitleButtons(false);
    this->Grid->SetSearchMode(true);
    this->ClickTitle("NOME");
    ASSERT_NE(this->Grid->GetSearchEdit(), nullptr);
    EXPECT_FALSE(this->Grid->GetSearchEdit()->GetVisible());
    EXPECT_EQ(titleClicks, (std::is_same_v<TypeParam, TGdXcDBGrid> ? 1 : 2));
    this->Source->SetDataSet(this->Table);
}

// ---------------------------------------------------------------------------
// Search mode

TYPED_TEST(GdGridServices, SearchModeFindsWhatIsTyped) {
    this->Open();
    this->Grid->SetSearchMode(true);
    int titleClicks = 0;
    this->Grid->OnTitleClick = [&](TColumn*) { ++titleClicks; };
    this->ClickTitle("NOME");
    TEdit* edit = this->Grid->GetSearchEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->GetVisible());
    EXPECT_TRUE(edit->Focused());
    EXPECT_EQ(titleClicks, 1);
    EXPECT_EQ(this->Table->GetIndexFieldNames(), "NOME");
    const TRect title = this->Grid->CellRect(this->Grid->DataToRawColumn(this->Column("NOME")->GetIndex()), 0);
    EXPECT_EQ(edit->GetLeft(), title.Left);
    EXPECT_EQ(edit->GetBorderStyle(), TBorderStyle::bsNone);
    SaveGrab(this->Grid, "gdgrid-search-edit");
    TypeText(edit, "dan");
    EXPECT_EQ(this->Id(), 2);   // the key must be whole
    TypeText(edit, "iel");
    EXPECT_EQ(this->Id(), 4);
    PressKey(edit, VK_ESCAPE);
    EXPECT_FALSE(edit->GetVisible());

    // A column without an index: the key search fails, and a locate in the
    // selected column finds a prefix without case.
    this->Table->SetIndexFieldNames("");
    this->Grid->SetSelectedIndex(this->Column("NOME")->GetIndex());
    this->ClickTitle("NASC");
    EXPECT_TRUE(edit->GetVisible());
    TypeText(edit, "BRU");
    EXPECT_EQ(this->Id(), 3);
    this->Grid->SetSearchMode(false);
    EXPECT_FALSE(edit->GetVisible());
}

// Typed into the search of a column without an index, a name in Greek or
// Cyrillic letters is found in either case, as Latin names are (these were
// found only in the case they were stored in).
TYPED_TEST(GdGridServices, SearchModeIgnoresCaseInEveryScript) {
    this->Open();
    const char* names[] = {"Ωμέγα", "Σοφία", "Москва"};
    for (int i = 0; i < 3; ++i) {
        this->Table->Append();
        this->Table->FieldByName("ID")->SetAsInteger(5 + i);
        this->Table->FieldByName("NOME")->SetAsString(names[i]);
        this->Table->Post();
    }
    this->Table->SetIndexFieldNames("");
    this->Grid->SetSearchMode(true);
    this->Grid->SetSelectedIndex(this->Column("NOME")->GetIndex());
    this->ClickTitle("NASC");
    TEdit* edit = this->Grid->GetSearchEdit();
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->GetVisible());
    struct Case {
        const char* Typed;
        int Id;
    };
    const Case cases[] = {{"ωΜ", 5}, {"ΣΟΦ", 6}, {"мОСК", 7}, {"dAN", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        this->Table->First();
        edit->SetText("");
        TypeText(edit, c.Typed);
        EXPECT_EQ(edit->GetText(), c.Typed);
        EXPECT_EQ(this->Id(), c.Id);
    }
}

// ---------------------------------------------------------------------------
// Export

TYPED_TEST(GdGridServices, ExportWritesTheGridsDisplayTexts) {
    this->Open();
    this->Table->FieldByName("FOTO")->SetVisible(false);
    this->Table->Last();
    this->RunMenu("Export Grid");
    const std::string file =
        IncludeTrailingPathDelimiter(ExtractFilePath(Application->GetExeName())) + "DataExport.Dat";
    ASSERT_EQ(this->Scope.Responder.Messages.size(), 1u);
    EXPECT_EQ(this->Scope.Responder.Messages[0].Text, "Exported To File: " + file);
    EXPECT_EQ(this->Scope.Responder.Messages[0].DlgType, TMsgDlgType::mtInformation);
    EXPECT_EQ(ReadFile(file),
              "1|carla|MAT|7,5|03/02/2001|(Memo)\r\n"
              "2|Ana|FIS|9|20/10/2000|(Memo)\r\n"
              "3|Bruno|MAT|6||(Memo)\r\n"
              "4|Daniel|FIS|4,5||(Memo)\r\n");
    std::filesystem::remove(file);
    EXPECT_EQ(this->Id(), 1);

    // The quote delimiter is bare; an empty table gives an empty file.
    const auto quoted = this->Db.Folder() / "aspas.txt";
    this->Grid->ExportDelimiter = TExportDelimiter::Quote;
    this->Table->SetIndexFieldNames("ID");
    this->Table->SetRange({Variant(2)}, {Variant(2)});
    this->Grid->ExportToFile(quoted.string());
    EXPECT_EQ(ReadFile(quoted), "2\"Ana\"FIS\"9\"20/10/2000\"(Memo)\r\n");
    this->Table->SetRange({Variant(9)}, {Variant(9)});
    this->Grid->ExportToFile(quoted.string());
    EXPECT_EQ(ReadFile(quoted), "");
    this->Table->CancelRange();

    // A file that cannot be made: the controls come back, the table is on
    // its first record, and the error goes on.
    this->Table->Last();
    EXPECT_THROW(this->Grid->ExportToFile((this->Db.Folder() / "nada" / "x.dat").string()), EFCreateError);
    EXPECT_FALSE(this->Table->ControlsDisabled());
    EXPECT_EQ(this->Id(), 1);
}

// ---------------------------------------------------------------------------
// Layout storage

TYPED_TEST(GdGridServices, LayoutSavedAndLoadedInAFreshGrid) {
    this->Open();
    this->Table->FieldByName("OBS")->SetVisible(false);
    // NOTA's column dragged to the front.
    this->Grid->GetColumns()->SetState(csCustomized);
    this->Column("NOTA")->SetIndex(0);
    this->Column("NOME")->SetWidth(123);
    this->Column("NASC")->SetWidth(77);
    this->RunMenu("Save Layout");
    const char* name = std::is_same_v<TypeParam, TGdXcDBGrid> ? "GdXcDBGrid" : "GdDBGrid";
    EXPECT_EQ(this->Grid->RegistrySaveName, name);
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(std::string("\\Software\\") + name, false));
    EXPECT_EQ(registry.ReadString("Column0"), "True|NOTA," + std::to_string(this->Column("NOTA")->GetWidth()));
    EXPECT_EQ(registry.ReadString("Column2"), "True|NOME,123");
    EXPECT_EQ(registry.ReadString("Column5"), "True|FOTO," + std::to_string(this->Column("FOTO")->GetWidth()));
    EXPECT_FALSE(registry.ValueExists("Column6"));   // hidden fields show in no column
    registry.CloseKey();

    // A fresh grid on a fresh table.
    delete this->Grid;
    this->Table->Close();
    this->Table->Open();
    this->Grid = this->MakeGrid();
    this->Grid->SetGridAutoWidth(awUniform);
    this->RunMenu("Load Layout");
    EXPECT_EQ(this->Grid->GetGridAutoWidth(), awNone);
    EXPECT_FALSE(this->Table->FieldByName("OBS")->GetVisible());
    EXPECT_EQ(this->Grid->GetColumns()->GetCount(), 6);
    EXPECT_EQ(this->Grid->GetColumns()->GetItem(0)->GetFieldName(), "NOTA");
    EXPECT_EQ(this->Grid->GetColumns()->GetItem(1)->GetFieldName(), "ID");
    EXPECT_EQ(this->Column("NOME")->GetWidth(), 123);
    EXPECT_EQ(this->Column("NASC")->GetWidth(), 77);

    // The older form, a corrupt width and an unknown field.
    registry.OpenKey(std::string("\\Software\\") + name, true);
    registry.WriteString("Column0", "NOME,90");
    registry.WriteString("Column1", "True|NASC,12x");
    registry.WriteString("Column2", "True|NADA,50");
    registry.WriteString("Column3", "True|ID,40");
    // A field stored twice keeps its first place and width.
    registry.WriteString("Column4", "True|NOME,60");
    registry.DeleteValue("Column5");
    registry.CloseKey();
    const int nascWidth = this->Column("NASC")->GetWidth();
    this->Grid->LoadLayoutFromRegistry();
    EXPECT_EQ(this->Grid->GetColumns()->GetCount(), 3);
    EXPECT_EQ(this->Column("NOME")->GetWidth(), 90);
    EXPECT_EQ(this->Column("NASC")->GetWidth(), nascWidth);
    EXPECT_EQ(this->Column("ID")->GetWidth(), 40);
    EXPECT_FALSE(this->Table->FieldByName("NOTA")->GetVisible());
}

// ---------------------------------------------------------------------------
// Column chooser

TYPED_TEST(GdGridServices, ColumnChooserSetsTheFieldsVisibility) {
    using Chooser = std::conditional_t<std::is_same_v<TypeParam, TGdXcDBGrid>, TGdXcColSelectFrm, TGdColSelectFrm>;
    this->Open();
    this->Table->FieldByName("FOTO")->SetDisplayLabel("<No Display>");
    int customized = 0;
    this->Grid->OnCustomize = [&](TObject*) { ++customized; };
    std::vector<std::string> listed;
    // Unticks NOME and confirms (moving items with the mouse has a test of its own).
    this->Scope.Responder.OnModal = [&](TCustomForm* form) {
        auto* chooser = dynamic_cast<Chooser*>(form);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->GetCaption(), "Customize");
        for (int i = 0; i < chooser->ColList->GetItems()->GetCount(); ++i)
            listed.push_back(chooser->ColList->GetItems()->Get(i));
        chooser->ColList->SetChecked(1, false);
        Click(chooser->Okbtn);
    };
    this->RunMenu("Customize");
    EXPECT_EQ(listed, (std::vector<std::string>{"ID", "NOME", "CURSO", "NOTA", "NASC", "OBS"}));
    EXPECT_FALSE(this->Table->FieldByName("NOME")->GetVisible());
    EXPECT_TRUE(this->Table->FieldByName("ID")->GetVisible());
    EXPECT_TRUE(this->Table->FieldByName("FOTO")->GetVisible());
    EXPECT_EQ(this->Column("NOME"), nullptr);
    EXPECT_EQ(customized, 1);

    // Nothing ticked: a warning, and nothing changes; Esc cancels.
    this->Scope.Responder.OnModal = [&](TCustomForm* form) {
        auto* chooser = static_cast<Chooser*>(form);
        for (int i = 0; i < chooser->ColList->GetItems()->GetCount(); ++i) chooser->ColList->SetChecked(i, false);
        Click(chooser->Okbtn);
    };
    this->RunMenu("Customize");
    ASSERT_EQ(this->Scope.Responder.Messages.size(), 1u);
    EXPECT_EQ(this->Scope.Responder.Messages[0].Text, "You Cannot Hide All The Columns.");
    EXPECT_TRUE(this->Table->FieldByName("ID")->GetVisible());
    this->Scope.Responder.OnModal = [&](TCustomForm* form) {
        auto* chooser = static_cast<Chooser*>(form);
        chooser->ColList->SetChecked(0, false);
        PressKey(chooser->ColList, VK_ESCAPE, Qt::NoModifier, QString(QChar(27)));
    };
    this->RunMenu("Customize");
    EXPECT_TRUE(this->Table->FieldByName("ID")->GetVisible());
    EXPECT_EQ(customized, 2);   // the warning's OK still closes with OK
}

TYPED_TEST(GdGridServices, ColumnChooserItemsAreRaisedAndDraggedWithTheMouse) {
    using Chooser = std::conditional_t<std::is_same_v<TypeParam, TGdXcDBGrid>, TGdXcColSelectFrm, TGdColSelectFrm>;
    this->Open();
    std::vector<std::string> listed;
    this->Scope.Responder.OnModal = [&](TCustomForm* form) {
        auto* chooser = dynamic_cast<Chooser*>(form);
        ASSERT_NE(chooser, nullptr);
        TCheckListBox* list = chooser->ColList;
        Application->ProcessMessages();
        const TRect first = list->ItemRect(0), second = list->ItemRect(1);
        EXPECT_EQ(first.Bottom - first.Top, 17);
        EXPECT_EQ(second.Top, first.Bottom);
        SaveGrab(chooser, "gdgrid-column-chooser");
        const QImage image = list->GrabImage();
        auto at = [&](int x, int y) { return static_cast<int32_t>(PixelAt(image, x, y)); };
        const int midX = (second.Left + second.Right) / 2;
        EXPECT_EQ(at(midX, second.Top), ColorToRGB(clWindow));
        EXPECT_EQ(at(midX, second.Bottom - 1), ColorToRGB(clBtnShadow));
        EXPECT_EQ(at(second.Right - 1, second.Top + 8), ColorToRGB(clBtnShadow));
        EXPECT_EQ(at(midX + 30, second.Top + 8), ColorToRGB(clBtnFace));
        // The check cell's left edge.
        EXPECT_EQ(at(second.Left - TCheckListBox::GetCheckWidth(), second.Top + 8), ColorToRGB(clWindow));

        // A click in the check cell turns the mark; one on the text does not.
        const int y1 = (second.Top + second.Bottom) / 2;
        Click(list, second.Left - 7, y1);
        EXPECT_FALSE(list->GetChecked(1));
        Click(list, second.Left + 20, y1);
        EXPECT_FALSE(list->GetChecked(1));
        EXPECT_EQ(list->GetItemIndex(), 1);

        // Pressing on the first item and letting go over the fourth moves it there.
        const int count = list->GetItems()->GetCount();
        const TRect fourth = list->ItemRect(3);
        const int x = first.Left + 20;
        SendMouse(list, QEvent::MouseButtonPress, x, (first.Top + first.Bottom) / 2, Qt::LeftButton, Qt::LeftButton);
        for (int y = (first.Top + first.Bottom) / 2 + 4; y <= (fourth.Top + fourth.Bottom) / 2; y += 4)
            SendMouse(list, QEvent::MouseMove, x, y, Qt::NoButton, Qt::LeftButton);
        SendMouse(list, QEvent::MouseButtonRelease, x, (fourth.Top + fourth.Bottom) / 2, Qt::LeftButton,
                  Qt::NoButton);
        Application->ProcessMessages();
        EXPECT_EQ(list->GetItems()->GetCount(), count);
        for (int i = 0; i < count; ++i) listed.push_back(list->GetItems()->Get(i));
        EXPECT_EQ(chooser->ItemField(3)->GetFieldName(), "ID");
        Click(chooser->Okbtn);
    };
    this->RunMenu("Customize");
    EXPECT_EQ(listed, (std::vector<std::string>{"NOME", "CURSO", "NOTA", "ID", "NASC", "OBS", "FOTO"}));
    // Each field takes the mark of its own item.
    EXPECT_FALSE(this->Table->FieldByName("NOME")->GetVisible());
    EXPECT_TRUE(this->Table->FieldByName("ID")->GetVisible());
    EXPECT_TRUE(this->Table->FieldByName("CURSO")->GetVisible());
}

TYPED_TEST(GdGridServices, ColumnChooserHidesPersistentColumns) {
    using Chooser = std::conditional_t<std::is_same_v<TypeParam, TGdXcDBGrid>, TGdXcColSelectFrm, TGdColSelectFrm>;
    // Columns of the program's own, as the application's windows make them.
    for (const char* name : {"NOTA", "NOME", "CURSO"}) {
        TColumn* column = this->Grid->GetColumns()->Add();
        column->SetFieldName(name);
        column->GetTitle()->SetCaption(std::string("T_") + name);
    }
    this->Open();
    std::vector<std::string> listed;
    std::vector<bool> marks;
    int untick = 2;
    this->Scope.Responder.OnModal = [&](TCustomForm* form) {
        auto* chooser = dynamic_cast<Chooser*>(form);
        ASSERT_NE(chooser, nullptr);
        listed.clear();
        marks.clear();
        for (int i = 0; i < chooser->ColList->GetItems()->GetCount(); ++i) {
            listed.push_back(chooser->ColList->GetItems()->Get(i));
            marks.push_back(chooser->ColList->GetChecked(i));
            chooser->ColList->SetChecked(i, i != untick);
        }
        Click(chooser->Okbtn);
    };
    this->RunMenu("Customize");
    // The grid's columns in their order, not the dataset's fields.
    EXPECT_EQ(listed, (std::vector<std::string>{"NOTA", "NOME", "CURSO"}));
    EXPECT_EQ(marks, (std::vector<bool>{true, true, true}));
    ASSERT_EQ(this->Grid->GetColumns()->GetCount(), 3);
    EXPECT_EQ(this->Grid->GetColumns()->GetState(), csCustomized);
    TColumn* curso = this->Column("CURSO");
    EXPECT_FALSE(curso->GetVisible());
    EXPECT_FALSE(this->Table->FieldByName("CURSO")->GetVisible());
    EXPECT_LE(this->Grid->GetColWidths(this->Grid->DataToRawColumn(curso->GetIndex())), 0);
    EXPECT_GT(this->Grid->GetColWidths(this->Grid->DataToRawColumn(this->Column("NOME")->GetIndex())), 0);
    // Ticked again, it shows again.
    untick = -1;
    this->RunMenu("Customize");
    EXPECT_EQ(marks, (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(curso->GetVisible());
    EXPECT_GT(this->Grid->GetColWidths(this->Grid->DataToRawColumn(curso->GetIndex())), 0);
}

// ---------------------------------------------------------------------------
// Blob viewer

TYPED_TEST(GdGridServices, BlobViewerShowsAndWritesTheField) {
    // A JPEG photo for Ana and a bitmap behind an embedded-object header for Bruno.
    TBitmap bitmap;
    bitmap.SetSize(40, 30);
    TJPEGImage jpeg;
    jpeg.Assign(&bitmap);
    TMemoryStream jpegBytes, bmpBytes;
    jpeg.SaveToStream(&jpegBytes);
    bitmap.SaveToStream(&bmpBytes);
    this->Open();
    auto store = [&](int id, const std::string& bytes) {
        this->Table->Locate("ID", Variant(id), {});
        this->Table->Edit();
        auto stream = this->Table->CreateBlobStream(this->Table->FieldByName("FOTO"), bmWrite);
        stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        stream.reset();
        this->Table->Post();
    };
    store(2, std::string(jpegBytes.Bytes().begin(), jpegBytes.Bytes().end()));
    store(3, std::string(78, '\0') + std::string(bmpBytes.Bytes().begin(), bmpBytes.Bytes().end()));
    this->Grid->SetDisplayPopupEditors(true);
    auto doubleClick = [&](int id, const char* field) {
        this->Table->Locate("ID", Variant(id), {});
        this->Grid->SetSelectedIndex(this->Column(field)->GetIndex());
        const TRect r = this->Grid->CellRect(this->Grid->DataToRawColumn(this->Column(field)->GetIndex()),
                                             this->Grid->GetRow());
        DoubleClick(this->Grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        Application->ProcessMessages();
    };
    std::string caption;
    TGdDBGridCtlsForm::TView view{};
    this->Scope.Responder.OnModal = [&](TCustomForm* form) {
        auto* viewer = dynamic_cast<TGdDBGridCtlsForm*>(form);
        ASSERT_NE(viewer, nullptr);
        caption = viewer->GetCaption();
        view = viewer->GetView();
        if (view == TGdDBGridCtlsForm::TView::Text) {
            EXPECT_EQ(viewer->Memo1->GetText(), "boa aluna");
            EXPECT_FALSE(viewer->Memo1->GetReadOnly());
            viewer->Memo1->SetText("ótima aluna");
        }
        Click(viewer->OkBtn);
    };
    doubleClick(2, "FOTO");
    EXPECT_EQ(view, TGdDBGridCtlsForm::TView::Picture);
    EXPECT_EQ(caption, "Field: FOTO - Jpeg Image - " +
                           std::to_string((jpegBytes.GetSize() + 1023) / 1024) + "Kb");
    doubleClick(3, "FOTO");
    EXPECT_EQ(caption.rfind("Field: FOTO - OLE Bitmap Image - ", 0), 0u) << caption;

    doubleClick(1, "OBS");
    EXPECT_EQ(view, TGdDBGridCtlsForm::TView::Text);
    EXPECT_EQ(caption, "Field: OBS");
    EXPECT_EQ(this->Table->GetState(), dsEdit);
    this->Table->Post();
    const std::unique_ptr<TTable> again = this->StoredRows();
    EXPECT_EQ(again->FieldByName("OBS")->GetAsString(), "ótima aluna");
}

// The viewer's OK writes back only what was changed in it: a memo of line
// feeds alone (shown as lines, given back as CR LF) leaves the record as it
// was, and with the record in edit state for another column it and a bitmap
// behind an embedded object's header keep their bytes.
TYPED_TEST(GdGridServices, BlobViewerWritesBackOnlyWhatChanged) {
    this->Open();
    const std::string picture = this->BitmapBehindObjectHeader();
    const std::string notes = "linha 1\nlinha 2";
    this->Table->Edit();
    this->Table->FieldByName("OBS")->SetAsString(notes);
    this->Table->FieldByName("FOTO")->SetAsString(picture);
    this->Table->Post();
    const auto viewAndOk = [&](const char* field) {
        auto* viewer = this->NewViewer(field);
        this->Scope.Responder.OnModal = [&](TCustomForm*) { Click(viewer->OkBtn); };
        EXPECT_EQ(viewer->ShowModal(), mrYes);
        delete viewer;
    };
    viewAndOk("OBS");
    EXPECT_EQ(this->Table->GetState(), dsBrowse);
    this->Table->Edit();
    this->Table->FieldByName("NOME")->SetAsString("Ana Maria");
    for (const char* field : {"OBS", "FOTO"}) viewAndOk(field);
    this->Table->Post();
    const std::unique_ptr<TTable> again = this->StoredRows();
    EXPECT_EQ(again->FieldByName("NOME")->GetAsString(), "Ana Maria");
    EXPECT_EQ(again->FieldByName("OBS")->GetAsString(), notes);
    EXPECT_EQ(again->FieldByName("FOTO")->GetAsString(), picture);
}

// The picture menu's "Cut..." and "Paste..." change nothing (the image
// takes no clipboard command): a bitmap behind an embedded object's header
// stays as stored when the viewer is confirmed after them. It was written
// again as a bare bitmap.
TYPED_TEST(GdGridServices, BlobViewerCutAndPasteLeaveThePictureAsStored) {
    this->Open();
    const std::string picture = this->BitmapBehindObjectHeader();
    this->Table->Edit();
    this->Table->FieldByName("FOTO")->SetAsString(picture);
    this->Table->Post();
    this->Table->Edit();
    auto* viewer = this->NewViewer("FOTO");
    this->Scope.Responder.OnModal = [&](TCustomForm*) {
        TMenuItem* items = viewer->PopupMenu->GetItems();
        for (int i = 0; i < items->GetCount(); ++i)
            if (items->GetItem(i)->GetCaption() == "Cut..." || items->GetItem(i)->GetCaption() == "Paste...")
                items->GetItem(i)->Click();
        Click(viewer->OkBtn);
    };
    EXPECT_EQ(viewer->ShowModal(), mrYes);
    delete viewer;
    this->Table->Post();
    EXPECT_EQ(this->StoredRows()->FieldByName("FOTO")->GetAsString(), picture);
}

// A text edited in the viewer goes back with the line breaks it has (its
// memo gives them out as CR LF), and with its no-break spaces and its line
// and paragraph separators: the lines the user did not touch keep their
// bytes.
TYPED_TEST(GdGridServices, BlobViewerKeepsTheLineBreaksOfAnEditedText) {
    struct TCase {
        std::string Stored, Edited;   // X typed at the seventh character
    };
    const TCase cases[] = {
        {"linha 1\nlinha 2\n", "linha X1\nlinha 2\n"},
        {"linha\xC2\xA0" "1\xE2\x80\xA8linha 2\xE2\x80\xA9", "linha\xC2\xA0X1\xE2\x80\xA8linha 2\xE2\x80\xA9"},
    };
    this->Open();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Stored);
        this->Table->Edit();
        this->Table->FieldByName("OBS")->SetAsString(c.Stored);
        this->Table->Post();
        auto* viewer = new TGdDBGridCtlsForm(this->Form);
        viewer->CaptionText = "Field: OBS";
        viewer->Field = this->Table->FieldByName("OBS");
        viewer->DataSource = this->Source;
        this->Scope.Responder.OnModal = [&](TCustomForm*) {
            viewer->Memo1->SetFocus();
            viewer->Memo1->SetSelStart(6);
            TypeText(viewer->Memo1, "X");
            Click(viewer->OkBtn);
        };
        EXPECT_EQ(viewer->ShowModal(), mrYes);
        delete viewer;
        this->Table->Post();
        TTable again(nullptr);
        again.SetDatabaseName(this->Db.Name());
        again.SetTableName("ALUNO");
        again.Open();
        EXPECT_EQ(again.FieldByName("OBS")->GetAsString(), c.Edited);
    }
}

TYPED_TEST(GdGridServices, BlobViewerOfAReadOnlyTableWritesNothing) {
    this->Table->SetReadOnly(true);
    this->Open();
    auto* viewer = this->NewViewer("OBS");
    this->Scope.Responder.OnModal = [&](TCustomForm*) {
        EXPECT_TRUE(viewer->Memo1->GetReadOnly());
        viewer->Memo1->SetText("outra");
        Click(viewer->OkBtn);
    };
    EXPECT_EQ(viewer->ShowModal(), mrYes);
    EXPECT_EQ(this->Table->GetState(), dsBrowse);
    EXPECT_EQ(this->Table->FieldByName("OBS")->GetAsString(), "boa aluna");
    // Saved as text, with the file's name said.
    const auto file = this->Db.Folder() / "obs.txt";
    this->Scope.Responder.FileAnswers.push_back(std::vector<std::string>{file.string()});
    this->Scope.Responder.OnModal = [&](TCustomForm*) { Click(viewer->SaveAsBtn); };
    viewer->ShowModal();
    EXPECT_EQ(ReadFile(file), "boa aluna\r\n");
    EXPECT_EQ(this->Scope.Responder.Messages.back().Text, file.string() + " Saved !");
    delete viewer;
}

TYPED_TEST(GdGridServices, BlobViewerShowsFormattedTextAndPrintsAfterTheDialog) {
    this->Table->SetTableName("RICO");
    this->Open();
    this->Grid->SetDisplayPopupEditors(true);
    const auto pdf = this->Db.Folder() / "texto.pdf";
    Printer()->OutputFileName = pdf.string();
    bool printOk = false;
    int printDialogs = 0;
    this->Scope.Responder.OnModal = [&](TCustomForm* form) {
        if (auto* dialog = dynamic_cast<TPrintDialogForm*>(form)) {
            // The pages go nowhere before the dialog is answered.
            ++printDialogs;
            EXPECT_FALSE(std::filesystem::exists(pdf));
            Click(printOk ? dialog->OkButton : dialog->CancelButton);
            return;
        }
        auto* viewer = dynamic_cast<TGdDBGridCtlsForm*>(form);
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->GetView(), TGdDBGridCtlsForm::TView::Formatted);
        EXPECT_TRUE(viewer->RichEdit1->GetVisible());
        EXPECT_EQ(viewer->RichEdit1->GetText(), "Negrito comum");
        QTextCursor cursor(viewer->RichEdit1->Editor()->document());
        cursor.setPosition(1);
        EXPECT_TRUE(cursor.charFormat().font().bold());
        cursor.setPosition(10);
        EXPECT_FALSE(cursor.charFormat().font().bold());
        SaveGrab(viewer, "gdgrid-blob-viewer-rich");
        Click(viewer->PrintBtn);   // cancelled: nothing printed
        EXPECT_FALSE(std::filesystem::exists(pdf));
        printOk = true;
        Click(viewer->PrintBtn);
        EXPECT_TRUE(std::filesystem::exists(pdf));
        // An edit goes back to the field as formatted text.
        viewer->RichEdit1->SetSelStart(0);
        TypeText(viewer->RichEdit1, "Novo ");
        Click(viewer->OkBtn);
    };
    const TRect r = this->Grid->CellRect(this->Grid->DataToRawColumn(this->Column("TEXTO")->GetIndex()),
                                         this->Grid->GetRow());
    this->Grid->SetSelectedIndex(this->Column("TEXTO")->GetIndex());
    DoubleClick(this->Grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    Application->ProcessMessages();
    EXPECT_EQ(printDialogs, 2);
    EXPECT_NE(RunCommand("pdftotext '" + pdf.string() + "' -").find("Negrito comum"), std::string::npos);
    ASSERT_EQ(this->Table->GetState(), dsEdit);
    const std::string stored = this->Table->FieldByName("TEXTO")->GetAsString();
    EXPECT_EQ(stored.rfind("{\\rtf", 0), 0u) << stored;
    EXPECT_NE(stored.find("Novo Negrito"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\\b"), std::string::npos) << stored;
    this->Table->Cancel();
}

// A picture file opened in the viewer is stored as a kind every reader of
// the field shows: a bitmap or a JPEG as it is, an icon as a bitmap of the
// same pixels (an icon file's bytes were stored, and the grid, the viewer
// and the data-aware images showed the record with no picture).
TYPED_TEST(GdGridServices, BlobViewerStoresAnOpenedPictureAsOneTheFieldShows) {
    struct TCase {
        const char* Format;
        const char* Extension;
        const char* Kind;   // of the picture the field then holds
    };
    const TCase cases[] = {{"BMP", "bmp", "bitmap"}, {"JPG", "jpg", "jpeg"}, {"ICO", "ico", "bitmap"}};
    this->Open();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Extension);
        const auto file = this->Db.Folder() / (std::string("foto.") + c.Extension);
        {
            std::ofstream out(file, std::ios::binary);
            const std::string bytes = ImageFileBytes(c.Format, 24, 16, QColor(200, 40, 40));
            ASSERT_FALSE(bytes.empty());
            out << bytes;
        }
        this->Table->Edit();
        auto* viewer = this->NewViewer("FOTO");
        this->Scope.Responder.FileAnswers.push_back(std::vector<std::string>{file.string()});
        this->Scope.Responder.OnModal = [&](TCustomForm*) {
            viewer->OpenPicture();
            Click(viewer->OkBtn);
        };
        EXPECT_EQ(viewer->ShowModal(), mrYes);
        delete viewer;
        this->Table->Post();
        const std::string stored = this->StoredRows()->FieldByName("FOTO")->GetAsString();
        EXPECT_EQ(stored.rfind(std::string(c.Kind) == "jpeg" ? "\xFF\xD8" : "BM", 0), 0u);
        // The grid's cell picture reads it back: the opened picture's size.
        std::unique_ptr<TGraphic> shown = gdgrid::LoadBlobPicture(this->Table->FieldByName("FOTO"));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetWidth(), 24);
        EXPECT_EQ(shown->GetHeight(), 16);
    }
}

// A picture opened in the viewer shows whole, with scroll bars when it is
// larger than the window: the image kept the size of the picture shown
// before (a single pixel over an empty field), and showed that much of it.
TYPED_TEST(GdGridServices, BlobViewerShowsAnOpenedPictureAtItsSize) {
    const auto file = this->Db.Folder() / "grande.jpg";
    {
        std::ofstream out(file, std::ios::binary);
        out << ImageFileBytes("JPG", 900, 700, QColor(30, 90, 200));
    }
    this->Open();
    this->Table->Edit();
    auto* viewer = this->NewViewer("FOTO");   // no picture in the field
    this->Scope.Responder.FileAnswers.push_back(std::vector<std::string>{file.string()});
    this->Scope.Responder.OnModal = [&](TCustomForm*) {
        Application->ProcessMessages();
        EXPECT_EQ(viewer->GetView(), TGdDBGridCtlsForm::TView::Picture);
        viewer->OpenPicture();
        Application->ProcessMessages();
        EXPECT_EQ(viewer->DBImage->GetWidth(), 900);
        EXPECT_EQ(viewer->DBImage->GetHeight(), 700);
        TScrollBox* box = viewer->ScrollBox1;
        EXPECT_TRUE(box->HorzScrollBar()->isVisible());
        EXPECT_TRUE(box->VertScrollBar()->isVisible());
        box->VertScrollBar()->setValue(box->VertScrollBar()->maximum());
        EXPECT_EQ(viewer->DBImage->GetTop() + 700, box->GetClientHeight() - box->HorzScrollBar()->height());
        // Cleared, nothing is left to scroll to.
        viewer->ClearPicture();
        Application->ProcessMessages();
        EXPECT_FALSE(box->HorzScrollBar()->isVisible());
        EXPECT_FALSE(box->VertScrollBar()->isVisible());
        Click(viewer->CancelBtn);
    };
    EXPECT_EQ(viewer->ShowModal(), mrCancel);
    delete viewer;
    this->Table->Cancel();
}

TYPED_TEST(GdGridServices, BlobViewerScrollsALargePictureWithoutEmptyPanels) {
    this->Open();
    this->Table->Edit();
    const std::string jpeg = ImageFileBytes("JPG", 900, 700, QColor(30, 90, 200));
    auto stream = this->Table->CreateBlobStream(this->Table->FieldByName("FOTO"), bmWrite);
    stream->WriteBuffer(jpeg.data(), static_cast<int64_t>(jpeg.size()));
    stream.reset();
    this->Table->Post();
    auto* viewer = this->NewViewer("FOTO");
    this->Scope.Responder.OnModal = [&](TCustomForm*) {
        Application->ProcessMessages();
        EXPECT_EQ(viewer->GetView(), TGdDBGridCtlsForm::TView::Picture);
        TScrollBox* box = viewer->ScrollBox1;
        EXPECT_TRUE(box->GetVisible());
        EXPECT_EQ(viewer->DBImage->GetParent(), box);
        EXPECT_TRUE(box->HorzScrollBar()->isVisible());
        EXPECT_TRUE(box->VertScrollBar()->isVisible());
        box->VertScrollBar()->setValue(box->VertScrollBar()->maximum());
        EXPECT_EQ(viewer->DBImage->GetTop() + 700, box->GetClientHeight() - box->HorzScrollBar()->height());
        // "&Save As" and "&Print" are hidden with the panels that hold them.
        for (TXcSpeedButton* button : {viewer->SaveAsBtn, viewer->PrintBtn}) {
            EXPECT_FALSE(button->GetVisible());
            EXPECT_FALSE(button->GetParent()->GetVisible());
        }
        EXPECT_TRUE(viewer->OkBtn->GetParent()->GetVisible());
        SaveGrab(viewer, "gdgrid-blob-viewer-picture");
        Click(viewer->CancelBtn);
    };
    EXPECT_EQ(viewer->ShowModal(), mrCancel);
    delete viewer;
}

TYPED_TEST(GdGridServices, RichInplaceEditorEditsFormattedText) {
    this->Table->SetTableName("RICO");
    this->Open();
    this->Grid->SetMemoInplaceEditor(TMemoInplaceEditor::RichEdit);
    this->Grid->SetDisplayMemo(true);
    this->Grid->SetSelectedIndex(this->Column("TEXTO")->GetIndex());
    this->Grid->ShowMemoEditor(false);
    auto* editor = dynamic_cast<TDBRichEdit*>(this->Grid->GetMemoEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->GetVisible());
    EXPECT_EQ(editor->GetText(), "Negrito comum");
    QTextCursor cursor(editor->Editor()->document());
    cursor.setPosition(1);
    EXPECT_TRUE(cursor.charFormat().font().bold());
    TypeText(editor, "!");
    this->Grid->SetFocus();
    Application->ProcessMessages();
    EXPECT_FALSE(editor->GetVisible());
    ASSERT_EQ(this->Table->GetState(), dsEdit);
    const std::string stored = this->Table->FieldByName("TEXTO")->GetAsString();
    EXPECT_EQ(stored.rfind("{\\rtf", 0), 0u) << stored;
    EXPECT_NE(stored.find("comum!"), std::string::npos) << stored;
    this->Table->Post();
}

// ---------------------------------------------------------------------------
// Query and sort by form

TYPED_TEST(GdGridServices, QueryByFormLimitsTheTable) {
    this->Open();
    std::vector<std::string> fields;
    auto fill = [&](std::map<std::string, std::string> values) {
        this->Scope.Responder.OnModal = [&, values](TCustomForm* form) {
            auto* dialog = dynamic_cast<TdlgGdDBQbf*>(form);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->GetCaption(), " Query For Table ALUNO");
            EXPECT_EQ(dialog->gridQBF->GetCells(1, 0), " Value ");
            fields.clear();
            for (int row = 1; row < dialog->gridQBF->GetRowCount(); ++row) {
                const std::string name = dialog->gridQBF->GetCells(2, row);
                fields.push_back(name);
                if (values.count(name)) dialog->gridQBF->SetCells(1, row, values.at(name));
            }
            Click(dialog->OKBtn);
        };
    };
    fill({{"CURSO", "MAT"}, {"NOTA", "6"}});
    this->RunMenu("Query By Form");
    // Memo and picture fields take no row.
    EXPECT_EQ(fields, (std::vector<std::string>{"ID", "NOME", "CURSO", "NOTA", "NASC"}));
    EXPECT_EQ(this->Table->GetIndexFieldNames(), "CURSO;NOTA");
    EXPECT_EQ(this->Ids(), "3");
    // A value its field refuses: the error is said, and the key entry ends
    // with the table's index, range and rows as before the dialog.
    fill({{"CURSO", "FIS"}, {"NOTA", "abc"}});
    this->RunMenu("Query By Form");
    ASSERT_EQ(this->Scope.Responder.Messages.size(), 1u);
    EXPECT_NE(this->Scope.Responder.Messages[0].Text.find("abc"), std::string::npos)
        << this->Scope.Responder.Messages[0].Text;
    EXPECT_EQ(this->Table->GetState(), dsBrowse);
    EXPECT_EQ(this->Table->GetIndexFieldNames(), "CURSO;NOTA");
    EXPECT_EQ(this->Id(), 3);
    EXPECT_EQ(this->Grid->GetFields(0)->GetAsString(), "3");
    EXPECT_EQ(this->Ids(), "3");
    // A value with a quotation mark is a value like any other.
    fill({{"NOME", "O'Neil\" OR 1=1 --"}});
    this->RunMenu("Query By Form");
    EXPECT_EQ(this->Table->GetIndexFieldNames(), "NOME");
    EXPECT_EQ(this->Ids(), "");
    // Nothing typed: no index and no range.
    fill({});
    this->RunMenu("Query By Form");
    EXPECT_EQ(this->Table->GetIndexFieldNames(), "");
    EXPECT_EQ(this->Ids(), "1,2,3,4");
}

TYPED_TEST(GdGridServices, SortByFormIndexesTheTableInRowOrder) {
    this->Open();
    for (const char* hidden : {"ID", "NOME", "NASC", "OBS", "FOTO"}) this->Table->FieldByName(hidden)->SetVisible(false);
    bool swap = false;
    this->Scope.Responder.OnModal = [&](TCustomForm* form) {
        auto* dialog = static_cast<TdlgGdDBQbf*>(form);
        EXPECT_EQ(dialog->GetCaption(), " Sort Order For Table ALUNO");
        EXPECT_FALSE(dialog->gridQBF->GetOptions().Contains(goEditing));
        if (swap) {
            // Drag the second row above the first.
            dialog->gridQBF->SetCells(0, 0, dialog->gridQBF->GetCells(0, 0));
            const std::string first = dialog->gridQBF->GetCells(2, 1);
            dialog->gridQBF->SetCells(2, 1, dialog->gridQBF->GetCells(2, 2));
            dialog->gridQBF->SetCells(2, 2, first);
        }
        Click(dialog->OKBtn);
    };
    this->RunMenu("Sort By Form");
    EXPECT_EQ(this->Table->GetIndexFieldNames(), "CURSO;NOTA");
    EXPECT_EQ(this->Ids(), "4,2,3,1");
    // No index for NOTA;CURSO: the table's error reaches the user.
    swap = true;
    this->RunMenu("Sort By Form");
    ASSERT_EQ(this->Scope.Responder.Messages.size(), 1u);
    EXPECT_EQ(this->Scope.Responder.Messages[0].Text, "Nenhum índice para os campos 'NOTA;CURSO'");
    EXPECT_EQ(this->Table->GetIndexFieldNames(), "CURSO;NOTA");
}

// ---------------------------------------------------------------------------
// Listing printout

TYPED_TEST(GdGridServices, ListingOfAHundredRowsPrintsFromThePreview) {
    for (int i = 5; i <= 100; ++i)
        this->Db.Run("INSERT INTO ALUNO (ID, NOME, CURSO, NOTA) VALUES (" + std::to_string(i) + ", 'Aluno " +
                     std::to_string(i) + "', 'MAT', 5);");
    this->Open();
    this->Grid->ReportCaption = "";
    this->Scope.Responder.OnModal = [](TCustomForm* form) {
        auto* preview = dynamic_cast<TQRPreviewForm*>(form);
        ASSERT_NE(preview, nullptr);
        EXPECT_GE(preview->GetPageCount(), 2);
        // The page at the paper's own size (8-point text about 11 pixels
        // high), scrolled in the window; the zoom buttons scale it.
        EXPECT_EQ(preview->GetZoom(), 100);
        EXPECT_EQ(preview->GetImage()->GetWidth(), MMToPixels(210));
        EXPECT_EQ(preview->GetImage()->GetPicture()->GetWidth(), MMToPixels(210));
        EXPECT_FALSE(preview->GetImage()->GetStretch());
        SaveGrab(preview, "gdgrid-listing-preview");
        Click(preview->ZoomInButton);
        EXPECT_EQ(preview->GetZoom(), 125);
        EXPECT_EQ(preview->GetImage()->GetWidth(), static_cast<int>(std::lround(MMToPixels(210) * 1.25)));
        EXPECT_TRUE(preview->GetScrollBox()->VertScrollBar()->isVisible());
        for (int i = 0; i < 20; ++i) Click(preview->ZoomOutButton);
        EXPECT_EQ(preview->GetZoom(), 25);
        preview->ShowPage(2);
        EXPECT_EQ(preview->GetPage(), 2);
        EXPECT_EQ(preview->GetImage()->GetWidth(), static_cast<int>(std::lround(MMToPixels(210) * 0.25)));
        preview->SetZoom(100);
        preview->PrintReport();
        form->SetModalResult(mrOk);
    };
    this->RunMenu("Print Grid");
    const std::string pdf = Printer()->OutputFileName;
    const std::string text = RunCommand("pdftotext -layout '" + pdf + "' -");
    for (const char* expected : {"Data Printout", "NOME", "CURSO", "carla", "Aluno 5 ", "Aluno 100", "Page: 1",
                                 "Page: 2"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_EQ(text.find("boa aluna"), std::string::npos);   // memos are not listed
    const std::string info = RunCommand("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("595 x 842"), std::string::npos) << info;
    EXPECT_EQ(this->Id(), 1);
}

TYPED_TEST(GdGridServices, WideListingsTurnToLandscape) {
    this->Open();
    for (int i = 0; i < this->Grid->GetColumns()->GetCount(); ++i) this->Grid->GetColumns()->GetItem(i)->SetWidth(250);
    PrintGridListing(this->Grid, "Larga", 0);
    const std::string pdf = Printer()->OutputFileName;
    const std::string info = RunCommand("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("842 x 595"), std::string::npos) << info;
    const std::string text = RunCommand("pdftotext -layout '" + pdf + "' -");
    // Four 250-pixel columns fit across; NASC is the first that does not.
    for (const char* expected : {"Larga", "ID", "NOME", "CURSO", "NOTA", "Daniel"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_EQ(text.find("NASC"), std::string::npos);

    // The dataset's fields, by display width: hidden fields and memos left out.
    this->Table->FieldByName("CURSO")->SetVisible(false);
    PrintDataSetListing(this->Table, "Campos", 0);
    const std::string fields = RunCommand("pdftotext -layout '" + pdf + "' -");
    for (const char* expected : {"Campos", "NOME", "NASC", "20/10/2000", "Page: 1"})
        EXPECT_NE(fields.find(expected), std::string::npos) << expected;
    for (const char* absent : {"CURSO", "FIS", "OBS"}) EXPECT_EQ(fields.find(absent), std::string::npos) << absent;
}

// A column or field too wide for the page, even turned, is left out alone:
// the narrower ones after it are still listed, in their places. The listing
// stopped at it, so a wide name left out every column after the first; a
// column of negative width (a stored layout's) was laid out, and the next
// one drawn over the one before it; one near the largest width wrapped the
// room left round and was listed.
TYPED_TEST(GdGridServices, AColumnTooWideForThePageLeavesOutItAlone) {
    this->Open();
    const std::string pdf = Printer()->OutputFileName;
    const std::regex titles("ID +CURSO +NOTA +NASC");
    const auto check = [&](const std::string& text) {
        EXPECT_TRUE(std::regex_search(text, titles)) << text;
        for (const char* expected : {"FIS", "20/10/2000"})
            EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
        for (const char* absent : {"NOME", "Daniel"})
            EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in\n" << text;
    };
    for (const int width : {2000, -100, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(width);
        this->Column("NOME")->SetWidth(width);
        PrintGridListing(this->Grid, "Larga", 0);
        check(RunCommand("pdftotext -layout '" + pdf + "' -"));
    }
    this->Table->FieldByName("NOME")->SetDisplayWidth(400);
    PrintDataSetListing(this->Table, "Campos", 0);
    check(RunCommand("pdftotext -layout '" + pdf + "' -"));
}
