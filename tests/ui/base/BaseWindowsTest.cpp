/*
 * Drives the program's base window classes with real key and mouse events through QTest. It covers
 * help topics and F1, the hit areas and drags that resize a frameless window, and the shared font.
 * It also covers dialog buttons and placement, Ctrl+Enter, Tab and Enter handling, and the table
 * window's layout. Keyboard tests show a window and wait until it is active before setting focus
 * and pressing keys. HelpRecorder catches help requests instead of opening the viewer.
 */
#include "base/ADlgFrm.h"
#include "base/AppSetup.h"
#include "base/AInfoDlgFrm.h"
#include "base/FrmCommon.h"
#include "base/HelpViewerFrm.h"
#include "base/ScreenFit.h"
#include "base/TblFrm.h"
#include "base/Title1Fra.h"
#include "base/WinFrm.h"
#include "base/aFrm.h"
#include <QApplication>
#include <QDialogButtonBox>
#include <QScreen>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTableView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// setFocus only takes effect in the active window, so callers wait for activation. An ASSERT
// failing here returns from this helper only, not from the calling test.
void ShowActive(QWidget& w)
{
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Records help requests instead of opening the viewer.
class HelpRecorder {
public:
    HelpRecorder()
    {
        // The recorded topic and requesting window replace the viewer for this object's lifetime;
        // the destructor clears the handler again.
        SetHelpHandler([this](const QString& topic, QWidget* from) {
            Topics << topic;
            From << from;
        });
    }
    ~HelpRecorder() { SetHelpHandler({}); }

    QStringList Topics;
    QList<QWidget*> From;
};

TEST(HelpTopic, IsTheWindowNameLessItsLastThreeCharacters)
{
    const struct {
        const char* name;
        const char* topic;
    } cases[] = {
        {"HouseListFrm", "HouseList"}, {"main1Frm", "main1"}, {"WareEditorFrm", "WareEditor"},
        {"aboutFrm", "about"},         {"Frm", ""},           {"", ""},
    };
    // Each name simply loses its last three characters, so "Frm" alone gives an empty topic and
    // the empty name stays empty.
    for (const auto& c : cases)
        EXPECT_EQ(HelpTopicFromName(QString::fromUtf8(c.name)), QString::fromUtf8(c.topic)) << c.name;
}

TEST(HelpTopic, F1OpensTheTopicOfTheWindowHoldingTheFocus)
{
    HelpRecorder help;
    TaFrm w;
    w.setObjectName(QStringLiteral("HouseListFrm"));
    auto* edit = new QLineEdit(&w);
    new QVBoxLayout(&w);
    w.layout()->addWidget(edit);
    ShowActive(w);
    edit->setFocus();

    // F1 is pressed in the child line edit, yet the topic and the recorded window are those of the
    // top-level TaFrm named HouseListFrm.
    QTest::keyClick(edit, Qt::Key_F1);
    ASSERT_EQ(help.Topics, QStringList{QStringLiteral("HouseList")});
    EXPECT_EQ(help.From.first(), &w);

    // An explicitly set topic takes over from the one derived from the object name.
    w.SetHelpTopic(QStringLiteral("faq"));
    QTest::keyClick(edit, Qt::Key_F1);
    EXPECT_EQ(help.Topics.last(), QStringLiteral("faq"));
}

TEST(HelpTopic, HelpButtonsOfBothDialogKindsOpenTheirTopic)
{
    HelpRecorder help;
    TADlgFrm dlg;
    dlg.setObjectName(QStringLiteral("WareEditorFrm"));
    TAInfoDlgFrm info;
    info.setObjectName(QStringLiteral("TipsFrm"));
    // Neither dialog is shown; the clicks reach the buttons directly, and TipsFrm gives the topic
    // Tips.
    QTest::mouseClick(dlg.BtnHelp, Qt::LeftButton);
    QTest::mouseClick(info.BtnHelp, Qt::LeftButton);
    EXPECT_EQ(help.Topics, (QStringList{QStringLiteral("WareEditor"), QStringLiteral("Tips")}));
}

TEST(BorderHitTest, CornersTakeTenPixelsAndEdgesFive)
{
    // On a 200×100 window, a point with x in 0–9 or 190–199 and y in 0–9 or 90–99 is a corner.
    // Otherwise, a point with x ≤ 4 or ≥ 195, or with y ≤ 4 or ≥ 95, is that edge. Everything else
    // is Client.
    const QSize size(200, 100);
    const struct {
        QPoint pos;
        THitArea area;
    } cases[] = {
        {{0, 0}, THitArea::TopLeft},       {{9, 9}, THitArea::TopLeft},
        {{199, 0}, THitArea::TopRight},    {{190, 9}, THitArea::TopRight},
        {{0, 99}, THitArea::BottomLeft},   {{9, 90}, THitArea::BottomLeft},
        {{199, 99}, THitArea::BottomRight}, {{190, 90}, THitArea::BottomRight},
        {{4, 50}, THitArea::Left},         {{5, 50}, THitArea::Client},
        {{100, 4}, THitArea::Top},         {{100, 5}, THitArea::Client},
        {{195, 50}, THitArea::Right},      {{194, 50}, THitArea::Client},
        {{100, 95}, THitArea::Bottom},     {{100, 94}, THitArea::Client},
        // just past a corner square, only the 5-pixel edge rule applies
        {{10, 4}, THitArea::Top},          {{10, 9}, THitArea::Client},
        {{4, 10}, THitArea::Left},         {{189, 95}, THitArea::Bottom},
        {{100, 50}, THitArea::Client},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BorderHitTest(c.pos, size), c.area) << c.pos.x() << "," << c.pos.y();
}

TEST(BorderHitTest, AreasResizeTheirEdges)
{
    // Each side maps to its one edge and each corner to the two edges meeting there; Client maps
    // to none.
    EXPECT_EQ(HitAreaEdges(THitArea::Client), Qt::Edges());
    EXPECT_EQ(HitAreaEdges(THitArea::Right), Qt::Edges(Qt::RightEdge));
    EXPECT_EQ(HitAreaEdges(THitArea::TopLeft), Qt::TopEdge | Qt::LeftEdge);
    EXPECT_EQ(HitAreaEdges(THitArea::BottomRight), Qt::BottomEdge | Qt::RightEdge);
}

TEST(BorderlessResize, TheEdgesOfAWindowWithoutBorderFollowThePointer)
{
    TaFrm w(nullptr, Qt::FramelessWindowHint);
    w.setGeometry(100, 100, 300, 200);
    ShowActive(w);

    // Positions are in the window's own coordinates. x 298 of a 300-wide window is within 5 pixels
    // of the right edge, giving the horizontal cursor; 298,198 falls in the bottom-right corner
    // square; 150,100 is inside.
    QTest::mouseMove(&w, QPoint(298, 100));
    EXPECT_EQ(w.cursor().shape(), Qt::SizeHorCursor);
    QTest::mouseMove(&w, QPoint(298, 198));
    EXPECT_EQ(w.cursor().shape(), Qt::SizeFDiagCursor);
    QTest::mouseMove(&w, QPoint(150, 100));
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);

    // drag the bottom-right corner 40 to the right and 30 down
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(298, 198));
    QTest::mouseMove(&w, QPoint(338, 228));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(338, 228));
    // Pressing at 298,198 and releasing at 338,228 adds 40 and 30 to 300×200, giving 340×230, and
    // the top-left stays at 100,100.
    EXPECT_EQ(w.size(), QSize(340, 230));
    EXPECT_EQ(w.pos(), QPoint(100, 100));

    // the left edge moves the window's left side and keeps its right side
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(1, 100));
    QTest::mouseMove(&w, QPoint(21, 100));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(21, 100));
    // Dragging the left edge 20 pixels right moves x from 100 to 120 and cuts the width from 340
    // to 320, so the right side stays at 440.
    EXPECT_EQ(w.geometry(), QRect(120, 100, 320, 230));
}

