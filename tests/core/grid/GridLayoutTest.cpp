/*
 * Checks the text form of a grid's column layout, how it is stored per id in syscols on both
 * database engines, and the sort markers a grid keeps for clicked titles. Layout text has one line
 * per column, such as "Code=True80". ApplyLayoutText folds that text into a list of default
 * columns and returns whether it got through the whole text. The table-driven cases pin down
 * column order, case folding, line endings, width limits and the point where applying stops.
 * TSortMarkers turns title clicks into sort text, ordered by when each field was first marked.
 */
#include "TestDb.h"

#include "data/DataSet.h"
#include "data/Database.h"
#include "grid/GridLayout.h"
#include "grid/GridSort.h"

#include <gtest/gtest.h>

namespace {

std::vector<TLayoutColumn> Defaults()
{
    // Field name, visibility and width; every parameter case starts from this order.
    return {{"Code", true, 80}, {"Name", true, 120}, {"Unit", true, 40}, {"Price", true, 70}};
}

QString Names(const std::vector<TLayoutColumn>& cs)
{
    QStringList n;
    for (const auto& c : cs)
        n << c.FieldName + (c.Visible ? "" : "(hidden)") + ":" + QString::number(c.Width);
    return n.join(' ');
}

TEST(GridLayoutText, OneLinePerColumnJoinedByCrLf)
{
    std::vector<TLayoutColumn> cs{{"WareName", true, 120}, {"Code", false, 0}};
    // Lines are joined with no trailing CR LF, and an empty list gives empty text.
    EXPECT_EQ(LayoutTextOf(cs), "WareName=True120\r\nCode=False0");
    EXPECT_EQ(LayoutTextOf({}), "");
}

struct ApplyCase {
    const char* what;
    QString text;
    QString expected;   // Names() of the result
    // The value ApplyLayoutText must return: true only when every line was applied.
    bool complete;
};

// gtest prints each case by its description rather than by its raw bytes.
void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.what; }

class GridLayoutApply : public testing::TestWithParam<ApplyCase> {};

TEST_P(GridLayoutApply, GivesTheColumns)
{
    const ApplyCase& c = GetParam();
    // Each case starts from a fresh copy, because ApplyLayoutText changes the list in place.
    auto cs = Defaults();
    EXPECT_EQ(ApplyLayoutText(cs, c.text), c.complete) << c.what;
    EXPECT_EQ(Names(cs), c.expected) << c.what;
}

// The width case shows the limits: 0 and -5 rise to 16, 99999 falls to 2000, and 2000 is kept
// whether the column is shown or hidden. When a line fails, whatever was applied before it stays
// and the result is false; a line with no width changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridLayoutApply,
    testing::Values(
        ApplyCase{"empty text keeps the defaults", "", "Code:80 Name:120 Unit:40 Price:70", true},
        ApplyCase{"a hidden column moved to the front",
                  "Price=False55\r\nCode=True80\r\nName=True120\r\nUnit=True40",
                  "Price(hidden):55 Code:80 Name:120 Unit:40", true},
        ApplyCase{"a field added later keeps its default place and width",
                  "Name=True100\r\nCode=True90\r\nPrice=True60", "Name:100 Code:90 Price:60 Unit:40", true},
        ApplyCase{"a line of a removed field is skipped", "Gone=True50\r\nPrice=True70\r\nCode=True80",
                  "Name:120 Price:70 Unit:40 Code:80", true},
        ApplyCase{"names ignore case, lines may end in LF or a trailing CR LF",
                  "price=True71\ncode=False81\r\n", "Price:71 Name:120 Code(hidden):81 Unit:40", true},
        ApplyCase{"True and False are read without regard to case",
                  "Code=TRUE33\r\nName=false120\r\nUnit=tRuE40", "Code:33 Name(hidden):120 Unit:40 Price:70", true},
        ApplyCase{"a lone CR ends a line", "Price=True71\rCode=False81\r", "Price:71 Name:120 Code(hidden):81 Unit:40", true},
        ApplyCase{"widths are kept in a sane range",
                  "Code=True0\r\nName=True99999\r\nUnit=True-5\r\nPrice=False2000",
                  "Code:16 Name:2000 Unit:16 Price(hidden):2000", true},
        // columns are read in their own order: Code applied, Name fails, Unit and moves never run
        ApplyCase{"a width that is no number ends the application silently",
                  "Unit=False10\r\nName=Truewide\r\nCode=False25",
                  "Code(hidden):25 Name:120 Unit:40 Price:70", false},
        ApplyCase{"a line without a width stops too", "Code=True", "Code:80 Name:120 Unit:40 Price:70", false}));

