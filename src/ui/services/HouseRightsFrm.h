#pragma once

#include "services/HouseRights.h"
#include "base/ADlgFrm.h"

#include <memory>

class QListWidget;
class QRadioButton;

// Which warehouses each operator may write bills for. Edits stay in the set until OK.
class THouseRightsFrm : public TADlgFrm {
    Q_OBJECT
public:
    explicit THouseRightsFrm(QWidget* parent = nullptr);
    ~THouseRightsFrm() override;

    THouseRightSet* Rights() const { return m_rights.get(); }

    QListWidget* lstOperators;
    QRadioButton* rbNoLimit;
    QRadioButton* rbLimit;
    QListWidget* lstHouses;

public slots:
    void accept() override;

private:
    void operatorChanged();
    void storeChecks();
    void limitChanged();

    std::unique_ptr<THouseRightSet> m_rights;
    QString m_shownLoginId;   // whose checks the house list shows
};

// The menu command: right 30, then "请先设置操作员." or "请先设置仓库." when there is nothing to
// limit, else the window, modal.
void OpenHouseRightsFrm(QWidget* parent = nullptr);
