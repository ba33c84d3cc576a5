/*
 * Checks TPickListSet, which keeps numbered pick lists in the options table. SetCount adds rows
 * until the count is reached, SetList changes only the set, SaveAll writes it to the table and
 * Reset reloads what the table holds. A fresh TOptions reads the table and so shows only saved
 * text. Lists are addressed by position in key order, not by key.
 */
#include "TestDb.h"

#include "data/Database.h"
#include "services/Options.h"

#include <gtest/gtest.h>

namespace {

class PickListTest : public DbTest {
protected:
    // Removes every options row first so each case starts from exactly the given rows.
    void setRows(const QList<std::pair<int, QString>>& rows)
    {
        Db().Execute("delete from options");
        for (const auto& [key, list] : rows)
            Db().Execute("insert into options([Key], List) values (:Key, :List)",
                         {MakeParam("Key", key), MakeParam("List", list)});
    }
    QList<int> keys()
    {
        QList<int> out;
        QSqlQuery q = Db().Select("select [Key] from options order by [Key]");
        while (q.next())
            out << q.value(0).toInt();
        return out;
    }
};

TEST_P(PickListTest, CountCreatesMissingRowsWithKeysAfterTheHighest)
{
    struct Case {
        const char* what;
        QList<std::pair<int, QString>> rows;
        QList<int> keysAfter;
    };
    // New rows take keys after the highest one and gaps stay: keys 3 and 7 with a count of 6 get
    // 8, 9, 10 and 11. A count below the row number removes nothing, so seven rows stay seven.
    const Case cases[] = {
        {"empty table", {}, {0, 1, 2, 3, 4, 5}},
        {"gaps in the keys", {{3, "个\n只"}, {7, "★"}}, {3, 7, 8, 9, 10, 11}},
        {"all there", {{0, "a"}, {1, "b"}, {2, "c"}, {3, "d"}, {4, "e"}, {5, "f"}, {6, "g"}}, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setRows(c.rows);
        TPickListSet set;
        set.SetCount(6);
        EXPECT_EQ(keys(), c.keysAfter);
        EXPECT_EQ(set.Count(), c.keysAfter.size());
        // existing lists keep their place and text; new ones are empty
        for (int k = 0; k < c.rows.size(); ++k)
            EXPECT_EQ(set.GetList(k), c.rows[k].second);
        for (int k = c.rows.size(); k < set.Count(); ++k)
            EXPECT_EQ(set.GetList(k), "");
    }
}

TEST_P(PickListTest, ChangesReachTheTableOnlyWithSaveAll)
{
    setRows({{2, "个\n只"}, {5, "★"}});
    TPickListSet set;
    set.SetCount(6);
    // Position 0 here is key 2, the lowest key.
    set.SetList(0, "个\n只\n箱");
    set.SetList(4, "电阻\n电容");
    // Before SaveAll the table still holds the old text.
    EXPECT_EQ(TOptions().GetList(0), "个\n只");
    set.SaveAll();

    TOptions options;
    EXPECT_EQ(options.GetList(0), "个\n只\n箱");
    EXPECT_EQ(options.GetList(1), "★");
    EXPECT_EQ(options.GetList(4), "电阻\n电容");
    EXPECT_EQ(options.GetList(5), "");
    // A position past the last row gives an empty string.
    EXPECT_EQ(options.GetList(6), "");   // beyond the last row

    // Reset drops what was not saved
    set.SetList(1, "☆");
    set.Reset();
    EXPECT_EQ(set.GetList(1), "★");
}

ZNCK_ON_BOTH_ENGINES(PickListTest);

} // namespace
