/*
 * Builds the fixed-size frameless start-up window. The top strip shows splash.jpg from the home
 * folder, or the product title and edition in bold white text when the picture is missing or
 * cannot be loaded. Below it sits one small grey status line. ShowHint replaces that line or adds
 * a dot to it and repaints it at once. Hint reads the line back, and HasPicture tells which kind
 * of strip was built.
 */
#include "SplashFrm.h"

#include "base/Home.h"
#include "base/Product.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

TSplashFrm::TSplashFrm(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("SplashFrm"));
    setFixedSize(386, 271);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x1f, 0x3a, 0x5f));
    setPalette(pal);

    m_picture = new QLabel(this);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFixedHeight(230);
    const QString file = HomeFile(QStringLiteral("splash.jpg"));
    QPixmap pix;
    // A file that exists but fails to load, for example a damaged one, also falls through to the
    // text branch.
    if (QFileInfo::exists(file) && pix.load(file)) {
        // The picture is scaled to cover the whole 386×230 area. For example, an 800×400 image
        // takes the larger factor, max(0.4825, 0.575) = 0.575, and becomes 460×230. The centred
        // label then shows only the middle of its width.
        m_picture->setPixmap(pix.scaled(386, 230, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        m_hasPicture = true;
    } else {
        // without a picture the strip shows the product title
        m_picture->setText(ProductTitle + QStringLiteral("\n") + ProductEdition);
        QFont f = m_picture->font();
        f.setPixelSize(22);
        f.setBold(true);
        m_picture->setFont(f);
        QPalette lp = m_picture->palette();
        lp.setColor(QPalette::WindowText, Qt::white);
        m_picture->setPalette(lp);
    }

    m_hint = new QLabel(QStringLiteral("正在创建数据连接..."), this);
    QFont hf = m_hint->font();
    hf.setPixelSize(12);
    m_hint->setFont(hf);
    QPalette hp = m_hint->palette();
    hp.setColor(QPalette::WindowText, QColor(0xC0, 0xC0, 0xC0));
    m_hint->setPalette(hp);

    auto* layout = new QVBoxLayout(this);
    // There is no top margin, so the strip starts at the window's top edge.
    layout->setContentsMargins(8, 0, 8, 8);
    layout->addWidget(m_picture);
    // The stretch pushes the status line down to the bottom edge.
    layout->addStretch();
    layout->addWidget(m_hint);

    // The window is centred in the primary screen's work area. With no screen, the window stays
    // wherever Qt places it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TSplashFrm::ShowHint(const QString& text)
{
    m_hint->setText(text.isEmpty() ? m_hint->text() + u'.' : text);
    m_hint->repaint();
}

QString TSplashFrm::Hint() const { return m_hint->text(); }