TEST(GridLayoutText, RoundTripGivesTheSameText)
{
    auto cs = Defaults();
    // The text starts from a non-default order, so the round trip checks column order as well as
    // width and visibility.
    const QString text = "Unit=False33\r\nPrice=True71\r\nCode=True80\r\nName=True121";
    ASSERT_TRUE(ApplyLayoutText(cs, text));
    EXPECT_EQ(LayoutTextOf(cs), text);
}

// ---------------------------------------------------------------- syscols

class GridLayoutStore : public DbTest {};

TEST_P(GridLayoutStore, SavingTwiceUpdatesTheOneRowOfItsId)
{
    // An id that has no row yet reads as empty text.
    EXPECT_EQ(LoadLayoutText(7001), "");
    ASSERT_TRUE(SaveLayoutText(7001, "Code=True80"));
    ASSERT_TRUE(SaveLayoutText(7001, "Code=False80\r\nName=True9"));
    ASSERT_TRUE(SaveLayoutText(7002, "Other=True1"));
    // Two saves under 7001 leave one row, so the second save updates that row instead of inserting
    // another.
    EXPECT_EQ(Db().SelectValue("select count(*) from syscols where F02=7001").toInt(), 1);
    EXPECT_EQ(LoadLayoutText(7001), "Code=False80\r\nName=True9");
    EXPECT_EQ(LoadLayoutText(7002), "Other=True1");
}

TEST_P(GridLayoutStore, ANullLayoutReadsAsEmpty)
{
    // Only the id column is set, which leaves the layout null.
    Db().Execute("insert into syscols (F02) values (7003)");
    EXPECT_EQ(LoadLayoutText(7003), "");
}

ZNCK_ON_BOTH_ENGINES(GridLayoutStore);

// ---------------------------------------------------------------- sort markers

class GridSortMarkers : public testing::Test {
protected:
    void SetUp() override
    {
        a = ds.AddField<TStringField>("A");
        b = ds.AddField<TStringField>("B");
        house = ds.AddField<TStringField>("HouseName");
        house->SetFieldKind(TFieldKind::Lookup);
        // A lookup field's KeyFields, separated by ';', are what it sorts by.
        house->KeyFields = "HouseId;Kind";
    }
    TDataSet ds;
    TField *a, *b, *house;
};

TEST_F(GridSortMarkers, ClicksCycleNoneAscendingDescendingNone)
{
    TSortMarkers m;
    EXPECT_EQ(m.Click(a), TSortMarker::Ascending);
    EXPECT_EQ(m.SortText(), "A");
    EXPECT_EQ(m.Click(a), TSortMarker::Descending);
    // A descending entry carries " DESC " with a trailing space, and that space stays in front of
    // the ", " separator.
    EXPECT_EQ(m.SortText(), "A DESC ");
    EXPECT_EQ(m.Click(a), TSortMarker::None);
    EXPECT_EQ(m.SortText(), "");
}

TEST_F(GridSortMarkers, TextFollowsTheOrderOfMarking)
{
    TSortMarkers m;
    m.Click(b);
    m.Click(a);
    EXPECT_EQ(m.SortText(), "B, A");
    m.Click(b);   // B turns descending and keeps its place
    EXPECT_EQ(m.SortText(), "B DESC , A");
    // Priorities count from 1 in marking order, so A, which was marked second, is 2.
    EXPECT_EQ(m.PriorityOf(a), 2);
    m.Click(b);   // B drops out
    EXPECT_EQ(m.SortText(), "A");
}

TEST_F(GridSortMarkers, ALookupFieldSortsByItsKeyFields)
{
    TSortMarkers m;
    m.Click(house);
    m.Click(house);
    m.Click(a);
    // Each key field takes the lookup field's direction, and together they keep the lookup's place
    // ahead of A.
    EXPECT_EQ(m.SortText(), "HouseId DESC , Kind DESC , A");
}

} // namespace
