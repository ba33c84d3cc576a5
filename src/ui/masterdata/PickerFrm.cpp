/*
 * Builds the client and supplier picker dialogs and the PickClient and PickSupplier calls that run
 * them modally. The constructor lays out a search row, the grid over the shared set and 确定/取消.
 * Each change of search item or search value reruns search, which narrows the shared set in place
 * through ApplyTextSearch; the destructor lifts that narrowing before unbinding the grid. Enter or
 * a double click in the grid, Enter in the value box and 确定 all go through accept, which will not
 * close the dialog while the set shows no row. pick presets the current row from the caller's Id,
 * runs the dialog and then reads ChosenId.
 */
#include "masterdata/PickerFrm.h"

#include "base/ActionGuard.h"
#include "data/Prompt.h"
#include "grid/znDBGrid.h"
#include "masterdata/ActionLists.h"
#include "masterdata/ClassWareDlgFrm.h"
#include "masterdata/IdFlds.h"
#include "masterdata/MasterData.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPickerFrm::TPickerFrm(QWidget* parent, const QString& name, const QString& caption, TDataSet* dataSet, int tag,
                       const QStringList& fields)
    : QDialog(parent), TFrmCommon(this), m_ds(dataSet)
{
    setObjectName(name);
    setWindowTitle(caption);
    SrchCombo1 = new QComboBox(this);
    SrchCombo1->setObjectName(QStringLiteral("SrchCombo1"));
    // Each item shows the field's display label and carries the field name as its data, which
    // search reads. The order of `fields` is the order of the list, so the first field is the one
    // searched at first.
    for (const QString& f : fields)
        SrchCombo1->addItem(m_ds->FieldByName(f)->DisplayLabel(), f);
    edtValue1 = new QLineEdit(this);
    edtValue1->setObjectName(QStringLiteral("edtValue1"));
    // The filter lets Down and Enter in the value box reach the grid and accept; see eventFilter.
    edtValue1->installEventFilter(this);
    Button3 = new QPushButton(QStringLiteral("设置 ↓"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    // With auto-default off on all three buttons, no button becomes the dialog's default, so Enter
    // is handled only where the code catches it.
    Button3->setAutoDefault(false);

    DBGrid1 = new TznDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->Tag = tag;
    DBGrid1->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->View()->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->SetDataSet(m_ds);
    // The tag picks the saved column layout: the client picker passes 100 and the supplier picker
    // 105.
    DBGrid1->LoadLayout(tag);
    DBGrid1->OnKeyDown = [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            accept();
    };
    connect(DBGrid1->View(), &QAbstractItemView::doubleClicked, this, [this] { accept(); });

    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("搜索项"), this));
    top->addWidget(SrchCombo1);
    top->addWidget(new QLabel(QStringLiteral("搜索值"), this));
    top->addWidget(edtValue1, 1);
    top->addWidget(Button3);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(Button1);
    bottom->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(bottom);
    resize(640, 420);

    // The index is set before the connect below, so this first choice neither clears the value nor
    // runs a search.
    SrchCombo1->setCurrentIndex(0);
    connect(SrchCombo1, &QComboBox::currentIndexChanged, this, [this] {
        edtValue1->clear();
        edtValue1->setFocus();
        search();
    });
    connect(edtValue1, &QLineEdit::textChanged, this, [this] { search(); });
    connect(Button3, &QPushButton::clicked, this, [this] { DBGrid1->PopupButtonClick(Button3); });
    connect(Button1, &QPushButton::clicked, this, &TPickerFrm::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TPickerFrm::~TPickerFrm()
{
    // the bills' lookups see every row again
    if (m_ds->Active())
        ApplyTextSearch(m_ds, QString(), QString());
    // The set is shared and not owned here, so it is only unbound, after the filter is lifted.
    DBGrid1->SetDataSet(nullptr);
}

void TPickerFrm::AddActions(TCorpActionList* actions)
{
    Actions = actions;
    TznPopupMenu* menu = DBGrid1->PopupMenuZn();
    // value(0) gives null on an empty menu, and inserting before null appends, so the commands go
    // first, or alone on an empty menu.
    QAction* first = menu->actions().value(0);
    menu->insertAction(first, actions->ActionAdd);
    menu->insertAction(first, actions->ActionEdit);
    menu->insertAction(first, actions->ActionDelete);
    menu->insertSeparator(first);
}

void TPickerFrm::search()
{
    // The field is taken from the chosen item's data, not its label; the text goes as typed.
    RunAction([this] { ApplyTextSearch(m_ds, SrchCombo1->currentData().toString(), edtValue1->text()); });
}

void TPickerFrm::Preset(const QVariant& id)
{
    // A null Id leaves the set on whatever row it was on, and a closed set is not touched.
    if (!id.isNull() && m_ds->Active())
        m_ds->Locate(QStringLiteral("Id"), id);
}

std::optional<int> TPickerFrm::ChosenId() const
{
    // A closed set, or one the search has narrowed to no rows, yields nothing instead of a field
    // value; accept relies on this.
    if (!m_ds->Active() || m_ds->IsEmpty())
        return std::nullopt;
    return m_ds->FieldByName(QStringLiteral("Id"))->AsInteger();
}

void TPickerFrm::accept()
{
    // An empty ChosenId keeps the dialog open with a note, so this slot never closes it as
    // accepted without a row.
    if (!ChosenId())
        return ShowInfo(QStringLiteral("没有可以选择的记录."));
    QDialog::accept();
}

void TPickerFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The value box gets the focus each time the dialog shows, so typing starts a search at once.
    edtValue1->setFocus();
}

bool TPickerFrm::eventFilter(QObject* watched, QEvent* event)
{
    // Down in the search value goes on to the rows; Enter there chooses the current row
    if (watched == edtValue1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Down moves into the grid only when there are rows; otherwise it goes on to the line
        // edit.
        if (key == Qt::Key_Down && m_ds->RecordCount() > 0) {
            DBGrid1->View()->setFocus();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TClientPickerFrm::TClientPickerFrm(QWidget* parent)
    : TPickerFrm(parent, QStringLiteral("ClientPickerFrm"), QStringLiteral("选择"), SharedClientSet().DataSet(), 100,
                 {QStringLiteral("LookId"), QStringLiteral("Name"), QStringLiteral("Linkman"), QStringLiteral("Tel")})
{
    AddActions(new TClientActionList(&SharedClientSet(), this, this));
}

TSupplierPickerFrm::TSupplierPickerFrm(QWidget* parent)
    : TPickerFrm(parent, QStringLiteral("SupplierPickerFrm"), QStringLiteral("选择一个供货商"),
                 SharedSupplierSet().DataSet(), 105,
                 {QStringLiteral("LookId"), QStringLiteral("Name"), QStringLiteral("Linkman"), QStringLiteral("Tel")})
{
    AddActions(new TSupplierActionList(&SharedSupplierSet(), this, this));
}

namespace {
template <class Picker>
std::optional<int> pick(const QVariant& currentId, QWidget* owner)
{
    Picker picker(owner ? owner : QApplication::activeWindow());
    picker.Preset(currentId);
    if (picker.exec() != QDialog::Accepted)
        return std::nullopt;
    // ChosenId is read after exec but before the picker's destructor lifts the filter, so it is
    // the row chosen under the search.
    return picker.ChosenId();
}
} // namespace

std::optional<int> PickClient(const QVariant& currentId, QWidget* owner)
{
    return pick<TClientPickerFrm>(currentId, owner);
}

std::optional<int> PickSupplier(const QVariant& currentId, QWidget* owner)
{
    return pick<TSupplierPickerFrm>(currentId, owner);
}
