#pragma once

#include "data/WindowHost.h"

#include <QUrl>
#include <functional>

// A window host for tests, installed while it lives. Each call goes to its function when one is
// set, else to `windows` when given (the program's windows, in window tests), else does nothing:
// no address reaches the desktop and no program is started again.
class TTestHost : public IWindowHost {
    // the function when set, else the windows' host when given, else nothing
    template <class F, class M, class... A>
    auto call(const F& f, M method, A&... args)
    {
        using R = decltype((m_windows->*method)(args...));
        if (f)
            return f(args...);
        if (m_windows)
            return (m_windows->*method)(args...);
        return R();
    }

public:
    explicit TTestHost(IWindowHost* windows = nullptr) : m_windows(windows), m_previous(SetWindowHost(this)) {}
    ~TTestHost() override { SetWindowHost(m_previous); }
    TTestHost(const TTestHost&) = delete;
    TTestHost& operator=(const TTestHost&) = delete;

    std::function<void(TBill&, int)> Print;
    std::function<void(TRep&)> Preview;
    std::function<void(TRep&)> Design;
    std::function<void(TuWareStockSet&)> Shortage;
    std::function<std::optional<int>(const QVariant&)> Client;
    std::function<std::optional<int>(const QVariant&)> Supplier;
    std::function<std::optional<QString>(const QString&)> WareClass;
    std::function<bool(const QUrl&)> Open;
    std::function<void()> Restarted;

    void PrintBill(TBill& bill, int group) override { call(Print, &IWindowHost::PrintBill, bill, group); }
    void PreviewReport(TRep& report) override { call(Preview, &IWindowHost::PreviewReport, report); }
    void DesignReport(TRep& report) override { call(Design, &IWindowHost::DesignReport, report); }
    void ShowShortage(TuWareStockSet& stock) override { call(Shortage, &IWindowHost::ShowShortage, stock); }
    std::optional<int> PickClient(const QVariant& id) override { return call(Client, &IWindowHost::PickClient, id); }
    std::optional<int> PickSupplier(const QVariant& id) override { return call(Supplier, &IWindowHost::PickSupplier, id); }
    std::optional<QString> PickWareClass(const QString& code) override
    {
        return call(WareClass, &IWindowHost::PickWareClass, code);
    }
    bool OpenUrl(const QUrl& url) override { return call(Open, &IWindowHost::OpenUrl, url); }
    void Restart() override { call(Restarted, &IWindowHost::Restart); }

private:
    IWindowHost* m_windows;
    IWindowHost* m_previous;
};
