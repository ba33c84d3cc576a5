#pragma once

#include "masterdata/CorpEditorFrm.h"

// The supplier editor: fixed labels and no legal person.
class TSupplierEditorFrm : public TCorpEditorFrm {
    Q_OBJECT
public:
    explicit TSupplierEditorFrm(QWidget* parent = nullptr);
};
