// TDBRadioButton: a radio button bound to one field. It shows itself checked
// when the field's text equals its Value, and a click stores Value in the
// field; several buttons on one parent edit one field as a choice.
#pragma once

#include <string>

#include "db/DB.h"
#include "gui/StdCtrls.h"

class TDBRadioButton : public TRadioButton {
public:
    explicit TDBRadioButton(TComponent* owner);
    ~TDBRadioButton() override;

    TDataSource* GetDataSource() const { return FDataLink->GetDataSource(); }
    void SetDataSource(TDataSource* value);
    const std::string& GetDataField() const { return FDataLink->GetFieldName(); }
    void SetDataField(const std::string& value) { FDataLink->SetFieldName(value); }
    bool GetReadOnly() const { return FDataLink->GetReadOnly(); }
    // Passed on to every TDBRadioButton of the same parent.
    void SetReadOnly(bool value);
    const std::string& GetValue() const { return FValue; }
    void SetValue(const std::string& value);
    TFieldDataLink* GetDataLink() const { return FDataLink; }

protected:
    void HandleDataChange();
    void Click() override;
    void CNCommand(TMessage& message) override;
    void CMExit(TMessage& message) override;
    void Dispatch(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    TFieldDataLink* FDataLink;
    std::string FValue;
};
