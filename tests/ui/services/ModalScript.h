#pragma once

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// Drives modal dialogs opened with exec(): each time a modal dialog is shown, the next step runs
// inside its event loop. A dialog shown with no step left is cancelled and fails the test, and so
// is a dialog whose step failed, so a surprise never hangs the run. Progress boxes are left
// alone: they appear only when the work takes long (a loaded machine), close by themselves and
// are no step of the script.
class TModalScript : public QObject {
public:
    using Step = std::function<void(QDialog&)>;

    TModalScript() { qApp->installEventFilter(this); }
    ~TModalScript() override
    {
        qApp->removeEventFilter(this);
        EXPECT_TRUE(Steps.isEmpty()) << Steps.size() << " modal step(s) never ran";
    }

    TModalScript& Then(Step step)
    {
        Steps.append(std::move(step));
        return *this;
    }

    QList<Step> Steps;
    int Shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && dialog->isModal() && !qobject_cast<QProgressDialog*>(dialog)) {
                ++Shown;
                QPointer<QDialog> guard(dialog);
                QTimer::singleShot(0, dialog, [this, guard] {
                    if (!guard)
                        return;
                    if (Steps.isEmpty()) {
                        ADD_FAILURE() << "unexpected modal dialog " << guard->objectName().toStdString();
                        guard->reject();
                        return;
                    }
                    Step step = Steps.takeFirst();
                    const bool failedBefore = testing::Test::HasFailure();
                    step(*guard);
                    // a step stopped by a failed assertion must not leave its dialog hanging the run
                    if (!failedBefore && testing::Test::HasFailure() && guard && guard->isVisible())
                        guard->reject();
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }
};
