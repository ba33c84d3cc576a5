/*
 * Edits a pick-list set (the process-wide one unless another is given) through a list of names and
 * one memo. The memo holds the list at m_shown. storeMemo writes it back into the set when the row
 * changes, when the memo loses focus and on OK. Only ok calls SaveAll; reject calls Reset, so the
 * set drops whatever was not saved.
 */
#include "services/PickListFrm.h"

#include "services/Captions.h"
#include "services/Options.h"
#include "base/ActionGuard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPickListFrm::TPickListFrm(QWidget* parent, TPickListSet* lists)
    : QDialog(parent), TFrmCommon(this), m_lists(lists ? lists : &PickLists())
{
    setObjectName(QStringLiteral("PickListFrm"));
    setWindowTitle(QStringLiteral("选项"));

    LstLists = new QListWidget(this);
    LstLists->setObjectName(QStringLiteral("LstLists"));
    // The row number is the index used with GetList and SetList: row 0 units, row 1 special
    // characters, then the four ware captions.
    LstLists->addItems({QStringLiteral("计量单位"), QStringLiteral("特殊字符"), CaptionOf(CaptionKey::WareName), CaptionOf(CaptionKey::WarePartNo), CaptionOf(CaptionKey::WareBrand),
                        CaptionOf(CaptionKey::WarePackage)});
    LstLists->setMaximumWidth(140);
    MemList = new QPlainTextEdit(this);
    MemList->setObjectName(QStringLiteral("MemList"));
    MemList->setPlaceholderText(QStringLiteral("一行一个，请勿空行。"));
    MemList->setToolTip(QStringLiteral("一行一个，请勿空行。"));
    MemList->installEventFilter(this);

    BtnOk = new QPushButton(QStringLiteral("确定(&O)"), this);
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("取消"), this);
    connect(BtnOk, &QPushButton::clicked, this, [this] { RunAction([this] { ok(); }); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* body = new QHBoxLayout;
    body->addWidget(LstLists);
    body->addWidget(MemList, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto* root = new QVBoxLayout(this);
    root->addLayout(body);
    root->addLayout(buttons);
    resize(460, 320);

    // The set is sized before showList(0) reads list 0.
    m_lists->SetCount(PickListCount);
    LstLists->setCurrentRow(0);
    showList(0);
    // Connected only after row 0 is set and shown, so the start does not pass through storeMemo.
    // storeMemo runs before showList, while m_shown still names the list the memo text belongs to.
    connect(LstLists, &QListWidget::currentRowChanged, this, [this](int row) {
        RunAction([this, row] {
            storeMemo();
            showList(row);
        });
    });
}

bool TPickListFrm::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the memo, for example by clicking OK or another row, stores the text; the event is
    // still passed on.
    if (watched == MemList && event->type() == QEvent::FocusOut)
        RunAction([this] { storeMemo(); });
    return QDialog::eventFilter(watched, event);
}

void TPickListFrm::showList(int index)
{
    m_shown = index;
    // A negative index, which currentRowChanged sends when no row is current, shows an empty memo.
    // storeMemo then skips it.
    MemList->setPlainText(index >= 0 ? m_lists->GetList(index) : QString());
}

void TPickListFrm::storeMemo()
{
    if (m_shown < 0)
        return;
    const QString text = MemList->toPlainText();
    // Unchanged text is not written back.
    if (text != m_lists->GetList(m_shown))
        m_lists->SetList(m_shown, text);
}

void TPickListFrm::ok()
{
    storeMemo();
    m_lists->SaveAll();
    accept();
}

void TPickListFrm::reject()
{
    // the set outlives the window: unsaved edits must not show up the next time
    RunAction([this] { m_lists->Reset(); });
    QDialog::reject();
}
