/*
 * Builds a top-level ware list window that is deleted when it closes: the class tree on the left,
 * and a toolbar, a search bar and the ware grid on the right. All narrowing goes through one
 * TWareWhere, m_where, via Grid->Narrow. A tree choice narrows by class only, typing narrows by
 * text only, and refresh and import reapply both. A live view reloads the grid in place when wares
 * change elsewhere and applies m_where again. The chosen search field is restored from a setting
 * at startup and saved again when the window is destroyed.
 */
#include "masterdata/WareListFrm.h"

#include "masterdata/MasterListFrm.h"

#include "base/ActionGuard.h"
#include "base/LiveView.h"
#include "data/Prompt.h"
#include "masterdata/ActionLists.h"
#include "masterdata/MasterData.h"
#include "masterdata/WareClassTree.h"
#include "masterdata/WareGrid.h"
#include "masterdata/WareLabelSet.h"
#include "reports/LabelPrint.h"
#include "services/StartValues.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TWareListFrm::TWareListFrm(QWidget* parent) : TaFrm(parent, Qt::Window), m_where(std::make_unique<TWareWhere>())
{
    setObjectName(QStringLiteral("WareListFrm"));
    setWindowTitle(QStringLiteral("货品"));
    setAttribute(Qt::WA_DeleteOnClose);
    setGeometry(20, 20, 800, 600);

    Tree = new TWareClassTree(this);
    Grid = new TWareGrid(this);
    Grid->setObjectName(QStringLiteral("DBGrid1"));
    Grid->OwnerForm = this;
    Grid->Actions()->OwnerFrm = this;
    Grid->Actions()->Continuous = true;
    // The tag must be set before LoadLayout, which loads the layout stored under it.
    Grid->Tag = 114;
    Grid->LoadLayout(Grid->Tag);
    Grid->View()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With ExtendedSelection set above, true makes the menu's 归类 move every selected row, like the
    // toolbar's 归类.
    Grid->AddWareMenu(true);
    connect(Grid->View(), &QAbstractItemView::doubleClicked, this, [this] { Grid->Actions()->ActionEdit->trigger(); });

    auto command = [this](const QString& text, std::function<void()> run) {
        auto* a = new QAction(text, this);
        connect(a, &QAction::triggered, this, [run = std::move(run)] { RunAction(run); });
        return a;
    };
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnClass = new QToolButton(ToolBar1);
    btnClass->setText(QStringLiteral("分类"));
    btnClass->setPopupMode(QToolButton::InstantPopup);
    connect(btnClass, &QToolButton::clicked, this, [this] {
        // PopupMenu builds the menu for the tree's selected node, so the commands offered depend
        // on the current tree choice. The menu opens just below the button.
        QMenu* menu = Tree->PopupMenu();
        menu->popup(btnClass->mapToGlobal(QPoint(0, btnClass->height())));
    });
    ToolBar1->addWidget(btnClass);
    ToolBar1->addAction(Grid->Actions()->ActionAdd);
    ToolBar1->addAction(command(QStringLiteral("导入"), [this] {
        // Reapply narrows the reopened wares again by the tree's class and the typed search.
        Grid->ImportClick();
        Reapply();
    }));
    ToolBar1->addAction(command(QStringLiteral("归类"), [this] { Grid->MoveSelectedClick(); }));
    ToolBar1->addAction(Grid->Actions()->ActionEdit);
    ToolBar1->addAction(Grid->ActionExport());
    ToolBar1->addAction(Grid->Actions()->ActionDelete);
    ToolBar1->addAction(Grid->ActionSort());
    QAction* refresh = command(QStringLiteral("刷新"), [this] {
        Grid->ReopenClick();
        Reapply();
    });
    ToolBar1->addAction(refresh);
    ToolBar1->addAction(command(QStringLiteral("打印"), [this] { Grid->PrintClick(); }));
    ToolBar1->addAction(command(QStringLiteral("打印标签"), [this] { PrintLabelsClick(); }));
    btnSettings = new QToolButton(ToolBar1);
    btnSettings->setText(QStringLiteral(" 设置 "));
    btnSettings->setPopupMode(QToolButton::InstantPopup);
    auto* settings = new QMenu(btnSettings);
    settings->addAction(Grid->ActionColVisible());
    settings->addAction(Grid->ActionTableStyleSave());
    btnSettings->setMenu(settings);
    ToolBar1->addWidget(btnSettings);
    QAction* quit = command(QStringLiteral("退出"), [this] { close(); });
    ToolBar1->addAction(quit);
    InstallListKeys(this, Grid->View(), Grid->Actions()->ActionAdd, Grid->Actions()->ActionEdit,
                    Grid->Actions()->ActionDelete, refresh, quit);

    auto* search = new QWidget(this);
    auto* row = new QHBoxLayout(search);
    row->setContentsMargins(6, 2, 6, 2);
    ComboBox1 = new QComboBox(search);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Each item's data is the field name that Narrow passes to FieldByName. The item order defines
    // the index saved with SetWareSearchField.
    for (TField* f : {m_where->LookIdFld, m_where->WareNameFld, m_where->PartNoFld, m_where->BarCodeFld})
        ComboBox1->addItem(f->DisplayLabel(), f->FieldName);
    Edit1 = new QLineEdit(search);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    row->addWidget(new QLabel(QStringLiteral("搜索"), search));
    row->addWidget(ComboBox1);
    row->addWidget(new QLabel(QStringLiteral("值为"), search));
    row->addWidget(Edit1, 1);
    const int chosen = WareSearchField();
    // A saved index that no longer fits the combo falls back to the first field.
    ComboBox1->setCurrentIndex(chosen >= 0 && chosen < ComboBox1->count() ? chosen : 0);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(Tree);
    splitter->addWidget(Grid);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 620});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(search);
    layout->addWidget(splitter, 1);

    connect(Tree, &TWareClassTree::ClassSelected, this,
            [this](const QString& code) { RunAction([&] { ClassChanged(code); }); });
    // Deleting a class changes the class of its wares. The set is therefore reopened and narrowed
    // again by whichever node the tree now selects.
    connect(Tree, &TWareClassTree::ClassesDeleted, this, [this] {
        RunAction([this] {
            Grid->ReopenClick();
            ClassChanged(Tree->SelectedCode());
        });
    });
    connect(Edit1, &QLineEdit::textChanged, this, [this] { RunAction([this] { SearchChanged(); }); });
    // `activated` fires only on a user choice. Focus moves to the value box and the current text
    // is searched in the new field.
    connect(ComboBox1, &QComboBox::activated, this, [this] {
        Edit1->setFocus();
        RunAction([this] { SearchChanged(); });
    });
    // Returns empty when the tree has no current node, the same rule Reapply uses.
    Grid->Actions()->ChosenClass = [this] { return Tree->currentItem() ? Tree->SelectedCode() : QString(); };
    RunAction([this] { Tree->Rebuild(); });

    // wares others add or change show up in place; a ware editor open is a modal dialog, which
    // the refresh waits for
    TDataSet* wares = Grid->WareSet()->DataSet();
    new TLiveView(this, {QStringLiteral("ware")},
                  {[wares] { return InEditMode(*wares); },
                   [this] {
                       // The reload reopens the set and applies m_where again, so the last
                       // narrowing survives. "Id" is the key field passed to ReloadInPlace.
                       Grid->ReloadInPlace([this] {
                           Grid->ReopenClick();
                           Grid->WareSet()->ApplyWhere(*m_where);
                       }, {QStringLiteral("Id")});
                   },
                   nullptr, [wares] { wares->Cancel(); }});
}

