#pragma once

#include "base/aFrm.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QToolBar;
class QToolButton;
class TWareClassTree;
class TWareGrid;
class TWareWhere;

// The ware list: the class tree on the left, a search bar, and the ware grid with its commands.
// Choosing a class shows its wares; typing searches every class.
class TWareListFrm : public TaFrm {
    Q_OBJECT
public:
    explicit TWareListFrm(QWidget* parent = nullptr);
    ~TWareListFrm() override;

    QToolBar* ToolBar1;
    QToolButton* btnClass;
    QToolButton* btnSettings;
    QComboBox* ComboBox1;
    QLineEdit* Edit1;
    TWareClassTree* Tree;
    TWareGrid* Grid;

    // Shows the wares of the tree's selected class (all criteria but the class cleared).
    void ClassChanged(const QString& code);
    // Searches the typed text in the chosen field over every class.
    void SearchChanged();
    // After 刷新 and 导入: the tree's class and the typed search together.
    void Reapply();
    // "打印标签": labels of the selected wares (else the current one), the copies asked for each.
    void PrintLabelsClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<TWareWhere> m_where;
};
