/*
 * Shows the classes of the shared ware class set as a tree and lets the operator add, rename and
 * delete classes from its context menu. Rebuild fills the tree from the set under the fixed nodes
 * 全部, 已分类 and 未分类, which carry the system class codes. Each item keeps its class code in the user
 * role, which CodeOf reads. Changes of the current item go out as ClassSelected with that code.
 * The menu commands act on the node that was current when the menu was built, and they change the
 * set before the tree, so the tree changes only after the set call has returned.
 */
#include "masterdata/WareClassTree.h"

#include "base/ActionGuard.h"
#include "data/Prompt.h"
#include "masterdata/MasterData.h"
#include "services/Operator.h"
#include "services/Rights.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QMenu>
#include <QStyle>

namespace {
// Rebuild and addSubUnder store each item's code under this role, and CodeOf reads it from there.
constexpr int CodeRole = Qt::UserRole;

// Asks for a text the way the tree's commands do; false when cancelled.
bool inputText(QWidget* parent, const QString& title, const QString& prompt, QString& text)
{
    QInputDialog box(parent);
    box.setObjectName(QStringLiteral("InputBox"));
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    // The box starts with the caller's text; only on OK does the entered text replace it.
    box.setTextValue(text);
    box.setOkButtonText(QStringLiteral("确定"));
    box.setCancelButtonText(QStringLiteral("取消"));
    if (box.exec() != QDialog::Accepted)
        return false;
    text = box.textValue();
    return true;
}
} // namespace

TWareClassTree::TWareClassTree(QWidget* parent) : QTreeWidget(parent), m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("WareClassTree"));
    setHeaderHidden(true);
    setColumnCount(1);
    setMinimumWidth(120);
    resize(180, height());
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // the selection stays visible while another control has the focus
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
    // the root and the nodes directly under it stay open
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (!item->parent() || !item->parent()->parent())
            item->setExpanded(true);
    });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        // A null current item sends an empty code.
        emit ClassSelected(CodeOf(current));
    });
}

QString TWareClassTree::CodeOf(const QTreeWidgetItem* node)
{
    return node ? node->data(0, CodeRole).toString() : QString();
}

QString TWareClassTree::SelectedCode() const { return CodeOf(currentItem()); }

QString TWareClassTree::SelectedPath() const
{
    // With no current item the path is empty, rather than whatever the set returns for an empty
    // code.
    return currentItem() ? SharedWareClassSet().GetPath(SelectedCode()) : QString();
}

namespace {
QString pathNames(const QString& storedPath) { return storedPath.split(u'\\', Qt::SkipEmptyParts).join(u'/'); }
} // namespace

QString ClassPathText(const QString& classCode)
{
    return classCode.isEmpty() ? QString() : pathNames(SharedWareClassSet().GetPath(classCode));
}

void TWareClassTree::Rebuild()
{
    // Blocking keeps clearing and refilling from sending ClassSelected for each passing current
    // item; a single one is sent at the end.
    QSignalBlocker block(this);
    clear();
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon file = style()->standardIcon(QStyle::SP_FileIcon);
    auto node = [&](QTreeWidgetItem* parent, const QString& text, const QString& code, const QIcon& icon) {
        auto* n = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        n->setText(0, text);
        n->setData(0, CodeRole, code);
        n->setIcon(0, icon);
        return n;
    };
    QTreeWidgetItem* all = node(nullptr, QStringLiteral("全部"), SysAllClass, folder);
    QTreeWidgetItem* classed = node(all, QStringLiteral("已分类"), SysClassedClass, folder);
    // the tree's nodes in order: "全部", "已分类", then every class as the set lists it
    QList<QTreeWidgetItem*> flat{all, classed};
    TWareClassSet& classes = SharedWareClassSet();
    classes.Open();
    TDataSet* ds = classes.DataSet();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString code = classes.CodeFld->AsString();
        // Special codes are skipped because the fixed nodes stand for them.
        if (IsSpecialClassCode(code))
            continue;
        // The father index plus one is a position in flat: -1 puts the class under 全部, 0 under 已分类
        // and 1 under the first class listed. An index outside the rows listed so far, such as a
        // father listed after its child, falls back to 已分类.
        QTreeWidgetItem* parent = flat.value(classes.FatherIndexFld->AsInteger() + 1, classed);
        QTreeWidgetItem* n = node(parent, classes.NameFld->AsString(), code, file);
        // the code the import template asks for, where the operator can read it
        n->setToolTip(0, QStringLiteral("编码: %1\n%2").arg(code, pathNames(classes.PathFld->AsString())));
        flat << n;
    }
    classed->setExpanded(true);
    // 未分类 is added after the classes, so it comes last under 全部.
    node(all, QStringLiteral("未分类"), SysNulledClass, folder);
    all->setExpanded(true);
    // This is made current while signals are still blocked, so the emit below is the only
    // ClassSelected, with the 全部 code.
    setCurrentItem(all);
    block.unblock();
    emit ClassSelected(SysAllClass);
}