TWareListFrm::~TWareListFrm()
{
    // Because the window is deleted on close, closing it is what saves the chosen search field.
    SetWareSearchField(ComboBox1->currentIndex());
}

void TWareListFrm::ClassChanged(const QString& code)
{
    // Empty field and text drop the search criterion even though Edit1 still shows the old text.
    // Clearing the selection stops 归类 and 打印标签 from acting on rows chosen under the previous
    // class.
    Grid->Narrow(*m_where, code, QString(), QString());
    Grid->View()->clearSelection();
}

void TWareListFrm::SearchChanged()
{
    // An empty class code means the search covers every class, even while a tree node is selected.
    Grid->Narrow(*m_where, QString(), ComboBox1->currentData().toString(), Edit1->text());
}

void TWareListFrm::Reapply()
{
    // the class chosen in the tree and the search typed both still narrow the list
    Grid->Narrow(*m_where, Tree->currentItem() ? Tree->SelectedCode() : QString(), ComboBox1->currentData().toString(),
                 Edit1->text());
}

void TWareListFrm::showEvent(QShowEvent* event)
{
    TaFrm::showEvent(event);
    Edit1->setFocus();
}

void TWareListFrm::PrintLabelsClick()
{
    const QList<int> wares = Grid->SelectedWareIds();
    if (wares.isEmpty()) {
        ShowInfo(QStringLiteral("请先选中要打印标签的货品."));
        return;
    }
    bool ok = false;
    // Defaults to 1 copy, allows 1 to 1000 in steps of 1. Cancelling leaves `ok` false, so nothing
    // is printed.
    const int copies = QInputDialog::getInt(this, QStringLiteral("打印标签"),
                                            QStringLiteral("选中了 %1 种货品, 每种打印几张标签:").arg(wares.size()), 1, 1,
                                            1000, 1, &ok);
    if (ok)
        PrintWareLabels(LabelsOfWares(wares, copies), this);
}
