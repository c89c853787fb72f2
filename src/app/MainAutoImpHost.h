/*
 * Adapts the main window to the AutoImpHost interface, so that code written against the interface
 * needs no knowledge of TfmMain.
 */
#pragma once

#include "AutoImpHost.h"

class TfmMain;

// The main window as the auto-import settings window sees it.
class MainAutoImpHost : public AutoImpHost
{
public:
    explicit MainAutoImpHost(TfmMain &main) : m_main(main) {}

    QString lCaption() const override;
    QString sOptionPath() const override;
    QString programDir() const override;
    void AddLog(const QString &text, int kind = 0) override;
    void ShowWait(const std::function<void()> &proc) override;
    void addWindow(const QString &caption, QWidget *window) override;
    void removeWindow(const QWidget *window) override;
    ServiceContext serviceContext() override;

private:
    // Not owned: the main window must outlive this object.
    TfmMain &m_main;
};
