/*
 * Tests the settings kept in the keyvalue table and the services built on them. TKeyValue reads
 * and writes one Value text per KeyId, with a default supplied by the caller. TKeyValue2 loads the
 * whole table and keeps the typed columns Vint, Vstr, Vfloat and Vbool. Display formats, captions
 * and start values are each rebuilt from particular keys. The fixture writes rows directly with
 * putValue and dropRow, and TearDown resets captions and decimal formats so that global state
 * built by one test does not reach the next.
 */
#include "TestDb.h"
#include "ScriptedPrompter.h"

#include "data/Database.h"
#include "data/QuerySet.h"
#include "services/Captions.h"
#include "services/DisplayFormats.h"
#include "services/KeyValue.h"
#include "services/KeyValue2.h"
#include "services/StartValues.h"

#include <gtest/gtest.h>

namespace {

class SettingsTest : public DbTest {
protected:
    void TearDown() override
    {
        ResetCaptions();
        SetFormatDecimals(2, 2);
        DbTest::TearDown();
    }
    // Row `key` of keyvalue written directly, Value as given (a null variant stores null).
    void putValue(int key, const QVariant& value)
    {
        // The existing row is deleted before the insert so that the key has exactly one row.
        Db().Execute("delete from keyvalue where KeyId=:KeyId", {MakeParam("KeyId", key)});
        Db().Execute("insert into keyvalue(KeyId, [Value]) values (:KeyId, :Value)",
                     {MakeParam("KeyId", key), MakeParam("Value", value)});
    }
    void dropRow(int key) { Db().Execute("delete from keyvalue where KeyId=:KeyId", {MakeParam("KeyId", key)}); }
    int rowsOf(int key)
    {
        return Db().SelectValue("select count(*) from keyvalue where KeyId=:KeyId", {MakeParam("KeyId", key)}).toInt();
    }
    TScriptedPrompter prompter;
};

TEST_P(SettingsTest, ReadingFallsBackToTheDefaultForMissingNullAndNonNumericValues)
{
    struct Case {
        const char* what;
        QVariant stored;   // invalid: no row at all
        int expectedInt;
        QString expectedString;
    };
    // An invalid variant means "drop the row". This is different from the null QString variant in
    // the next case, which stores an SQL null.
    const QVariant noRow;
    const Case cases[] = {
        {"no row", noRow, -5, "默认"},
        {"null value", QVariant(QMetaType(QMetaType::QString)), -5, "默认"},
        {"text that is not a number", QString("三位"), -5, "三位"},
        {"number with blanks", QString(" 12 "), 12, " 12 "},
        {"decimal", QString("2.5"), -5, "2.5"},
        {"negative", QString("-3"), -3, "-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stored.isValid())
            putValue(90, c.stored);
        else
            dropRow(90);
        // GetInt falls back to -5 unless the whole text is an integer: " 12 " still reads as 12,
        // while "2.5" and non-numeric text fall back. GetString returns the stored text as it is
        // and uses the default only for a missing row or a null value.
        EXPECT_EQ(TKeyValue::GetInt(90, -5), c.expectedInt);
        EXPECT_EQ(TKeyValue::GetString(90, "默认"), c.expectedString);
    }
}

TEST_P(SettingsTest, WritingCreatesTheRowOnceAndThenUpdatesIt)
{
    dropRow(6);
    EXPECT_FALSE(TKeyValue::GetValue(6).isValid());
    // The first SetValue on a missing key inserts the row, and the second one updates it, so the
    // row count stays at one.
    TKeyValue::SetValue(6, 3);
    EXPECT_EQ(rowsOf(6), 1);
    EXPECT_EQ(TKeyValue::GetInt(6, 0), 3);
    TKeyValue::SetValue(6, 4);
    EXPECT_EQ(rowsOf(6), 1);
    EXPECT_EQ(TKeyValue::GetInt(6, 0), 4);

    TKeyValue::SetValue(1, false);
    EXPECT_FALSE(TKeyValue::GetBool(1, true));
    TKeyValue::SetValue(1, true);
    EXPECT_TRUE(TKeyValue::GetBool(1, false));
    // the template's own way of storing a Boolean
    putValue(2, QString("0"));
    EXPECT_FALSE(TKeyValue::GetBool(2, true));
}

TEST_P(SettingsTest, ReadingWorksAfterTheSharedRecordSetRanAnotherQuery)
{
    TKeyValue::SetValue(7, 4);
    // another one-off look-up leaves its own columns in the shared set
    SharedRecordSet().DataSet()->Close();
    SharedRecordSet().DataSet()->ClearFields();
    SharedRecordSet().OpenSql("select max([Key]) as Biggest, count(*) as Rows from options");
    EXPECT_EQ(TKeyValue::GetInt(7, 0), 4);
    EXPECT_TRUE(prompter.Entries.isEmpty()) << prompter.Last().toStdString();
}

TEST_P(SettingsTest, TypedSettingsCreateMissingRowsOnFirstAccess)
{
    dropRow(38);
    TKeyValue2 kv;
    // Reading a missing key returns 0 and inserts the row; GetBool on key 77 does the same with
    // false.
    EXPECT_EQ(kv.GetInt(38), 0);
    EXPECT_EQ(rowsOf(38), 1);
    EXPECT_FALSE(kv.GetBool(77));
    EXPECT_EQ(rowsOf(77), 1);
    // the whole table stays loaded, the created rows with it
    EXPECT_EQ(kv.DataSet()->RecordCount(), Db().SelectValue("select count(*) from keyvalue").toInt());
}

TEST_P(SettingsTest, TypedSettingsWriteTheirColumnAndNeutralValuesIntoTheOthers)
{
    Db().Execute("update keyvalue set Vint=9, Vstr='x', Vfloat=1.5, Vbool=:b where KeyId=37", {MakeParam("b", true)});
    TKeyValue2 kv;
    EXPECT_EQ(kv.GetInt(37), 9);
    EXPECT_TRUE(kv.GetBool(37));

    // SetInt writes Vint and sets Vstr to empty, Vfloat to 0 and Vbool to false. That is why the
    // true value set above reads as false afterwards.
    kv.SetInt(37, 4);
    QSqlQuery q = Db().Select("select Vint, Vstr, Vfloat, Vbool from keyvalue where KeyId=37");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 4);
    EXPECT_EQ(q.value(1).toString(), "");
    EXPECT_EQ(q.value(2).toDouble(), 0.0);
    EXPECT_FALSE(q.value(3).toBool());
    EXPECT_EQ(kv.GetInt(37), 4);
    EXPECT_FALSE(kv.GetBool(37));

    kv.SetBool(35, true);
    TKeyValue2 fresh;
    EXPECT_TRUE(fresh.GetBool(35));
    EXPECT_EQ(fresh.GetInt(35), 0);
    EXPECT_EQ(fresh.GetInt(37), 4);
    // a new row read before anything was written: null reads as 0 and false
    EXPECT_EQ(fresh.GetInt(120), 0);
    EXPECT_FALSE(fresh.GetBool(120));
}

TEST_P(SettingsTest, DisplayFormatsFollowSettingsSixAndSeven)
{
    struct Case {
        QVariant qty, price;   // invalid: row missing
        QString qtyFormat, priceFormat;
    };
    // Key 6 gives the quantity decimals and key 7 the price decimals. "3" gives "0.000" and "0"
    // gives "0.". A missing row, non-numeric text and a negative count also give "0.". The amount
    // format stays "0.00" in every case.
    const Case cases[] = {
        {QString("3"), QString("0"), "0.000", "0."},
        {QString("2"), QString("2"), "0.00", "0.00"},
        {QString("0"), QString("4"), "0.", "0.0000"},
        {QVariant(), QVariant(), "0.", "0."},
        {QString("多"), QString("-1"), "0.", "0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qtyFormat.toStdString() + " / " + c.priceFormat.toStdString());
        c.qty.isValid() ? putValue(6, c.qty) : dropRow(6);
        c.price.isValid() ? putValue(7, c.price) : dropRow(7);
        BuildFormats();
        EXPECT_EQ(QuantityFormat(), c.qtyFormat);
        EXPECT_EQ(PriceFormat(), c.priceFormat);
        EXPECT_EQ(AmountFormat(), "0.00");
    }
}

TEST_P(SettingsTest, CaptionsComeFromTheSettingsAndKeepTheBuiltInTextWhenMissingOrEmpty)
{
    // Before LoadCaptions the built-in text is used.
    EXPECT_EQ(CaptionOf(10), "品名");
    putValue(10, QString("货品名称"));
    putValue(20, QString("收货单位"));
    putValue(34, QString("说明"));
    dropRow(14);
    putValue(17, QString(""));
    // Stored texts replace the built-in captions. A missing row (14) and an empty text (17) keep
    // the built-in caption. Key 15 is not a caption key and gives an empty string, and there are
    // 22 caption keys in all.
    LoadCaptions();
    EXPECT_EQ(CaptionOf(10), "货品名称");
    EXPECT_EQ(CaptionOf(20), "收货单位");
    EXPECT_EQ(CaptionOf(34), "说明");
    EXPECT_EQ(CaptionOf(14), "批号");
    EXPECT_EQ(CaptionOf(17), "货位");
    EXPECT_EQ(CaptionOf(22), "客户名称");
    EXPECT_EQ(CaptionOf(15), "");   // not a caption
    EXPECT_EQ(CaptionKeys().size(), 22);
}

TEST_P(SettingsTest, StartValuesReadThePolicyAndTheListSearchFields)
{
    putValue(15, QString("2"));
    TKeyValue2 kv;
    kv.SetInt(37, 1);
    kv.SetInt(38, 2);
    dropRow(39);
    LoadStartValues();
    // The policy is read from key 15: "2" maps to Forbid and "7" to Ignore. The list search fields
    // come from keys 37, 38 and 39 through TKeyValue2, and the missing key 39 reads as 0.
    EXPECT_EQ(NegativeStockPolicy(), TNegativeStock::Forbid);
    EXPECT_EQ(SupplierSearchField(), 1);
    EXPECT_EQ(ClientSearchField(), 2);
    EXPECT_EQ(WareSearchField(), 0);

    SetWareSearchField(3);
    // SaveListSearchFields writes the values back, so a new TKeyValue2 reads 3 for key 39.
    SaveListSearchFields();
    EXPECT_EQ(TKeyValue2().GetInt(39), 3);

    putValue(15, QString("7"));
    LoadStartValues();
    EXPECT_EQ(NegativeStockPolicy(), TNegativeStock::Ignore);
}

ZNCK_ON_BOTH_ENGINES(SettingsTest);

} // namespace
