// The band-type chooser shown when a band is inserted.
#pragma once

#include <vector>

#include "gui/Forms.h"
#include "gui/StdCtrls.h"
#include "report/RP_Class.h"

class TrpBandTypesForm : public TForm {
public:
    explicit TrpBandTypesForm(TComponent* owner);
    TGroupBox* GroupBox1;
    TButton* Button1;
    TButton* Button2;
    // One radio button per band type 0..20, tagged with the type.
    std::vector<TRadioButton*> Buttons;
    TrpBandType BandType = btReportTitle;
};

// Types that may stand on a page several times.
bool rpBandTypeRepeats(TrpBandType type);
// Shows the chooser for the current page; true with the chosen type on OK.
bool rpChooseBandType(TrpBandType& type);
