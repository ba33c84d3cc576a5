/*
 * Tests the keyboard, colour and value behaviour of the project's edit, combo and memo controls in
 * a shown, active window, as well as the focus-colour rule that InstallFocusColour applies to
 * plain Qt fields. Keyboard cases type one character at a time through QTest so that each key
 * passes the edit-type filter, and paste cases go through the clipboard. Colour cases read the
 * Base palette entry after each focus change. Value tests call the As* and SetAs* accessors
 * directly and catch EZnError to compare its message.
 */
#include "base/FocusColour.h"
#include "base/aFrm.h"
#include "base/znComboBox.h"
#include "base/znEdit.h"
#include "base/znMemo.h"

#include "base/Errors.h"

#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QDate>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Expected colours: aqua for a focused editable field, yellow for a focused read-only one, and
// white at rest, as the tests below check.
const QColor kAqua(0x00, 0xFF, 0xFF);
const QColor kYellow(0xFF, 0xFF, 0x00);
const QColor kWhite(Qt::white);

// Background here means the palette's Base role, the colour behind the text in input widgets,
// which is the one the focus colouring changes.
QColor Background(const QWidget* w) { return w->palette().color(QPalette::Base); }

// A shown, active window with controls in focus order: the fixture of every keyboard test.
class Form : public testing::Test {
protected:
    void SetUp() override
    {
        // Runs in every SetUp, before any control exists, and again in the FocusColour test, so it
        // is called many times in one process.
        InstallFocusColour();
        new QVBoxLayout(&Window);
        Edit = Add(new TznEdit);
        Second = Add(new TznEdit);
        Combo = Add(new TznComboBox);
        Memo = Add(new TznMemo);
        Window.show();
        Window.activateWindow();
        // QTest keys reach the focus widget only once the window is active; a fatal failure here
        // makes gtest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
        Edit->setFocus();
    }

    template <class T>
    T* Add(T* w)
    {
        Window.layout()->addWidget(w);
        return w;
    }

    // Types `keys` one by one; "\b" is Backspace.
    void Type(const QString& keys)
    {
        // Each character is its own key click, so the filter sees one key at a time as with real
        // typing; only Latin-1 keys are sent.
        for (QChar ch : keys) {
            if (ch == QLatin1Char('\b'))
                QTest::keyClick(Edit, Qt::Key_Backspace);
            else
                QTest::keyClick(Edit, ch.toLatin1());
        }
    }

    QWidget Window;
    TznEdit* Edit;
    TznEdit* Second;
    TznComboBox* Combo;
    TznMemo* Memo;
};

using TznEditKeys = Form;

TEST_F(TznEditKeys, TheFilterDecidesEachTypedKey)
{
    const struct {
        TEditType type;
        const char* keys;
        const char* text;
    } cases[] = {
        {etNumber, "00", "0"},          // no leading zeros
        {etNumber, "0.05", "0.05"},
        {etNumber, "0.00", "0.00"},     // zeros after the point are fine
        {etNumber, ".5", "5"},          // a point typed first is refused
        {etNumber, "1.2.3", "1.23"},    // one point only
        {etNumber, "1.", "1."},
        {etNumber, "100", "100"},
        {etNumber, "05", "05"},         // only a second zero is refused
        {etNumber, "-12", "12"},        // no sign
        {etNumber, "+1e5", "15"},
        {etNumber, "12a3 ", "123"},
        {etNumber, "0\b00", "0"},       // Backspace passes the filter
        {etNumber, "5\b.", ""},         // emptied again, so the point is refused
        {etInteger, "12.5", "125"},
        {etInteger, "-3", "3"},
        {etInteger, "007", "007"},
        {etInteger, "1a2\b", "1"},
        {etFree, "-1.a 0", "-1.a 0"},
    };
    // Traced for etNumber with "0\b00": the first 0 is taken, Backspace empties the box, the next
    // 0 is taken as a first character again, and the last 0 is refused as a second leading zero,
    // leaving "0".
    for (const auto& c : cases) {
        Edit->clear();
        Edit->SetEditType(c.type);
        Type(QString::fromLatin1(c.keys));
        EXPECT_EQ(Edit->text(), QString::fromLatin1(c.text)) << "type " << c.type << " keys \"" << c.keys << '"';
    }
}

