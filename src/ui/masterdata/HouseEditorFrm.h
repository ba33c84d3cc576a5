#pragma once

#include "base/ADlgFrm.h"

class TznEdit;

// The warehouse editor: name (required), manager, telephone and note. The caller sets the caption.
class THouseEditorFrm : public TADlgFrm {
    Q_OBJECT
public:
    explicit THouseEditorFrm(QWidget* parent = nullptr);

    void Clear();
    QString HouseName() const;
    void SetHouseName(const QString& v);
    QString Mgr() const;
    void SetMgr(const QString& v);
    QString Tel() const;
    void SetTel(const QString& v);
    QString Note() const;
    void SetNote(const QString& v);

    TznEdit* edtName1;
    TznEdit* edtMgr1;
    TznEdit* edtTel1;
    TznEdit* edtNote1;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
};
