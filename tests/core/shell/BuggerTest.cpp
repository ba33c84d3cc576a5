/*
 * Checks the error report and feedback texts and where their settings come from. ErrorReportLines
 * lays out a report from TErrorReportInfo and ErrorReportText joins those lines with "\n".
 * StripPasswords removes password settings so none can reach a report. FeedbackText formats
 * contact details with CRLF line ends, and WithCrLf normalizes line ends. CurrentErrorReportInfo,
 * CompanyContact and ReportAddress read the database when it is open and give empty values when it
 * is closed.
 */
#include "shell/Bugger.h"

#include "data/Database.h"
#include "services/KeyValue.h"
#include "base/Product.h"
#include "TestDb.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

// Fills every field; ActiveControl stays empty to show that an empty value still gets its label.
TErrorReportInfo SampleInfo()
{
    TErrorReportInfo info;
    info.ProductName = QStringLiteral("泽诺仓库管理系统");
    info.ProductVersion = QStringLiteral("单机版 3.42.80201 Build080201");
    info.OS = QStringLiteral("Debian GNU/Linux 12 Version 12 Build 6.1.0");
    info.CompanyName = QStringLiteral("华南电子有限公司");
    info.ActiveForm = QStringLiteral("PutinBillFrm");
    info.ActiveControl = QString();   // nothing had the focus
    info.ExceptionClass = QStringLiteral("std::runtime_error");
    info.ExceptionDescribe = QStringLiteral("磁盘已满");
    info.ExceptionTime = QDateTime(QDate(2008, 2, 1), QTime(9, 5, 7));
    return info;
}

TEST(ErrorReportTest, LinesOfAReport)
{
    // Both rule lines are 41 characters long.
    const QString eq(41, QLatin1Char('='));
    const QString dash(41, QLatin1Char('-'));
    // Labels are padded so the values line up, and the time is written as year-month-day with a
    // 24-hour clock.
    const QStringList expected{
        QStringLiteral("运行期异常："),
        eq,
        QStringLiteral("ProductName：      泽诺仓库管理系统"),
        QStringLiteral("ProductVersion：   单机版 3.42.80201 Build080201"),
        QStringLiteral("OS：               Debian GNU/Linux 12 Version 12 Build 6.1.0"),
        QStringLiteral("CompanyName：      华南电子有限公司"),
        QStringLiteral("ActiveForm：       PutinBillFrm"),
        QStringLiteral("ActiveControl：    "),
        QStringLiteral("ExceptionClass：   std::runtime_error"),
        QStringLiteral("ExceptionDescribe：磁盘已满"),
        QStringLiteral("ExceptionTime：    2008-02-01 09:05:07"),
        eq,
        QString(),
        QStringLiteral("请您选择描述以下问题："),
        dash,
        QStringLiteral("1.出现以异常时,您曾做过哪些操作?"),
        QStringLiteral("2.您认为是什么原因导致此异常的发生?"),
        QStringLiteral("3.此异常是否经常发生,是否有规律性?"),
        QStringLiteral("4.以及其他您需要描述的问题："),
        QString(),
        QStringLiteral("请留下联系方式,以便我们能及时与您联系并请教："),
        dash,
        QStringLiteral("电话："),
        QStringLiteral("电子邮件："),
        QStringLiteral("QQ："),
        QStringLiteral("MSN："),
    };
    EXPECT_EQ(ErrorReportLines(SampleInfo()), expected);
    EXPECT_EQ(ErrorReportText(SampleInfo()), expected.join(QLatin1Char('\n')));
}

TEST(ErrorReportTest, LabelsAreNineteenBytesWideInGbk)
{
    TErrorReportInfo empty;
    const QStringList lines = ErrorReportLines(empty);
    // An invalid GBK encoder stops the test here, before the byte counts are taken.
    QStringEncoder gbk("GBK");
    ASSERT_TRUE(gbk.isValid());
    for (int i = 2; i <= 10; ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        // With every value empty, the line is just its label.
        EXPECT_EQ(QByteArray(gbk.encode(lines[i])).size(), 19);
    }
}

