/*
 * Imports spreadsheet rows into one of six kinds of master data by way of a preview set. A static
 * table ties each kind to its name, caption, right, target field names in mapping order and an
 * example row. Create builds a TImporterOf around the kind's own master set; wares use a subclass
 * that also opens the costing list. The caller pairs columns with fields through BuildMapping,
 * fills the preview with BuildPreview, may edit or delete preview rows, and then calls SaveRows,
 * which checks every row before it inserts them all in one transaction and logs the import.
 * readValue and resolveClass turn cells into field values; the template functions write one
 * example workbook per kind.
 */
#include "Importers.h"

#include "services/OpLog.h"

#include <QFileInfo>

#include "data/QuerySet.h"
#include "data/Statistics.h"
#include "masterdata/ClientSet.h"
#include "masterdata/CostMethods.h"
#include "masterdata/DeptSet.h"
#include "masterdata/HouseSet.h"
#include "masterdata/WareClassSet.h"
#include "masterdata/WareSet.h"
#include "services/Rights.h"
#include "base/Home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <xlsxwriter.h>

namespace {

// One row of the kind table. Targets and Example are matched by index, so the n-th example value
// belongs to the n-th target field and to the n-th column of the template.
struct TKindInfo {
    TImportKind Kind;
    const char* Name;
    const char* Caption;
    int Right;
    QStringList Targets;   // field names in mapping order
    QStringList Example;   // one value per target
};

// Built once on first use and never changed. The order of entries is the order KindNames reports.
const QList<TKindInfo>& kinds()
{
    static const QList<TKindInfo> list = {
        {TImportKind::Ware, "ware", "货品", rtWares,
         {"LookId", "Code", "Name", "PartNo", "Brand", "Package", "Barcode", "Unit", "InPrice", "OutPrice", "MinQty",
          "MaxQty", "Note", "ClassId", "CostId"},
         {"LS", "A-0001", "螺丝", "M3×10", "", "盒", "6901234567890", "个", "0.15", "0.2", "100", "5000", "", "", "0"}},
        {TImportKind::Supplier, "supplier", "供应商", rtSuppliers,
         {"Name", "LookId", "Bank", "BankId", "Linkman", "Tel", "Fax", "Addr", "Zip", "Url", "Email", "Note"},
         {"上海五金有限公司", "SHWJ", "工商银行", "6222020000000000", "王明", "021-12345678", "021-12345679",
          "上海市南京路1号", "200001", "www.example.com", "wang@example.com", ""}},
        {TImportKind::Client, "client", "客户", rtClients,
         {"Name", "LookId", "Bank", "BankId", "Linkman", "Tel", "Fax", "Addr", "Zip", "Url", "Email", "Note"},
         {"北京建材商行", "BJJC", "建设银行", "6227000000000000", "李华", "010-87654321", "", "北京市长安街2号", "100001",
          "", "li@example.com", ""}},
        {TImportKind::House, "house", "仓库", rtHouses, {"Name", "Mgr", "Tel", "Note"}, {"一号仓库", "张三", "0571-1234567", ""}},
        {TImportKind::Employee, "employee", "员工", rtEmployees,
         {"Name", "Tel", "Sex", "Addr", "Note"},
         {"赵六", "13800000000", "男", "杭州市文三路3号", ""}},
        {TImportKind::Dept, "dept", "部门", rtDepts,
         {"Name", "Manager", "Tel", "Fax", "Address", "Describe"},
         {"生产部", "孙七", "0571-7654321", "", "一号楼", ""}},
    };
    return list;
}

// A kind that is not in the table falls back to the first entry, the ware kind, so this never
// returns a dangling reference.
const TKindInfo& infoOf(TImportKind kind)
{
    for (const TKindInfo& k : kinds())
        if (k.Kind == kind)
            return k;
    return kinds().first();
}

// "1,234.50", "¥12", "-￥1,000", "12元": a number; false for any other text.
bool parseNumber(QString t, double* out)
{
    // Spaces are removed anywhere in the text, not only at the ends, so "1 234" is read as 1234.
    t = t.trimmed();
    t.remove(u' ');
    bool negative = false;
    // A sign may come before the currency sign or after it. Example: "-￥1,000" takes the sign
    // here, and "¥-12" takes it at the second check once the "¥" is stripped.
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.startsWith(u'-');
        t.remove(0, 1);
    }
    static const QString signs = QStringLiteral("¥￥$€£");
    while (!t.isEmpty() && signs.contains(t.front()))
        t.remove(0, 1);
    if (t.endsWith(u'元'))
        t.chop(1);
    if (!negative && (t.startsWith(u'-') || t.startsWith(u'+'))) {
        negative = t.startsWith(u'-');
        t.remove(0, 1);
    }
    static const QRegularExpression plain(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
    static const QRegularExpression grouped(QStringLiteral("^\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    // Commas are dropped only when they group exactly three digits. "1,234.50" becomes "1234.50",
    // while "1,23" matches neither pattern and gives false.
    if (grouped.match(t).hasMatch())
        t.remove(u',');
    else if (!plain.match(t).hasMatch())
        return false;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    *out = negative ? -d : d;
    return true;
}

// The row numbers as the operator reads them: "第1, 3, 8行", the first 30 and a count.
QString rowList(const QList<int>& rows, const QStringList& notes = {})
{
    QStringList parts;
    // Only the first 30 rows are listed. Example: rows {1, 3, 8} give "第1, 3, 8行". With notes,
    // each row carries its own note, as in "第1行(X), 第3行(Y)". Notes are matched to rows by
    // position.
    for (int k = 0; k < rows.size() && k < 30; ++k)
        parts << (notes.isEmpty() ? QString::number(rows[k]) : QStringLiteral("第%1行(%2)").arg(rows[k]).arg(notes.value(k)));
    QString text = notes.isEmpty() ? QStringLiteral("第%1行").arg(parts.join(QStringLiteral(", ")))
                                   : parts.join(QStringLiteral(", "));
    if (rows.size() > 30)
        text += QStringLiteral(" 等共%1行").arg(rows.size());
    return text;
}

template <class Set>
class TImporterOf : public TDataImporter {
public:
    // The base is built before the members, so set.get() is read before the pointer moves into
    // m_own. Each name in the kind's Targets is looked up as a field of that set, in the same
    // order.
    TImporterOf(TImportKind kind, std::unique_ptr<Set> set) : TDataImporter(kind, set.get()), m_own(std::move(set))
    {
        for (const QString& name : infoOf(kind).Targets)
            m_targets << m_own->DataSet()->FieldByName(name);
    }

protected:
    // Opens the set by Id -1, which the preview uses to start with no rows.
    void OpenEmpty() override { m_own->OpenById(-1); }
    void InsertRows(const QList<int>& rows, const std::function<void(int)>& done) override { m_own->InsertRows(rows, done); }

    std::unique_ptr<Set> m_own;
};

// Ware importer: ClassId and CostId are normally hidden fields and are shown here so they can be
// mapped and edited.
class TWareImporter : public TImporterOf<TWareSet> {
public:
    TWareImporter() : TImporterOf(TImportKind::Ware, std::make_unique<TWareSet>())
    {
        // the class and the costing method are entered in the preview like the rest
        m_own->ClassIdFld->Visible = true;
        m_own->CostIdFld->Visible = true;
    }

protected:
    void OpenEmpty() override
    {
        // The costing list is opened once, before the ware set, and is not reopened on later
        // calls.
        if (!m_own->Costings().DataSet()->Active())
            m_own->Costings().Open();
        m_own->OpenById(-1);
    }
};

} // namespace

// ---- the importer

TDataImporter::TDataImporter(TImportKind kind, TSqlSetBase* set) : m_kind(kind), m_set(set) {}
TDataImporter::~TDataImporter() = default;

std::unique_ptr<TDataImporter> TDataImporter::Create(TImportKind kind)
{
    switch (kind) {
    // Each case owns a fresh master set. nullptr comes back only for a value outside the enum.
    case TImportKind::Ware: return std::make_unique<TWareImporter>();
    case TImportKind::Supplier: return std::make_unique<TImporterOf<TSupplierSet>>(kind, std::make_unique<TSupplierSet>());
    case TImportKind::Client: return std::make_unique<TImporterOf<TClientSet>>(kind, std::make_unique<TClientSet>());
    case TImportKind::House: return std::make_unique<TImporterOf<THouseSet>>(kind, std::make_unique<THouseSet>());
    case TImportKind::Employee:
        return std::make_unique<TImporterOf<TEmployeeSet>>(kind, std::make_unique<TEmployeeSet>());
    case TImportKind::Dept: return std::make_unique<TImporterOf<TDeptSet>>(kind, std::make_unique<TDeptSet>());
    }
    return nullptr;
}

bool TDataImporter::KindFromName(const QString& name, TImportKind* kind)
{
    for (const TKindInfo& k : kinds())
        if (name.compare(QLatin1String(k.Name), Qt::CaseInsensitive) == 0) {
            *kind = k.Kind;
            return true;
        }
    return false;
}

QStringList TDataImporter::KindNames()
{
    QStringList out;
    for (const TKindInfo& k : kinds())
        out << QString::fromLatin1(k.Name);
    return out;
}

QString TDataImporter::KindName() const { return QString::fromLatin1(infoOf(m_kind).Name); }
QString TDataImporter::Caption() const { return QString::fromUtf8(infoOf(m_kind).Caption); }
int TDataImporter::Right() const { return infoOf(m_kind).Right; }
TDataSet* TDataImporter::DataSet() const { return m_set->DataSet(); }
TField* TDataImporter::IdField() const { return DataSet()->FieldByName(QStringLiteral("Id")); }
TField* TDataImporter::NameField() const { return DataSet()->FieldByName(QStringLiteral("Name")); }
QStringList TDataImporter::ExampleRow() const { return infoOf(m_kind).Example; }

QList<TImportMapping> TDataImporter::BuildMapping(const QStringList& titles) const
{
    QList<TImportMapping> rows;
    // The match is exact and case-sensitive on the field's label. A field with no matching title
    // gets Column -1, and its values stay empty.
    for (TField* f : m_targets)
        rows << TImportMapping{f, f->DisplayLabel(), int(titles.indexOf(f->DisplayLabel()))};
    return rows;
}

bool TDataImporter::resolveClass(const QString& text, QString* code) const
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        code->clear();
        return true;
    }
    // The whole class table is opened on each call. Callers therefore cache the result per
    // distinct text.
    TWareClassSet classes(&m_set->Database());
    classes.Open();
    TDataSet* ds = classes.DataSet();
    // a path is compared without its leading backslashes, parts trimmed, "/" read as "\"
    const auto normalPath = [](QString p) {
        p.replace(u'/', u'\\');
        QStringList parts;
        for (const QString& s : p.split(u'\\', Qt::SkipEmptyParts))
            if (!s.trimmed().isEmpty())
                parts << s.trimmed();
        return parts.join(u'\\');
    };
    const QString wanted = normalPath(t);
    QStringList byName;
    // The first row whose code equals the trimmed text, or whose normalised path equals it, wins
    // at once. A name match is only collected, and counts only if exactly one class has that name.
    // Special class codes can never be matched.
    for (int k = 0; k < ds->RecordCount(); ++k) {
        const int row = ds->RowAt(k);
        const QString c = classes.CodeFld->ValueAt(row).toString();
        if (IsSpecialClassCode(c))
            continue;
        if (c == t || normalPath(classes.PathFld->ValueAt(row).toString()) == wanted) {
            *code = c;
            return true;
        }
        if (classes.NameFld->ValueAt(row).toString() == wanted)
            byName << c;
    }
    if (byName.size() == 1) {
        *code = byName.first();
        return true;
    }
    return false;
}

