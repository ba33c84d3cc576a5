/*
 * Tests the report layer against the bill database on both engines. It covers the project
 * variables taken from the company record and the operator, and template rows in the report table
 * being created, renamed, deleted, loaded, saved and swapped with files. It also checks that
 * damaged layouts are refused, that printing needs right 10002 and seeds a group's default
 * template once, and what real bills print as PDF text. RepTest reads stored layouts and group
 * titles straight from the table to check what the report classes wrote. BillPrintTest saves bills
 * through the bill fixtures, exports them to PDF and reads the text back with pdftotext.
 */
#include "../documents/BillFixture.h"
#include "PdfText.h"

#include "base/TextUtils.h"
#include "reports/Rep.h"
#include "masterdata/MasterData.h"
#include "services/Company.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

class RepTest : public BillDbTest {
protected:
    // Returns the raw Fr3File bytes of one report row; the tests take an empty array to mean no
    // layout is stored under that Id.
    static QByteArray StoredLayout(int id)
    {
        return Db().SelectValue("select Fr3File from report where Id=:Id", {MakeParam("Id", id)}).toByteArray();
    }
    // Opens the report set of one group and walks it from first row to end, so the list comes back
    // in the set's own order, which the tests check as ordered by title.
    static QStringList Titles(int group)
    {
        TRepSet set;
        set.Open(group);
        QStringList titles;
        for (set.DataSet()->First(); !set.DataSet()->Eof(); set.DataSet()->Next())
            titles << set.TitleField->AsString();
        return titles;
    }
    // A layout told apart by its one summary text.
    static TRepTemplate Marked(const QString& mark)
    {
        TRepTemplate t;
        TRepBand b;
        // One Summary band holding one text object, so a test can read the mark back as
        // Bands[0].Objects[0].Text.
        b.Kind = TRepBandKind::Summary;
        TRepObject o;
        o.Text = mark;
        o.Rect = QRectF(0, 0, 80, 8);
        b.Objects.push_back(o);
        t.Bands.push_back(b);
        return t;
    }
    // A fresh temporary directory per test for the .fr3 and .pdf files written, removed with the
    // fixture.
    QTemporaryDir dir;
};

TEST_P(RepTest, ProjectVariablesComeFromCompanyAndOperatorAndAreNeverEmpty)
{
    // Company() is shared state; it is changed only around the construction of TProjRep and put
    // back right after, so the expectations below show the variables were copied when the report
    // was built.
    const TCompany saved = Company();
    Company().CompanyName.clear();
    Company().Tel = "0571-88886666";
    Company().Fax.clear();
    Company().Address = "杭州市文一路 1 号";
    Company().Zip = "310000";
    TProjRep rep;
    Company() = saved;

    // The empty company name and fax come back as a single blank, never as an empty string.
    EXPECT_EQ(rep.Variable("u_Company"), " ");
    EXPECT_EQ(rep.Variable("u_Tel"), "0571-88886666");
    EXPECT_EQ(rep.Variable("u_Fax"), " ");
    EXPECT_EQ(rep.Variable("u_Address"), "杭州市文一路 1 号");
    EXPECT_EQ(rep.Variable("u_Zip"), "310000");
    EXPECT_EQ(rep.Variable("u_Operator"), "sa");
    // Six variables: company, tel, fax, address, zip and operator.
    EXPECT_EQ(rep.Data().Variables().size(), 6);

    // and the blank reaches the page: a title of just the company prints as one blank
    TRepObject o;
    o.Text = "[u_Company]|";
    // The bracket expression is replaced by the blank value and the literal bar after it is kept,
    // giving " |".
    EXPECT_EQ(rep.Renderer()->TextOf(o), " |");
}

