#include "TakeoutBill.h"

#include "masterdata/IdFlds.h"
#include "services/Captions.h"
#include "services/DisplayFormats.h"
#include "services/ReportGroups.h"
#include "services/Rights.h"
#include "services/SettingKeys.h"

const TBillKindInfo& TakeoutKind()
{
    static const TBillKindInfo kind = SignedBillKind(bkTakeout, QStringLiteral("CK"), QStringLiteral("takeout"),
                                                     rtNewTakeout, rtCheckTakeout, SettingKey::TakeoutPriceMode, ReportGroup::Takeout,
                                                     QStringLiteral("ClientId"), QStringLiteral("出库单"));
    return kind;
}

TTakeoutMaster::TTakeoutMaster(TDatabase* database) : TBillMaster(TakeoutKind(), database)
{
    AddHead();
    HouseIdFld = AddIdField<THouseIdFld>(DataSet());
    AddHandman();
    DeptIdFld = AddIdField<TDeptIdFld>(DataSet());
    SignIdFld = AddIdField<TTakeoutSignIdFld>(DataSet());
    TypeIdFld = AddIdField<TOutTypeIdFld>(DataSet());
    ClientIdFld = AddIdField<TClientIdFld>(DataSet());
    BatchNoFld = AddField<TStringField>(QStringLiteral("BatchNo"), CaptionOf(CaptionKey::BatchNo), true, 30);
    AddFund(true);
    AddTail();
}

TTakeoutDetail::TTakeoutDetail(TDatabase* database) : TBillDetail(TakeoutKind(), database)
{
    AddKeys();
    QtyFld = AddField<TFloatField>(QStringLiteral("Qty"), QStringLiteral("数量"));
    QtyFld->DisplayFormat = QuantityFormat();
    AddPriceFund(false);
    AddNote();
}

TTakeoutBill::TTakeoutBill(TDatabase* database) : TBillOf(TakeoutKind(), database) {}