QVariant TDataImporter::readValue(TField* field, const QVariant& cell, QString* error) const
{
    error->clear();
    // A cell that holds only spaces counts as empty.
    const bool empty = !cell.isValid() || cell.isNull() || CellText(cell).trimmed().isEmpty();
    const QString text = CellText(cell).trimmed();
    // The costing method may be given by its name, which gives that name's index in
    // CostMethodNames, or by a whole number inside that list's range. An empty cell gives 0.
    // Example: "2" gives 2, and "2.5" is an error.
    if (field->FieldName.compare(QLatin1String("CostId"), Qt::CaseInsensitive) == 0) {
        if (empty)
            return 0;
        const int byName = int(CostMethodNames().indexOf(text));
        if (byName >= 0)
            return byName;
        double d = 0;
        if (parseNumber(text, &d) && d == std::floor(d) && d >= 0 && d < CostMethodNames().size())
            return int(d);
        *error = QStringLiteral("“%1”不是成本核算法, 请填0到3或%2").arg(text, CostMethodNames().join(QStringLiteral("、")));
        return {};
    }
    switch (field->DataType()) {
    case TFieldType::Float:
    case TFieldType::Integer: {
        if (empty)
            return field->DataType() == TFieldType::Float ? QVariant(0.0) : QVariant(0);
        double d = 0;
        // A numeric cell is taken as it is. Text must pass parseNumber. Any other cell type, such
        // as a date or a boolean, is refused as not a number.
        if (cell.typeId() == QMetaType::Double)
            d = cell.toDouble();
        else if (cell.typeId() == QMetaType::QString && parseNumber(text, &d))
            ;
        else {
            *error = QStringLiteral("“%1”不是数字").arg(text);
            return {};
        }
        // Integer fields are rounded to the nearest whole number: 2.6 is stored as 3 and -2.5 as
        // -3.
        return field->DataType() == TFieldType::Float ? QVariant(d) : QVariant(qint64(std::llround(d)));
    }
    default:
        if (m_kind == TImportKind::Ware && field->FieldName == QLatin1String("ClassId")) {
            QString code;
            // A class that does not resolve keeps its raw text, so the preview still shows it.
            // SaveRows reports it.
            return resolveClass(text, &code) ? code : text;   // an unknown class is listed at save
        }
        return text;
    }
}