QTreeWidgetItem* TWareClassTree::FindCode(const QString& code) const
{
    // Walks every item, depth first, and returns the first one with the code. The iterator needs a
    // non-const tree, hence the cast.
    for (QTreeWidgetItemIterator it(const_cast<TWareClassTree*>(this)); *it; ++it)
        if (CodeOf(*it) == code)
            return *it;
    return nullptr;
}

bool TWareClassTree::SelectCode(const QString& code)
{
    QTreeWidgetItem* node = FindCode(code);
    if (!node)
        return false;
    setCurrentItem(node);
    scrollToItem(node);
    return true;
}

void TWareClassTree::mousePressEvent(QMouseEvent* event)
{
    // a right click selects the node under the mouse before the menu opens
    if (event->button() == Qt::RightButton)
        if (QTreeWidgetItem* node = itemAt(event->pos()))
            setCurrentItem(node);
    QTreeWidget::mousePressEvent(event);
}

QMenu* TWareClassTree::PopupMenu()
{
    // The one menu is cleared and refilled on each call. The node it was built for is kept, so its
    // commands act on that node even if the current item changes while the menu is open.
    m_menu->clear();
    m_menuNode = currentItem();
    m_menu->addAction(QStringLiteral("刷新"), this, [this] { RunAction([this] { Rebuild(); }); });
    const QString code = CodeOf(m_menuNode);
    // 已分类 can take new classes but cannot be deleted or renamed; 全部 and 未分类 get only 刷新.
    if (m_menuNode && (code == SysClassedClass || !IsSpecialClassCode(code))) {
        m_menu->addSeparator();
        m_menu->addAction(QStringLiteral("添加分类"), this, [this] { RunAction([this] { PopAddSubClick(); }); });
        if (code != SysClassedClass) {
            m_menu->addSeparator();
            m_menu->addAction(QStringLiteral("删除"), this, [this] { RunAction([this] { PopDeleteClick(); }); });
            m_menu->addAction(QStringLiteral("重命名"), this, [this] { RunAction([this] { PopRenameClick(); }); });
        }
    }
    return m_menu;
}

void TWareClassTree::contextMenuEvent(QContextMenuEvent* event)
{
    // As in mousePressEvent, the node under the mouse becomes current before PopupMenu reads
    // currentItem; over empty space the menu is for the node already current.
    if (QTreeWidgetItem* node = itemAt(event->pos()))
        setCurrentItem(node);
    PopupMenu()->popup(event->globalPos());
}

void TWareClassTree::CreateSubClick()
{
    QTreeWidgetItem* node = currentItem();
    if (!node)
        return ShowInfo(QStringLiteral("未知的操作节点, 请选择一个分类."));
    const QString code = CodeOf(node);
    if (code == SysAllClass || code == SysNulledClass)
        return ShowInfo(QStringLiteral("您不能在此创建分类, 请选择其他位置."));
    addSubUnder(node);
}

void TWareClassTree::PopAddSubClick()
{
    if (m_menuNode)
        addSubUnder(m_menuNode);
}

void TWareClassTree::addSubUnder(QTreeWidgetItem* node)
{
    QString name = QStringLiteral("新建分类");
    if (!inputText(this, QStringLiteral("添加"), QStringLiteral("添加 %1 的分类, 名称为:\t\t").arg(node->text(0)), name))
        return;
    // Under 已分类 the new class gets an empty father code; under a class, that class's code is the
    // father.
    const QString parentCode = CodeOf(node) == SysClassedClass ? QString() : CodeOf(node);
    // AddClass returns the new code, which the new item keeps so CodeOf can find it.
    const QString code = SharedWareClassSet().AddClass(parentCode, name);
    auto* child = new QTreeWidgetItem(node);
    child->setText(0, name);
    child->setData(0, CodeRole, code);
    child->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    node->setExpanded(true);
}

void TWareClassTree::PopRenameClick()
{
    QTreeWidgetItem* node = m_menuNode;
    if (!node)
        return;
    CurrentOperator().CheckRight(rtWares);
    QString name = node->text(0);
    if (!inputText(this, QStringLiteral("修改"), QStringLiteral("修改 %1 为\t\t").arg(node->text(0)), name))
        return;
    SharedWareClassSet().RenameClass(CodeOf(node), name);
    node->setText(0, name);
}

void TWareClassTree::PopDeleteClick()
{
    QTreeWidgetItem* node = m_menuNode;
    if (!node)
        return;
    CurrentOperator().CheckRight(rtWares);
    if (!ConfirmDelete(node->text(0)))
        return;
    // On a false result the node stays in the tree.
    if (!DeleteWareClass(SharedWareClassSet(), CodeOf(node)))
        return;
    // Cleared before the delete, so the menu does not keep a pointer to the freed node.
    m_menuNode = nullptr;
    // When the deleted node is current, the item above it, or else its parent, becomes current
    // first. ClassSelected then reports that node's code rather than leaving a deleted current
    // item.
    if (node == currentItem()) {
        QTreeWidgetItem* before = itemAbove(node);
        setCurrentItem(before ? before : node->parent());
    }
    delete node;
    emit ClassesDeleted();
}
