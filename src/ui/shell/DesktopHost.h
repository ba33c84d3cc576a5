#pragma once

#include "data/WindowHost.h"

// The program's windows as the core asks for them: each opens modally over the active window.
// Web addresses, documents and a restart go as without windows.
class TDesktopHost : public THeadlessHost {
public:
    void PrintBill(TBill& bill, int reportGroup) override;
    void PreviewReport(TRep& report) override;
    void DesignReport(TRep& report) override;
    void ShowShortage(TuWareStockSet& stock) override;
    std::optional<int> PickClient(const QVariant& currentId) override;
    std::optional<int> PickSupplier(const QVariant& currentId) override;
    std::optional<QString> PickWareClass(const QString& currentCode) override;
};