TEST_F(TznEditKeys, PastedTextKeepsToTheSameCharacters)
{
    const struct {
        TEditType type;
        const char* before;
        const char* pasted;
        const char* text;
    } cases[] = {
        {etNumber, "1", ".5", "1.5"},
        {etNumber, "1.5", ".2", "1.5"},   // a second point
        {etNumber, "", "-3", ""},         // a sign
        {etNumber, "", "12abc", ""},
        {etInteger, "", "42", "42"},
        {etInteger, "4", "2.0", "4"},
        {etFree, "", "-x.1", "-x.1"},
    };
    for (const auto& c : cases) {
        Edit->SetEditType(c.type);
        Edit->setText(QString::fromLatin1(c.before));
        // Setting the text bypasses the filter, and end(false) moves the cursor after it without
        // selecting, so the paste appends.
        Edit->end(false);
        QApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        // A paste is taken or refused as a whole: "12abc" leaves the box empty, and "2.0" after
        // "4" leaves "4" rather than a filtered part of it.
        QTest::keySequence(Edit, QKeySequence::Paste);
        EXPECT_EQ(Edit->text(), QString::fromLatin1(c.text)) << "pasting \"" << c.pasted << "\" after \"" << c.before << '"';
    }
}

TEST_F(TznEditKeys, EnterMovesToTheNextControlAndShiftEnterBack)
{
    Edit->SetEditType(etNumber);
    // With the default tab-on-enter, Return moves the focus forward, and the number type lets an
    // empty box be left as it is.
    QTest::keyClick(Edit, Qt::Key_Return);
    EXPECT_TRUE(Second->hasFocus());
    EXPECT_TRUE(Edit->text().isEmpty());
    // The keypad Enter key counts the same as Return.
    QTest::keyClick(Second, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(Combo->hasFocus());
    QTest::keyClick(Combo, Qt::Key_Return);
    EXPECT_TRUE(Memo->hasFocus());
    // Combo is focused directly so that Shift+Return is checked going backwards from it, through
    // both edits.
    Combo->setFocus();
    QTest::keyClick(Combo, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(Second->hasFocus());
    QTest::keyClick(Second, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(Edit->hasFocus());
}

TEST_F(TznEditKeys, WithoutTabOnEnterTheBoxKeepsEnter)
{
    // With tab-on-enter off the key reaches QLineEdit itself, which emits returnPressed once and
    // keeps the focus.
    Edit->SetTabOnEnter(false);
    QSignalSpy returned(Edit, &QLineEdit::returnPressed);
    QTest::keyClick(Edit, Qt::Key_Return);
    EXPECT_TRUE(Edit->hasFocus());
    EXPECT_EQ(returned.count(), 1);
}

TEST_F(TznEditKeys, TheFocusedBoxIsAquaAndGetsItsOwnColourBack)
{
    // Edit already has the focus from SetUp, so it shows the default enter colour.
    EXPECT_EQ(Edit->ColorOnEnter(), kAqua);
    EXPECT_EQ(Background(Edit), kAqua);

    // Second gets a grey Base of its own before it is focused, to show that leaving restores that
    // colour rather than white.
    QPalette grey = Second->palette();
    grey.setColor(QPalette::Base, QColor(Qt::lightGray));
    Second->setPalette(grey);
    Second->SetColorOnEnter(kYellow);
    Second->setFocus();
    EXPECT_EQ(Background(Second), kYellow);
    EXPECT_EQ(Background(Edit), kWhite);
    Edit->setFocus();
    EXPECT_EQ(Background(Second), QColor(Qt::lightGray));
}

TEST_F(TznEditKeys, ComboAndMemoColoursFollowTheFocus)
{
    EXPECT_EQ(Background(Combo), kWhite);
    EXPECT_EQ(Background(Memo), kWhite);
    Combo->setFocus();
    EXPECT_EQ(Background(Combo), kAqua);
    Memo->setFocus();
    EXPECT_EQ(Background(Combo), kWhite);
    EXPECT_EQ(Background(Memo), kAqua);
    Edit->setFocus();
    EXPECT_EQ(Background(Memo), kWhite);
    // A read-only memo gets the yellow focus colour instead of aqua.
    Memo->setReadOnly(true);
    Memo->setFocus();
    EXPECT_EQ(Background(Memo), kYellow);
    Edit->setFocus();
    EXPECT_EQ(Background(Memo), kWhite);
}

// One rule for every data field of the program's windows, plain Qt boxes included: only the
// field that has the focus is aqua, also when a message took the focus away and the focus came
// back to another field.
TEST(FocusColour, OnlyTheFieldWithTheFocusIsAqua)
{
    InstallFocusColour();
    TaFrm window;
    auto* layout = new QVBoxLayout(&window);
    auto* code = new QLineEdit(&window);
    auto* name = new TznEdit(&window);
    auto* date = new QDateEdit(&window);
    auto* house = new QComboBox(&window);
    // A read-only line edit is included to show that it never turns aqua.
    auto* fixed = new QLineEdit(&window);
    fixed->setReadOnly(true);
    for (QWidget* w : {static_cast<QWidget*>(code), static_cast<QWidget*>(name), static_cast<QWidget*>(date),
                       static_cast<QWidget*>(house), static_cast<QWidget*>(fixed)})
        layout->addWidget(w);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The window's own Base colour, which is what a field without the focus returns to.
    const QColor rest = window.palette().color(QPalette::Base);   // a field without the focus
    // Lists which of the five fields currently show aqua, so each check proves that exactly one
    // field, or none, is coloured.
    auto aqua = [&] {
        QList<QWidget*> out;
        for (QWidget* w : {static_cast<QWidget*>(code), static_cast<QWidget*>(name), static_cast<QWidget*>(date),
                           static_cast<QWidget*>(house), static_cast<QWidget*>(fixed)})
            if (Background(w) == kAqua)
                out << w;
        return out;
    };
    // name, the TznEdit, is left out here; it is checked after the dialog below.
    for (QWidget* w : {static_cast<QWidget*>(code), static_cast<QWidget*>(date), static_cast<QWidget*>(house)}) {
        w->setFocus();
        EXPECT_EQ(aqua(), QList<QWidget*>{w}) << w->metaObject()->className();
        EXPECT_EQ(w->palette().color(QPalette::Text), QColor(Qt::black));   // readable under a dark palette
    }
    fixed->setFocus();
    EXPECT_TRUE(aqua().isEmpty());

    // a message takes the focus; afterwards the window puts it on another field
    code->setFocus();
    {
        // While the dialog is active the previously focused field loses the colour; the dialog is
        // destroyed at the end of the block.
        QDialog message;
        message.show();
        message.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&message));
        EXPECT_TRUE(aqua().isEmpty());
    }
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The focus comes back to a different field than the one that had it before the dialog, and
    // code must show the rest colour rather than stay aqua.
    name->setFocus();
    EXPECT_EQ(aqua(), QList<QWidget*>{name});
    EXPECT_EQ(Background(code), rest);
}

TEST_F(TznEditKeys, EditableComboCompletesNothing)
{
    // Completion is off: typing a prefix of an item keeps the typed text, Return moves on, and no
    // new item is inserted into the list.
    Combo->setEditable(true);
    Combo->addItems({QStringLiteral("螺丝钉"), QStringLiteral("螺母"), QStringLiteral("Apple")});
    Combo->setCurrentIndex(-1);
    Combo->setFocus();
    QTest::keyClicks(Combo, QStringLiteral("Ap"));
    EXPECT_EQ(Combo->currentText(), QStringLiteral("Ap"));
    QTest::keyClick(Combo, Qt::Key_Return);
    EXPECT_TRUE(Memo->hasFocus());
    EXPECT_EQ(Combo->count(), 3);
}

// The message an accessor raises; empty when it returns.
QString ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EZnError& e) {
        return e.Message();
    }
    return {};
}

