#pragma once

#include "base/AInfoDlgFrm.h"

#include <functional>

class QLabel;
class QPushButton;

// "关于...": the product texts, the home folder (a link that opens it) and the data address.
// "用户信息" opens the company window read-only through a handler the main window installs;
// without one the button stays disabled.
class TaboutFrm : public TAInfoDlgFrm {
    Q_OBJECT
public:
    using TUserInfoHandler = std::function<void(QWidget* parent)>;

    explicit TaboutFrm(QWidget* parent = nullptr);

    // The handler every new about window starts with.
    static void SetDefaultUserInfoHandler(TUserInfoHandler handler);
    void SetUserInfoHandler(TUserInfoHandler handler);

    QLabel* LblProductName;
    QLabel* LblVersion;
    QLabel* LblProductCode;
    QLabel* LblPath;
    QLabel* LblDataSource;
    QPushButton* BtnUserInfo;

private:
    TUserInfoHandler m_userInfo;
};
