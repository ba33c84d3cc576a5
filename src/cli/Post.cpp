/*
 * Posts bills of one kind from a CSV file: rows that share a BillNo become one bill, saved through
 * the same bill objects the windows use. columnsOf defines the columns a kind accepts, each tied
 * to a field of the bill's master set or detail set and to a value type. TPoster::Run reads and
 * checks the whole file first, then posts every bill inside one transaction, so a refusal of any
 * bill undoes all of them. While posting, TCapture replaces the prompter and the window host. The
 * bill objects' messages, focused fields and shortage reports thus become EPostRefused errors with
 * a row and a key, or warnings passed to warn.
 */
#include "Post.h"

#include "data/Database.h"
#include "data/DataSet.h"
#include "base/Errors.h"
#include "data/LargeWrite.h"
#include "data/Field.h"
#include "data/Prompt.h"
#include "data/WindowHost.h"
#include "documents/MoveBill.h"
#include "documents/PutinBill.h"
#include "documents/RegulateBill.h"
#include "documents/TakeoutBill.h"
#include "masterdata/ClientSet.h"
#include "masterdata/DeptSet.h"
#include "masterdata/HouseSet.h"
#include "masterdata/IoTypeSet.h"
#include "masterdata/MasterData.h"
#include "masterdata/SignSet.h"
#include "masterdata/WareFlds.h"
#include "masterdata/WareSet.h"
#include "masterdata/import/Spreadsheet.h"
#include "stock/StockBal.h"
#include "stock/uWareStockSet.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <memory>

