#pragma once

#include "shell/DBConfiger.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// The connection window: shown when the database cannot be reached, it lets the operator pick
// the kind of connection and correct its settings. OK saves them to cfg.ini at once.
class TDBConfigFrm : public QDialog {
    Q_OBJECT
public:
    explicit TDBConfigFrm(QWidget* parent = nullptr);

    // The string to connect with, as the saved settings give it.
    QString ConnectionString() const { return m_configer.ConnectionString(); }
    TDBConfiger& Configer() { return m_configer; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillControls();
    void copyControlsTo(TDBConfiger& target) const;
    void jetDefaultChanged();
    void chooseJetFile();
    void ok();

    TDBConfiger m_configer;

    QComboBox* ComboBox1 = nullptr;
    QStackedWidget* Pages = nullptr;
    QLineEdit* mssqlServerEdit1 = nullptr;
    QLineEdit* mssqlPortEdit1 = nullptr;
    QLineEdit* mssqlDbEdit1 = nullptr;
    QLineEdit* mssqlUserEdit1 = nullptr;
    QLineEdit* mssqlPwEdit1 = nullptr;
    QLabel* lblPasswordPlace = nullptr;   // where the password is kept
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* sslCheckBox1 = nullptr;
    QCheckBox* jetDefaultCheckBox1 = nullptr;
    QLineEdit* jetfileEdit1 = nullptr;
    QPushButton* jetFileButton1 = nullptr;
    QLineEdit* jetUserEdit1 = nullptr;
    QLineEdit* jetPwEdit1 = nullptr;
    QLineEdit* edtDipUrl1 = nullptr;
    QLineEdit* edtDipUser1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};