TEST_P(RepTest, TemplatesAreCreatedRenamedAndDeletedUnderTheNextIdOfTheWholeTable)
{
    // A row of another group holding Id 41 makes new Ids follow the whole table: 41 + 1 = 42, then
    // 43, not a count within group 4.
    Db().Execute("insert into report(Id,GrpId,Title)values(41,7,'别组的样式')");
    TRep rep;
    const int a = rep.NewTemplate("乙样式", 4);
    const int b = rep.NewTemplate("甲样式", 4);
    EXPECT_EQ(a, 42);
    EXPECT_EQ(b, 43);
    // by title: 乙 (U+4E59) before 甲 (U+7532) on both engines
    EXPECT_EQ(Titles(4), (QStringList{"乙样式", "甲样式"}));

    rep.RenameTemplate(a, "送货单");
    EXPECT_TRUE(Titles(4).contains("送货单"));
    rep.DeleteTemplate(b);
    EXPECT_EQ(Titles(4), QStringList{"送货单"});
    rep.DeleteTemplate(a);
    EXPECT_TRUE(Titles(4).isEmpty());
    // Deleting every template of group 4 leaves group 7's row untouched.
    EXPECT_EQ(Titles(7), QStringList{"别组的样式"});

    // a template never designed loads as an empty report under its Id
    const int c = rep.NewTemplate("空白", 4);
    // The row has no layout yet: loading it gives an empty report tagged with the row's Id, which
    // still renders as one page.
    rep.LoadTemplate(c);
    EXPECT_EQ(rep.Tag(), c);
    EXPECT_TRUE(rep.Report().IsEmpty());
    EXPECT_EQ(rep.Renderer()->PageCount(), 1);
}

TEST_P(RepTest, AFileLoadedInTheDesignerIsSavedOverTheCurrentTemplate)
{
    TRep rep;
    const int current = rep.NewTemplate("当前样式", 5);
    const int other = rep.NewTemplate("另一个", 5);
    rep.LoadTemplate(other);
    rep.Report() = Marked("来自文件");
    const QString file = dir.filePath("样式.fr3");
    // Saving to a file writes only the file; the loaded template's row keeps its empty layout.
    rep.SaveToFile(file);
    EXPECT_TRUE(StoredLayout(other).isEmpty());   // save as leaves the database alone

    rep.LoadTemplate(current);
    rep.Report() = Marked("原来的");
    rep.SaveTemplate();
    // Loading a file replaces the report contents but keeps Tag on the current template, so the
    // save below overwrites that row and adds none: the count stays 2.
    rep.LoadFromFile(file);
    EXPECT_EQ(rep.Tag(), current);
    rep.SaveTemplate();

    EXPECT_EQ(Db().SelectValue("select count(*) from report").toInt(), 2);
    EXPECT_TRUE(StoredLayout(other).isEmpty());
    TRep again;
    again.LoadTemplate(current);
    ASSERT_EQ(again.Report().Bands.size(), 1u);
    EXPECT_EQ(again.Report().Bands[0].Objects[0].Text, "来自文件");
    // The title stays the template's own, not the empty title of the layout read from the file.
    EXPECT_EQ(again.Report().Title, "当前样式");

    // plain save of a template whose row is gone puts the row back under the same Id
    Db().Execute("delete from report where Id=:Id", {MakeParam("Id", current)});
    // The deleted row is inserted again under the same Id, holding exactly the report's JSON.
    again.SaveTemplate();
    EXPECT_EQ(StoredLayout(current), again.Report().ToJson());
}

TEST_P(RepTest, ADamagedFileIsRefusedAndTheStoredTemplateStays)
{
    TRep rep;
    const int id = rep.NewTemplate("出库单", 5);
    rep.LoadTemplate(id);
    rep.Report() = Marked("好的样式");
    rep.SaveTemplate();
    const QByteArray stored = StoredLayout(id);

    // Plain text, raw binary bytes and a real default layout cut after 300 bytes: each must throw,
    // leave the layout in memory as it was, and a later save must store the same bytes as before.
    for (const QByteArray& bytes : {QByteArray("not a report at all"), QByteArray("\x00\x01\x02\xff", 4),
                                    DefaultTemplate(5).ToJson().left(300)}) {
        const QString file = dir.filePath("bad.fr3");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        EXPECT_THROW(rep.LoadFromFile(file), ETemplateError);
        EXPECT_EQ(rep.Report().Bands[0].Objects[0].Text, "好的样式");
        rep.SaveTemplate();
        EXPECT_EQ(StoredLayout(id), stored);
    }
    // A file that does not exist raises the broader EZnError rather than a template error.
    EXPECT_THROW(rep.LoadFromFile(dir.filePath("missing.fr3")), EZnError);

    // a damaged stored layout is named as such and loads as an empty report
    Db().Execute("update report set Fr3File=:Fr3File where Id=:Id", {MakeParam("Id", id)},
                 {MakeBlobParam("Fr3File", "{\"format\":\"znck-report\",\"version\":1,\"bands\":[{\"type\":\"?\"}]}")});
    EXPECT_THROW(rep.LoadTemplate(id), ETemplateError);
    EXPECT_TRUE(rep.Report().IsEmpty());
    EXPECT_EQ(rep.Tag(), id);
}

