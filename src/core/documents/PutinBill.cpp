/*
 * Describes the put-in bill kind and builds its master and detail field sets. The kind is made by
 * SignedBillKind from a short argument list rather than spelled out field by field, as the move
 * and stocktake kinds are. The master adds sign, type, supplier and warehouse id fields, the
 * handman, a batch number and the fund, and then adds the department after the tail. The detail
 * row has a quantity, price and fund, and a note.
 */
#include "PutinBill.h"

#include "masterdata/IdFlds.h"
#include "services/Captions.h"
#include "services/DisplayFormats.h"
#include "services/ReportGroups.h"
#include "services/Rights.h"
#include "services/SettingKeys.h"

const TBillKindInfo& PutinKind()
{
    // SignedBillKind takes SupplierId in the place where the take-out kind takes ClientId.
    static const TBillKindInfo kind = SignedBillKind(bkPutin, QStringLiteral("LK"), QStringLiteral("putin"),
                                                     rtNewPutin, rtCheckPutin, SettingKey::PutinPriceMode, ReportGroup::Putin,
                                                     QStringLiteral("SupplierId"), QStringLiteral("入库单"));
    return kind;
}

TPutinMaster::TPutinMaster(TDatabase* database) : TBillMaster(PutinKind(), database)
{
    AddHead();
    SignIdFld = AddIdField<TPutinSignIdFld>(DataSet());
    TypeIdFld = AddIdField<TInTypeIdFld>(DataSet());
    SupplierIdFld = AddIdField<TSupplierIdFld>(DataSet());
    HouseIdFld = AddIdField<THouseIdFld>(DataSet());
    AddHandman();
    // A string field of at most 30 characters, with its caption taken from the shared caption
    // table.
    BatchNoFld = AddField<TStringField>(QStringLiteral("BatchNo"), CaptionOf(CaptionKey::BatchNo), true, 30);
    AddFund(true);
    AddTail();
    // Added after AddTail, so the department comes after the tail fields in the field order,
    // unlike TTakeoutMaster, which adds it right after the handman.
    DeptIdFld = AddIdField<TDeptIdFld>(DataSet());
}

TPutinDetail::TPutinDetail(TDatabase* database) : TBillDetail(PutinKind(), database)
{
    AddKeys();
    QtyFld = AddField<TFloatField>(QStringLiteral("Qty"), QStringLiteral("数量"));
    QtyFld->DisplayFormat = QuantityFormat();
    AddPriceFund(true);
    AddNote();
}

TPutinBill::TPutinBill(TDatabase* database) : TBillOf(PutinKind(), database) {}
