/*
 * Makes each modeless window delete itself once closed.
 */
#include "base/WinFrm.h"

TWinFrm::TWinFrm(QWidget* parent) : TaFrm(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
}