TEST_P(RepTest, PrintingNeedsRight10002AndGivesAGroupItsDefaultTemplateOnce)
{
    // The clerk holds rights 1 and 2 only, so StartPrint shows the 10002 message, aborts and
    // creates no template row.
    AddOperator("clerk", ",1,2,");
    LoginAs("clerk", ",1,2,");
    EXPECT_THROW(StartPrint({}, 4), EAbort);
    EXPECT_EQ(Script->Last(), Info("对不起,您没有该功能的操作权限,请与管理员联系(10002)."));
    EXPECT_EQ(Db().SelectValue("select count(*) from report").toInt(), 0);

    LoginAs("clerk", ",10002,");
    TDataSet list;
    // With the right, the first print of group 205 binds the first data set as d0 and seeds one
    // default template titled 列表.
    auto rep = StartPrint({&list}, 205);
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->Data().DataSetByName("d0"), &list);
    EXPECT_EQ(Titles(205), QStringList{"列表"});
    // Printing the group again adds nothing; group 4 gets its own default once.
    StartPrint({}, 205);
    StartPrint({}, 4);
    EXPECT_EQ(Titles(205), QStringList{"列表"});
    EXPECT_EQ(Titles(4), QStringList{"入库单"});
    TRepSet set;
    set.Open(4);
    rep->LoadTemplate(set.IdField->AsInteger());
    // The seeded row holds the bands of DefaultTemplate(4) unchanged.
    EXPECT_EQ(rep->Report().Bands, DefaultTemplate(4).Bands);
}

class BillPrintTest : public BillTest {
protected:
    QTemporaryDir dir;
};

