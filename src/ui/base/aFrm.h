#pragma once

#include "base/FrmCommon.h"

#include <QWidget>

// The base of the program's plain windows: the program's font, F1 for help, and resizing by the
// edges when the window is shown without a border.
class TaFrm : public QWidget, public TFrmCommon {
    Q_OBJECT
public:
    explicit TaFrm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
};