TEST(TznEditValues, ReadingNumbersAndDates)
{
    TznEdit e;
    // An empty text reads as zero for the numbers and as a null variant for the date and
    // AsVariant.
    e.setText(QString());
    EXPECT_EQ(e.AsDouble(), 0);
    EXPECT_EQ(e.AsInteger(), 0);
    EXPECT_TRUE(e.AsDate().isNull());
    EXPECT_TRUE(e.AsVariant().isNull());

    e.setText(QStringLiteral("12.5"));
    EXPECT_EQ(e.AsDouble(), 12.5);
    EXPECT_EQ(e.AsVariant().toDouble(), 12.5);
    // A text with a point reads back from AsVariant as a Double.
    EXPECT_EQ(e.AsVariant().typeId(), QMetaType::Double);
    e.setText(QStringLiteral("42"));
    EXPECT_EQ(e.AsInteger(), 42);
    e.setText(QStringLiteral("2008-02-01"));
    EXPECT_EQ(e.AsDate().toDate(), QDate(2008, 2, 1));
    // Dates without leading zeros are read too.
    e.setText(QStringLiteral("2008-2-1"));
    EXPECT_EQ(e.AsDate().toDate(), QDate(2008, 2, 1));
}

TEST(TznEditValues, TextThatIsNoValueRaisesItsMessage)
{
    TznEdit e;
    const struct {
        const char* text;
        std::function<void(TznEdit&)> read;
        const char* message;
    } cases[] = {
        {"12a", [](TznEdit& x) { x.AsInteger(); }, "\"12a\" 不是有效的整数."},
        {"12.5", [](TznEdit& x) { x.AsInteger(); }, "\"12.5\" 不是有效的整数."},
        {"abc", [](TznEdit& x) { x.AsDouble(); }, "\"abc\" 不是有效的数字."},
        {"1.2.3", [](TznEdit& x) { x.AsVariant(); }, "\"1.2.3\" 不是有效的数字."},
        {"2008-13-01", [](TznEdit& x) { x.AsDate(); }, "\"2008-13-01\" 不是有效的日期."},
        {"01/02/2008", [](TznEdit& x) { x.AsDate(); }, "\"01/02/2008\" 不是有效的日期."},
    };
    // One edit is reused, and each case sets its text before the read; the "1.2.3" case shows that
    // AsVariant parses the text as a number.
    for (const auto& c : cases) {
        e.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(ErrorOf([&] { c.read(e); }), QString::fromUtf8(c.message)) << c.text;
    }
}