TEST(BorderlessResize, AWindowWithABorderIsLeftToTheWindowSystem)
{
    TaFrm w;
    w.setGeometry(100, 100, 300, 200);
    ShowActive(w);
    QTest::mouseMove(&w, QPoint(298, 100));
    // With a normal frame the program offers no resize areas: the cursor stays an arrow, and the
    // same drag leaves the size at 300×200.
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(298, 100));
    QTest::mouseMove(&w, QPoint(338, 100));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(338, 100));
    EXPECT_EQ(w.size(), QSize(300, 200));
}

TEST(BaseWindows, UseTheProgramsTwelvePixelFont)
{
    TaFrm a;
    TADlgFrm dlg;
    TAInfoDlgFrm info;
    // All three base classes are checked, so a window built on any of them gets the same 12-pixel
    // font and family.
    for (QWidget* w : {static_cast<QWidget*>(&a), static_cast<QWidget*>(&dlg), static_cast<QWidget*>(&info)}) {
        EXPECT_EQ(w->font().pixelSize(), 12);
        EXPECT_EQ(w->font().families().value(0), QStringLiteral("宋体"));
    }
}

TEST(ADlgFrm, OkAcceptsCancelAndEscReject)
{
    TADlgFrm dlg;
    EXPECT_EQ(dlg.BtnOk->text(), QStringLiteral("确定(&O)"));
    EXPECT_EQ(dlg.BtnCancel->text(), QStringLiteral("取消"));
    EXPECT_EQ(dlg.BtnHelp->text(), QStringLiteral("帮助"));

    ShowActive(dlg);
    QTest::mouseClick(dlg.BtnOk, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());

    ShowActive(dlg);
    QTest::mouseClick(dlg.BtnCancel, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);

    // The result is set to Accepted first, so the check shows Esc changing it to Rejected rather
    // than leaving the earlier Rejected in place.
    dlg.setResult(QDialog::Accepted);
    ShowActive(dlg);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(ADlgFrm, OpensCentredOnItsOwner)
{
    QWidget owner;
    owner.setGeometry(40, 60, 900, 700);
    owner.show();
    TADlgFrm dlg(&owner);
    dlg.resize(300, 200);
    dlg.show();
    // Centres may differ by one pixel from integer rounding, hence a Manhattan distance of at most
    // 1.
    EXPECT_LE((dlg.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 1);
}

TEST(AInfoDlgFrm, OpensCentredOnTheMainWindowAndClosesWithEsc)
{
    QWidget main;
    main.setGeometry(300, 200, 600, 500);
    main.show();
    // The main window is registered process-wide and cleared at the end. The info dialog centres
    // on it, not on its parent `other`.
    SetMainWindow(&main);
    QWidget other;
    other.setGeometry(0, 0, 200, 200);
    TAInfoDlgFrm info(&other);
    info.resize(240, 160);
    EXPECT_EQ(info.BtnClose->text(), QStringLiteral("关闭"));
    ShowActive(info);
    EXPECT_LE((info.frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 1);

    QTest::keyClick(&info, Qt::Key_Escape);
    EXPECT_FALSE(info.isVisible());
    ShowActive(info);
    QTest::mouseClick(info.BtnClose, Qt::LeftButton);
    EXPECT_FALSE(info.isVisible());
    SetMainWindow(nullptr);
}

TEST(ADlgFrm, OpensCentredOnTheScreenWhileItsOwnerIsNotShown)
{
    // the login asks before the main window is shown
    QWidget owner;
    owner.setGeometry(0, 0, 200, 100);
    TADlgFrm dlg(&owner);
    dlg.resize(300, 200);
    dlg.show();
    // The owner is never shown, so the dialog centres on its screen's available area instead.
    const QRect screen = dlg.screen()->availableGeometry();
    EXPECT_LE((dlg.frameGeometry().center() - screen.center()).manhattanLength(), 1);
}

// A dialog larger than the screen (a large font, a scaled desktop, a small screen) opens shrunk
// to it and whole on it, its title bar never above the screen's top.
TEST(ADlgFrm, ALargerDialogThanTheScreenOpensWholeOnIt)
{
    QWidget owner;
    owner.setGeometry(0, 0, 200, 100);
    owner.show();
    TADlgFrm dlg(&owner);
    const QRect screen = dlg.screen()->availableGeometry();
    // A size that fits is returned unchanged; twice the screen's size is shrunk to strictly less
    // than the screen's height, so the frame can still fit.
    EXPECT_EQ(FitOnScreen(&dlg, QSize(100, 80)), QSize(100, 80));
    EXPECT_LT(FitOnScreen(&dlg, screen.size() * 2).height(), screen.height());
    dlg.resize(screen.width() * 2, screen.height() * 2);
    dlg.show();
    // The whole frame, title bar included, must lie inside the available area.
    EXPECT_TRUE(screen.contains(dlg.frameGeometry())) << dlg.frameGeometry().x() << "," << dlg.frameGeometry().y() << " "
                                                      << dlg.frameGeometry().width() << "x" << dlg.frameGeometry().height();
}

// Ctrl+Enter confirms any dialog from any of its fields, a multi-line one included, where Tab
// goes on to the next field instead of typing a tab.
TEST(DialogKeys, CtrlEnterConfirmsAndTabLeavesANote)
{
    // Installs the application-wide key handling that Tab and Ctrl+Enter in the note rely on.
    InstallDialogKeys();
    TADlgFrm dlg;
    auto* name = new QLineEdit(dlg.ClientArea);
    auto* note = new QPlainTextEdit(dlg.ClientArea);
    auto* after = new QLineEdit(dlg.ClientArea);
    auto* layout = new QVBoxLayout(dlg.ClientArea);
    for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(note), static_cast<QWidget*>(after)})
        layout->addWidget(w);
    ShowActive(dlg);
    note->setFocus();
    note->insertPlainText("公司简介");
    // Tab in the note moves the focus to the next field and adds no tab character to its text.
    QTest::keyClick(note, Qt::Key_Tab);
    EXPECT_EQ(note->toPlainText(), "公司简介");
    EXPECT_TRUE(after->hasFocus());
    note->setFocus();
    // Ctrl+Return in the multi-line note accepts the dialog and adds no line break.
    QTest::keyClick(note, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(note->toPlainText(), "公司简介");

    // a dialog of Qt's own classes too: its accepting button
    QDialog plain;
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &plain);
    QObject::connect(box, &QDialogButtonBox::accepted, &plain, &QDialog::accept);
    auto* field = new QLineEdit(&plain);
    auto* v = new QVBoxLayout(&plain);
    v->addWidget(field);
    v->addWidget(box);
    ShowActive(plain);
    field->setFocus();
    // Ctrl with the keypad's Enter also confirms, and in a plain QDialog it triggers the button
    // box's accepting button.
    QTest::keyClick(field, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(plain.result(), QDialog::Accepted);
}

TEST(WinFrm, AnOrdinaryWindowOfItsOwnerGoneOnceClosed)
{
    QWidget owner;
    QPointer<TWinFrm> w = new TWinFrm(&owner);
    // Created with an owner, it is still a top-level window of its own that does not stay on top.
    EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->parentWidget(), &owner);
    w->show();
    w->close();
    // Closing schedules deletion; delivering the deferred-delete events here lets the QPointer
    // show whether the window was really destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

TEST(TblFrm, WhiteMaximisedWindowWithTitleStripAndHiddenProgress)
{
    QPointer<TTblFrm> w = new TTblFrm(QStringLiteral("仓库"));
    w->show();
    EXPECT_TRUE(w->isMaximized());
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(w->Title1->height(), 50);
    EXPECT_EQ(w->Title1->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(w->Title1->LblTitle1->text(), QStringLiteral("仓库"));
    EXPECT_TRUE(w->Title1->LblTitle1->font().bold());
    EXPECT_FALSE(w->Title1->Image1->pixmap().isNull());
    // the title strip is on top, the status panel at the bottom, the grid between
    EXPECT_LT(w->Title1->geometry().bottom(), w->Grid->geometry().top());
    EXPECT_LT(w->Grid->geometry().bottom(), w->PnlStatus->geometry().top());

    EXPECT_FALSE(w->ProgressBar1->isVisible());
    // ShowProgress(3, 10) shows the bar at value 3, placed to the right of the status label's left
    // edge; HideProgress hides it again.
    w->ShowProgress(3, 10);
    EXPECT_TRUE(w->ProgressBar1->isVisible());
    EXPECT_EQ(w->ProgressBar1->value(), 3);
    EXPECT_GT(w->ProgressBar1->geometry().left(), w->LblStatus->geometry().left());
    w->HideProgress();
    EXPECT_FALSE(w->ProgressBar1->isVisible());
    w->close();
}

// A dialog of three one-line fields, a note and a last field, as data-entry dialogs are laid out.
struct TEntryDialog {
    TADlgFrm dlg;
    QLineEdit* first = new QLineEdit(dlg.ClientArea);
    QLineEdit* second = new QLineEdit(dlg.ClientArea);
    QPushButton* browse = new QPushButton(QStringLiteral("..."), dlg.ClientArea);
    QPlainTextEdit* note = new QPlainTextEdit(dlg.ClientArea);
    QLineEdit* last = new QLineEdit(dlg.ClientArea);
    TEntryDialog()
    {
        auto* layout = new QVBoxLayout(dlg.ClientArea);
        for (QWidget* w : std::initializer_list<QWidget*>{first, second, browse, note, last})
            layout->addWidget(w);
        // BtnOk is made the default button, so the cases below show Enter moving between fields
        // instead of pressing it.
        dlg.BtnOk->setDefault(true);
    }
};

TEST(EnterKey, MovesToTheNextFieldAndConfirmsOnlyFromTheLastFieldOrTheOkButton)
{
    const struct {
        const char* name;
        QWidget* (*from)(TEntryDialog&);
        QWidget* (*focusAfter)(TEntryDialog&);   // null: the dialog closed
        int accepted;
        int rejected;
    } cases[] = {
        {"first field", [](TEntryDialog& d) -> QWidget* { return d.first; }, [](TEntryDialog& d) -> QWidget* { return d.second; }, 0, 0},
        {"skips a button", [](TEntryDialog& d) -> QWidget* { return d.second; }, [](TEntryDialog& d) -> QWidget* { return d.note; }, 0, 0},
        {"note keeps its new line", [](TEntryDialog& d) -> QWidget* { return d.note; }, [](TEntryDialog& d) -> QWidget* { return d.note; }, 0, 0},
        {"last field confirms", [](TEntryDialog& d) -> QWidget* { return d.last; }, nullptr, 1, 0},
        {"OK button", [](TEntryDialog& d) -> QWidget* { return d.dlg.BtnOk; }, nullptr, 1, 0},
        {"cancel button", [](TEntryDialog& d) -> QWidget* { return d.dlg.BtnCancel; }, nullptr, 0, 1},
    };
    // Each case builds a fresh dialog, so a dialog closed by one case does not affect the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TEntryDialog d;
        QSignalSpy accepted(&d.dlg, &QDialog::accepted);
        QSignalSpy rejected(&d.dlg, &QDialog::rejected);
        ShowActive(d.dlg);
        QWidget* from = c.from(d);
        from->setFocus();
        // From second, Enter passes over the browse button to the note. From the note it stays
        // there and types a line break. From last, OK or Cancel, it closes the dialog, accepted or
        // rejected.
        QTest::keyClick(from, Qt::Key_Return);
        EXPECT_EQ(accepted.count(), c.accepted);
        EXPECT_EQ(rejected.count(), c.rejected);
        // For closing cases focusAfter is null, and only the signal counts are checked.
        if (c.focusAfter) {
            EXPECT_TRUE(d.dlg.isVisible());
            EXPECT_EQ(QApplication::focusWidget(), c.focusAfter(d));
        }
    }
    // the keypad's Enter is the same key; the note gets its line break
    TEntryDialog d;
    ShowActive(d.dlg);
    d.first->setFocus();
    // The keypad's Enter moves from first to second just as Return does.
    QTest::keyClick(d.first, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(QApplication::focusWidget(), d.second);
    d.note->setFocus();
    QTest::keyClicks(d.note, QStringLiteral("a"));
    QTest::keyClick(d.note, Qt::Key_Return);
    QTest::keyClicks(d.note, QStringLiteral("b"));
    // Return inside the note becomes a line break between "a" and "b".
    EXPECT_EQ(d.note->toPlainText(), QStringLiteral("a\nb"));
}

TEST(EnterKey, MovesOnInPlainWindowsToo)
{
    TaFrm w;
    auto* a = new QLineEdit(&w);
    auto* b = new QLineEdit(&w);
    auto* layout = new QVBoxLayout(&w);
    layout->addWidget(a);
    layout->addWidget(b);
    ShowActive(w);
    a->setFocus();
    // A plain TaFrm has no OK button, so Enter only moves the focus, here from a to b.
    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), b);
    QTest::keyClick(b, Qt::Key_Return);   // the last field: nothing to confirm, the focus stays
    EXPECT_EQ(QApplication::focusWidget(), b);
    EXPECT_TRUE(w.isVisible());
}

} // namespace
