#pragma once

#include "base/aFrm.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TPeriodWhere;
class TWareClassTree;
class TWarePickGrid;
class TWareWhere;

// The ware picker that stays beside a report window: class tree and search text combine to narrow
// the wares; Enter or a double click writes the chosen ware into the attached criteria and hides
// the picker, which keeps its class, item and text for the next time.
class TWarePickerFrm : public TaFrm {
    Q_OBJECT
public:
    explicit TWarePickerFrm(QWidget* parent = nullptr);
    ~TWarePickerFrm() override;

    // The criteria the choice is written into; null for none.
    void Attach(TPeriodWhere* criteria) { m_criteria = criteria; }
    TPeriodWhere* Criteria() const { return m_criteria; }

    // Narrows the wares by the selected class and, when given, the search text.
    void ApplySearch();
    // Writes the current ware into the criteria and hides; nothing without criteria or wares.
    virtual void Choose();

    TWareClassTree* Tree;
    TWarePickGrid* Grid;
    QRadioButton* RadioButton1;
    QCheckBox* CheckBox1;
    QPushButton* btnMenu1;
    QWidget* Panel2;
    QComboBox* cmbItem1;
    QLineEdit* edtValue1;
    QLabel* lblHint;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether the picker serves a window now: then it sits at the bottom of the screen.
    virtual bool Bound() const { return m_criteria != nullptr; }

    QHBoxLayout* SourceRow;   // 货品资料, 高级搜索 and 其它

private:
    std::unique_ptr<TWareWhere> m_where;
    TPeriodWhere* m_criteria = nullptr;
};