void TDataImporter::BuildPreview(const TSheetData& sheet, const QList<TImportMapping>& mapping,
                                 const TImportProgress& progress)
{
    // Any rows left from an earlier preview are dropped first.
    OpenEmpty();
    TDataSet* ds = DataSet();
    QStringList errors;
    int errorCount = 0;
    const int count = int(sheet.Rows.size());
    // a ware class is looked up once per distinct text
    QHash<QString, QString> classCodes;
    ds->DisableControls();
    try {
        for (int r = 0; r < count; ++r) {
            const QVariantList& row = sheet.Rows[r];
            ds->Append();
            for (TField* f : m_targets) {
                // The mapping entry is found by field pointer. A field with no entry, a blank
                // column (-1) or a row shorter than the column reads as an empty cell.
                auto m = std::find_if(mapping.cbegin(), mapping.cend(), [f](const TImportMapping& x) { return x.Field == f; });
                const QVariant cell = (m != mapping.cend() && m->Column >= 0 && m->Column < row.size()) ? row[m->Column] : QVariant();
                QString error;
                QVariant value;
                if (m_kind == TImportKind::Ware && f->FieldName == QLatin1String("ClassId")) {
                    const QString text = CellText(cell).trimmed();
                    auto known = classCodes.constFind(text);
                    if (known == classCodes.cend())
                        known = classCodes.insert(text, readValue(f, cell, &error).toString());
                    value = *known;
                } else {
                    value = readValue(f, cell, &error);
                }
                if (error.isEmpty()) {
                    try {
                        // SetValue may refuse a value, for example a text that is too long. Its
                        // message is then reported like a parse error for that row and column.
                        f->SetValue(value);
                    } catch (const EZnError& e) {
                        error = e.Message();
                    }
                }
                if (!error.isEmpty()) {
                    // Only the first 20 messages are kept, but every error is counted. r + 1
                    // numbers the data rows from 1, with the title row not counted.
                    if (errors.size() < 20)
                        errors << QStringLiteral("第%1行「%2」: %3").arg(r + 1).arg(m != mapping.cend() ? sheet.Titles.value(m->Column) : f->DisplayLabel(), error);
                    ++errorCount;
                }
            }
            ds->Post();
            if (progress)
                progress(r + 1, count);
        }
    } catch (...) {
        ds->EnableControls();
        OpenEmpty();
        throw;
    }
    ds->First();
    ds->EnableControls();
    // The whole sheet is read before failing, so one message lists the errors of every row. The
    // preview is then emptied, so nothing partial can be saved.
    if (errorCount > 0) {
        OpenEmpty();
        QString text = QStringLiteral("源数据中有%1处数据不能导入:\r\n").arg(errorCount) + errors.join(QStringLiteral("\r\n"));
        if (errorCount > errors.size())
            text += QStringLiteral("\r\n……");
        throw EZnError(text + QStringLiteral("\r\n请改正源文件后再试, 或把该列的对应关系设为空白."));
    }
}

