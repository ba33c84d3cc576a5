#include "TakeoutBill.h"

#include "masterdata/IdFlds.h"
#include "services/Captions.h"
#include "services/DisplayFormats.h"
#include "services/Rights.h"
#include "services/SettingKeys.h"

const TBillKindInfo& TakeoutKind()
{
    static const TBillKindInfo kind{
        bkTakeout, QStringLiteral("CK"), QStringLiteral("takeout"), QStringLiteral("takeoutdl"),
        rtNewTakeout, rtCheckTakeout, SettingKey::TakeoutPriceMode, 5,
        QStringLiteral("HouseId"), {QStringLiteral("HouseId")},
        {QStringLiteral("UserCode"), QStringLiteral("BizDate"), QStringLiteral("HouseId"), QStringLiteral("SignId"),
         QStringLiteral("TypeId"), QStringLiteral("ClientId"), QStringLiteral("DeptId"), QStringLiteral("HandmanId"),
         QStringLiteral("BatchNo"), QStringLiteral("Fund"), QStringLiteral("Billman"), QStringLiteral("BillTime"),
         QStringLiteral("Note")},
        {QStringLiteral("WareId"), QStringLiteral("Qty"), QStringLiteral("Price"), QStringLiteral("Fund"), QStringLiteral("dlNote")},
        {{QStringLiteral("BizDate"), QStringLiteral("BizDate")},
         {QStringLiteral("HouseId"), QStringLiteral("HouseName")},
         {QStringLiteral("SignId"), QStringLiteral("SignId")},
         {QStringLiteral("TypeId"), QStringLiteral("TypeName")},
         {QStringLiteral("HandmanId"), QStringLiteral("HandmanName")}},
        true,
        {{QStringLiteral("SignId"), 1}, {QStringLiteral("TypeId"), 1}},
    };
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
    BatchNoFld = AddField<TStringField>(QStringLiteral("BatchNo"), CaptionOf(14), true, 30);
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
