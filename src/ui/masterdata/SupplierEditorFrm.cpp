/*
 * Gives the supplier editor its object name, title and fourteen labels; the thirteenth label is
 * empty, between 电子邮件 and 备注.
 */
#include "masterdata/SupplierEditorFrm.h"

TSupplierEditorFrm::TSupplierEditorFrm(QWidget* parent)
    : TCorpEditorFrm(parent, {QStringLiteral("单位名称"), QStringLiteral("助查码"), QStringLiteral("联系人"),
                              QStringLiteral("联系电话"), QStringLiteral("传真号码"), QStringLiteral("联系地址"),
                              QStringLiteral("邮编"), QStringLiteral("开户银行"), QStringLiteral("银行帐号"),
                              QStringLiteral("税号"), QStringLiteral("网址"), QStringLiteral("电子邮件"), QString(),
                              QStringLiteral("备注")})
{
    setObjectName(QStringLiteral("SupplierEditorFrm"));
    setWindowTitle(QStringLiteral("供货商"));
}
