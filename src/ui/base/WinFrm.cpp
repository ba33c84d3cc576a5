#include "base/WinFrm.h"

TWinFrm::TWinFrm(QWidget* parent) : TaFrm(parent, Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
}
