// The data-aware controls over the in-memory dataset: what they show, how
// typing and clicking edit the record, what they write into it, and the
// navigator's buttons.
#include <gtest/gtest.h>

#include <functional>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include "DBTestSupport.h"
#include "gui/DBCtrls.h"
#include "gui/DBGrids.h"
#include "gui/Jpeg.h"
#include "support/ChildProcess.h"
#include "support/CraftedPictures.h"

using namespace guitest;

namespace {

std::string PictureBytes(const char* format, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

class DBCtrlsTest : public DataFormTest {
protected:
    std::vector<TMemColumn> Columns() const override {
        return {{"ID", ftInteger, 0},   {"NAME", ftString, 20}, {"FLAG", ftString, 1},
                {"SEX", ftString, 1},   {"KIDS", ftString, 5},  {"NOTES", ftMemo, 0},
                {"PHOTO", ftGraphic, 0}, {"UF", ftString, 2}};
    }
    void SetUp() override {
        DataFormTest::SetUp();
        AddRow(1, "Ana", "S", "F", "Sim", "primeira", Variant::Null(), "MG");
        AddRow(2, "Bia", "N", "F", "Não", "segunda", Variant(PictureBytes("JPG", 40, 20)), "SP");
        AddRow(3, "Bia", Variant::Null(), "M", "Sim", "", Variant(PictureBytes("BMP", 16, 8)), "MG");
        AddRow(4, "Cid", "x", "M", "Sim", "", Variant(std::string("not a picture")), "RJ");
    }
    void AddRow(int id, const char* name, Variant flag, const char* sex, const char* kids, const char* notes,
                Variant photo, const char* uf) {
        Data->AddRow({Variant(id), Variant(name), flag, Variant(sex), Variant(kids), Variant(notes), photo,
                      Variant(uf)});
    }
    template <typename Control>
    Control* Place(int left, int top, int width, int height, const char* field) {
        auto* control = new Control(Form);
        control->SetParent(Form);
        control->SetBounds(left, top, width, height);
        control->SetDataSource(Source);
        control->SetDataField(field);
        return control;
    }
    void Open() {
        ShowForm();
        Data->Open();
    }
};

TEST_F(DBCtrlsTest, AnEditShowsTheFieldAndLeavingWritesWhatWasTyped) {
    auto* name = Place<TDBEdit>(10, 10, 120, 21, "NAME");
    auto* other = Place<TDBEdit>(10, 40, 120, 21, "ID");
    Open();
    EXPECT_EQ(name->GetText(), "Ana");
    other->SetFocus();
    name->SetFocus();   // entering selects the text
    TypeText(name, "Zoe");
    EXPECT_EQ(name->GetText(), "Zoe");
    EXPECT_EQ(Data->GetState(), dsEdit);
    EXPECT_EQ(Field("NAME")->GetAsString(), "Ana");   // not before leaving

    other->SetFocus();
    EXPECT_EQ(Field("NAME")->GetAsString(), "Zoe");
    Data->Next();   // moving on posts
    EXPECT_EQ(Data->Stored(1, "NAME").ToString(), "Zoe");
    EXPECT_EQ(name->GetText(), "Bia");
}

TEST_F(DBCtrlsTest, EscapeAndCancelRestoreTheText) {
    auto* name = Place<TDBEdit>(10, 10, 120, 21, "NAME");
    Open();
    name->SetFocus();
    TypeText(name, "abc");
    PressKey(name, VK_ESCAPE, Qt::NoModifier, QStringLiteral("\x1b"));
    EXPECT_EQ(name->GetText(), "Ana");

    TypeText(name, "def");
    name->GetDataLink()->UpdateRecord();
    Data->Cancel();
    EXPECT_EQ(name->GetText(), "Ana");
    EXPECT_EQ(Data->Stored(1, "NAME").ToString(), "Ana");
}

TEST_F(DBCtrlsTest, AReadOnlyFieldOrEditRefusesInput) {
    struct TCase {
        const char* Name;
        std::function<void(TDBEdit*)> MakeReadOnly;
    };
    const TCase cases[] = {
        {"field", [&](TDBEdit*) { Field("NAME")->SetReadOnly(true); }},
        {"edit", [](TDBEdit* edit) { edit->SetReadOnly(true); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* name = Place<TDBEdit>(10, 10, 120, 21, "NAME");
        Open();
        c.MakeReadOnly(name);
        name->SetFocus();
        TypeText(name, "xyz");
        EXPECT_EQ(name->GetText(), "Ana");
        EXPECT_EQ(Data->GetState(), dsBrowse);
        delete name;
        Data->Close();
    }
}

TEST_F(DBCtrlsTest, AnEditTellsOfEveryRecordMove) {
    auto* name = Place<TDBEdit>(10, 10, 120, 21, "NAME");
    std::vector<std::string> changes;
    name->OnChange = [&](TObject*) { changes.push_back(name->GetText()); };
    Open();
    changes.clear();
    Data->Next();
    Data->Next();   // the same name on the next record
    EXPECT_EQ(changes, (std::vector<std::string>{"Bia", "Bia"}));
}

// A new record whose text the edit turns into the one it already shows (by
// its case) is told of as any other, and a record whose text the edit takes
// is told of once.
TEST_F(DBCtrlsTest, AnEditTellsOnceOfARecordWhoseTextComesOutAsTheOldOne) {
    struct TCase {
        const char* What;
        std::function<void(TDBEdit*)> Set;
        const char* Next;
        std::vector<std::string> Changes;
    };
    const TCase cases[] = {
        {"upper case", [](TDBEdit* e) { e->SetCharCase(TEditCharCase::ecUpperCase); }, "cid", {"CID", "CID"}},
        {"plain", [](TDBEdit*) {}, "Cida", {"Cid", "Cida"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        AddRow(5, c.Next, "S", "M", "Sim", "", Variant::Null(), "MG");
        auto* name = Place<TDBEdit>(10, 10, 120, 21, "NAME");
        c.Set(name);
        std::vector<std::string> changes;
        name->OnChange = [&](TObject*) { changes.push_back(name->GetText()); };
        Open();
        Data->Last();
        changes.clear();
        Data->Prior();
        Data->Next();
        EXPECT_EQ(changes, c.Changes);
        delete name;
        Data->Close();
        TearDown();
        SetUp();
    }
}

// A dataset closed and opened again inside BeginReopen/EndReopen: a bound
// edit goes from the old row's text to the new one without showing the
// closed state, lets go of the field the close frees, and shows the closed
// state where the reopening ends without an open or the edit leaves.
TEST_F(DBCtrlsTest, AnEditKeepsItsTextOverAReopeningAndNeverHoldsAFreedField) {
    struct TCase {
        const char* What;
        std::function<void(TDBEdit*)> WhileClosed;
        bool OpenAgain;
        std::string Shown;
        std::vector<std::string> Changes;
    };
    const TCase cases[] = {
        {"opened again", [](TDBEdit*) {}, true, "Ana", {"Ana"}},
        {"left closed", [](TDBEdit*) {}, false, "", {""}},
        {"its source taken away", [](TDBEdit* edit) { edit->SetDataSource(nullptr); }, true, "", {""}},
        {"another field chosen", [](TDBEdit* edit) { edit->SetDataField("UF"); }, true, "MG", {"", "MG"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        auto* name = Place<TDBEdit>(10, 10, 120, 21, "NAME");
        std::vector<std::string> changes;
        name->OnChange = [&](TObject*) { changes.push_back(name->GetText()); };
        Open();
        Data->Next();
        ASSERT_EQ(name->GetText(), "Bia");
        changes.clear();
        Data->BeginReopen();
        Data->Close();
        // The field went with the close; painting and reading the edit
        // touch nothing of it.
        EXPECT_EQ(name->GetDataLink()->GetField(), nullptr);
        EXPECT_FALSE(name->GetDataLink()->GetCanModify());
        EXPECT_EQ(name->GetText(), "Bia");
        Form->GrabImage();
        c.WhileClosed(name);
        if (c.OpenAgain) Data->Open();
        Data->EndReopen();
        EXPECT_EQ(name->GetText(), c.Shown);
        EXPECT_EQ(changes, c.Changes);
        EXPECT_EQ(name->GetDataLink()->GetField(), c.Shown.empty() ? nullptr : Field(c.Shown == "MG" ? "UF" : "NAME"));
        delete name;
        Data->Close();
    }
}

// An edit bound to no field shows the same before and after a reopening and
// is not told of it, however the reopening ends; given a field afterwards,
// it shows it.
TEST_F(DBCtrlsTest, AnEditWithoutAFieldIsNotToldOfAReopening) {
    for (const bool openAgain : {true, false}) {
        SCOPED_TRACE(openAgain ? "opened again" : "left closed");
        auto* name = Place<TDBEdit>(10, 10, 120, 21, "");
        std::vector<std::string> changes;
        name->OnChange = [&](TObject*) { changes.push_back(name->GetText()); };
        Open();
        changes.clear();
        Data->BeginReopen();
        Data->Close();
        if (openAgain) Data->Open();
        Data->EndReopen();
        EXPECT_EQ(name->GetText(), "");
        EXPECT_TRUE(changes.empty());
        EXPECT_EQ(name->GetDataLink()->GetField(), nullptr);
        if (openAgain) {
            name->SetDataField("NAME");
            EXPECT_EQ(name->GetText(), "Ana");
            EXPECT_EQ(changes, std::vector<std::string>{"Ana"});
        }
        delete name;
        Data->Close();
    }
}

TEST_F(DBCtrlsTest, ACheckBoxShowsAndWritesItsStoredValues) {
    auto* flag = Place<TDBCheckBox>(10, 10, 120, 17, "FLAG");
    flag->SetValueChecked("S;s");
    flag->SetValueUnchecked("N");
    Open();
    const TCheckBoxState shown[] = {TCheckBoxState::cbChecked, TCheckBoxState::cbUnchecked,
                                    TCheckBoxState::cbGrayed, TCheckBoxState::cbGrayed};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(flag->GetState(), shown[row]);
        Data->Next();
    }
    EXPECT_EQ(Data->GetState(), dsBrowse);   // showing values edits nothing

    Data->First();
    Data->Next();
    Click(flag, 7, 8);   // on the box
    EXPECT_EQ(Data->GetState(), dsEdit);
    EXPECT_TRUE(flag->GetChecked());
    Data->Post();
    EXPECT_EQ(Data->Stored(2, "FLAG").ToString(), "S");
    Click(flag, 7, 8);
    Data->Post();
    EXPECT_EQ(Data->Stored(2, "FLAG").ToString(), "N");
}

TEST_F(DBCtrlsTest, ARadioGroupWritesTheValueOrTheTextOfTheChosenItem) {
    auto* sex = Place<TDBRadioGroup>(10, 10, 160, 60, "SEX");
    sex->GetItems()->SetText("&Masculino\n&Feminino");
    sex->GetValues()->SetText("M\nF");
    auto* kids = Place<TDBRadioGroup>(10, 80, 160, 60, "KIDS");
    kids->GetItems()->SetText("Sim\nNão");
    Open();
    EXPECT_EQ(sex->GetItemIndex(), 1);
    EXPECT_EQ(kids->GetItemIndex(), 0);
    EXPECT_EQ(Data->GetState(), dsBrowse);

    Click(sex->GetButton(0), 7, 8);
    Click(kids->GetButton(1), 7, 8);
    EXPECT_EQ(Data->GetState(), dsEdit);
    Data->Post();
    EXPECT_EQ(Data->Stored(1, "SEX").ToString(), "M");
    EXPECT_EQ(Data->Stored(1, "KIDS").ToString(), "Não");

    // A read-only group keeps the field's choice.
    kids->SetReadOnly(true);
    Click(kids->GetButton(0), 7, 8);
    EXPECT_EQ(kids->GetItemIndex(), 1);
    EXPECT_EQ(Data->GetState(), dsBrowse);
}

TEST_F(DBCtrlsTest, TheNavigatorsButtonsMoveAndEditTheDataset) {
    auto* nav = new TDBNavigator(Form);
    nav->SetParent(Form);
    nav->SetBounds(10, 10, 300, 25);
    nav->SetDataSource(Source);
    nav->ConfirmDelete = false;
    std::vector<TNavigateBtn> clicked;
    nav->OnClick = [&](TObject*, TNavigateBtn button) { clicked.push_back(button); };
    Open();
    EXPECT_FALSE(nav->GetButton(nbFirst)->GetEnabled());
    EXPECT_FALSE(nav->GetButton(nbPost)->GetEnabled());

    struct TStep {
        TNavigateBtn Button;
        std::function<void()> Check;
    };
    const TStep steps[] = {
        {nbNext, [&] { EXPECT_EQ(Id(), 2); }},
        {nbLast, [&] { EXPECT_EQ(Id(), 4); EXPECT_FALSE(nav->GetButton(nbNext)->GetEnabled()); }},
        {nbPrior, [&] { EXPECT_EQ(Id(), 3); }},
        {nbFirst, [&] { EXPECT_EQ(Id(), 1); }},
        {nbEdit, [&] { EXPECT_EQ(Data->GetState(), dsEdit); EXPECT_TRUE(nav->GetButton(nbPost)->GetEnabled()); }},
        {nbCancel, [&] { EXPECT_EQ(Data->GetState(), dsBrowse); }},
        {nbInsert, [&] { EXPECT_EQ(Data->GetState(), dsInsert); Field("ID")->SetAsInteger(9); }},
        {nbPost, [&] { EXPECT_EQ(Data->GetState(), dsBrowse); EXPECT_EQ(Data->RowCount(), 5); }},
        {nbDelete, [&] { EXPECT_EQ(Data->RowCount(), 4); }},
        {nbRefresh, [&] { EXPECT_EQ(Data->CountOf("RefreshCursor"), 1); }},
    };
    for (const TStep& s : steps) {
        SCOPED_TRACE(s.Button);
        Click(nav->GetButton(s.Button));
        s.Check();
    }
    ASSERT_EQ(clicked.size(), std::size(steps));
    for (size_t i = 0; i < clicked.size(); ++i) EXPECT_EQ(clicked[i], steps[i].Button);
}

// A dataset closed and opened again inside BeginReopen/EndReopen: the
// navigator's buttons keep what they showed while it is closed and follow
// the new rows at the open; where the reopening ends closed, or the
// navigator leaves the dataset meanwhile, they show the closed state.
TEST_F(DBCtrlsTest, TheNavigatorsButtonsKeepTheirStateOverAReopening) {
    struct TCase {
        const char* What;
        bool OpenAgain;
        bool LeaveSource;
        bool FirstEnabled;   // at the end
        bool NextEnabled;
    };
    const TCase cases[] = {
        {"opened again", true, false, false, true},
        {"left closed", false, false, false, false},
        {"its source taken away", true, true, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        auto* nav = new TDBNavigator(Form);
        nav->SetParent(Form);
        nav->SetBounds(10, 10, 300, 25);
        nav->SetDataSource(Source);
        Open();
        Data->Last();
        ASSERT_TRUE(nav->GetButton(nbFirst)->GetEnabled());
        ASSERT_FALSE(nav->GetButton(nbNext)->GetEnabled());
        Data->BeginReopen();
        Data->Close();
        EXPECT_TRUE(nav->GetButton(nbFirst)->GetEnabled());
        EXPECT_TRUE(nav->GetButton(nbInsert)->GetEnabled());
        EXPECT_FALSE(nav->GetButton(nbNext)->GetEnabled());
        if (c.LeaveSource) nav->SetDataSource(nullptr);
        if (c.OpenAgain) Data->Open();
        Data->EndReopen();
        EXPECT_EQ(nav->GetButton(nbFirst)->GetEnabled(), c.FirstEnabled);
        EXPECT_EQ(nav->GetButton(nbNext)->GetEnabled(), c.NextEnabled);
        EXPECT_EQ(nav->GetButton(nbInsert)->GetEnabled(), c.OpenAgain && !c.LeaveSource);
        delete nav;
        Data->Close();
    }
}

TEST_F(DBCtrlsTest, TheNavigatorAsksBeforeDeletingAndCanLoseItsInsertButton) {
    auto* nav = new TDBNavigator(Form);
    nav->SetParent(Form);
    nav->SetBounds(10, 10, 300, 25);
    nav->SetDataSource(Source);
    Open();
    TResponderScope scope;
    scope.Responder.MessageAnswers = {mrCancel};
    Click(nav->GetButton(nbDelete));
    ASSERT_EQ(scope.Responder.Messages.size(), 1u);
    EXPECT_EQ(scope.Responder.Messages[0].Text, SDeleteRecordQuestion);
    EXPECT_EQ(Data->RowCount(), 4);

    TButtonSet buttons = nav->GetVisibleButtons();
    nav->SetVisibleButtons(buttons.Exclude(nbInsert));
    EXPECT_FALSE(nav->GetButton(nbInsert)->GetVisible());
    // The other buttons close up and share the width.
    const TNavButton* last = nav->GetButton(nbLast);
    EXPECT_EQ(nav->GetButton(nbDelete)->GetLeft(), last->GetLeft() + last->GetWidth());
    EXPECT_EQ(nav->GetButton(nbRefresh)->GetLeft() + nav->GetButton(nbRefresh)->GetWidth(), 300);
}

TEST_F(DBCtrlsTest, TextAndMemoFollowTheRecordAndTheMemoEdits) {
    auto* text = Place<TDBText>(10, 10, 120, 17, "NAME");
    auto* notes = Place<TDBMemo>(10, 40, 200, 60, "NOTES");
    Open();
    EXPECT_EQ(text->GetCaption(), "Ana");
    EXPECT_EQ(notes->GetText(), "primeira");
    Data->Next();
    EXPECT_EQ(text->GetCaption(), "Bia");
    EXPECT_EQ(notes->GetText(), "segunda");

    notes->SetFocus();
    TypeText(notes, "x");
    EXPECT_EQ(Data->GetState(), dsEdit);
    Data->Post();
    EXPECT_NE(Data->Stored(2, "NOTES").ToString().find('x'), std::string::npos);
}

// Over a text field a memo takes the field's size as its limit in
// characters, so what it shows is what the record gets; over a memo field,
// or with a limit of its own, it keeps none or that one.
TEST_F(DBCtrlsTest, AMemoOverATextFieldTakesItsSizeAsItsLimit) {
    auto* kids = Place<TDBMemo>(10, 40, 200, 60, "KIDS");   // a text field of 5
    Open();
    EXPECT_EQ(kids->GetMaxLength(), 5);
    kids->SetFocus();
    kids->SetSelStart(3);
    TypeText(kids, "😀ab");
    EXPECT_EQ(kids->GetText(), "Sim😀a");
    Data->Post();
    EXPECT_EQ(Data->Stored(1, "KIDS").ToString(), "Sim😀a");

    kids->SetDataField("NOTES");
    EXPECT_EQ(kids->GetMaxLength(), 0);
    kids->SetDataField("UF");
    EXPECT_EQ(kids->GetMaxLength(), 2);
    kids->SetMaxLength(40);
    kids->SetDataField("NAME");
    EXPECT_EQ(kids->GetMaxLength(), 40);
}

TEST_F(DBCtrlsTest, AnImageShowsJpegAndBitmapDataAndNothingForOtherBytes) {
    auto* photo = Place<TDBImage>(10, 10, 100, 80, "PHOTO");
    photo->SetStretch(true);
    Open();
    EXPECT_EQ(photo->GetPicture()->GetGraphic(), nullptr);   // a null field
    Data->Next();
    ASSERT_NE(dynamic_cast<TJPEGImage*>(photo->GetPicture()->GetGraphic()), nullptr);
    EXPECT_EQ(photo->GetPicture()->GetWidth(), 40);
    const QImage image = SaveGrab(photo, "db-image");
    EXPECT_GT(qRed(image.pixel(50, 40)), 150);   // stretched over the control
    EXPECT_LT(qGreen(image.pixel(50, 40)), 80);
    Data->Next();
    ASSERT_NE(dynamic_cast<TBitmap*>(photo->GetPicture()->GetGraphic()), nullptr);
    EXPECT_EQ(photo->GetPicture()->GetHeight(), 8);
    // A bitmap header that claims 4 GB shows nothing.
    Data->Edit();
    Data->FieldByName("PHOTO")->SetAsString(crafted::HugeFileSizeBmp());
    Data->Post();
    EXPECT_EQ(photo->GetPicture()->GetGraphic(), nullptr);
    Data->Next();
    EXPECT_EQ(photo->GetPicture()->GetGraphic(), nullptr);
}

// A JPEG record of more than 50 megapixels is shown at the largest of a
// half, a quarter or an eighth of its size within them: a file of 600
// kilobytes can claim 16384 x 16384, a gigabyte decoded whole. One of 24
// megapixels shows whole.
TEST_F(DBCtrlsTest, AnImageShowsAJpegOfMoreThan50MegapixelsScaledDown) {
    struct TCase {
        std::string Bytes;
        int Width, Height;
    };
    const TCase cases[] = {
        {crafted::Jpeg(8192, 8192, 160000), 4096, 4096},
        {crafted::Jpeg(16384, 4000, 140000), 8192, 2000},
        {crafted::Jpeg(6000, 4000, 60000), 6000, 4000},
    };
    auto* photo = Place<TDBImage>(10, 10, 100, 80, "PHOTO");
    Open();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Width);
        Data->Edit();
        Data->FieldByName("PHOTO")->SetAsString(c.Bytes);
        Data->Post();
        EXPECT_EQ(photo->GetPicture()->GetWidth(), c.Width);
        EXPECT_EQ(photo->GetPicture()->GetHeight(), c.Height);
    }
}

// A bitmap record of more than 50 megapixels, which cannot be read scaled
// down as a JPEG is, shows as no picture, read no further than its header,
// and stays stored as it was: run-length rows let a hundred bytes declare
// 8192 x 8192. One of 24 megapixels shows whole.
TEST_F(DBCtrlsTest, AnImageShowsNoBitmapOfMoreThan50Megapixels) {
    struct TCase {
        std::string Bytes;
        int Width;   // 0: no picture
    };
    const TCase cases[] = {
        {crafted::RunLengthBmp(8192, 8192), 0},
        {crafted::RunLengthBmp(6000, 4000), 6000},
    };
    auto* photo = Place<TDBImage>(10, 10, 100, 80, "PHOTO");
    Open();
    // Whether the record holding cases[i] shows as it says, stored as it was.
    const auto shows = [&](size_t i) {
        Data->Edit();
        Data->FieldByName("PHOTO")->SetAsString(cases[i].Bytes);
        Data->Post();
        TGraphic* graphic = photo->GetPicture()->GetGraphic();
        return (graphic ? graphic->GetWidth() : 0) == cases[i].Width &&
               Data->Stored(1, "PHOTO").ToString() == cases[i].Bytes;
    };
    // The one to refuse is read in a child, the other here (a forked child
    // waits forever for the threads of Qt's conversions).
    const int result = childprocess::Run(
        [&] {
            // The control's bound, whatever allocation limit Qt's readers have.
            QImageReader::setAllocationLimit(1024);
            return shows(0) ? 0 : 1;
        },
        60, size_t(1024) << 20);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(shows(1));
}

// A memo of two megabytes with no space in it (base64 data) shows whole in
// moments: laid out wrapping at word boundaries, each line looked for the
// end of its word over the whole rest of the text, for many minutes.
// A memo's text, given out with CR LF breaks, goes back with the breaks of
// the text it was shown: the lines left as they were at its start and at
// its end keep theirs, wherever lines were added, joined or removed
// between them, and a new break takes the kind most of the text's are.
TEST(KeepLineBreaks, LinesLeftAsTheyWereKeepTheirBreaks) {
    struct TCase {
        std::string Stored, Edited, Written;
    };
    const TCase cases[] = {
        {"", "", ""},
        {"", "a\r\nb", "a\r\nb"},
        {"a\nb\nc", "a\r\nb\r\nc", "a\nb\nc"},
        {"a\nb\nc", "a\r\nc", "a\nc"},
        {"a\nb\nc", "b\r\nc", "b\nc"},
        {"a\nb\nc", "abc", "abc"},
        {"a\nb\nc", "a\r\nx\r\ny\r\nc", "a\nx\ny\nc"},
        {"a\r\nb\nc\rd", "a\r\nB\r\nc\r\nd", "a\r\nB\nc\rd"},
        {"a\r\nb\nc\n", "a\r\nb\r\nc\r\nd\r\n", "a\r\nb\nc\nd\n"},
        {"a\r\nb\nc", "x\r\ny", "x\r\ny"},
        {"a\rb", "a\r\nb\r\n", "a\rb\r"},
        {"\n\n", "\r\n\r\n\r\n", "\n\n\n"},
        // A paragraph or line separator or a frame mark is a line break
        // the memo shows; a new break does not count them.
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\nd", "a\r\nB\r\nc\r\nd", "a\xE2\x80\xA8" "B\xE2\x80\xA9" "c\nd"},
        {"a\xEF\xB7\x90" "b\xEF\xB7\x91" "c", "a\r\nb\r\nc\r\nx", "a\xEF\xB7\x90" "b\xEF\xB7\x91" "c\r\nx"},
        {"a\xE2\x80", "a\xE2\x80", "a\xE2\x80"},
        {"a\xC2\xA0" "b", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Stored + " / " + c.Edited);
        EXPECT_EQ(KeepLineBreaks(c.Stored, c.Edited), c.Written);
    }
}

TEST_F(DBCtrlsTest, AMemoShowsALongTextWithoutSpaces) {
    const std::string data(2000000, 'x');
    AddRow(5, "Eva", "S", "F", "Sim", data.c_str(), Variant::Null(), "SP");
    auto* notes = Place<TDBMemo>(10, 10, 200, 80, "NOTES");
    Open();
    const int result = childprocess::Run(
        [&] {
            Data->Last();
            return notes->GetText() == data ? 0 : 1;
        },
        60);
    EXPECT_EQ(result, 0);
}

// A memo that showed a long text with no space goes on to a text of words
// in moments: the words' way of wrapping was set while the long text was
// still shown, which laid it out at word boundaries, for many minutes.
TEST_F(DBCtrlsTest, AMemoGoesFromALongTextWithoutSpacesToAnother) {
    const std::string data(2000000, 'x');
    AddRow(5, "Ivo", "S", "M", "Sim", "uma nota", Variant::Null(), "SP");
    AddRow(6, "Eva", "S", "F", "Sim", data.c_str(), Variant::Null(), "SP");
    auto* notes = Place<TDBMemo>(10, 10, 200, 80, "NOTES");
    Open();
    const int result = childprocess::Run(
        [&] {
            Data->Last();
            if (notes->GetText() != data) return 1;
            Data->Prior();
            return notes->GetText() == "uma nota" ? 0 : 2;
        },
        60);
    EXPECT_EQ(result, 0);
}

class DBLookupTest : public DBCtrlsTest {
protected:
    void SetUp() override {
        DBCtrlsTest::SetUp();
        States = new TMemDataSet(Form, {{"SIGLA", ftString, 2}, {"NOME", ftString, 30}});
        States->AddRow({Variant("SP"), Variant("São Paulo")});
        States->AddRow({Variant("MG"), Variant("Minas Gerais")});
        States->AddRow({Variant("RJ"), Variant("Rio de Janeiro")});
        StateSource = new TDataSource(Form);
        StateSource->SetDataSet(States);
    }
    TMemDataSet* States = nullptr;
    TDataSource* StateSource = nullptr;
};

TEST_F(DBLookupTest, ALookupComboShowsTheListTextAndStoresTheKey) {
    auto* uf = Place<TDBLookupComboBox>(10, 10, 150, 21, "UF");
    uf->SetListSource(StateSource);
    uf->SetKeyField("SIGLA");
    uf->SetListField("NOME");
    States->Open();
    Open();
    EXPECT_EQ(uf->GetItems()->GetCount(), 3);
    EXPECT_EQ(uf->GetDisplayText(), "Minas Gerais");
    Data->Next();
    EXPECT_EQ(uf->GetDisplayText(), "São Paulo");

    uf->SetItemIndex(2);
    uf->Perform(CN_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), 0);
    EXPECT_EQ(Data->GetState(), dsEdit);
    EXPECT_EQ(Field("UF")->GetAsString(), "RJ");
    Data->Post();
    EXPECT_EQ(Data->Stored(2, "UF").ToString(), "RJ");
    EXPECT_EQ(States->GetRecNo(), 1);   // the list dataset stays where it was
}

// Keys apart only beyond the digits their texts show (doubles past 15
// digits, a 64-bit key against the Value of a wide decimal, which is a
// double carrying its digits) each show their own item, never a
// neighbour's or none.
TEST_F(DBLookupTest, EachKeyShowsItsOwnItemToTheLastDigit) {
    const struct {
        TFieldType Type;
        Variant Low, High, Shown;
        const char* Item;
    } cases[] = {
        {ftFloat, Variant(9007199254740992.0), Variant(9007199254740994.0), Variant(9007199254740994.0), "high"},
        {ftFloat, Variant(0.1), Variant(0.10000000000000002), Variant(0.10000000000000002), "high"},
        {ftFloat, Variant(0.1), Variant(0.10000000000000002), Variant(0.1), "low"},
        {ftLargeint, Variant(9223372036854775806LL), Variant(9223372036854775807LL),
         Variant::FromWideDecimal(9223372036854775807.0, "9223372036854775807"), "high"},
        {ftLargeint, Variant(9007199254740992LL), Variant(9007199254740993LL),
         Variant::FromWideDecimal(9007199254740992.0, "9007199254740993"), "high"},
        {ftLargeint, Variant(9007199254740992LL), Variant(9007199254740993LL),
         Variant::FromWideDecimal(9007199254740992.0, "9007199254740992"), "low"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shown.ToString() + " " + c.Item);
        auto* list = new TMemDataSet(Form, {{"K", c.Type, 0}, {"NOME", ftString, 10}});
        list->AddRow({c.Low, Variant("low")});
        list->AddRow({c.High, Variant("high")});
        auto* source = new TDataSource(Form);
        source->SetDataSet(list);
        auto* combo = Place<TDBLookupComboBox>(10, 10, 150, 21, "UF");
        combo->SetListSource(source);
        combo->SetKeyField("K");
        combo->SetListField("NOME");
        list->Open();
        combo->SetKeyValue(c.Shown);
        EXPECT_EQ(combo->GetDisplayText(), c.Item);
    }
}

TEST_F(DBLookupTest, AFormOfDataControlsRenders) {
    Form->SetCaption("Controles de dados");
    auto* name = Place<TDBEdit>(10, 10, 140, 21, "NAME");
    auto* flag = Place<TDBCheckBox>(160, 12, 120, 17, "FLAG");
    flag->SetCaption("Marcado");
    flag->SetValueChecked("S");
    flag->SetValueUnchecked("N");
    auto* sex = Place<TDBRadioGroup>(10, 40, 140, 60, "SEX");
    sex->SetCaption("Sexo ");
    sex->GetItems()->SetText("&Masculino\n&Feminino");
    sex->GetValues()->SetText("M\nF");
    auto* notes = Place<TDBMemo>(160, 40, 150, 60, "NOTES");
    auto* text = Place<TDBText>(330, 12, 100, 17, "NAME");
    auto* photo = Place<TDBImage>(330, 40, 80, 60, "PHOTO");
    photo->SetStretch(true);
    auto* uf = Place<TDBLookupComboBox>(10, 110, 140, 21, "UF");
    uf->SetListSource(StateSource);
    uf->SetKeyField("SIGLA");
    uf->SetListField("NOME");
    auto* nav = new TDBNavigator(Form);
    nav->SetParent(Form);
    nav->SetBounds(160, 110, 250, 25);
    nav->SetDataSource(Source);
    auto* grid = new TDBGrid(Form);
    grid->SetParent(Form);
    grid->SetBounds(10, 145, 490, 190);
    grid->SetDataSource(Source);
    States->Open();
    Open();
    Data->Next();

    const QImage image = SaveGrab(Form, "db-controls-form");
    EXPECT_EQ(name->GetText(), "Bia");
    EXPECT_EQ(text->GetCaption(), "Bia");
    EXPECT_FALSE(flag->GetChecked());
    EXPECT_EQ(sex->GetItemIndex(), 1);
    EXPECT_EQ(notes->GetText(), "segunda");
    EXPECT_EQ(uf->GetDisplayText(), "São Paulo");
    EXPECT_FALSE(image.isNull());
}

// A navigator's buttons are drawn from pictures kept per look: after each
// change of what they look like they show what drawing them anew shows (an
// image of another pixel format is drawn on directly).
TEST_F(DBCtrlsTest, NavigatorButtonsDrawnFromKeptPicturesFollowTheirLook) {
    auto* nav = new TDBNavigator(Form);
    nav->SetParent(Form);
    nav->SetBounds(10, 10, 250, 25);
    nav->SetDataSource(Source);
    Open();
    struct TStep {
        const char* What;
        std::function<void()> Change;
    };
    const TStep steps[] = {
        {"on the first record", [] {}},
        {"on the last record", [&] { Data->Last(); }},
        {"flat", [&] { nav->SetFlat(true); }},
        {"of another size", [&] { nav->SetBounds(10, 10, 180, 31); }},
        {"raised again", [&] { nav->SetFlat(false); }},
        {"with the dataset closed", [&] { Data->Close(); }},
    };
    QImage first;
    for (const TStep& step : steps) {
        step.Change();
        Application->ProcessMessages();
        const QImage kept = nav->GrabImage().convertToFormat(QImage::Format_RGB32);
        QImage direct(kept.size(), QImage::Format_ARGB32);
        direct.fill(Qt::black);
        nav->GetWidget()->render(&direct);
        EXPECT_TRUE(kept == direct.convertToFormat(QImage::Format_RGB32)) << step.What;
        if (first.isNull()) first = kept;
        else EXPECT_FALSE(kept == first) << step.What << " looks as on the first record";
    }
    EXPECT_GT(TNavButton::KeptPictures(), 0);
}

}   // namespace