TEST_P(BillPrintTest, APutinBillPrintsAsAFormWithItsLinesTotalCapitalsAndCompany)
{
    const TCompany saved = Company();
    Company().CompanyName = "杭州泽诺电子有限公司";
    Company().Tel = "0571-88886666";
    LoadMasterData();   // the lookups of the master fields read the shared sets
    TPutinBill bill;
    bill.NewBill();
    FillMaster(bill, 1);
    AddRow(bill, 1, 10, 12.5);
    AddRow(bill, 2, 3, 1000.1);
    ASSERT_TRUE(bill.Save());
    const QString code = bill.Master().CodeFld->AsString();
    const QString ware1 = bill.DetailSet().DataSet()->FieldByName("WareCode")->AsString();

    // Master set first, detail set second, under the report group of the bill's kind.
    auto rep = StartPrint({bill.MasterSet().DataSet(), bill.DetailSet().DataSet()}, bill.Kind().ReportGroup);
    // Company() is restored before rendering, yet the company name still prints, so StartPrint has
    // already taken the values.
    Company() = saved;
    TRepSet set;
    set.Open(4);
    // Group 4 is the one whose seeded template is titled 入库单.
    rep->LoadTemplate(set.IdField->AsInteger());
    auto renderer = rep->Renderer();
    const QString pdf = dir.filePath("putin.pdf");
    ExportReportPdf(*renderer, pdf);
    // Squeezed collapses runs of blanks, so the contains checks below do not depend on where the
    // columns fell.
    const QString text = Squeezed(PdfText(pdf));

    EXPECT_TRUE(text.contains("杭州泽诺电子有限公司")) << text.toStdString();
    EXPECT_TRUE(text.contains("入库单"));
    EXPECT_TRUE(text.contains("单据编号: " + code));
    EXPECT_TRUE(text.contains("仓库: " + bill.MasterSet().DataSet()->FieldByName("HouseName")->AsString()));
    EXPECT_FALSE(bill.MasterSet().DataSet()->FieldByName("HouseName")->AsString().isEmpty());
    EXPECT_TRUE(text.contains(ware1));
    // the lines as a table, numbered, with quantity, price and amount
    QSqlQuery q = Db().Select("select w.Code, w.Name from putindl d inner join ware w on d.WareId=w.Id order by d.dlId");
    QStringList names;
    while (q.next())
        names << q.value(1).toString();
    ASSERT_EQ(names.size(), 2);
    EXPECT_TRUE(text.contains(names[0]));
    EXPECT_TRUE(text.contains(names[1]));
    // Rows 10 × 12.5 = 125.00 and 3 × 1000.1 = 3,000.30; totals 13.00 and 3,125.30, with two
    // decimals and a thousands separator.
    EXPECT_TRUE(text.contains("125.00"));
    EXPECT_TRUE(text.contains("3,000.30"));
    EXPECT_TRUE(text.contains("合计 13.00 3,125.30")) << text.toStdString();
    EXPECT_TRUE(text.contains("金额(大写): " + AmountInCapitals(3125.30)));
    EXPECT_TRUE(text.contains("制单人: sa"));
    // The page footer: page 1 of 1, checked without blanks.
    EXPECT_TRUE(NoBlanks(text).contains("第1页共1页"));
}

// The forms of the four bill kinds find every field and variable they print: nothing is left in
// brackets on any object.
TEST_P(BillPrintTest, EveryBillKindsFormFindsAllItsFieldsAndVariables)
{
    LoadMasterData();
    TPutinBill in;
    in.NewBill();
    FillMaster(in, 1);
    AddRow(in, 1, 50, 2);
    ASSERT_TRUE(in.Save());
    TTakeoutBill out;
    out.NewBill();
    FillMaster(out, 1);
    AddRow(out, 1, 5, 3);
    ASSERT_TRUE(out.Save());
    TMoveBill move;
    move.NewBill();
    FillMaster(move, 1, 3);
    AddRow(move, 1, 7, 2);
    ASSERT_TRUE(move.Save());
    TRegulateBill reg;
    reg.NewBill();
    FillMaster(reg, 1);
    reg.Details().DataSet()->Append();
    SetWare(reg.Details(), 1);
    reg.Details().OutQtyFld->SetValue(2);
    reg.Details().PriceFld->SetValue(5);
    reg.Details().DataSet()->Post();
    ASSERT_TRUE(reg.Save());

    // Each bill kind renders the built-in form of its group directly, with the variables and the
    // two data sets of a TProjRep, so no stored row is involved.
    for (TBill* bill : std::initializer_list<TBill*>{&in, &out, &move, &reg}) {
        const int group = bill->Kind().ReportGroup;
        SCOPED_TRACE(group);
        TProjRep rep;
        rep.AddDataSets({bill->MasterSet().DataSet(), bill->DetailSet().DataSet()});
        const TRepTemplate form = DefaultTemplate(group);
        TReportRenderer r(form, rep.Data());
        EXPECT_EQ(r.PageCount(), 1);
        // An expression that finds no field or variable is left in its brackets, so any '[' in a
        // rendered text means the form names something the data lacks.
        for (const TRepBand& band : form.Bands)
            for (const TRepObject& ob : band.Objects)
                if (ob.Kind == TRepObjectKind::Text)
                    EXPECT_FALSE(r.TextOf(ob).contains(u'[')) << r.TextOf(ob).toStdString();
    }
}

// Instantiates each parameterized suite once per database engine.
ZNCK_ON_BOTH_ENGINES(RepTest);
ZNCK_ON_BOTH_ENGINES(BillPrintTest);

} // namespace
