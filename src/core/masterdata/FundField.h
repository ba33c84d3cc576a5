#pragma once

#include "data/Field.h"

// An amount of master data and bills: thousands separators, two decimals.
class TFundField : public TFloatField {
public:
    TFundField() { DisplayFormat = QStringLiteral("#,0.00"); }
};
