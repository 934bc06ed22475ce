// Combo boxes bound to one field: TCustomDBComboBox shows and writes the
// field's text; TXcDBComboBox can keep a second list Values parallel to the
// shown Items, so that the field stores the Values entry of the chosen
// position while the user sees the Items entry.
#pragma once

#include <string>

#include "db/DB.h"
#include "gui/StdCtrls.h"

class TCustomDBComboBox : public TCustomComboBox {
public:
    explicit TCustomDBComboBox(TComponent* owner);
    ~TCustomDBComboBox() override;

    TDataSource* GetDataSource() const { return FDataLink->GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const { return FDataLink->GetFieldName(); }
    void SetDataField(const std::string& value) { FDataLink->SetFieldName(value); }
    bool GetReadOnly() const { return FDataLink->GetReadOnly(); }
    void SetReadOnly(bool value) { FDataLink->SetReadOnly(value); }
    TField* GetField() const { return FDataLink->GetField(); }
    TFieldDataLink* GetDataLink() const { return FDataLink; }
    void SetItems(TStrings* value);

    // The text the field gets from the box, and the box's text for a field text.
    virtual std::string GetComboText();
    virtual void SetComboText(const std::string& value);
    // The field's text as the box shows it.
    virtual std::string GetFieldText();

protected:
    void HandleDataChange();
    void HandleUpdateData();
    void HandleEditingChange();
    void SyncEditReadOnly();
    // Puts the record in edit state for a change the box has already shown.
    bool EditKeepingText();
    // The field's edit text. A field edited as bytes (FieldEditedAsBytes)
    // gives its bytes where they are text of one line within the box's
    // limit, and its kind's name otherwise: kept is then true, and the box
    // takes no change over them and writes nothing back. A text holding a
    // zero byte is kept so too.
    std::string FieldEditText(bool& kept);
    // Asks the link to edit, refused over bytes the box keeps.
    bool EditField();

    void InitWidget() override;
    void Loaded() override;
    void Change() override;
    void Click() override;
    void DropDown() override;
    void CloseUp() override;
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void CMExit(TMessage& message) override;
    void Dispatch(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;

    TFieldDataLink* FDataLink;
    bool FEditing = false;
    // The box shows the kind of bytes that are no text it edits: it takes
    // no change and writes nothing back.
    bool FBytesKept = false;
    int FFieldLimit = 0;   // the limit taken from the field, 0 when none
};

class TXcDBComboBox : public TCustomDBComboBox {
public:
    explicit TXcDBComboBox(TComponent* owner);
    ~TXcDBComboBox() override;

    TStrings* GetValues() const { return FValues; }
    void SetValues(TStrings* value) { FValues->Assign(value); }
    bool GetEnableValues() const { return FEnableValues; }
    void SetEnableValues(bool value);
    // csDropDown and csSimple become csDropDownList while EnableValues is on.
    void SetStyle(TComboBoxStyle value);

    std::string GetComboText() override;
    void SetComboText(const std::string& value) override;
    std::string GetFieldText() override;

private:
    TStringList* FValues;
    bool FEnableValues = false;
};
