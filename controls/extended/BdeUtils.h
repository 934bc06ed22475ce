// TDBLocate: the locate object every lookup search uses once
// RegisterDBLocate has run. Over the record-set framework's datasets it
// checks the lookup value against the field's type first (a value that
// cannot be one of the field's values is not found) and searches every
// field kind, calculated and lookup fields included, with the dataset's own
// locate.
#pragma once

#include "controls/extended/DBUtils.h"

class TDBLocate : public TLocateObject {
protected:
    // Raises when the lookup value cannot be a value of the field.
    void ValidateFieldType(TField* field) override;
    bool CanUseLocate() override { return true; }
};

// Makes TDBLocate the kind of locate object CreateLocateObject makes (done
// once at start-up).
void RegisterDBLocate();
