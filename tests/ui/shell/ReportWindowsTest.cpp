/*
 * Drives the error-report and feedback windows through real clicks against a test database.
 * Prompts are answered by a scripted prompter, and the save-file dialog is replaced by a lambda
 * that records the suggested name and returns SaveAnswer. ReportWindowTest covers saving the
 * report when no address is set, posting it to a local HTTP server and judging the reply,
 * cancelling, and the feedback form's check box and company-filled fields. ErrorHandlerTest
 * installs the application-wide handler, throws from RunAction, and captures the report text by
 * rejecting the modal window from a polling timer.
 */
#include "shell/BuggerFrm.h"
#include "shell/FeedbackFrm.h"
#include "base/ActionGuard.h"
#include "base/FileDialogs.h"
#include "shell/ReportSender.h"

#include "data/Database.h"
#include "services/KeyValue.h"
#include "services/SettingKeys.h"
#include "ScriptedPrompter.h"
#include "TestDb.h"
#include "../../core/shell/LocalHttpServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The message carries a connection string with a password, so the tests can check that the
// password reaches neither the saved file nor the posted data; ActiveForm is set afterwards on the
// returned copy.
TErrorReportInfo SampleInfo()
{
    TErrorReportInfo info = CurrentErrorReportInfo(
        QStringLiteral("无法连接 Provider=QPSQL;Data Source=h;Password=hunter2;Port=5432"),
        QStringLiteral("EZnError"));
    info.ActiveForm = QStringLiteral("main1Frm");
    return info;
}

// ASSERT_NE in a void helper returns only from this helper, so a missing button records the
// failure while the caller's test goes on.
void Click(QWidget* parent, const char* name)
{
    auto* button = parent->findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// On the box itself: the check box spans the window, and only its box and text take clicks.
void ClickIndicator(QCheckBox* box)
{
    // Six pixels from the left edge at half height lands inside the indicator; the empty modifier
    // set means no keys are held.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Report windows against a real database; the file dialog answers from a script.
class ReportWindowTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        // Every save dialog the windows open ends here: the suggested name is logged for the tests
        // and SaveAnswer is returned, and an empty SaveAnswer stands for a cancelled dialog.
        m_previousSave = SetSaveFileNameFn([this](QWidget*, const QString&, const QString& suggested, const QString&) {
            Suggested << suggested;
            return SaveAnswer;
        });
        // A shorter send timeout keeps a failing send from waiting as long as the value that
        // TearDown puts back.
        SetReportSendTimeout(5000);
    }
    void TearDown() override
    {
        // Restored before the database fixture is torn down, in the reverse order of SetUp.
        SetSaveFileNameFn(m_previousSave);
        SetReportSendTimeout(30000);
        DbTest::TearDown();
    }

    // The windows read this setting when sending; the first test relies on no address being set,
    // which leads to the save-to-file path.
    void ConfigureAddress(const QUrl& url) { TKeyValue::SetValue(ReportAddressKey, url.toString()); }

    // Answers are handed out to prompts in order, and Entries records each prompt's text and
    // buttons.
    TScriptedPrompter Script;
    // Holds the saved report files and is removed together with the fixture.
    QTemporaryDir Dir;
    QString SaveAnswer;
    QStringList Suggested;

private:
    // The save-file function in place before SetUp, put back by TearDown.
    TSaveFileNameFn m_previousSave;
};