namespace {

enum class TValue { Text, Date, Id, Number, Ware };

// Name is the CSV header, matched without case; Field is set on the master set when Line is false
// and on the detail set when Line is true.
struct TPostColumn {
    QString Name;
    bool Line;                            // a value of the line, else one of the bill
    TValue Type;
    QString Field;                        // in the master or detail set
    // This is empty for columns with no list, and value() then skips the membership check.
    std::function<TDataSet*()> Known;     // ids: the list the id must be in
    QString Help;
};

// These are plain functions, so several id columns can share them as Known.
TDataSet* houses() { return SharedHouseSet().DataSet(); }
TDataSet* employees() { return SharedEmployeeSet().DataSet(); }

// The order of this list is the order of the help text and the index space of m_columns and
// m_index. Every kind gets BillNo, BizDate, Note, WareCode, Price, Fund and LineNote. The house,
// party, type and sign columns differ by kind. Regulate lines take InQty and OutQty, and the other
// kinds take Qty.
QList<TPostColumn> columnsOf(TBillKind kind)
{
    QList<TPostColumn> c{
        {QStringLiteral("BillNo"), false, TValue::Text, QStringLiteral("UserCode"), {},
         QStringLiteral("单号, 必填: 单号相同的各行组成一张单据, 存为单据的单号")},
        {QStringLiteral("BizDate"), false, TValue::Date, QStringLiteral("BizDate"), {},
         QStringLiteral("业务日期 YYYY-MM-DD, 必填")},
    };
    // Builds a bill-level id column; no id column in this list belongs to a line.
    const auto id = [](const QString& name, const QString& field, std::function<TDataSet*()> known, const QString& help) {
        return TPostColumn{name, false, TValue::Id, field, std::move(known), help};
    };
    switch (kind) {
    case bkPutin:
    case bkTakeout: {
        const bool in = kind == bkPutin;
        c << id(QStringLiteral("HouseId"), QStringLiteral("HouseId"), houses, QStringLiteral("仓库编号"));
        if (in)
            c << id(QStringLiteral("SupplierId"), QStringLiteral("SupplierId"), [] { return SharedSupplierSet().DataSet(); },
                    QStringLiteral("供货商编号"));
        else
            c << id(QStringLiteral("ClientId"), QStringLiteral("ClientId"), [] { return SharedClientSet().DataSet(); },
                    QStringLiteral("客户编号"));
        c << id(QStringLiteral("DeptId"), QStringLiteral("DeptId"), [] { return SharedDeptSet().DataSet(); }, QStringLiteral("部门编号"))
          << id(QStringLiteral("TypeId"), QStringLiteral("TypeId"),
                in ? std::function<TDataSet*()>([] { return SharedPutinType().DataSet(); })
                   : std::function<TDataSet*()>([] { return SharedTakeoutType().DataSet(); }),
                in ? QStringLiteral("入库类型编号 (空: 1)") : QStringLiteral("出库类型编号 (空: 1)"))
          << id(QStringLiteral("SignId"), QStringLiteral("SignId"),
                in ? std::function<TDataSet*()>([] { return SharedPutinSignSet().DataSet(); })
                   : std::function<TDataSet*()>([] { return SharedTakeoutSignSet().DataSet(); }),
                QStringLiteral("方向: 1 正常, -1 退货 (空: 1)"))
          << id(QStringLiteral("HandmanId"), QStringLiteral("HandmanId"), employees, QStringLiteral("经手人 (员工) 编号"))
          << TPostColumn{QStringLiteral("BatchNo"), false, TValue::Text, QStringLiteral("BatchNo"), {}, QStringLiteral("批号")};
        break;
    }
    case bkMove:
        c << id(QStringLiteral("OutId"), QStringLiteral("OutId"), houses, QStringLiteral("调出仓库编号"))
          << id(QStringLiteral("InId"), QStringLiteral("InId"), houses, QStringLiteral("调入仓库编号"))
          << id(QStringLiteral("HandmanId"), QStringLiteral("HandmanId"), employees, QStringLiteral("经手人 (员工) 编号"));
        break;
    case bkRegulate:
        c << id(QStringLiteral("HouseId"), QStringLiteral("HouseId"), houses, QStringLiteral("盘点的仓库编号"))
          << id(QStringLiteral("HandmanId"), QStringLiteral("HandmanId"), employees, QStringLiteral("经手人 (员工) 编号"));
        break;
    }
    c << TPostColumn{QStringLiteral("Note"), false, TValue::Text, QStringLiteral("Note"), {}, QStringLiteral("单据备注")}
      << TPostColumn{QStringLiteral("WareCode"), true, TValue::Ware, QStringLiteral("WareId"), {}, QStringLiteral("货号, 必填")};
    if (kind == bkRegulate)
        c << TPostColumn{QStringLiteral("InQty"), true, TValue::Number, QStringLiteral("InQty"), {}, QStringLiteral("盘盈数量")}
          << TPostColumn{QStringLiteral("OutQty"), true, TValue::Number, QStringLiteral("OutQty"), {},
                         QStringLiteral("盘亏数量 (一行只填盘盈或盘亏)")};
    else
        c << TPostColumn{QStringLiteral("Qty"), true, TValue::Number, QStringLiteral("Qty"), {}, QStringLiteral("数量, 大于 0")};
    c << TPostColumn{QStringLiteral("Price"), true, TValue::Number, QStringLiteral("Price"), {},
                     QStringLiteral("单价 (空或 0: 按系统设置的取价方式)")}
      << TPostColumn{QStringLiteral("Fund"), true, TValue::Number, QStringLiteral("Fund"), {},
                     QStringLiteral("金额 (只在系统设置为按金额计算单价时使用)")}
      << TPostColumn{QStringLiteral("LineNote"), true, TValue::Text, QStringLiteral("dlNote"), {}, QStringLiteral("明细备注")};
    return c;
}

// A set without an Id field accepts any id. Otherwise every record is scanned through RowAt and
// ValueAt, not through First and Next; null ids never match.
bool hasId(TDataSet* ds, int id)
{
    TField* f = ds->FindField(QStringLiteral("Id"));
    if (!f)
        return true;
    for (int k = 0; k < ds->RecordCount(); ++k) {
        const QVariant v = f->ValueAt(ds->RowAt(k));
        if (!v.isNull() && v.toInt() == id)
            return true;
    }
    return false;
}

// The wares a stock check found short, as one text.
QString shortageText(TuWareStockSet& s)
{
    QStringList out;
    // The cursor of the stock set is moved through every record; each entry gives the code, the
    // name and the balance as a float.
    TDataSet& ds = *s.DataSet();
    for (ds.First(); !ds.Eof(); ds.Next())
        out << QStringLiteral("%1 %2 结存 %3").arg(s.WareCodeFld->AsString(), s.WareNameFld->AsString()).arg(s.StockQtyFld->AsFloat());
    return out.join(QStringLiteral("; "));
}

// Hears what the bill objects say: the last message, whether it asked for a line's field, and
// the wares short of stock that the shortage window would show.
class TCapture : public IPrompter, public THeadlessHost {
public:
    // The constructor installs this object as both prompter and window host and keeps the ones it
    // replaced; the destructor restores them in reverse order, so captures nest like a stack.
    TCapture() : m_previous(SetPrompter(this)), m_previousHost(SetWindowHost(this)) {}
    ~TCapture() override
    {
        SetWindowHost(m_previousHost);
        SetPrompter(m_previous);
    }
    // Every prompt is answered false. Only the latest text is kept, trimmed and with CRLF made a
    // space.
    bool Prompt(TPromptKind, const QString& text, TPromptButtons) override
    {
        Last = text.trimmed();
        Last.replace(QLatin1String("\r\n"), QLatin1String(" "));
        return false;
    }
    // Records which field a check asks to correct; postBill uses it to decide which row a failed
    // save points to.
    void FocusField(const QString& fieldName) override { Focused = fieldName; }
    void ShowShortage(TuWareStockSet& stock) override { Shortage = shortageText(stock); }
    // Called before each line and before the save, so that a message belongs to that step only.
    void Clear() { Last.clear(), Focused.clear(), Shortage.clear(); }

