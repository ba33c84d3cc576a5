/*
 * Builds a tool window that copies one chosen ware's fields into the criteria record m_criteria
 * and then hides. The class tree and, when 高级搜索 is on, a search field with a value narrow the
 * grid. ApplySearch always combines both through one TWareWhere. Enter or a double click in the
 * grid, or Enter in the search value, runs Choose on the current or first ware. Choose does
 * nothing while m_criteria is null or no ware is shown. The search field index and the advanced
 * flag are read from KeyValue2 here and written back in the destructor.
 */
#include "masterdata/WarePickerFrm.h"

#include "base/ActionGuard.h"
#include "data/DataSet.h"
#include "masterdata/ActionLists.h"
#include "masterdata/MasterData.h"
#include "masterdata/WareClassTree.h"
#include "masterdata/WareGrid.h"
#include "services/KeyValue2.h"
#include "services/SettingKeys.h"
#include "stock/Totals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

TWarePickerFrm::TWarePickerFrm(QWidget* parent)
    : TaFrm(parent, Qt::Tool), m_where(std::make_unique<TWareWhere>())
{
    setObjectName(QStringLiteral("WarePickerFrm"));
    setWindowTitle(QStringLiteral("选择"));
    Tree = new TWareClassTree(this);
    Tree->setMinimumWidth(120);
    Grid = new TWarePickGrid(this);
    Grid->OwnerForm = this;
    Grid->Actions()->OwnerFrm = this;
    // With no current tree node the actions receive an empty class, as in the ware list.
    Grid->Actions()->ChosenClass = [this] { return Tree->currentItem() ? Tree->SelectedCode() : QString(); };

    auto* sourceRow = SourceRow = new QHBoxLayout;
    RadioButton1 = new QRadioButton(QStringLiteral("货品资料"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    CheckBox1 = new QCheckBox(QStringLiteral("高级搜索"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    btnMenu1 = new QPushButton(QStringLiteral("其它 ▼"), this);
    btnMenu1->setObjectName(QStringLiteral("btnMenu1"));
    btnMenu1->setAutoDefault(false);
    sourceRow->addWidget(RadioButton1);
    sourceRow->addWidget(CheckBox1);
    sourceRow->addStretch();
    sourceRow->addWidget(btnMenu1);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* searchRow = new QHBoxLayout(Panel2);
    searchRow->setContentsMargins(0, 0, 0, 0);
    cmbItem1 = new QComboBox(Panel2);
    cmbItem1->setObjectName(QStringLiteral("cmbItem1"));
    // Unlike the ware list, this list also offers the ware code. The item order defines the saved
    // PickerSearchField index.
    for (TField* f : {m_where->LookIdFld, m_where->WareCodeFld, m_where->WareNameFld, m_where->PartNoFld,
                      m_where->BarCodeFld})
        cmbItem1->addItem(f->DisplayLabel(), f->FieldName);
    edtValue1 = new QLineEdit(Panel2);
    edtValue1->setObjectName(QStringLiteral("edtValue1"));
    // The filter lets Down and Enter typed in the value box act on the grid; see eventFilter.
    edtValue1->installEventFilter(this);
    auto* itemLabel = new QLabel(QStringLiteral("搜索(&L)"), Panel2);
    itemLabel->setBuddy(cmbItem1);
    searchRow->addWidget(itemLabel);
    searchRow->addWidget(cmbItem1);
    searchRow->addWidget(new QLabel(QStringLiteral("值为(F3)"), Panel2));
    searchRow->addWidget(edtValue1, 1);

    lblHint = new QLabel(QStringLiteral("提示: 在表格中用上下键移动记录,回车或双击选入"), this);

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(sourceRow);
    rightLayout->addWidget(Panel2);
    rightLayout->addWidget(Grid, 1);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(Tree);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({169, 500});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter, 1);
    layout->addWidget(lblHint);
    resize(680, 500);

    RunAction([this] { Tree->Rebuild(); });
    int item = 0;
    bool advanced = false;
    RunAction([&] {
        item = KeyValue2().GetInt(SettingKey::PickerSearchField);
        advanced = KeyValue2().GetBool(SettingKey::PickerAdvancedSearch);
    });
    // `item` and `advanced` keep 0 and false when the reads inside RunAction fail, and an
    // out-of-range index falls back to the first field.
    cmbItem1->setCurrentIndex(item >= 0 && item < cmbItem1->count() ? item : 0);
    edtValue1->clear();
    CheckBox1->setChecked(advanced);
    Panel2->setVisible(advanced);

    // Enter in the grid calls Choose directly, while the double click below goes through
    // RunAction.
    Grid->OnKeyDown = [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            Choose();
    };
    connect(Grid->View(), &QAbstractItemView::doubleClicked, this, [this] { RunAction([this] { Choose(); }); });
    const auto apply = [this] { RunAction([this] { ApplySearch(); }); };
    connect(Tree, &TWareClassTree::ClassSelected, this, apply);
    connect(cmbItem1, &QComboBox::currentIndexChanged, this, apply);
    connect(edtValue1, &QLineEdit::textChanged, this, apply);
    connect(RadioButton1, &QRadioButton::toggled, this, apply);
    // Unchecking hides the panel and clears a non-empty value. The textChanged connection then
    // runs ApplySearch, so a hidden search no longer narrows the grid.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        Panel2->setVisible(on);
        if (!on)
            edtValue1->clear();
    });
    connect(btnMenu1, &QPushButton::clicked, this, [this] { Grid->PopupButtonClick(btnMenu1); });
    auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    // F3 opens the advanced panel if it is closed and puts the cursor in the value box.
    connect(f3, &QShortcut::activated, this, [this] {
        if (!CheckBox1->isChecked())
            CheckBox1->setChecked(true);
        edtValue1->setFocus();
    });
    // This is done last: the initially unchecked button now emits toggled, which runs the first
    // ApplySearch once everything above is connected.
    RadioButton1->setChecked(true);
}

TWarePickerFrm::~TWarePickerFrm()
{
    RunAction([this] {
        KeyValue2().SetInt(SettingKey::PickerSearchField, cmbItem1->currentIndex());
        KeyValue2().SetBool(SettingKey::PickerAdvancedSearch, CheckBox1->isChecked());
    });
}

void TWarePickerFrm::ApplySearch()
{
    Grid->Narrow(*m_where, Tree->currentItem() ? Tree->SelectedCode() : QString(), cmbItem1->currentData().toString(),
                 edtValue1->text());
}

void TWarePickerFrm::Choose()
{
    TDataSet* ds = Grid->WareSet()->DataSet();
    // Nothing is copied without a criteria record or without a ware on screen.
    if (!m_criteria || ds->IsEmpty())
        return;
    TWareSet& w = *Grid->WareSet();
    TPeriodWhere& c = *m_criteria;
    TDataSet* cds = c.DataSet();
    // A record in Browse state is put into edit first. A record already being edited or inserted
    // is written as it is.
    if (cds->State() == TDataSetState::Browse)
        cds->Edit();
    c.WareIdFld->SetValue(w.IdFld->Value());
    c.WareCodeFld->SetValue(w.CodeFld->Value());
    c.WareNameFld->SetValue(w.NameFld->Value());
    c.WarePartNoFld->SetValue(w.PartNoFld->Value());
    c.WareBrandFld->SetValue(w.BrandFld->Value());
    c.WarePackageFld->SetValue(w.PackageFld->Value());
    c.WareUnitFld->SetValue(w.UnitFld->Value());
    c.WareLocationFld->SetValue(w.LocationFld->Value());
    c.WareMaxQtyFld->SetValue(w.MaxQtyFld->Value());
    c.WareMinQtyFld->SetValue(w.MinQtyFld->Value());
    // The window is hidden, not closed, so it and its search state can be shown again.
    hide();
}

void TWarePickerFrm::showEvent(QShowEvent* event)
{
    TaFrm::showEvent(event);
    // When Bound() is true, the window keeps its x and is placed 30 pixels above the bottom of the
    // primary screen's available area. For example, with an available height of 1040 and a
    // 500-high window, y becomes 510. Otherwise only the height is reset to 500.
    if (Bound()) {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        move(x(), screen.height() - height() - 30);
    } else {
        resize(width(), 500);
    }
}

bool TWarePickerFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtValue1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        TDataSet* wares = Grid->WareSet()->DataSet();
        // Down moves focus into the grid only when it has rows; otherwise the value box keeps the
        // key.
        if (key == Qt::Key_Down && wares->RecordCount() > 0) {
            Grid->View()->setFocus();
            return true;
        }
        // Enter in the search value takes the first ware it found (the only one, often)
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && wares->Active() && wares->RecordCount() > 0) {
            RunAction([&] {
                // First moves to the top row so Choose takes the first match. Returning true stops
                // the Enter from reaching the value box or triggering anything else.
                wares->First();
                Choose();
            });
            return true;
        }
    }
    // Every other key, and every event of any other watched object, goes on to the base filter.
    return TaFrm::eventFilter(watched, event);
}
