#pragma once

#include "services/Operator.h"
#include "base/AInfoDlgFrm.h"

#include <memory>

class QListWidget;
class QPushButton;
class TOperatorEditorFrm;

// The operator list: every operator but "sa", added, edited and deleted through the editor.
// The caller adds the business rights to Editor() before showing; the window adds the system
// rights after them when it is first shown.
class TOperatorsFrm : public TAInfoDlgFrm {
    Q_OBJECT
public:
    explicit TOperatorsFrm(QWidget* parent = nullptr);
    ~TOperatorsFrm() override;

    TOperatorEditorFrm* Editor() const { return m_editor; }
    TOperatorSet* Operators() const { return m_operators.get(); }

    void AddOperator();
    void EditOperator();
    void DeleteOperator();

    QListWidget* ListView1;
    QPushButton* btnAdd;
    QPushButton* btnProperty;
    QPushButton* btnDelete;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateButtons();

    std::unique_ptr<TOperatorSet> m_operators;
    TOperatorEditorFrm* m_editor;
    bool m_systemRightsAdded = false;
};

// The menu command: checks right 100001, then shows the list modally with every right offered.
void OpenOperatorsFrm(QWidget* parent = nullptr);
