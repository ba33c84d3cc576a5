/*
 * Describes the move bill kind once and builds its master and detail field sets from it; each of
 * the three constructors passes MoveKind() to its base, so all of them share one description. The
 * master puts two warehouse id fields on the head, one labelled as the receiving side and one as
 * the sending side. It keeps pointers to each id field and to its companion name field for code
 * that needs them by side. The detail row has a quantity with the quantity display format, then
 * price and fund, then a note.
 */
#include "MoveBill.h"

#include "masterdata/IdFlds.h"
#include "services/DisplayFormats.h"
#include "services/ReportGroups.h"
#include "services/Rights.h"
#include "services/SettingKeys.h"

const TBillKindInfo& MoveKind()
{
    // Built on the first call and returned by every later one. The field lists give the master
    // columns of table move and the detail columns of table movedl; the pairs link a master column
    // to a second column, as HandmanId to HandmanName.
    static const TBillKindInfo kind{
        bkMove, QStringLiteral("DB"), QStringLiteral("move"), QStringLiteral("movedl"),
        rtNewMove, rtCheckMove, SettingKey::MovePriceMode, ReportGroup::Move,
        QStringLiteral("OutId"), {QStringLiteral("InId"), QStringLiteral("OutId")},
        {QStringLiteral("UserCode"), QStringLiteral("BizDate"), QStringLiteral("InId"), QStringLiteral("OutId"),
         QStringLiteral("Fund"), QStringLiteral("HandmanId"), QStringLiteral("Billman"), QStringLiteral("BillTime"),
         QStringLiteral("Note")},
        {QStringLiteral("WareId"), QStringLiteral("Qty"), QStringLiteral("Price"), QStringLiteral("Fund"), QStringLiteral("dlNote")},
        {{QStringLiteral("BizDate"), QStringLiteral("BizDate")},
         {QStringLiteral("InId"), QStringLiteral("InId")},
         {QStringLiteral("OutId"), QStringLiteral("OutId")},
         {QStringLiteral("HandmanId"), QStringLiteral("HandmanName")}},
        true,
        {},
        QStringLiteral("move"),
        QStringLiteral("调拨单"),
    };
    return kind;
}

TMoveMaster::TMoveMaster(TDatabase* database) : TBillMaster(MoveKind(), database)
{
    AddHead();
    auto* in = AddIdField<TInHouseIdFld>(DataSet());
    in->SetDisplayLabel(QStringLiteral("调入仓"));
    in->NameFld()->SetDisplayLabel(QStringLiteral("调入仓库"));
    auto* out = AddIdField<TOutHouseIdFld>(DataSet());
    out->SetDisplayLabel(QStringLiteral("调出仓"));
    out->NameFld()->SetDisplayLabel(QStringLiteral("调出仓库"));
    // The pointers are taken only after both id fields exist and have their labels; NameFld() is
    // the name field that goes with each id field, and its label is set apart from the id label.
    InIdFld = in;
    InNameFld = in->NameFld();
    OutIdFld = out;
    OutNameFld = out->NameFld();
    AddFund(true);
    AddHandman();
    AddTail();
}

TMoveDetail::TMoveDetail(TDatabase* database) : TBillDetail(MoveKind(), database)
{
    AddKeys();
    QtyFld = AddField<TFloatField>(QStringLiteral("Qty"), QStringLiteral("数量"));
    QtyFld->DisplayFormat = QuantityFormat();
    // The same call as in TTakeoutDetail and TRegulateDetail; TPutinDetail passes true instead.
    AddPriceFund(false);
    AddNote();
}

// The whole bill comes from MoveKind() and the two template arguments; it adds nothing of its own.
TMoveBill::TMoveBill(TDatabase* database) : TBillOf(MoveKind(), database) {}
