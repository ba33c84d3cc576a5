#pragma once

#include "base/aFrm.h"
#include "masterdata/import/Importers.h"

#include <QRect>
#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLineEdit;
class QToolBar;
class QToolButton;
class TClientActionList;
class TDataSet;
class TSupplierActionList;
class TznDBGrid;

// What the master-data list windows share: a tool bar of 添加, 修改, 删除, 导入, 导出, 排序, 打印,
// 设置 (the grid's own menu) and 退出 over a read-only grid bound to a shared master set, with the
// window's commands also at the top of the grid's menu. The window closes itself and frees itself.
class QAbstractItemView;

// The keys of a list window: Insert adds, F2 (and Enter or a double click in the list) changes,
// Delete in the list deletes, F5 reads the list again, Esc closes. A null action has no key.
void InstallListKeys(QWidget* window, QAbstractItemView* list, QAction* add, QAction* edit, QAction* del,
                     QAction* refresh, QAction* quit);

class TMasterListFrm : public TaFrm {
    Q_OBJECT
public:
    TMasterListFrm(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry, int tag);
    ~TMasterListFrm() override;

    QToolBar* ToolBar1;
    TznDBGrid* Grid;
    QAction* Action1;   // 添加
    QAction* Action2;   // 修改
    QAction* Action3;   // 删除
    QAction* Action4;   // 退出
    QAction* Action5;   // 导入 (null where there is none)
    QAction* Action6;   // 导出
    QAction* Action7;   // 排序
    QAction* Action8;   // 打印
    QAction* Action9;   // 刷新 (F5): reads the list again
    QToolButton* ToolButton4;
    // the search bar of the supplier and client lists
    QComboBox* ComboBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;

    TDataSet* DataSet() const { return m_ds; }

protected:
    virtual void AddClick() = 0;
    virtual void EditClick() = 0;
    virtual void DeleteClick() = 0;

    // Binds the grid to `ds` and applies the layout of the window's tag.
    void Bind(TDataSet* ds);
    // The search bar over the fields `fields` of the bound set; the item chosen last time comes
    // from `chosen` and the one chosen now goes to `remember` when the window goes.
    void AddSearchBar(const QStringList& fields, int chosen, std::function<void(int)> remember);
    // 导入 opens the import wizard of `kind`; `reopen` reloads the list after rows were stored.
    void EnableImport(TImportKind kind, std::function<void()> reopen);
    // Reads the list again with `reopen`, in place, whenever one of `tables` changes.
    void FollowChanges(const QStringList& tables, std::function<void()> reopen);
    void showEvent(QShowEvent* event) override;
    QWidget* m_top;   // tool bar and search bar

private:
    TDataSet* m_ds = nullptr;
    std::function<void(int)> m_rememberSearch;
    std::optional<TImportKind> m_importKind;
    std::function<void()> m_reopen;
};

class THouseListFrm : public TMasterListFrm {
    Q_OBJECT
public:
    explicit THouseListFrm(QWidget* parent = nullptr);

protected:
    void AddClick() override;
    void EditClick() override;
    void DeleteClick() override;
};

class TDeptListFrm : public TMasterListFrm {
    Q_OBJECT
public:
    explicit TDeptListFrm(QWidget* parent = nullptr);
    ~TDeptListFrm() override;

protected:
    void AddClick() override;
    void EditClick() override;
    void DeleteClick() override;
};

class TEmployeeListFrm : public TMasterListFrm {
    Q_OBJECT
public:
    explicit TEmployeeListFrm(QWidget* parent = nullptr);

protected:
    void AddClick() override;
    void EditClick() override;
    void DeleteClick() override;
};

class TSupplierListFrm : public TMasterListFrm {
    Q_OBJECT
public:
    explicit TSupplierListFrm(QWidget* parent = nullptr);
    TSupplierActionList* Actions;

protected:
    void AddClick() override;
    void EditClick() override;
    void DeleteClick() override;
};

class TClientListFrm : public TMasterListFrm {
    Q_OBJECT
public:
    explicit TClientListFrm(QWidget* parent = nullptr);
    TClientActionList* Actions;

protected:
    void AddClick() override;
    void EditClick() override;
    void DeleteClick() override;
};

class QRadioButton;

// The put-in and take-out types: the radio buttons choose which, names are entered in an input box.
class TIotypeListFrm : public TMasterListFrm {
    Q_OBJECT
public:
    explicit TIotypeListFrm(QWidget* parent = nullptr);
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;

protected:
    void AddClick() override;
    void EditClick() override;
    void DeleteClick() override;

private:
    void choose();
    bool askName(const QString& title, QString& name);
    void save(const std::function<void()>& change);
};
