#pragma once

#include "base/aFrm.h"

// The base of the program's modeless windows: an ordinary window owned by the one that opened it
// (so the dialogs it opens come in front of it), gone once closed.
class TWinFrm : public TaFrm {
    Q_OBJECT
public:
    explicit TWinFrm(QWidget* parent = nullptr);
};
