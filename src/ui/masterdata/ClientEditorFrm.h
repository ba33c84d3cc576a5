#pragma once

#include "masterdata/CorpEditorFrm.h"

// The client editor: caption and every label are the configurable client captions.
class TClientEditorFrm : public TCorpEditorFrm {
    Q_OBJECT
public:
    explicit TClientEditorFrm(QWidget* parent = nullptr);
};