TEST(TznEditValues, WritingValues)
{
    // SetAsDouble and SetAsInteger show zero as an empty box while SetAsVariant shows it as 0, and
    // 0.1 + 0.2 appears as "0.3", so the double is not written at full precision.
    TznEdit e;
    const struct {
        std::function<void(TznEdit&)> write;
        const char* text;
    } cases[] = {
        {[](TznEdit& x) { x.SetAsDouble(0); }, ""},
        {[](TznEdit& x) { x.SetAsDouble(1.5); }, "1.5"},
        {[](TznEdit& x) { x.SetAsDouble(0.1 + 0.2); }, "0.3"},
        {[](TznEdit& x) { x.SetAsDouble(-1234567.25); }, "-1234567.25"},
        {[](TznEdit& x) { x.SetAsInteger(0); }, ""},
        {[](TznEdit& x) { x.SetAsInteger(-7); }, "-7"},
        {[](TznEdit& x) { x.SetAsDate(QDate(2008, 2, 1)); }, "2008-02-01"},
        {[](TznEdit& x) { x.SetAsDate(QVariant()); }, ""},
        {[](TznEdit& x) { x.SetAsVariant(QVariant()); }, ""},
        {[](TznEdit& x) { x.SetAsVariant(0); }, "0"},   // only null empties it
        {[](TznEdit& x) { x.SetAsVariant(2.5); }, "2.5"},
    };
    for (const auto& c : cases) {
        // The box is set to "x" before each write, so every check also shows that the write
        // replaced the old text, even when the result is empty.
        e.setText(QStringLiteral("x"));
        c.write(e);
        EXPECT_EQ(e.text(), QString::fromUtf8(c.text)) << "expected \"" << c.text << '"';
    }
}

} // namespace