    QString Last;
    QString Focused;
    QString Shortage;

private:
    IPrompter* m_previous;
    IWindowHost* m_previousHost;
};

std::unique_ptr<TBill> newBillOf(TBillKind kind)
{
    switch (kind) {
    case bkPutin: return std::make_unique<TPutinBill>();
    case bkTakeout: return std::make_unique<TTakeoutBill>();
    case bkMove: return std::make_unique<TMoveBill>();
    case bkRegulate: return std::make_unique<TRegulateBill>();
    }
    return nullptr;
}

// The key is chosen from the opening words of a message: the no-right wording that RequireRight
// also uses, or a required-field message. Anything else, an empty message included, is "refused".
QString refusalKey(const QString& message)
{
    if (message.startsWith(QStringLiteral("对不起")))
        return QStringLiteral("no-right");
    if (message.startsWith(QStringLiteral("必需填写")))
        return QStringLiteral("required");
    return QStringLiteral("refused");
}

struct TRow {
    // This is SourceRows plus one.
    int Number;   // in the file, the header being 1
    QStringList Cells;
};

// Used once: Run fills m_index, m_order and m_bills from the file before any bill is posted.
class TPoster {
public:
    TPoster(TBillKind kind, const std::function<void(const QString&)>& warn) : m_kind(kind), m_warn(warn), m_columns(columnsOf(kind)) {}

