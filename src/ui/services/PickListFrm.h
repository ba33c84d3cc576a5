#pragma once

#include "base/FrmCommon.h"

#include <QDialog>

class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TPickListSet;

// "选项": the pick lists offered in the ware editor, one entry a line. Edits stay in the set
// until OK writes them all; Cancel throws them away.
class TPickListFrm : public QDialog, public TFrmCommon {
    Q_OBJECT
public:
    // Works on `lists` (the process-wide pick lists unless given); makes sure all six exist.
    explicit TPickListFrm(QWidget* parent = nullptr, TPickListSet* lists = nullptr);

    QListWidget* LstLists;
    QPlainTextEdit* MemList;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showList(int index);
    void storeMemo();
    void ok();

    TPickListSet* m_lists;
    int m_shown = -1;   // list the memo holds
};