void TDataImporter::SetColumnValue(const QList<int>& rows, TField* field, const QString& text)
{
    TDataSet* ds = DataSet();
    ds->CheckBrowseMode();
    QString error;
    // The text is read once, before any row changes, so an invalid value leaves every row as it
    // was.
    const QVariant value = readValue(field, text, &error);
    if (!error.isEmpty())
        throw EZnError(QStringLiteral("%1: %2").arg(field->DisplayLabel(), error));
    // The current row is remembered, so the user's position survives the edits. An empty set has
    // no bookmark, which is marked -1.
    const int current = ds->IsEmpty() ? -1 : ds->GetBookmark();
    ds->DisableControls();
    try {
        for (int row : rows) {
            // Bookmarks that are stale, for example rows deleted since they were picked, are
            // skipped silently.
            if (!ds->BookmarkValid(row))
                continue;
            ds->GotoBookmark(row);
            ds->Edit();
            field->SetValue(value);
            ds->Post();
        }
    } catch (...) {
        ds->Cancel();
        ds->EnableControls();
        throw;
    }
    if (current >= 0 && ds->BookmarkValid(current))
        ds->GotoBookmark(current);
    ds->EnableControls();
}

void TDataImporter::DeleteRows(const QList<int>& rows)
{
    TDataSet* ds = DataSet();
    ds->CheckBrowseMode();
    QList<int> sorted = rows;
    // stored rows after a deleted one move up: delete from the last
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    // std::unique needs the sorted order, and it removes repeated bookmarks, so no row is deleted
    // twice.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    ds->DisableControls();
    for (int row : sorted)
        if (ds->BookmarkValid(row)) {
            ds->GotoBookmark(row);
            ds->Delete();
        }
    ds->EnableControls();
}

