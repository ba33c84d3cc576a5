/*
 * Tests the spreadsheet importers, which move a sheet of titled text rows through three steps.
 * BuildMapping matches target labels to column indexes, and BuildPreview checks every cell and
 * fills the importer's in-memory data set. SaveRows writes the preview rows to the master tables.
 * Between preview and save, SetColumnValue and DeleteRows edit chosen preview rows. Check failures
 * come back as a single EZnError message listing every bad cell, and the tests check that a failed
 * save stores nothing and can be retried.
 */
#include "MasterDataFixture.h"
#include "TempHome.h"

#include "masterdata/import/Importers.h"

namespace {

// A sheet with these titles and rows of texts ("" for an empty cell).
TSheetData sheetOf(const QStringList& titles, const QList<QStringList>& rows)
{
    // An empty text becomes a null QVariant, so an empty cell is null, not "".
    TSheetData s;
    s.Name = QStringLiteral("Sheet1");
    s.Titles = titles;
    for (const QStringList& r : rows) {
        QVariantList values;
        for (const QString& v : r)
            values << (v.isEmpty() ? QVariant() : QVariant(v));
        s.Rows << values;
    }
    return s;
}

// Only mapped entries, those with Column >= 0, appear, as "label=column" in the mapping's order,
// not the sheet's.
QStringList mappedLabels(const QList<TImportMapping>& m)
{
    QStringList out;
    for (const auto& r : m)
        if (r.Column >= 0)
            out << QStringLiteral("%1=%2").arg(r.Label).arg(r.Column);
    return out;
}

// Gives the message of a thrown EZnError, or an empty string when f completes. Other exception
// types pass through.
QString messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EZnError& e) {
        return e.Message();
    }
    return {};
}

} // namespace

class ImportersTest : public MasterDataTest {
protected:
    // wares through the mapping of their titles
    std::unique_ptr<TDataImporter> wares(const TSheetData& sheet)
    {
        // The mapping built from the titles is used unchanged, with no columns blanked.
        auto imp = TDataImporter::Create(TImportKind::Ware);
        imp->BuildPreview(sheet, imp->BuildMapping(sheet.Titles));
        return imp;
    }
};

// Titles must match exactly: "品名 " with its trailing space and "单价" stay unmapped. Prices are read
// past separators and currency signs, so "1,234.50" gives 1234.5 and "¥12" gives 12.
TEST_P(ImportersTest, MappingPreselectsExactTitlesAndBlankLeavesTheFieldEmpty)
{
    const TSheetData sheet = sheetOf({"规格", "品名", "品名 ", "入库价", "单价"},
                                     {{"M3", "螺丝", "x", "1,234.50", "9"}, {"M4", "螺母", "y", "¥12", "9"}});
    auto imp = TDataImporter::Create(TImportKind::Ware);
    QList<TImportMapping> m = imp->BuildMapping(sheet.Titles);
    ASSERT_EQ(m.size(), 15);
    EXPECT_EQ(m.first().Label, QStringLiteral("助查码"));
    EXPECT_EQ(mappedLabels(m), (QStringList{"品名=1", "规格=0", "入库价=3"}));
    // 规格 set to blank
    for (auto& r : m)
        if (r.Label == QStringLiteral("规格"))
            r.Column = -1;
    imp->BuildPreview(sheet, m);
    TDataSet* ds = imp->DataSet();
    ASSERT_EQ(ds->RecordCount(), 2);
    ds->First();
    EXPECT_EQ(ds->FieldByName("Name")->AsString(), QStringLiteral("螺丝"));
    EXPECT_TRUE(ds->FieldByName("PartNo")->AsString().isEmpty());
    EXPECT_DOUBLE_EQ(ds->FieldByName("InPrice")->AsFloat(), 1234.5);
    EXPECT_DOUBLE_EQ(ds->FieldByName("OutPrice")->AsFloat(), 0);   // no column: 0
    EXPECT_EQ(ds->FieldByName("CostId")->AsInteger(), 0);
    ds->Next();
    EXPECT_DOUBLE_EQ(ds->FieldByName("InPrice")->AsFloat(), 12);
}

