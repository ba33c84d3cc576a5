#include "masterdata/ClientEditorFrm.h"

#include "services/Captions.h"

namespace {
QStringList clientLabels()
{
    // name, lookup code, contact, telephone, fax, address, zip, bank, account, tax number, web
    // site, e-mail, legal person, note
    QStringList labels;
    for (int key : {22, 21, 23, 24, 25, 26, 27, 32, 33, 31, 28, 29, 30, 34})
        labels << CaptionOf(key);
    return labels;
}
} // namespace

TClientEditorFrm::TClientEditorFrm(QWidget* parent) : TCorpEditorFrm(parent, clientLabels())
{
    setObjectName(QStringLiteral("ClientEditorFrm"));
    setWindowTitle(CaptionOf(CaptionKey::Client));
}
