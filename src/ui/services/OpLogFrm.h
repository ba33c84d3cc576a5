#pragma once

#include "base/TblFrm.h"

#include <memory>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TOpLogSet;
class TznDBGrid;

// 操作日志: who changed what and when. Criteria over dates, operator, action, object kind and
// text; the newest entries first in the program's grid, a page at a time ("更多"); the entry's
// fields as 字段 / 原值 / 新值 below; Enter or a double click on a bill's entry opens the bill
// while it is still stored; printing through the templates and export through the grid's menu.
class TOpLogFrm : public TTblFrm {
    Q_OBJECT
public:
    explicit TOpLogFrm(QWidget* parent = nullptr);
    ~TOpLogFrm() override;

    TOpLogSet& LogSet() const { return *m_set; }

    QDateEdit* DtFrom;
    QDateEdit* DtTo;
    QComboBox* CmbOperator;
    QComboBox* CmbAction;
    QComboBox* CmbKind;
    QLineEdit* EdtText;
    QPushButton* BtnQuery;
    QPushButton* BtnMore;
    QPushButton* BtnFunc;
    TznDBGrid* DBGrid;
    QTableWidget* Detail;

    void QueryClick();
    void MoreClick();
    void PrintClick();
    // Opens the bill of the current entry; says so when it is no longer stored.
    void ViewBillClick();

private:
    void showDetail();
    void showCount();

    std::unique_ptr<TOpLogSet> m_set;
};

// Checks the right to see the log (a refusal ends the action after its message), then opens the
// window with today's entries.
TOpLogFrm* OpenOpLog(QWidget* owner);
