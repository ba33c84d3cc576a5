#pragma once

#include "base/FrmCommon.h"

#include <QDialog>

class QLabel;
class QPushButton;
class TWareClassTree;

// The ware class picker: the class tree with "新建分类", "确定" and "取消".
class TClassWareDlgFrm : public QDialog, public TFrmCommon {
    Q_OBJECT
public:
    explicit TClassWareDlgFrm(QWidget* parent = nullptr);

    // Whether OK refuses "全部" and "已分类" (they name no class a ware can have).
    bool RealClassOnly = false;

    TWareClassTree* Tree;
    QPushButton* edtBtn1;
    QPushButton* Button1;
    QPushButton* Button2;
    QLabel* lblCode;   // the chosen class's code and path

public slots:
    void accept() override;
};

// Shows the class picker on `code` (the first node with that code is selected); on OK `code`
// becomes the chosen node's code and the result is true. The code may be a special one.
bool PickWareClass(QString& code, QWidget* owner = nullptr);
// The same for giving wares a class: "全部" and "已分类" are refused, and "未分类" comes back as
// the empty code (no class).
bool PickClassForWare(QString& code, QWidget* owner = nullptr);
