/*
 * Offers the band types as radio buttons and hands the chosen one back through rpChooseBandType. A
 * type that may not repeat is disabled once rpBandExists reports it.
 */
#include "report/designer/RP_DCtrl.h"
#include "report/designer/RP_BTyp.h"

#include <memory>

#include "report/designer/RP_DPage.h"

bool rpBandTypeRepeats(TrpBandType type)
{
    // The range test relies on the enum order: a type added between these bounds becomes
    // repeatable.
    return (type >= btMasterHeader && type <= btSubDetailFooter) || type == btGroupHeader || type == btGroupFooter;
}

TrpBandTypesForm::TrpBandTypesForm(TComponent* owner) : TForm(owner)
{
    SetName("rpBandTypesForm");
    SetCaption("Insert new band");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientWidth(340);
    SetClientHeight(300);
    GroupBox1 = new TGroupBox(this);
    GroupBox1->SetParent(this);
    GroupBox1->SetCaption("Band type");
    GroupBox1->SetBounds(8, 4, 244, 240);
    bool chosen = false;
    for (int t = 0; t <= btCrossFooter; ++t) {
        auto* b = new TRadioButton(this);
        b->SetParent(GroupBox1);
        b->SetCaption(rpBandNames[t]);
        b->Tag = t;
        // Type 10 ends the left column at 220; type 11 starts the right one at 11 * 20 - 200 = 20,
        // level with type 0.
        if (t <= 10)
            b->SetBounds(8, t * 20 + 20, 118, 17);
        else
            b->SetBounds(130, t * 20 - 200, 110, 17);
        const auto type = static_cast<TrpBandType>(t);
        b->SetEnabled(rpBandTypeRepeats(type) || !rpBandExists(type));
        // Preselects the first enabled type, so OK without a click still yields an allowed one.
        if (b->GetEnabled() && !chosen) {
            b->SetChecked(true);
            BandType = type;
            chosen = true;
        }
        b->OnClick = [this, type](TObject*) { BandType = type; };
        Buttons.push_back(b);
    }
    rpOkCancel(this, Button1, Button2, 260, 10, true);
}

bool rpChooseBandType(TrpBandType& type)
{
    std::unique_ptr<TrpBandTypesForm> form(new TrpBandTypesForm(nullptr));
    // On cancel the caller's type keeps its value.
    if (form->ShowModal() != mrOk) return false;
    type = form->BandType;
    return true;
}