    // The file is checked completely before any database work, so a malformed file changes
    // nothing. The ware map is built once. The capture, TLargeWrite and the stock-balance batch
    // are set up before BeginTrans. Bills post in file order, and balances are flushed before
    // commit. On any exception every open transaction level is rolled back and the exception is
    // rethrown; the capture, the batch and the large write are destroyed afterwards.
    std::vector<TPostedBill> Run(const QByteArray& csv)
    {
        readFile(csv);
        // the ware codes, once: a code that two wares share names neither of them
        TDataSet& wares = *SharedWareSet().DataSet();
        TField* code = wares.FieldByName(QStringLiteral("Code"));
        for (int k = 0; k < wares.RecordCount(); ++k) {
            const QString c = code->ValueAt(wares.RowAt(k)).toString();
            // Example: codes A, B, A at rows 0, 1 and 2 give A -> -1 and B -> 1, so a later lookup
            // of A is refused as not unique.
            m_wareRows[c] = m_wareRows.contains(c) ? -1 : k;
        }
        std::vector<TPostedBill> done;
        TCapture capture;
        const TLargeWrite large(Db());   // every bill in one transaction
        // a refused bill refuses the file: nothing is rolled back to a savepoint under the batch
        TStockBalBatch balances(Db());
        Db().BeginTrans();
        try {
            for (const QString& billNo : m_order)
                done.push_back(postBill(billNo, m_bills[billNo], capture));
            balances.Flush();
            Db().CommitTrans();
        } catch (...) {
            // The loop runs until InTransaction is false, so every level still open, including any
            // the bill objects began, is undone.
            while (Db().InTransaction())
                Db().RollbackTrans();
            throw;
        }
        return done;
    }

private:
    [[noreturn]] static void refuse(int row, const QString& key, const QString& message) { throw EPostRefused{row, key, message}; }

    // The file through the import's text reader: UTF-8 or GBK, a header row of column names.
    void readFile(const QByteArray& csv)
    {
        // No TSheetLimits is passed, so the reader's defaults apply; any reader error is reported
        // against row 1.
        TSheetData sheet;
        try {
            sheet = TSpreadsheet::OpenCsv(csv, QString())->ReadSheet(0);
        } catch (const ESpreadsheetError& e) {
            refuse(1, QStringLiteral("csv"), QStringLiteral("第 1 行: %1").arg(e.Message()));
        }
        if (sheet.Titles.isEmpty())
            refuse(1, QStringLiteral("csv"), QStringLiteral("第 1 行: 文件是空的, 第 1 行应为列名"));
        // the reader names a column without a title "第N列"; past the last named one it is a
        // row with more cells than the header has names
        int named = 0;
        // named ends one past the last titled column, so untitled columns between titled ones
        // still count. Example: titles Name, 第2列, Qty, 第4列 give named = 3.
        for (int k = 0; k < sheet.Titles.size(); ++k)
            if (sheet.Titles[k] != untitled(k))
                named = k + 1;
        for (int r = 0; r < sheet.Rows.size(); ++r) {
            const QVariantList& values = sheet.Rows[r];
            int cells = values.size();
            // Trailing empty cells beyond the header are ignored, so a line that ends in extra
            // commas passes. Example: with named 3, the cells a,b,c,,x still hold 5 cells after
            // trimming and are refused.
            while (cells > named && CellText(values[cells - 1]).isEmpty())
                --cells;
            if (cells > named)
                refuse(sheet.SourceRows[r] + 1, QStringLiteral("csv"),
                       QStringLiteral("第 %1 行有 %2 列, 比列名多").arg(sheet.SourceRows[r] + 1).arg(cells));
        }
        for (int k = 0; k < named; ++k) {
            // An untitled column inside the named range gets an empty name, which matches no
            // column and is refused as unknown.
            const QString name = sheet.Titles[k] == untitled(k) ? QString() : sheet.Titles[k].trimmed();
            const auto it = std::find_if(m_columns.begin(), m_columns.end(),
                                         [&](const TPostColumn& c) { return c.Name.compare(name, Qt::CaseInsensitive) == 0; });
            if (it == m_columns.end())
                refuse(1, QStringLiteral("csv"), QStringLiteral("第 1 行: 未知的列 \"%1\"; znck-cli post --help 列出每种单据的列").arg(name));
            const int index = int(it - m_columns.begin());
            // m_index is keyed by column, so the same column named twice is refused even when the
            // two spellings differ in case.
            if (m_index.contains(index))
                refuse(1, QStringLiteral("csv"), QStringLiteral("第 1 行: 列 %1 出现了两次").arg(it->Name));
            m_index.insert(index, k);
        }
        for (const QString& required : {QStringLiteral("BillNo"), QStringLiteral("BizDate"), QStringLiteral("WareCode")})
            if (!m_index.contains(columnIndex(required)))
                refuse(1, QStringLiteral("csv"), QStringLiteral("第 1 行: 缺少列 %1").arg(required));
        for (int r = 0; r < sheet.Rows.size(); ++r) {
            QStringList cells;
            for (const QVariant& v : sheet.Rows[r])
                cells << CellText(v);
            // Blank rows are skipped, and the rows after them keep their own file numbers.
            if (std::all_of(cells.begin(), cells.end(), [](const QString& s) { return s.trimmed().isEmpty(); }))
                continue;
            const TRow row{sheet.SourceRows[r] + 1, cells};
            const QString billNo = cell(row, columnIndex(QStringLiteral("BillNo")));
            if (billNo.isEmpty())
                refuse(row.Number, QStringLiteral("required"), QStringLiteral("第 %1 行没有单号 (BillNo)").arg(row.Number));
            // m_order records a bill at its first row, so the rows of one bill need not be
            // adjacent: rows for B1, B2, B1 give bill B1 with two rows, then bill B2.
            if (!m_bills.contains(billNo))
                m_order << billNo;
            m_bills[billNo] << row;
        }
        if (m_order.isEmpty())
            refuse(1, QStringLiteral("csv"), QStringLiteral("文件中没有单据行"));
    }

