// The enhanced grid over a query on the private MariaDB server: its check-box
// cells on an integer column toggled by click and written back to the server,
// and its proportional widths. The table of these tests is gdgrid_rows.
#include <gtest/gtest.h>

#include "components/server/DsServerSupport.h"
#include "controls/grids/GdDBGrid.h"
#include "gui/GuiTest.h"

using namespace guitest;

namespace {

class GdGridServer : public ::testing::Test {
protected:
    void SetUp() override {
        Application->Initialize();
        Form = new TForm(nullptr);
        Form->SetBounds(10, 10, 420, 320);
        Connection = MakeServerConnection();
        RunSQL(*Connection, {"DROP TABLE IF EXISTS gdgrid_rows",
                             "CREATE TABLE gdgrid_rows (ID INT PRIMARY KEY, NOME VARCHAR(40), ATIVO INT)",
                             "INSERT INTO gdgrid_rows VALUES (1, 'Ana', 1), (2, 'Bruno', 0), (3, 'Carla', 1)"});
        Query = new TDsQuery(Form);
        Query->SetConnection(Connection.get());
        Query->GetSQL()->SetText("SELECT ID, NOME, ATIVO FROM gdgrid_rows ORDER BY ID");
        Source = new TDataSource(Form);
        Source->SetDataSet(Query);
        Grid = new TGdDBGrid(Form);
        Grid->SetParent(Form);
        Grid->SetBounds(8, 8, 400, 260);
        Grid->SetDataSource(Source);
        Grid->SetUseRowColors(true);
        Grid->OnIsBooleanField = [](TField* field) { return field->GetFieldName() == "ATIVO"; };
        Form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override {
        delete Form;
        Connection.reset();
        Application->ProcessMessages();
    }
    int Stored(int id) {
        return std::stoi(ColumnOf(*Connection, "SELECT ATIVO FROM gdgrid_rows WHERE ID = " + std::to_string(id)).at(0));
    }

    TForm* Form = nullptr;
    std::unique_ptr<TDsConnection> Connection;
    TDsQuery* Query = nullptr;
    TDataSource* Source = nullptr;
    TGdDBGrid* Grid = nullptr;
};

TEST_F(GdGridServer, CheckBoxClickWritesTheOtherValueToTheServer) {
    Query->Open();
    for (int i = 0; i < Grid->GetColumns()->GetCount(); ++i) Grid->GetColumns()->GetItem(i)->SetWidth(80);
    Grid->SetFocus();
    const TRect cell = Grid->CellRect(3, 2);   // ATIVO of ID 2
    Click(Grid, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    EXPECT_EQ(Query->FieldByName("ID")->GetAsInteger(), 2);
    EXPECT_EQ(Query->FieldByName("ATIVO")->GetAsInteger(), 1);
    Query->Post();
    EXPECT_EQ(Stored(2), 1);
    Click(Grid, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    Query->Post();
    EXPECT_EQ(Stored(2), 0);
    SaveGrab(Form, "gdgrid-server");
}

TEST_F(GdGridServer, ProportionalWidthsFillTheClientArea) {
    Query->Open();
    Grid->SetGridAutoWidth(awProportional);
    int total = 0;
    for (int i = 0; i < Grid->GetColumns()->GetCount(); ++i) total += Grid->GetColumns()->GetItem(i)->GetWidth();
    // The columns, their lines and the indicator take the client width.
    EXPECT_EQ(total + 3 + IndicatorWidth + 1, Grid->GetClientWidth());
    EXPECT_EQ(Grid->GetGridAutoWidth(), awProportional);   // kept: it follows resizing
}

}   // namespace
