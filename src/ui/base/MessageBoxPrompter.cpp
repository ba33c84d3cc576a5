/*
 * Shows the program's prompts as modal message boxes, with caption, icon and button texts chosen
 * by prompt kind. Prompt hands calls from other threads to the application thread and waits for
 * the answer. Choose offers free choices plus 取消. TPromptCaption keeps one static caption: each
 * instance saves the caption in force, replaces it, and restores it when destroyed. m_asker
 * records the window that was active when the last box opened, and FocusField tries that window
 * first.
 */
#include "base/MessageBoxPrompter.h"

#include "base/FrmCommon.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QPushButton>

QString TMessageBoxPrompter::Caption(TPromptKind kind)
{
    switch (kind) {
    case TPromptKind::Info:    return QStringLiteral("信息");
    case TPromptKind::Warning: return QStringLiteral("警告");
    case TPromptKind::Confirm: return QStringLiteral("确认");
    case TPromptKind::Error:   return QStringLiteral("错误");
    }
    // Reached only for a value outside the enum; the caption is then empty.
    return {};
}

namespace {

QString& captionInForce()
{
    static QString caption;
    return caption;
}

} // namespace

// Nested instances unwind as their scopes end. Example: outer "A", then inner "B"; when B is
// destroyed, "A" is in force again, and when A is destroyed, the empty caption returns.
TPromptCaption::TPromptCaption(const QString& caption) : m_previous(captionInForce()) { captionInForce() = caption; }
TPromptCaption::~TPromptCaption() { captionInForce() = m_previous; }
QString TPromptCaption::Current() { return captionInForce(); }

namespace {

QMessageBox::Icon IconOf(TPromptKind kind)
{
    switch (kind) {
    case TPromptKind::Info:    return QMessageBox::Information;
    case TPromptKind::Warning: return QMessageBox::Warning;
    case TPromptKind::Confirm: return QMessageBox::Question;
    case TPromptKind::Error:   return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

} // namespace

bool TMessageBoxPrompter::Prompt(TPromptKind kind, const QString& text, TPromptButtons buttons)
{
    // core work running in a worker thread (a carry-forward) asks through the window thread
    if (QThread::currentThread() != qApp->thread()) {
        bool answer = false;
        // BlockingQueuedConnection makes this thread wait until the lambda has run on the
        // application thread, so the captured references to `answer` and the arguments stay valid.
        QMetaObject::invokeMethod(qApp, [&] { answer = Prompt(kind, text, buttons); }, Qt::BlockingQueuedConnection);
        return answer;
    }
    // Parent on the active window so the box centres over it and blocks it.
    m_asker = QApplication::activeWindow();
    // A caption set by a live TPromptCaption wins over the kind's own caption.
    const QString caption = TPromptCaption::Current().isEmpty() ? Caption(kind) : TPromptCaption::Current();
    QMessageBox box(IconOf(kind), caption, text, QMessageBox::NoButton, m_asker.data());
    box.setWindowModality(Qt::ApplicationModal);

    // Our own button texts: the Qt translations may be missing, and the mnemonics are fixed.
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    switch (buttons) {
    case TPromptButtons::Ok:
        yes = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        // With only 确定, Escape also presses it, so closing the box still reports true.
        box.setEscapeButton(yes);
        break;
    case TPromptButtons::OkCancel:
        yes = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        no = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        break;
    case TPromptButtons::YesNo:
        yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
        break;
    case TPromptButtons::RetryCancel:
        yes = box.addButton(QStringLiteral("重试(&R)"), QMessageBox::AcceptRole);
        no = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        break;
    }
    box.setDefaultButton(yes);
    // Escape, or closing the box, counts as the "no" button, so those answers return false.
    if (no)
        box.setEscapeButton(no);

    box.exec();
    return box.clickedButton() == yes;
}

int TMessageBoxPrompter::Choose(const QString& text, const QStringList& choices)
{
    m_asker = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Question, Caption(TPromptKind::Confirm), text, QMessageBox::NoButton, m_asker.data());
    box.setWindowModality(Qt::ApplicationModal);
    QList<QPushButton*> buttons;
    for (const QString& choice : choices)
        buttons << box.addButton(choice, QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    if (!buttons.isEmpty())
        box.setDefaultButton(buttons.first());
    box.setEscapeButton(cancel);
    box.exec();
    // indexOf gives -1 for 取消 or Escape, otherwise the choice's position; with choices {"A", "B"},
    // clicking B returns 1.
    return int(buttons.indexOf(box.clickedButton()));
}

void TMessageBoxPrompter::FocusField(const QString& fieldName)
{
    // the message came first: the window it was shown over is the one whose field was meant
    for (QWidget* w : {m_asker.data(), QApplication::activeWindow()}) {
        if (auto* frm = dynamic_cast<TFrmCommon*>(w); frm && frm->FocusField(fieldName))
            return;
    }
}