    // This must match the reader's naming of untitled columns, or readFile would count those
    // columns as named.
    static QString untitled(int column) { return QStringLiteral("第%1列").arg(column + 1); }

    // Matches the canonical column name exactly; returns -1 when no column has that name.
    int columnIndex(const QString& name) const
    {
        for (int k = 0; k < m_columns.size(); ++k)
            if (m_columns[k].Name == name)
                return k;
        return -1;
    }
    QString cell(const TRow& row, int column) const
    {
        // A column missing from the file and a row shorter than the header both give an empty
        // string, the same as an empty cell.
        const int k = m_index.value(column, -1);
        return k >= 0 && k < row.Cells.size() ? row.Cells[k].trimmed() : QString();
    }

    // The typed value of one cell, checked; a null variant for an empty cell.
    QVariant value(const TRow& row, int column) const
    {
        const TPostColumn& c = m_columns[column];
        const QString text = cell(row, column);
        // An empty cell gives a null QVariant, which callers test with isValid so that they leave
        // the field at its default.
        if (text.isEmpty())
            return {};
        const QString where = QStringLiteral("第 %1 行, 列 %2: ").arg(row.Number).arg(c.Name);
        switch (c.Type) {
        case TValue::Text:
            return text;
        case TValue::Date: {
            const QDate d = QDate::fromString(text, Qt::ISODate);
            if (!d.isValid())
                refuse(row.Number, QStringLiteral("csv"), where + QStringLiteral("日期 \"%1\" 无效, 应写作 YYYY-MM-DD").arg(text));
            return d;
        }
        case TValue::Id: {
            bool ok = false;
            // toInt accepts only a whole number, so "1.0" is refused; an id with a Known list must
            // also be found in that list.
            const int id = text.toInt(&ok);
            if (!ok)
                refuse(row.Number, QStringLiteral("csv"), where + QStringLiteral("\"%1\" 不是编号").arg(text));
            if (c.Known && !hasId(c.Known(), id))
                refuse(row.Number, QStringLiteral("not-found"), where + QStringLiteral("没有编号为 %1 的记录").arg(id));
            return id;
        }
        case TValue::Number: {
            bool ok = false;
            const double v = text.toDouble(&ok);
            if (!ok)
                refuse(row.Number, QStringLiteral("csv"), where + QStringLiteral("\"%1\" 不是数字").arg(text));
            return v;
        }
        case TValue::Ware: {
            // -2 marks an unknown code and -1 a code that several wares share; the value returned
            // is the ware's row in the shared ware set, not its id.
            const int k = m_wareRows.value(text, -2);
            if (k == -2)
                refuse(row.Number, QStringLiteral("not-found"), where + QStringLiteral("没有货号为 %1 的货品").arg(text));
            if (k == -1)
                refuse(row.Number, QStringLiteral("not-found"), where + QStringLiteral("货号 %1 不唯一, 请先更正货品资料").arg(text));
            return k;
        }
        }
        return {};
    }