TEST(ErrorReportTest, PasswordsNeverReachAReport)
{
    struct Case {
        QString In;
        QString Out;
    };
    // Whole key=value password items are removed with their separator, quoted values included; a
    // line break ends a value; text before the key, such as "Database ", stays. Mentions of the
    // word without a value after them are kept.
    const Case cases[] = {
        {QStringLiteral("Provider=QPSQL;Data Source=db1;User ID=u;Password=s3cret;Port=5432"),
         QStringLiteral("Provider=QPSQL;Data Source=db1;User ID=u;Port=5432")},
        {QStringLiteral("连接失败: Data Source=h;password = \"a;b\";Initial Catalog=znck"),
         QStringLiteral("连接失败: Data Source=h;Initial Catalog=znck")},
        {QStringLiteral("User ID=sa;PWD=x\r\n下一行"), QStringLiteral("User ID=sa;\r\n下一行")},
        {QStringLiteral("Jet OLEDB:Database Password=znck;Mode=Share"), QStringLiteral("Jet OLEDB:Database Mode=Share")},
        {QStringLiteral("密码错误,请重新输入"), QStringLiteral("密码错误,请重新输入")},
        {QStringLiteral("NewPassword field is required"), QStringLiteral("NewPassword field is required")},
        // the other ways a password is written down
        {QStringLiteral("环境: PGPASSWORD=hunter2\r\n下一行"), QStringLiteral("环境: \r\n下一行")},
        {QStringLiteral("login: sa\npassword: hunter2"), QStringLiteral("login: sa\n")},
        {QStringLiteral("数据库密码=hunter2;端口=5432"), QStringLiteral("数据库端口=5432")},
        {QStringLiteral("密码：hunter2"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.In.toStdString());
        EXPECT_EQ(StripPasswords(c.In), c.Out);
    }

    // Stripping also applies to the exception description inside a whole report.
    TErrorReportInfo info = SampleInfo();
    info.ExceptionDescribe = QStringLiteral("无法连接 Provider=QPSQL;Data Source=h;Password=hunter2;Port=5432");
    EXPECT_FALSE(ErrorReportText(info).contains(QStringLiteral("hunter2")));
}

TEST(ErrorReportTest, FeedbackTextLines)
{
    TFeedbackInfo f;
    f.Company = QStringLiteral("华南电子");
    f.Address = QStringLiteral("深圳市福田区");
    f.Zip = QStringLiteral("518000");
    f.Linkman = QStringLiteral("张三");
    f.LinkTel = QStringLiteral("0755-1234567");
    f.Email = QStringLiteral("zs@example.com");
    f.Note = QStringLiteral("希望增加条码打印");
    // Labels are right-aligned to 13 characters and followed by ": ". The note goes on its own
    // lines between two rules of 45 dashes.
    const QString dashes(45, QLatin1Char('-'));
    const QString expected = QStringLiteral("      Company: 华南电子\r\n"
                                            "      Address: 深圳市福田区\r\n"
                                            "          Zip: 518000\r\n"
                                            "      Linkman: 张三\r\n"
                                            "      LinkTel: 0755-1234567\r\n"
                                            "        Email: zs@example.com\r\n"
                                            "         Note: \r\n")
        + dashes + QStringLiteral("\r\n希望增加条码打印\r\n") + dashes + QStringLiteral("\r\n");
    EXPECT_EQ(FeedbackText(f), expected);
}

TEST(ErrorReportTest, LineEndsForTheServiceAreCrLf)
{
    // A lone "\n" becomes "\r\n", while an existing "\r\n" is not doubled.
    EXPECT_EQ(WithCrLf(QStringLiteral("a\nb\r\nc\n")), QStringLiteral("a\r\nb\r\nc\r\n"));
}

TEST(ErrorReportTest, WithoutADatabaseTheReportStillFillsIn)
{
    // With the database closed, product fields still come from the product constants, while the
    // company name and report address stay empty.
    Db().Close();
    const TErrorReportInfo info = CurrentErrorReportInfo(QStringLiteral("x"), QStringLiteral("EZnError"));
    EXPECT_EQ(info.ProductName, ProductTitle);
    EXPECT_EQ(info.ProductVersion, ProductEdition + QStringLiteral(" ") + ProductBuild);
    EXPECT_FALSE(info.OS.isEmpty());
    EXPECT_TRUE(info.CompanyName.isEmpty());
    EXPECT_TRUE(ReportAddress().isEmpty());
}

class ReportSettingsTest : public DbTest {};

TEST_P(ReportSettingsTest, CompanyAndReportAddressComeFromTheDatabase)
{
    // A new database stores no report address.
    EXPECT_TRUE(ReportAddress().isEmpty());   // a new database sends nowhere
    Db().Execute(QStringLiteral("delete from Company"));
    Db().Execute(QStringLiteral("insert into Company(Id,CompanyName,Manager,Tel,Address,Zip) "
                                "values(0,:N,:M,:T,:A,:Z)"),
                 {MakeParam(QStringLiteral("N"), QStringLiteral("华南电子")),
                  MakeParam(QStringLiteral("M"), QStringLiteral("李四")),
                  MakeParam(QStringLiteral("T"), QStringLiteral("020-888")),
                  MakeParam(QStringLiteral("A"), QStringLiteral("广州市")),
                  MakeParam(QStringLiteral("Z"), QStringLiteral("510000"))});
    // The stored address has spaces around it, and ReportAddress trims them.
    TKeyValue::SetValue(ReportAddressKey, QStringLiteral("  http://127.0.0.1:9/report  "));

    EXPECT_EQ(CurrentErrorReportInfo(QStringLiteral("x"), QString()).CompanyName, QStringLiteral("华南电子"));
    // CompanyContact takes company, manager, phone, address and zip from the Company row and
    // leaves Email empty.
    const TFeedbackInfo c = CompanyContact();
    EXPECT_EQ(c.Company, QStringLiteral("华南电子"));
    EXPECT_EQ(c.Linkman, QStringLiteral("李四"));
    EXPECT_EQ(c.LinkTel, QStringLiteral("020-888"));
    EXPECT_EQ(c.Address, QStringLiteral("广州市"));
    EXPECT_EQ(c.Zip, QStringLiteral("510000"));
    EXPECT_TRUE(c.Email.isEmpty());
    EXPECT_EQ(ReportAddress(), QStringLiteral("http://127.0.0.1:9/report"));
}

// Instantiates the TEST_P cases of this fixture.
ZNCK_ON_BOTH_ENGINES(ReportSettingsTest);

} // namespace