// All three faults end up in one message: text in a price column, a 31-character name, and "1.2.3"
// in a number column. Row numbers count data rows from 1, and the preview is left with no rows.
TEST_P(ImportersTest, PreviewRefusesTextInANumberColumnAndTooLongTexts)
{
    const TSheetData sheet = sheetOf({"品名", "入库价", "库存上限"},
                                     {{"螺丝", "12", "5"}, {"螺母", "十二", "5"}, {QString(31, u'长'), "1", "1.2.3"}});
    auto imp = TDataImporter::Create(TImportKind::Ware);
    const QString msg = messageOf([&] { imp->BuildPreview(sheet, imp->BuildMapping(sheet.Titles)); });
    EXPECT_TRUE(msg.contains(QStringLiteral("3处"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("第2行「入库价」: “十二”不是数字"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("第3行「品名」"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("第3行「库存上限」: “1.2.3”不是数字"))) << msg.toStdString();
    EXPECT_EQ(imp->DataSet()->RecordCount(), 0);
}

// Names are zero-padded to three digits ("供应商001" to "供应商100"), so ordering by Name follows sheet
// order and the ids must read 1 to 100. The progress callback gets the total 100 each time and
// ends at position 100.
TEST_P(ImportersTest, HundredSuppliersGetIdsOneToHundredInPreviewOrder)
{
    QList<QStringList> rows;
    for (int i = 1; i <= 100; ++i)
        rows << QStringList{QStringLiteral("供应商%1").arg(i, 3, 10, QChar(u'0')), QStringLiteral("T%1").arg(i)};
    const TSheetData sheet = sheetOf({"单位名称", "联系电话"}, rows);
    auto imp = TDataImporter::Create(TImportKind::Supplier);
    imp->BuildPreview(sheet, imp->BuildMapping(sheet.Titles));
    int last = 0;
    imp->SaveRows([&](int pos, int count) {
        EXPECT_EQ(count, 100);
        last = pos;
    });
    EXPECT_EQ(last, 100);
    QList<int> expected;
    for (int i = 1; i <= 100; ++i)
        expected << i;
    EXPECT_EQ(ids("select Id from supplier order by Name"), expected);
    EXPECT_EQ(Db().SelectValue("select Tel from supplier where Id=37").toString(), QStringLiteral("T37"));
    // texts without a column are stored empty, not NULL
    EXPECT_EQ(Db().SelectValue("select count(*) from supplier where TaxId=''").toInt(), 100);
}

TEST_P(ImportersTest, AFailureOnTheTenthOfTwentyRowsStoresNoneAndARetryInsertsAll)
{
    QList<QStringList> rows;
    for (int i = 1; i <= 20; ++i)
        rows << QStringList{QStringLiteral("部门%1").arg(i)};
    const TSheetData sheet = sheetOf({"部门名称"}, rows);
    auto imp = TDataImporter::Create(TImportKind::Dept);
    imp->BuildPreview(sheet, imp->BuildMapping(sheet.Titles));
    int inserts = 0;
    // The hook throws on the tenth department insert. It is cleared before the checks so the
    // counting queries and the retry run without it.
    Db().BeforeStatement = [&](const QString& sql) {
        if (sql.startsWith(QLatin1String("insert into Department")) && ++inserts == 10)
            throw EZnError(QStringLiteral("磁盘已满"));
    };
    const QString msg = messageOf([&] { imp->SaveRows(); });
    Db().BeforeStatement = nullptr;
    EXPECT_TRUE(msg.contains(QStringLiteral("保存第10行时出错"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("磁盘已满")));
    // Nine inserts ran before the failure, yet the table is empty, so a failed save keeps none of
    // its rows.
    EXPECT_EQ(Db().SelectValue("select count(*) from department").toInt(), 0);
    // the preview keeps its rows, none with an Id
    TDataSet* ds = imp->DataSet();
    ASSERT_EQ(ds->RecordCount(), 20);
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(imp->IdField()->ValueAt(ds->RowAt(k)).toInt(), 0) << k;

    // The preview rows still have Id 0, so the retry inserts all twenty, and the last row gets Id
    // 20.
    imp->SaveRows();
    EXPECT_EQ(Db().SelectValue("select count(*) from department").toInt(), 20);
    EXPECT_EQ(Db().SelectValue("select Name from department where Id=20").toString(), QStringLiteral("部门20"));
}

// The class column accepts a code ("0100"), a backslash or slash path, or a name ("电子"), and "家具"
// matches none. A name of only a space (row 6) counts as empty, like row 2.
TEST_P(ImportersTest, EmptyNamesAndUnknownClassesAreListedInOneMessageAndNothingIsStored)
{
    exec("insert into wareclass(Code,Name) values ('01','五金')");
    exec("insert into wareclass(Code,Name) values ('0100','螺丝')");
    exec("insert into wareclass(Code,Name) values ('02','电子')");
    const TSheetData sheet = sheetOf({"品名", "货品类别编码"}, {{"A", "0100"},
                                                               {"", "01"},
                                                               {"B", "\\\\五金\\螺丝"},
                                                               {"C", "五金/螺丝"},
                                                               {"D", "电子"},
                                                               {" ", ""},
                                                               {"E", "家具"}});
    auto imp = wares(sheet);
    const QString msg = messageOf([&] { imp->SaveRows(); });
    EXPECT_TRUE(msg.contains(QStringLiteral("品名为空: 第2, 6行"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("货品类别不存在: 第7行(家具)"))) << msg.toStdString();
    EXPECT_EQ(Db().SelectValue("select count(*) from ware").toInt(), 0);

    // the operator deletes rows 2, 6 and 7 of the preview
    TDataSet* ds = imp->DataSet();
    // Rows 2, 6 and 7 are indexes 1, 5 and 6 of the preview. After removing them, the four
    // remaining rows save, and unmapped InPrice and CostId are stored as 0.
    imp->DeleteRows({ds->RowAt(1), ds->RowAt(5), ds->RowAt(6)});
    ASSERT_EQ(ds->RecordCount(), 4);
    imp->SaveRows();
    EXPECT_EQ(Db().SelectValue("select count(*) from ware").toInt(), 4);
    QSqlQuery q = Db().Select("select Name, ClassId, InPrice, CostId from ware order by Id");
    QStringList got;
    while (q.next())
        got << QStringLiteral("%1:%2:%3:%4").arg(q.value(0).toString(), q.value(1).isNull() ? "<null>" : q.value(1).toString())
                   .arg(q.value(2).toDouble()).arg(q.value(3).toInt());
    EXPECT_EQ(got, (QStringList{"A:0100:0:0", "B:0100:0:0", "C:0100:0:0", "D:02:0:0"}));
}

TEST_P(ImportersTest, BatchEditSetsTheColumnOfTheChosenRowsAndDeleteRemovesExactlyThem)
{
    const TSheetData sheet = sheetOf({"姓名"}, {{"甲"}, {"乙"}, {"丙"}, {"丁"}});
    auto imp = TDataImporter::Create(TImportKind::Employee);
    imp->BuildPreview(sheet, imp->BuildMapping(sheet.Titles));
    TDataSet* ds = imp->DataSet();
    TField* sex = ds->FieldByName("Sex");
    // Only the given rows receive the value, so rows 1 and 3 of the four become "女" and the others
    // stay empty.
    imp->SetColumnValue({ds->RowAt(0), ds->RowAt(2)}, sex, QStringLiteral("女"));
    QStringList sexes;
    for (int k = 0; k < 4; ++k)
        sexes << sex->ValueAt(ds->RowAt(k)).toString();
    EXPECT_EQ(sexes, (QStringList{"女", "", "女", ""}));

    // Deleting indexes 1 and 2 leaves the first and last names, in their original order.
    imp->DeleteRows({ds->RowAt(1), ds->RowAt(2)});
    QStringList names;
    for (int k = 0; k < ds->RecordCount(); ++k)
        names << imp->NameField()->ValueAt(ds->RowAt(k)).toString();
    EXPECT_EQ(names, (QStringList{"甲", "丁"}));

    auto wares = TDataImporter::Create(TImportKind::Ware);
    wares->BuildPreview(sheetOf({"品名"}, {{"螺丝"}}), wares->BuildMapping({"品名"}));
    TDataSet* w = wares->DataSet();
    // SetColumnValue checks numbers like the preview does: "abc" is refused, and "¥1,200.5" is
    // stored as 1200.5.
    EXPECT_TRUE(messageOf([&] { wares->SetColumnValue({w->RowAt(0)}, w->FieldByName("InPrice"), "abc"); })
                    .contains(QStringLiteral("不是数字")));
    wares->SetColumnValue({w->RowAt(0)}, w->FieldByName("InPrice"), QStringLiteral("¥1,200.5"));
    EXPECT_DOUBLE_EQ(w->FieldByName("InPrice")->AsFloat(), 1200.5);
}

TEST_P(ImportersTest, TemplatesCarryTheLabelsAndAnExampleRowThatImports)
{
    // TTempHome gives the test its own home folder for the template files.
    TTempHome home;
    for (const QString& name : TDataImporter::KindNames()) {
        SCOPED_TRACE(name.toStdString());
        TImportKind kind;
        // Each kind name must convert back to a kind, and its template is found under templates/
        // as the name plus .xlsx.
        ASSERT_TRUE(TDataImporter::KindFromName(name, &kind));
        const QString path = ImportTemplatePath(kind);
        EXPECT_TRUE(path.endsWith(QStringLiteral("/templates/") + name + QStringLiteral(".xlsx")));
        const TSheetData sheet = TSpreadsheet::Open(path)->ReadSheet(0);
        auto imp = TDataImporter::Create(kind);
        const QList<TImportMapping> m = imp->BuildMapping(sheet.Titles);
        // every target field finds its column
        for (const auto& r : m)
            EXPECT_GE(r.Column, 0) << r.Label.toStdString();
        ASSERT_EQ(sheet.Rows.size(), 1);
        imp->BuildPreview(sheet, m);
        imp->SaveRows();
        // The table name equals the kind name except for house, which maps to warehouse, and dept,
        // which maps to department.
        EXPECT_EQ(Db().SelectValue(QStringLiteral("select count(*) from %1")
                                       .arg(name == "house" ? "warehouse" : name == "dept" ? "department" : name))
                      .toInt(),
                  1);
    }
}

ZNCK_ON_BOTH_ENGINES(ImportersTest);
