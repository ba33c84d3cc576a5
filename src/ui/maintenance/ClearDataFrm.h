#pragma once

#include "base/ADlgFrm.h"

class QRadioButton;

// The data initialization window: all bills, or the bills and all master data, are deleted in
// one transaction; the program then restarts.
class TClearDataFrm : public TADlgFrm {
    Q_OBJECT
public:
    explicit TClearDataFrm(QWidget* parent = nullptr);
    ~TClearDataFrm() override;

    QRadioButton* rbBills;
    QRadioButton* rbAll;

    // Shows the window; after a successful clearing closes the main window and restarts the
    // program. Whether the data was cleared.
    static bool Run(QWidget* parent);

public slots:
    void accept() override;
};

// After an upgrade or a data initialization: closes the main window (its normal closing work)
// and starts the program again.
void CloseMainWindowAndRestart();
