/*
 * Drives the real message-box prompter through Qt's modal loop. A BoxDriver polls on a timer for
 * the active modal QMessageBox, records its title, text, icon, modality and button texts, then
 * clicks a button by its text or rejects the box. A parameterised suite maps each prompt kind and
 * button set to its expected title, icon, buttons and boolean answer. Further tests check that
 * ShowInfo, ConfirmDelete and RequestFocus go through whatever prompter SetPrompter installed, and
 * that a TPromptCaption overrides the title only while it lives.
 */
#include "base/MessageBoxPrompter.h"
#include "base/aFrm.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QApplication>
#include <QObject>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// What the box looked like while it was open.
struct TSeenBox {
    bool Found = false;
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    bool Modal = false;
    QStringList Buttons;
};

// Waits for the modal box the prompter opens, records it, then clicks the button whose text is
// `click` (or closes it with Escape when `click` is empty).
class BoxDriver {
public:
    // Polling is scheduled in the constructor, before the test calls Prompt, because Prompt blocks
    // inside the box's event loop; the timer then fires from inside that loop.
    explicit BoxDriver(QString click) : m_click(std::move(click)) { Poll(); }
    TSeenBox Seen;

private:
    void Poll()
    {
        QTimer::singleShot(10, &m_context, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                // Retries every 10 ms up to 300 times, about three seconds, then gives up with
                // Seen.Found still false, which the tests' ASSERT reports.
                if (++m_tries < 300)
                    Poll();
                return;
            }
            Seen.Found = true;
            Seen.Title = box->windowTitle();
            Seen.Text = box->text();
            Seen.Icon = box->icon();
            Seen.Modal = box->isModal();
            // Button texts are captured before any click, because clicking closes the box.
            for (QAbstractButton* b : box->buttons())
                Seen.Buttons << b->text();
            if (m_click.isEmpty()) {
                // reject() stands for Escape; every case with an empty Click expects a false
                // answer from it.
                box->reject();
                return;
            }
            for (QAbstractButton* b : box->buttons())
                if (b->text() == m_click)
                    b->click();
        });
    }

    QString m_click;
    int m_tries = 0;
    QObject m_context;  // cancels pending polls when the driver goes away
};

struct BoxCase {
    TPromptKind Kind;
    TPromptButtons Buttons;
    const char* Click;  // empty: close with Escape
    bool Answer;
    const char* Title;
    QMessageBox::Icon Icon;
    std::vector<const char*> ButtonTexts;
};

// Names each generated case in gtest output by its title and the button clicked, or Escape when
// Click is empty; Click is dereferenced, so it must never be null.
void PrintTo(const BoxCase& c, std::ostream* os)
{
    *os << c.Title << " / " << (*c.Click ? c.Click : "Escape");
}

class MessageBoxPrompterTest : public testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxPrompterTest, ShowsTheBoxAndAnswersByTheButton)
{
    const BoxCase& c = GetParam();
    TMessageBoxPrompter prompter;
    BoxDriver driver(QString::fromUtf8(c.Click));
    // The leading line break and trailing tab check that the prompter hands the text to the box
    // unchanged, without trimming.
    const QString text = QStringLiteral("\r\n测试文字\t");

    const bool answer = prompter.Prompt(c.Kind, text, c.Buttons);

    ASSERT_TRUE(driver.Seen.Found);
    EXPECT_EQ(answer, c.Answer);
    EXPECT_EQ(driver.Seen.Title, QString::fromUtf8(c.Title));
    EXPECT_EQ(driver.Seen.Text, text);
    EXPECT_EQ(driver.Seen.Icon, c.Icon);
    EXPECT_TRUE(driver.Seen.Modal);
    QStringList expected;
    for (const char* b : c.ButtonTexts)
        expected << QString::fromUtf8(b);
    QStringList seen = driver.Seen.Buttons;
    // Both lists are sorted so the comparison ignores the order in which the box lists its
    // buttons.
    seen.sort();
    expected.sort();
    EXPECT_EQ(seen, expected);
}

