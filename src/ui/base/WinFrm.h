#pragma once

#include "base/aFrm.h"

// The base of the program's modeless windows: above other windows, gone once closed.
class TWinFrm : public TaFrm {
    Q_OBJECT
public:
    explicit TWinFrm(QWidget* parent = nullptr);
};
