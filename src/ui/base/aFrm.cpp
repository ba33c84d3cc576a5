/*
 * Always adds Qt::Window to the given flags, then attaches TFrmCommon.
 */
#include "base/aFrm.h"

TaFrm::TaFrm(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags | Qt::Window), TFrmCommon(this) {}
