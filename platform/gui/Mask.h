// The masked edit. A mask is "mask;save literals;blank", for example
// "!99/99/0000;1;_": 0 a digit, 9 an optional digit, L a letter, l an
// optional letter, A a letter or digit, a an optional one, C any character,
// c an optional one, # an optional digit or sign, > and < upper and lower
// case, \ a literal next character, / and : the date and time separators,
// _ a blank; a leading ! is accepted. With "1" the text keeps the literals.
#pragma once

#include <string>
#include <vector>

#include "gui/StdCtrls.h"

QV_DECLARE_EXCEPTION(EDBEditError, Exception);

// A mask taken apart.
struct TEditMaskInfo {
    std::string QtMask;            // the Qt input mask, blank character included
    std::vector<bool> Literal;     // per shown position: a literal
    bool SaveLiterals = true;
    char Blank = '_';
};
TEditMaskInfo ParseEditMask(const std::string& mask);

class TCustomMaskEdit : public TCustomEdit {
public:
    explicit TCustomMaskEdit(TComponent* owner);
    const std::string& GetEditMask() const { return FEditMask; }
    void SetEditMask(const std::string& value);
    bool IsMasked() const { return !FEditMask.empty(); }
    // The text as shown, blanks included.
    std::string GetEditText();
    void SetEditText(const std::string& value);
    // Raises EDBEditError when a required position is blank.
    virtual void ValidateEdit();

protected:
    void InitWidget() override;
    std::string GetWidgetText() override;
    void SetWidgetText(const std::string& text) override;
    void CMExit(TMessage& message) override;
    void DoEnter() override;

private:
    // Coming back after a refused value: the caret stays where it is.
    bool FReEnter = false;
    std::string FEditMask;
    TEditMaskInfo FMask;
};

class TMaskEdit : public TCustomMaskEdit {
public:
    using TCustomMaskEdit::TCustomMaskEdit;
};