void TDataImporter::SaveRows(const TImportProgress& progress)
{
    TDataSet* ds = DataSet();
    ds->CheckBrowseMode();
    const int count = ds->RecordCount();
    if (count == 0)
        throw EZnError(QStringLiteral("没有要导入的数据."));

    // every row is checked before anything is written
    TField* name = NameField();
    // Only wares have a class and a costing method to check. For other kinds both fields stay
    // null, and those checks are skipped.
    TField* classField = m_kind == TImportKind::Ware ? ds->FieldByName(QStringLiteral("ClassId")) : nullptr;
    TField* costField = m_kind == TImportKind::Ware ? ds->FieldByName(QStringLiteral("CostId")) : nullptr;
    QList<int> noName, badClass, badCost;
    QStringList badClassTexts;
    QHash<QString, QString> classCodes;
    QList<QPair<int, QString>> newCodes;   // bookmark, resolved class code
    for (int k = 0; k < count; ++k) {
        const int row = ds->RowAt(k);
        // Rows are reported by their position in the preview, counted from 1, so the user can find
        // them in the table.
        if (name->ValueAt(row).toString().trimmed().isEmpty())
            noName << k + 1;
        if (classField) {
            const QString text = classField->ValueAt(row).toString();
            auto known = classCodes.constFind(text);
            if (known == classCodes.cend()) {
                QString code;
                // "\x01" marks a text that does not resolve, so a bad class is looked up only
                // once, however many rows repeat it.
                known = classCodes.insert(text, resolveClass(text, &code) ? code : QStringLiteral("\x01"));
            }
            if (*known == QStringLiteral("\x01")) {
                badClass << k + 1;
                badClassTexts << text;
            } else if (*known != text) {
                newCodes << qMakePair(row, *known);
            }
            const QVariant cost = costField->ValueAt(row);
            // A null costing value passes this check and is stored as 0 by the later step for
            // empty numbers.
            if (!cost.isNull() && (cost.toInt() < 0 || cost.toInt() >= CostMethodNames().size()))
                badCost << k + 1;
        }
    }
    if (!noName.isEmpty() || !badClass.isEmpty() || !badCost.isEmpty()) {
        QStringList lines;
        if (!noName.isEmpty())
            lines << QStringLiteral("%1为空: %2").arg(name->DisplayLabel(), rowList(noName));
        if (!badClass.isEmpty())
            lines << QStringLiteral("货品类别不存在: %1").arg(rowList(badClass, badClassTexts));
        if (!badCost.isEmpty())
            lines << QStringLiteral("成本法代码不是0到3: %1").arg(rowList(badCost));
        throw EZnError(QStringLiteral("以下各行不能导入, 没有保存任何资料:\r\n") + lines.join(QStringLiteral("\r\n")) +
                       QStringLiteral("\r\n请在预览表格中补充或改正, 或删除这些行后再试."));
    }

    ds->DisableControls();
    // The loops below move the cursor, and this bookmark puts it back after a successful save.
    const int current = ds->GetBookmark();
    // classes given by path or name are stored as their code
    for (const auto& [row, code] : newCodes) {
        ds->GotoBookmark(row);
        ds->Edit();
        classField->SetValue(code);
        ds->Post();
    }
    QList<int> marks;
    // Bookmarks are taken after the class codes are written, in display order. InsertRows receives
    // them in this order, and the progress index refers to it.
    for (int k = 0; k < count; ++k)
        marks << ds->RowAt(k);
    // empty numbers are stored as 0
    for (int row : marks)
        for (TField* f : m_targets)
            if (f->ValueAt(row).isNull() && (f->DataType() == TFieldType::Float || f->DataType() == TFieldType::Integer)) {
                ds->GotoBookmark(row);
                ds->Edit();
                f->SetValue(f->DataType() == TFieldType::Float ? QVariant(0.0) : QVariant(0));
                ds->Post();
            }
    TField* id = IdField();
    int at = 0;
    try {
        // Inserting the rows and writing the log entry happen in one transaction, so a failing log
        // entry also undoes every insert.
        InTransaction(m_set->Database(), [&] {
            InsertRows(marks, [&](int done) {
                // at holds the number of rows already inserted. On a failure it is the 0-based
                // index of the row being saved, so the message names row at + 1 and the cursor
                // goes there.
                at = done;
                if (progress)
                    progress(done, count);
            });
            TOpLogEntry entry(OpAction::Import, Caption(), QString(), QFileInfo(SourceFile).fileName());
            entry.Change(QStringLiteral("文件"), QString(), SourceFile);
            entry.Change(QStringLiteral("行数"), QString(), QString::number(count));
            RecordOp(m_set->Database(), entry);
        });
    } catch (const EZnError& e) {
        // nothing was stored: the Ids handed out meanwhile go, so a second try inserts again
        for (int row : marks) {
            // Rows with Id 0 got no Id before the failure and need no reset.
            if (id->ValueAt(row).toInt() == 0)
                continue;
            ds->GotoBookmark(row);
            ds->Edit();
            id->SetValue(0);
            ds->Post();
        }
        if (ds->BookmarkValid(marks.value(at, -1)))
            ds->GotoBookmark(marks[at]);
        ds->EnableControls();
        // A busy database is passed on with its own type and is not wrapped, so callers can tell
        // it apart, for example to retry.
        if (dynamic_cast<const EDatabaseBusy*>(&e))
            throw;
        throw EZnError(QStringLiteral("保存第%1行时出错, 本次导入没有保存任何资料:\r\n%2").arg(at + 1).arg(e.Message()));
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    // Totals are refreshed only after the transaction has committed.
    RefreshStatistics(m_set->Database());
    if (ds->BookmarkValid(current))
        ds->GotoBookmark(current);
    ds->EnableControls();
}

// ---- templates

QString ImportTemplatePath(TImportKind kind)
{
    // A throwaway importer supplies the kind's name and its field labels. The templates folder is
    // created under the home folder if it is missing.
    const auto importer = TDataImporter::Create(kind);
    const QString dir = QDir(HomeFolder()).filePath(QStringLiteral("templates"));
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(importer->KindName() + QStringLiteral(".xlsx"));
    // An existing file is rewritten only when its titles differ from the current labels and it has
    // at most one data row. A file that does not open as a spreadsheet is never overwritten.
    bool write = !QFileInfo::exists(path);
    if (!write) {
        // titles renamed since it was written: a template that holds only its example row follows
        try {
            const TSheetData sheet = TSpreadsheet::Open(path)->ReadSheet(0);
            QStringList labels;
            for (TField* f : importer->Targets())
                labels << f->DisplayLabel();
            write = sheet.Titles != labels && sheet.Rows.size() <= 1;
        } catch (const ESpreadsheetError&) {
            write = false;   // someone's own file by that name: leave it
        }
    }
    if (write)
        WriteImportTemplate(*importer, path);
    return path;
}

void WriteImportTemplate(const TDataImporter& importer, const QString& path)
{
    // The workbook is first written to a ".part" file beside the target, so a failed write never
    // damages an existing template.
    const QString temp = path + QStringLiteral(".part");
    const QByteArray file = QFile::encodeName(temp);
    lxw_workbook* book = workbook_new(file.constData());
    if (!book)
        throw EZnError(QStringLiteral("无法写入模版文件 %1").arg(path));
    lxw_worksheet* sheet = workbook_add_worksheet(book, importer.Caption().toUtf8().constData());
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    const QStringList example = importer.ExampleRow();
    for (int c = 0; c < importer.Targets().size(); ++c) {
        TField* f = importer.Targets()[c];
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), 14, nullptr);
        worksheet_write_string(sheet, 0, lxw_col_t(c), f->DisplayLabel().toUtf8().constData(), bold);
        const QString v = example.value(c);
        if (v.isEmpty())
            continue;
        // Example values of number fields are written as numbers, so the template's cells read
        // back as Double and skip text parsing. Empty example values leave their cell blank.
        if (f->DataType() == TFieldType::Float || f->DataType() == TFieldType::Integer)
            worksheet_write_number(sheet, 1, lxw_col_t(c), v.toDouble(), nullptr);
        else
            worksheet_write_string(sheet, 1, lxw_col_t(c), v.toUtf8().constData(), nullptr);
    }
    if (workbook_close(book) != LXW_NO_ERROR) {
        QFile::remove(temp);
        throw EZnError(QStringLiteral("无法写入模版文件 %1").arg(path));
    }
    // QFile::rename does not replace an existing file, so the old template is removed first.
    QFile::remove(path);
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        throw EZnError(QStringLiteral("无法写入模版文件 %1").arg(path));
    }
}
