#pragma once

#include <QMainWindow>

// The program's main window.
class Tmain1Frm : public QMainWindow {
    Q_OBJECT
public:
    explicit Tmain1Frm(QWidget* parent = nullptr);
    ~Tmain1Frm() override;

    // Logs an operator in; `startup` allows the command-line login. False when nobody logged in.
    bool Login(bool startup, const QStringList& arguments);

protected:
    void closeEvent(QCloseEvent* event) override;
};