    // A text longer than its column holds is refused here rather than cut or left to the database.
    static void setChecked(TField* field, const QVariant& v, const TRow& row, const TPostColumn& c)
    {
        // Only strings are measured, in QString units, and only for fields with a positive Size.
        // Example: with Size 20, a 21-character note is refused.
        if (v.typeId() == QMetaType::QString && field->Size > 0 && v.toString().size() > field->Size)
            refuse(row.Number, QStringLiteral("csv"),
                   QStringLiteral("第 %1 行, 列 %2: 最多 %3 个字").arg(row.Number).arg(c.Name).arg(field->Size));
        field->SetValue(v);
    }

    // Master values are set first, then one detail line per row, then the bill is saved. Each
    // refusal by the bill objects becomes an EPostRefused that points at the row concerned.
    TPostedBill postBill(const QString& billNo, const QList<TRow>& rows, TCapture& capture)
    {
        std::unique_ptr<TBill> bill = newBillOf(m_kind);
        bill->NewBill();
        TDataSet& m = *bill->MasterSet().DataSet();
        TDataSet& d = *bill->DetailSet().DataSet();

        // the bill's values come from its first row; a later row may leave them empty or repeat them
        const TRow& first = rows.first();
        // NewBill has already set the defaults; a field whose cell is empty keeps its default.
        m.Edit();
        for (int k = 0; k < m_columns.size(); ++k) {
            const TPostColumn& c = m_columns[k];
            if (c.Line || !m_index.contains(k))
                continue;
            const QVariant v = value(first, k);
            // A bill-level value comes from the first row. A later row may leave it empty or
            // repeat the same trimmed text, and anything else is refused. The comparison is
            // textual, so "01" and "1" differ. Example: a BizDate on the first row and an empty
            // one on the second is accepted.
            for (const TRow& r : rows.mid(1)) {
                const QString other = cell(r, k);
                if (!other.isEmpty() && other != cell(first, k))
                    refuse(r.Number, QStringLiteral("csv"),
                           QStringLiteral("第 %1 行, 列 %2: \"%3\" 与同一单据第 %4 行的 \"%5\" 不同")
                               .arg(r.Number).arg(c.Name, other).arg(first.Number).arg(cell(first, k)));
            }
            if (v.isValid())
                setChecked(m.FieldByName(c.Field), v, first, c);
        }
        m.Post();

        QSet<int> wares;
        for (const TRow& r : rows) {
            capture.Clear();
            const int wareRow = value(r, columnIndex(QStringLiteral("WareCode"))).toInt();
            // A ware used twice in one bill is refused here, before the bill objects see the line.
            if (wares.contains(wareRow))
                refuse(r.Number, QStringLiteral("refused"), QStringLiteral("第 %1 行: %2").arg(r.Number).arg(BillText::DuplicateWare));
            wares.insert(wareRow);
            try {
                d.Append();
                TWareSet& set = SharedWareSet();
                // SetRecNo counts from 1, while wareRow counts from 0; AssignFromWareSet then
                // copies that current record into the line.
                set.DataSet()->SetRecNo(wareRow + 1);
                bill->DetailSet().Ware().AssignFromWareSet(set);
                for (int k = 0; k < m_columns.size(); ++k) {
                    const TPostColumn& c = m_columns[k];
                    // The ware column is skipped here because AssignFromWareSet has already filled
                    // it.
                    if (!c.Line || c.Type == TValue::Ware || !m_index.contains(k))
                        continue;
                    const QVariant v = value(r, k);
                    if (v.isValid())
                        setChecked(d.FieldByName(c.Field), v, r, c);
                }
                d.Post();
            } catch (const EAbort&) {
                refuse(r.Number, refusalKey(capture.Last), QStringLiteral("第 %1 行: %2").arg(r.Number).arg(capture.Last));
            }
        }

        capture.Clear();
        bool saved = false;
        try {
            // Save may return false or throw EAbort, and both count as not saved.
            saved = bill->Save();
        } catch (const EAbort&) {
            saved = false;
        }
        if (!saved) {
            // The refusal points at the first row unless a detail field (one the master set lacks)
            // was focused and the detail cursor is on one of the bill's lines. RecNo counts from 1
            // and the lines follow the rows' order, so RecNo 2 maps to the bill's second row.
            int row = first.Number;
            // a line's check leaves the cursor on the line it asks to correct
            if (!capture.Focused.isEmpty() && !m.FindField(capture.Focused) && d.RecNo() >= 1 && d.RecNo() <= rows.size())
                row = rows[d.RecNo() - 1].Number;
            // A shortage that blocks the save gets its own key and lists the wares that are short.
            if (!capture.Shortage.isEmpty())
                refuse(first.Number, QStringLiteral("stock-shortage"),
                       QStringLiteral("单号 %1 (第 %2 行起): 库存不足, 不能保存: %3").arg(billNo).arg(first.Number).arg(capture.Shortage));
            // With no captured message, the generic BillText::SaveFailed text is used.
            const QString why = capture.Last.isEmpty() ? BillText::SaveFailed : capture.Last;
            refuse(row, refusalKey(why), QStringLiteral("单号 %1 (第 %2 行): %3").arg(billNo).arg(row).arg(why));
        }
        // After a successful save, a shortage is only a warning passed to m_warn.
        if (!capture.Shortage.isEmpty())
            m_warn(QStringLiteral("提示[stock-shortage]: 单号 %1 保存后库存为负: %2").arg(billNo, capture.Shortage));

        // Code, Id and Fund are read after Save, from the master set.
        TPostedBill posted;
        posted.BillNo = billNo;
        posted.Code = bill->MasterSet().CodeFld->AsString();
        posted.Id = bill->MasterSet().IdFld->AsInteger();
        posted.Lines = d.RecordCount();
        posted.Fund = bill->MasterSet().FundFld->AsFloat();
        posted.FirstRow = first.Number;
        return posted;
    }

