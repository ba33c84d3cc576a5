#pragma once

#include <QString>

class TDatabase;
class TDataSet;
class TField;

// Bill kinds, also the BillType of their movement rows.
enum TBillKind { bkPutin = 0, bkTakeout = 1, bkMove = 2, bkRegulate = 3 };

// The state of a bill object, in the order the editing windows know them.
enum TBillState { bsNew = 0, bsEdit = 1, bsBrowse = 2, bsClosed = 3, bsChecked = 4 };
QString BillStateLabel(TBillState state);

// What a detail row posted with price 0 gets (settings 8, 9, 18, 19).
enum TPriceEditType {
    petNone = 0,          // the operator types the price
    petWareOutPrice = 1,  // the ware's reference take-out price
    petCostPrice = 2,     // the cost calculator's price for issuing the row's quantity
    petWareInPrice = 3,   // the ware's reference put-in price
    petFundDivQty = 4,    // the operator types the amount; price = amount / quantity
};
// A stored setting outside 0..4 counts as typing the price.
TPriceEditType PriceEditTypeOf(int setting);

// The messages of the shared save checks and permission rules.
namespace BillText {
inline const QString DetailsEmpty = QStringLiteral("明细不能为空,至少需要添加一条记录.");
inline const QString MustBePositive = QStringLiteral("%1必须大于0.");
inline const QString DuplicateWare = QStringLiteral("在一张单据中,不能存在两个以上相同的货物记录.");
inline const QString Required = QStringLiteral("必需填写%1.");
inline const QString NotMaker = QStringLiteral("不能改变该单据,因为您不是该单据的编制人.");
inline const QString AlreadyChecked = QStringLiteral("不能保存操作,因为该单据已经审核.");
inline const QString NotChecker = QStringLiteral("不能反审核该单据,因为您不是该单据的审核人.");
inline const QString NotMakerDelete = QStringLiteral("您不是单据的编制人,不能删除操作.");
inline const QString SaveFailed = QStringLiteral("单据保存时发生意外, 没有任何数据被更改.");
inline const QString Stale = QStringLiteral("单据已被其他用户修改或删除, 请重新打开.");
inline const QString CheckFailed = QStringLiteral("审核时发生错误, 操作已取消.");
inline const QString DeleteFailed = QStringLiteral(
    "不能删除该单据,可能的原因是其他业务已经引用过该单据.\r\n如果您有疑问,请将以下原文转达给我们的技术支持:\r\n\r\n");
inline const QString DeleteFailedTail = QStringLiteral("\r\n\r\n谢谢支持!");
inline const QString DeleteItem = QStringLiteral("该单据");
inline const QString NegativeQty = QStringLiteral("数量不允许为负数,必须大于0,请更正！");
inline const QString GainOrLoss = QStringLiteral("盘盈或盘亏只能填一项,另一项必须为空.");
} // namespace BillText

// The statement behind NewBillCode: the code of `table` that holds the greatest number of the
// codes like :Pattern.
QString NewBillCodeSql(const QString& table);
// The code of a new bill: prefix, "yymm" of the database clock, a sequence of at least four digits
// that starts at 0001 every month for every kind and follows the greatest number of the month
// (...9999 is followed by ...10000). Run it inside
// the save transaction, after the master table is locked, so that two programs never get the
// same code.
QString NewBillCode(TDatabase& db, const QString& prefix, const QString& table);
QString NewBillCode(const QString& prefix, const QString& table);

// The shared detail checks; each shows its message and returns false at the first failure.
// They look at the visible (live) rows only.
bool CheckDetailsNotEmpty(TDataSet& details);
// Leaves the cursor on the failing row and asks for the focus on the field.
bool CheckPositive(TField* field);
bool CheckUniqueWare(TField* wareIdField);
// A quantity left empty on a posted line is stored as 0: every sum then counts it.
void StoreEmptyAsZero(TField* quantity);