TEST_P(ReportWindowTest, WithoutAnAddressTheReportCanBeSavedToAFile)
{
    TBuggerFrm frm(SampleInfo());
    frm.show();
    auto* memo = frm.findChild<QPlainTextEdit*>(QStringLiteral("Memo"));
    ASSERT_NE(memo, nullptr);
    // The typed line holds a phone number that must survive and a password that must not, so the
    // check covers text the user adds as well as the exception message.
    memo->appendPlainText(QStringLiteral("电话：0755-1234567 Password=typed-by-mistake"));
    SaveAnswer = Dir.filePath(QStringLiteral("错误报告"));   // the extension is added
    // One yes, to the offer to save, which is asked because no address is set.
    Script.Answers = {true};

    Click(&frm, "BtnOk");

    ASSERT_GE(Script.Entries.size(), 1);
    EXPECT_EQ(Script.Entries[0].Buttons, TPromptButtons::YesNo);
    EXPECT_TRUE(Script.Entries[0].Text.contains(QStringLiteral("尚未设置反馈地址")));
    ASSERT_EQ(Suggested.size(), 1);
    EXPECT_TRUE(Suggested[0].endsWith(QStringLiteral("错误报告.txt")));

    // The file is opened at SaveAnswer plus ".txt", the name the window derived from the bare name
    // it was given.
    QFile saved(SaveAnswer + QStringLiteral(".txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("运行期异常：\r\n=====")));
    EXPECT_TRUE(text.contains(QStringLiteral("电话：0755-1234567")));
    EXPECT_FALSE(text.contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(text.contains(QStringLiteral("typed-by-mistake")));
    // A saved report counts as done: the dialog is accepted and hidden.
    EXPECT_EQ(frm.result(), QDialog::Accepted);
    EXPECT_FALSE(frm.isVisible());
}

TEST_P(ReportWindowTest, DecliningToSaveKeepsTheWindowOpen)
{
    TBuggerFrm frm(SampleInfo());
    frm.show();
    // A no to the save offer opens no file dialog, so Suggested stays empty and the window stays.
    Script.Answers = {false};
    Click(&frm, "BtnOk");
    EXPECT_EQ(Script.Entries.size(), 1);
    EXPECT_TRUE(Suggested.isEmpty());
    EXPECT_TRUE(frm.isVisible());

    // A cancelled file dialog saves nothing either.
    Script.Answers = {true};
    // Now a yes, but the file dialog returns an empty name, which counts as cancelled.
    SaveAnswer.clear();
    Click(&frm, "BtnOk");
    EXPECT_EQ(Suggested.size(), 1);
    EXPECT_TRUE(frm.isVisible());
    // The directory is still empty, so no file was written under any name.
    EXPECT_TRUE(QDir(Dir.path()).isEmpty());
}

TEST_P(ReportWindowTest, SendingTheReport)
{
    struct Case {
        const char* Name;
        QByteArray Reply;
        bool Refused;
        QString Message;
        bool Closes;
    };
    // Only a lower-case "ok" body counts as success; any other body is shown between CRLF and a
    // tab, and a refused connection shows SendFailureText in the same frame. No case asks for a
    // file, because an address is set.
    const Case cases[] = {
        {"accepted", "ok", false, QStringLiteral("\r\n报告成功！我们会尽快处理并与您联系，谢谢！\t"), true},
        {"upper-case OK is a refusal", "OK", false, QStringLiteral("\r\nOK\t"), false},
        {"explanation", "请稍后再试", false, QStringLiteral("\r\n请稍后再试\t"), false},
        {"no server", "", true, QStringLiteral("\r\n") + SendFailureText() + QStringLiteral("\t"), false},
    };
    // One server serves every case; its requests and reply are reset at the top of each pass.
    TLocalHttpServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Script.Entries.clear();
        server.Requests.clear();
        server.ReplyWith(c.Reply);
        // The refused case points at a local port with nothing listening, so the send fails on
        // connect.
        ConfigureAddress(c.Refused ? QUrl(QStringLiteral("http://127.0.0.1:%1/r").arg(ClosedLocalPort()))
                                   : server.Url());
        TBuggerFrm frm(SampleInfo());
        frm.show();
        Click(&frm, "BtnOk");

        ASSERT_EQ(Script.Entries.size(), 1);
        EXPECT_EQ(Script.Last(), c.Message);
        EXPECT_EQ(frm.isVisible(), !c.Closes);
        EXPECT_TRUE(Suggested.isEmpty());
        if (!c.Refused) {
            ASSERT_EQ(server.Requests.size(), 1);
            // The Data form field must equal the window's report text with its line ends turned
            // into CRLF, so what the user saw is what was posted.
            const QString data = server.Requests[0].Field(QStringLiteral("Data"));
            EXPECT_EQ(data, WithCrLf(frm.ReportText()));
            EXPECT_FALSE(data.contains(QStringLiteral("hunter2")));
        }
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);   // the hourglass is gone again
    }
}

// With an address set, Cancel still posts nothing and asks nothing, and the dialog is rejected.
TEST_P(ReportWindowTest, CancelSendsNothing)
{
    TLocalHttpServer server;
    ConfigureAddress(server.Url());
    TBuggerFrm frm(SampleInfo());
    frm.show();
    Click(&frm, "BtnCancel");
    EXPECT_EQ(frm.result(), QDialog::Rejected);
    EXPECT_TRUE(server.Requests.isEmpty());
    EXPECT_TRUE(Script.Entries.isEmpty());
}

// The setting starts false. A click writes true at once, a new window reads it back checked, and a
// second click writes false, after which OfferFeedbackOnClose also says no.
TEST_P(ReportWindowTest, FeedbackCheckBoxIsSettingZero)
{
    EXPECT_FALSE(TKeyValue::GetBool(SettingKey::ShowFeedback, true));   // the template row says no
    {
        // The inner scope destroys this window, so the checked state of the second window can come
        // only from the stored setting.
        TFeedbackFrm frm;
        frm.show();
        auto* box = frm.findChild<QCheckBox*>(QStringLiteral("ShowOnExitCheck"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("退出系统时请显示此反馈表单"));
        EXPECT_FALSE(box->isChecked());
        ClickIndicator(box);
        EXPECT_TRUE(TKeyValue::GetBool(SettingKey::ShowFeedback, false));   // written at once
    }
    TFeedbackFrm again;
    auto* box = again.findChild<QCheckBox*>(QStringLiteral("ShowOnExitCheck"));
    // Checked before show, so the value is loaded when the window is built.
    EXPECT_TRUE(box->isChecked());
    again.show();
    ClickIndicator(box);
    EXPECT_FALSE(TKeyValue::GetBool(SettingKey::ShowFeedback, true));
    EXPECT_FALSE(OfferFeedbackOnClose());
}

TEST_P(ReportWindowTest, FeedbackStartsFromTheCompanyAndIsSent)
{
    // Company row 0 supplies the defaults for the form's fields; Email and the note have no source
    // there and start empty.
    Db().Execute(QStringLiteral("update Company set CompanyName=:N,Manager=:M,Tel=:T,Address=:A,Zip=:Z where Id=0"),
                 {MakeParam(QStringLiteral("N"), QStringLiteral("华南电子")),
                  MakeParam(QStringLiteral("M"), QStringLiteral("李四")),
                  MakeParam(QStringLiteral("T"), QStringLiteral("020-888")),
                  MakeParam(QStringLiteral("A"), QStringLiteral("广州市")),
                  MakeParam(QStringLiteral("Z"), QStringLiteral("510000"))});
    TLocalHttpServer server;
    ConfigureAddress(server.Url());

    TFeedbackFrm frm;
    frm.show();
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("用户反馈表"));
    EXPECT_EQ(frm.findChild<QPushButton*>(QStringLiteral("BtnOk"))->text(), QStringLiteral("提交(&S)"));
    auto edit = [&](const char* name) { return frm.findChild<QLineEdit*>(QString::fromLatin1(name)); };
    EXPECT_EQ(edit("CompanyEdit")->text(), QStringLiteral("华南电子"));
    EXPECT_EQ(edit("AddressEdit")->text(), QStringLiteral("广州市"));
    EXPECT_EQ(edit("ZipEdit")->text(), QStringLiteral("510000"));
    EXPECT_EQ(edit("LinkmanEdit")->text(), QStringLiteral("李四"));
    EXPECT_EQ(edit("TelEdit")->text(), QStringLiteral("020-888"));
    EXPECT_TRUE(edit("EmailEdit")->text().isEmpty());
    EXPECT_TRUE(frm.findChild<QPlainTextEdit*>(QStringLiteral("NoteMemo"))->toPlainText().isEmpty());

    // The address is typed with key events, so it goes through the edit the way user input would.
    QTest::keyClicks(edit("EmailEdit"), QStringLiteral("ls@example.com"));
    frm.findChild<QPlainTextEdit*>(QStringLiteral("NoteMemo"))->setPlainText(QStringLiteral("希望增加条码打印\n谢谢"));

    // A busy reply is shown exactly as received, and the form stays open so it can be submitted
    // again.
    server.ReplyWith("服务器忙");
    Click(&frm, "BtnOk");
    EXPECT_EQ(Script.Last(), QStringLiteral("服务器忙"));   // as it came, no frame
    EXPECT_TRUE(frm.isVisible());

    server.ReplyWith("ok");
    Click(&frm, "BtnOk");
    EXPECT_EQ(Script.Last(), QStringLiteral(":) 反馈成功！谢谢您的支持！"));
    EXPECT_FALSE(frm.isVisible());
    // Two requests, the turned-down one and the accepted one. The second's Data must be
    // FeedbackText of the form's Info, with the note's LF made CRLF.
    ASSERT_EQ(server.Requests.size(), 2);
    const QString data = server.Requests[1].Field(QStringLiteral("Data"));
    EXPECT_EQ(data, FeedbackText(frm.Info()).replace(QStringLiteral("条码打印\n"), QStringLiteral("条码打印\r\n")));
    EXPECT_TRUE(data.contains(QStringLiteral("        Email: ls@example.com\r\n")));
}

ZNCK_ON_BOTH_ENGINES(ReportWindowTest);

// The application-wide handler, reached through the action guard.
class ErrorHandlerTest : public testing::Test {
protected:
    // Installed in each SetUp; TearDown sets an empty function so later tests run without the
    // handler.
    void SetUp() override { InstallErrorReportHandler(); }
    void TearDown() override { SetUnhandledErrorHandler({}); }

    // Closes the report window as soon as it shows, keeping its text.
    void CloseReportWindowWhenShown()
    {
        // Owner owns the timer, so it is destroyed with the fixture even when no report window
        // ever shows, as in the answer-no test.
        auto* timer = new QTimer(&Owner);
        QObject::connect(timer, &QTimer::timeout, [this, timer] {
            // Polls every 10 ms because the report window is modal and blocks the test until it
            // closes; the timer fires from inside that window's event loop.
            if (auto* frm = qobject_cast<TBuggerFrm*>(QApplication::activeModalWidget())) {
                Reports << frm->ReportText();
                // Rejecting closes the window without sending, and stopping keeps a later modal
                // from being caught.
                frm->reject();
                timer->stop();
            }
        });
        timer->start(10);
    }

    TScriptedPrompter Script;
    QObject Owner;
    QStringList Reports;
};

TEST_F(ErrorHandlerTest, AnUnexpectedErrorOffersTheReport)
{
    QWidget window;
    window.setObjectName(QStringLiteral("PutinBillFrm"));
    auto* edit = new QLineEdit(&window);
    edit->setObjectName(QStringLiteral("CodeEdit"));
    window.show();
    window.activateWindow();
    // Waits for activation so that the focus set next lands in an active window the handler can
    // read.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();

    // One yes, to the question whether to report; the report window then opens and the timer
    // closes it.
    Script.Answers = {true};
    CloseReportWindowWhenShown();
    RunAction([] { throw std::runtime_error("磁盘已满"); });

    ASSERT_EQ(Script.Entries.size(), 1);
    EXPECT_EQ(Script.Entries[0].Buttons, TPromptButtons::YesNo);
    EXPECT_EQ(Script.Last(), QStringLiteral("\r\r\n非常抱歉,系统遇到如下异常:\r\n\r\n磁盘已满\r\n\r\n"
                                            "请参考相关异常说明,如果有必要点击\"是\"将此问题发送到我们的网站上!"));
    ASSERT_EQ(Reports.size(), 1);
    // Lines are compared by position. QStringList::value returns an empty string past the end, so
    // a short report fails the comparison instead of crashing.
    const QStringList lines = Reports[0].split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(6), QStringLiteral("ActiveForm：       PutinBillFrm"));
    EXPECT_EQ(lines.value(7), QStringLiteral("ActiveControl：    CodeEdit"));
    EXPECT_EQ(lines.value(8), QStringLiteral("ExceptionClass：   std::runtime_error"));
    EXPECT_EQ(lines.value(9), QStringLiteral("ExceptionDescribe：磁盘已满"));
}

// Nothing has focus here, so the control line keeps its label and padding with no value after
// them.
TEST_F(ErrorHandlerTest, WithoutFocusTheControlLineIsEmpty)
{
    Script.Answers = {true};
    CloseReportWindowWhenShown();
    RunAction([] { throw std::out_of_range("index 7"); });
    ASSERT_EQ(Reports.size(), 1);
    const QStringList lines = Reports[0].split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(7), QStringLiteral("ActiveControl：    "));
    EXPECT_EQ(lines.value(8), QStringLiteral("ExceptionClass：   std::out_of_range"));
}

TEST_F(ErrorHandlerTest, AnsweringNoShowsNoWindow)
{
    Script.Answers = {false};
    CloseReportWindowWhenShown();
    bool after = false;
    RunAction([] { throw std::runtime_error("x"); });
    // A no opens no window, and the next action still runs, so the error does not stop later
    // actions.
    RunAction([&] { after = true; });   // the program goes on
    EXPECT_EQ(Script.Entries.size(), 1);
    EXPECT_TRUE(Reports.isEmpty());
    EXPECT_TRUE(after);
}

} // namespace