    TBillKind m_kind;
    std::function<void(const QString&)> m_warn;
    QList<TPostColumn> m_columns;
    // This maps an index of m_columns to the cell position of that column in a row.
    QHash<int, int> m_index;              // column -> cell of a row
    QStringList m_order;                  // bill numbers in the order of their first row
    QHash<QString, QList<TRow>> m_bills;
    // This is filled once per Run from the shared ware set, with -1 for a code that several wares
    // share.
    QHash<QString, int> m_wareRows;       // ware code -> row of the ware set, -1 when not unique
};

} // namespace

QString PostColumnsHelp(TBillKind kind)
{
    QString out;
    for (const TPostColumn& c : columnsOf(kind))
        out += QStringLiteral("  %1%2\n").arg(c.Name.leftJustified(12)).arg(c.Help);
    return out;
}

QString PostColumnsHelp()
{
    static const QList<QPair<TBillKind, QString>> kinds{{bkPutin, QStringLiteral("putin (入库单)")},
                                                        {bkTakeout, QStringLiteral("takeout (出库单)")},
                                                        {bkMove, QStringLiteral("move (调拨单)")},
                                                        {bkRegulate, QStringLiteral("regulate (盘点单)")}};
    QString out;
    for (const auto& [kind, title] : kinds)
        out += title + QStringLiteral(" 的列:\n") + PostColumnsHelp(kind);
    return out;
}

std::vector<TPostedBill> PostBillsCsv(TBillKind kind, const QByteArray& csv, const std::function<void(const QString&)>& warn)
{
    // A fresh TPoster is made for each call, because it keeps the file's columns and bills as
    // state.
    return TPoster(kind, warn).Run(csv);
}