// Each case is one prompt: kind, buttons, the button clicked or Escape, the expected answer, then
// the expected title, icon and set of button texts; Escape answers false for every button set
// here.
INSTANTIATE_TEST_SUITE_P(Boxes, MessageBoxPrompterTest, testing::Values(
    BoxCase{TPromptKind::Info, TPromptButtons::Ok, "确定", true, "信息",
            QMessageBox::Information, {"确定"}},
    BoxCase{TPromptKind::Warning, TPromptButtons::OkCancel, "确定", true, "警告",
            QMessageBox::Warning, {"确定", "取消"}},
    BoxCase{TPromptKind::Warning, TPromptButtons::OkCancel, "取消", false, "警告",
            QMessageBox::Warning, {"确定", "取消"}},
    BoxCase{TPromptKind::Warning, TPromptButtons::OkCancel, "", false, "警告",
            QMessageBox::Warning, {"确定", "取消"}},
    BoxCase{TPromptKind::Confirm, TPromptButtons::YesNo, "是(&Y)", true, "确认",
            QMessageBox::Question, {"是(&Y)", "否(&N)"}},
    BoxCase{TPromptKind::Confirm, TPromptButtons::YesNo, "否(&N)", false, "确认",
            QMessageBox::Question, {"是(&Y)", "否(&N)"}},
    BoxCase{TPromptKind::Confirm, TPromptButtons::YesNo, "", false, "确认",
            QMessageBox::Question, {"是(&Y)", "否(&N)"}},
    BoxCase{TPromptKind::Warning, TPromptButtons::RetryCancel, "重试(&R)", true, "警告",
            QMessageBox::Warning, {"重试(&R)", "取消"}},
    BoxCase{TPromptKind::Warning, TPromptButtons::RetryCancel, "", false, "警告",
            QMessageBox::Warning, {"重试(&R)", "取消"}},
    BoxCase{TPromptKind::Error, TPromptButtons::Ok, "确定", true, "错误",
            QMessageBox::Critical, {"确定"}}));

TEST(MessageBoxPrompterFunctions, ShowInfoAndConfirmDeleteReachTheBox)
{
    TMessageBoxPrompter prompter;
    // SetPrompter returns the prompter that was installed before, and it is put back at the end so
    // later tests keep it.
    IPrompter* previous = SetPrompter(&prompter);
    {
        BoxDriver driver(QStringLiteral("取消"));
        // With an empty name ConfirmDelete still asks its generic record question, framed by a
        // leading carriage return and trailing tabs; clicking the cancel button makes it return
        // false.
        EXPECT_FALSE(ConfirmDelete(QString()));
        EXPECT_EQ(driver.Seen.Text, QStringLiteral("\r您确定要删除当前记录吗?\t\t"));
    }
    {
        // Each driver lives in its own block, so its timer context is gone before the next prompt
        // opens another box.
        BoxDriver driver(QStringLiteral("确定"));
        ShowInfo(QStringLiteral("完成"));
        EXPECT_EQ(driver.Seen.Title, QStringLiteral("信息"));
    }
    {
        // a window whose messages say "提示" titles them so while it asks, and no longer
        const TPromptCaption tip(QStringLiteral("提示"));
        BoxDriver driver(QStringLiteral("确定"));
        ShowInfo(QStringLiteral("完成"));
        EXPECT_EQ(driver.Seen.Title, QStringLiteral("提示"));
    }
    {
        // Once the caption object has gone out of scope, the default title comes back.
        BoxDriver driver(QStringLiteral("确定"));
        ShowInfo(QStringLiteral("完成"));
        EXPECT_EQ(driver.Seen.Title, QStringLiteral("信息"));
    }
    SetPrompter(previous);
}

// After a message about a field, the window that showed it puts the focus on the control tagged
// with the field's name; an unknown name leaves the focus where it is.
TEST(MessageBoxPrompterFunctions, FocusGoesToTheNamedFieldOfTheAskingWindow)
{
    TaFrm window;
    auto* layout = new QVBoxLayout(&window);
    auto* name = new QLineEdit(&window);
    // RequestFocus finds controls through this FieldName property.
    name->setProperty("FieldName", QStringLiteral("Name"));
    auto* other = new QLineEdit(&window);
    layout->addWidget(name);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();

    TMessageBoxPrompter prompter;
    IPrompter* previous = SetPrompter(&prompter);
    {
        BoxDriver driver(QStringLiteral("确定"));
        ShowInfo(QStringLiteral("必需填写名称."));
    }
    // The closed box left the activation elsewhere, so the window is made active again before the
    // focus requests are checked.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    RequestFocus(QStringLiteral("Nothing"));
    EXPECT_EQ(QApplication::focusWidget(), other);
    // The lower-case name still finds the control tagged "Name", so the match ignores case.
    RequestFocus(QStringLiteral("name"));
    EXPECT_EQ(QApplication::focusWidget(), name);
    SetPrompter(previous);
}

} // namespace
