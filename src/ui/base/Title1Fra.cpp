/*
 * Lays out the fixed-height white title strip: a 32-pixel picture at the left and the bold
 * 16-pixel title filling the rest of the width.
 */
#include "base/Title1Fra.h"

#include "base/Pictures.h"

#include <QHBoxLayout>
#include <QLabel>

TTitle1Fra::TTitle1Fra(QWidget* owner, const QString& title) : QFrame(owner)
{
    setObjectName(QStringLiteral("Title1Fra"));
    // The strip is fixed at 50 pixels high but expands in width, so the parent's vertical layout
    // never gives it extra height.
    setFixedHeight(50);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);   // readable on white under any desktop palette
    setPalette(pal);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(BoxesPicture(32));
    LblTitle1 = new QLabel(title, this);
    LblTitle1->setObjectName(QStringLiteral("LblTitle1"));
    QFont bold = LblTitle1->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    LblTitle1->setFont(bold);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->addWidget(Image1);
    layout->addWidget(LblTitle1, 1);
}
