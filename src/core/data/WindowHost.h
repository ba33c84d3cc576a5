#pragma once

#include <QString>
#include <QVariant>
#include <optional>

class QUrl;
class TBill;
class TRep;
class TuWareStockSet;

// What the core asks of the windows, beside the prompts: printing a bill, showing and designing
// a report, the stock-shortage window, the master-data pickers, the desktop's opener and a
// restart of the program. The program installs its windows' host once at start-up; the command
// line and the tests run with the headless one, or a host of their own.
class IWindowHost {
public:
    virtual ~IWindowHost() = default;
    // Prints the bill with a template of `reportGroup`, as its window's 打印 does.
    virtual void PrintBill(TBill& bill, int reportGroup) = 0;
    // Shows the loaded report, and waits until it is closed.
    virtual void PreviewReport(TRep& report) = 0;
    // Opens the designer on the loaded report, and waits until it is closed.
    virtual void DesignReport(TRep& report) = 0;
    // Shows the wares short of stock that `stock` holds, and waits until the window is closed.
    virtual void ShowShortage(TuWareStockSet& stock) = 0;
    // The operator's choice, or nothing when the picker is cancelled.
    virtual std::optional<int> PickClient(const QVariant& currentId) = 0;
    virtual std::optional<int> PickSupplier(const QVariant& currentId) = 0;
    // May return one of the special class codes.
    virtual std::optional<QString> PickWareClass(const QString& currentCode) = 0;
    // Hands a web address or a document to the desktop; false when it could not.
    virtual bool OpenUrl(const QUrl& url) = 0;
    // Starts the program's own file again with the arguments it was started with.
    virtual void Restart() = 0;
};

// Without windows: nothing is printed, shown or picked; addresses go to the desktop, and a
// restart starts the program's own file again.
class THeadlessHost : public IWindowHost {
public:
    void PrintBill(TBill&, int) override {}
    void PreviewReport(TRep&) override {}
    void DesignReport(TRep&) override {}
    void ShowShortage(TuWareStockSet&) override {}
    std::optional<int> PickClient(const QVariant&) override { return std::nullopt; }
    std::optional<int> PickSupplier(const QVariant&) override { return std::nullopt; }
    std::optional<QString> PickWareClass(const QString&) override { return std::nullopt; }
    bool OpenUrl(const QUrl& url) override;
    void Restart() override;
};

// The installed host; never null (the headless one until another is installed).
IWindowHost& WindowHost();
// Installs `host` (not owned); nullptr brings back the headless one. Returns the previous one.
IWindowHost* SetWindowHost(IWindowHost* host);
