/*
 * Runs the built program's import command against a fresh database of each engine and checks both
 * what it prints and what ends up in the tables. Import places the server connection arguments, a
 * login and the word import ahead of each test's own arguments, all run in the temporary home.
 * File writes raw bytes into that home, so tests can hand the program GBK text or a broken
 * workbook. The first test imports a chosen sheet of a workbook and a semicolon-separated GBK
 * text. The second runs one refused import per case and then checks that no table gained a row.
 */
#include "CliConnection.h"
#include "CliRun.h"
#include "TempHome.h"
#include "TestDb.h"
#include "data/Database.h"
#include "services/Operator.h"

#include <QFile>
#include <QStringEncoder>
#include <xlsxwriter.h>

// import: the sa of a new database logs in with an empty password.
class CliImportTest : public DbTest {
protected:
    // When pw is empty, a password file holding only a newline is written again on each call, so
    // sa logs in with an empty password. A non-empty pw is taken as the path of a password file
    // already written. The server's own password, where the engine has one, goes to server.pw in
    // the home.
    TCliRun Import(const QStringList& args, const QString& user = QStringLiteral("sa"), const QString& pw = {})
    {
        return RunCli(ConnectArgs(ConnectionString(), m_home.File(QStringLiteral("server.pw")))
                          + QStringList{QStringLiteral("--user"), user, QStringLiteral("--password-file"),
                                        pw.isEmpty() ? File(QStringLiteral("sa.pw"), "\n") : pw, QStringLiteral("import")}
                          + args,
                      m_home.Path());
    }
    // The content is written byte for byte with no encoding applied, which lets a test give the
    // program GBK text or damaged bytes. A failed open is reported, but the path is still
    // returned.
    QString File(const QString& name, const QByteArray& content)
    {
        const QString path = m_home.File(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    // Counts straight from the database rather than through any set object, so only stored rows
    // count.
    static int Count(const char* table)
    {
        return Db().SelectValue(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
    }
    TTempHome m_home;
};

TEST_P(CliImportTest, WaresFromAWorkbookAndSuppliersFromGbkText)
{
    const QString xlsx = m_home.File(QStringLiteral("wares.xlsx"));
    // The first sheet holds only a note, so the import has to reach the sheet named by --sheet
    // instead of reading the first one.
    lxw_workbook* book = workbook_new(QFile::encodeName(xlsx).constData());
    lxw_worksheet* first = workbook_add_worksheet(book, "说明");
    worksheet_write_string(first, 0, 0, "看第二页", nullptr);
    lxw_worksheet* s = workbook_add_worksheet(book, "货品");
    // The fourth title matches no ware field. The expected message lists only the three other
    // columns, so an unmatched title is passed over rather than refused.
    const char* titles[] = {"品名", "规格", "入库价", "别的"};
    for (int c = 0; c < 4; ++c)
        worksheet_write_string(s, 0, lxw_col_t(c), titles[c], nullptr);
    for (int r = 1; r <= 3; ++r) {
        worksheet_write_string(s, lxw_row_t(r), 0, QStringLiteral("螺丝%1").arg(r).toUtf8().constData(), nullptr);
        worksheet_write_string(s, lxw_row_t(r), 1, "M3", nullptr);
        // A price with a currency sign and a thousands separator; the InPrice check below expects
        // the plain number 1000.5 from it.
        worksheet_write_string(s, lxw_row_t(r), 2, "¥1,000.50", nullptr);
        worksheet_write_string(s, lxw_row_t(r), 3, "x", nullptr);
    }
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    TCliRun r = Import({QStringLiteral("ware"), xlsx, QStringLiteral("--sheet"), QStringLiteral("货品")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Out.trimmed(), QStringLiteral("已导入 3 条货品资料 (wares.xlsx, 工作表 货品; 导入的列: 品名, 规格, 入库价)"));
    EXPECT_EQ(Count("ware"), 3);
    EXPECT_DOUBLE_EQ(Db().SelectValue("select InPrice from ware where Id=3").toDouble(), 1000.5);

    QStringEncoder gbk("GBK");
    // GBK bytes with ';' between cells. Reading the contact back intact shows that both the
    // encoding and the separator were recognised.
    const QString csv = File(QStringLiteral("suppliers.csv"), gbk(QStringLiteral("单位名称;联系人\n甲厂;王\n乙厂;李\n")));
    r = Import({QStringLiteral("supplier"), csv});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(Db().SelectValue("select Linkman from supplier where Name='乙厂'").toString(), QStringLiteral("李"));
}

TEST_P(CliImportTest, RefusedImportsStoreNothingAndSayWhy)
{
    const QString sa = File(QStringLiteral("sa.pw"), "\n");
    TOperatorSet ops;
    ops.Open();
    // The clerk's rights list holds only 21, which the no-right case below expects not to cover
    // importing warehouses.
    ops.Add({QStringLiteral("clerk"), QStringLiteral("pw"), QStringLiteral("库管"), {}, {}, QStringLiteral(",21,")});
    const QString clerkPw = File(QStringLiteral("clerk.pw"), "pw\n");
    const QString good = File(QStringLiteral("h.csv"), "名称,负责人\n一号仓,张\n");
    struct Case {
        const char* name;
        QStringList args;
        QString user, pw;
        int code;
        const char* key;
        const char* text;
    } cases[] = {
        {"empty names", {"house", File("e.csv", "名称,负责人\n一号仓,张\n,李\n二号仓,王\n,赵\n")}, "sa", sa, 1, "refused", "名称为空: 第2, 4行"},
        {"text in a number", {"ware", File("n.csv", "品名,入库价\n螺丝,十元\n")}, "sa", sa, 1, "data", "“十元”不是数字"},
        {"no title matches", {"dept", File("m.csv", "甲,乙\n1,2\n")}, "sa", sa, 1, "mapping", "部门名称"},
        {"damaged file", {"client", File("d.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(64, 'q'))}, "sa", sa, 1, "file", "已损坏"},
        {"no right", {"house", good}, "clerk", clerkPw, 1, "no-right", ""},
        {"unknown kind", {"goods", good}, "sa", sa, 2, "usage", "ware|supplier"},
    };
    // Each case must fail with its exit code: 1 for a refused file and 2 for wrong usage, as the
    // unknown kind shows. Its standard error must begin with the key word in brackets and contain
    // the case's text, and nothing may reach standard output.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TCliRun r = Import(c.args, c.user, c.pw);
        EXPECT_EQ(r.Code, c.code) << r.Err.toStdString();
        EXPECT_TRUE(r.Err.startsWith(QStringLiteral("错误[%1]: ").arg(QLatin1String(c.key)))) << r.Err.toStdString();
        EXPECT_TRUE(r.Err.contains(QString::fromUtf8(c.text))) << r.Err.toStdString();
        EXPECT_TRUE(r.Out.isEmpty());
    }
    // Each refused file targeted one of these tables, and the empty-names file had a good row
    // first. All four still being empty shows that rows before a bad one were not kept either.
    EXPECT_EQ(Count("warehouse"), 0);
    EXPECT_EQ(Count("ware"), 0);
    EXPECT_EQ(Count("department"), 0);
    EXPECT_EQ(Count("client"), 0);
}

ZNCK_ON_BOTH_ENGINES(CliImportTest);
