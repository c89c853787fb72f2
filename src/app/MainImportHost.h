#pragma once

#include "ImportHost.h"

class TfmMain;

// The main window as the import windows see it: what a menu item stored for the next window,
// the run's Kestrix object, log, busy operations, window list and shared services.
class MainImportHost : public ImportHost
{
public:
    explicit MainImportHost(TfmMain &main) : m_main(main) {}

    QString lCaption() const override;
    QString lBizType() const override;
    bool IsMaster() const override;
    QString ATagType() const override;

    bool AAuto() const override;
    KxServer *BizApp() override;
    QString sOptionPath() const override;
    QString sOthersPath() const override;
    int IsClrData() const override;
    int lBuildNo() const override;
    QString xChar() const override;
    int AJsonRec() const override;

    void AddLog(const QString &text, int kind = 0) override;
    void ShowWait(const std::function<void()> &proc) override;
    void addWindow(const QString &caption, QWidget *window) override;
    void removeWindow(const QWidget *window) override;
    QRect mdiClientRect() const override;

    QStringList GetNewXlsSheet(const QString &fileName, const QString &separator) override;
    void GetNewXlsFldDef(const QString &fileName, MemTable &table, int sheetIndex) override;
    void GetNewXlsData2(const QString &fileName, MemTable &table, int sheetIndex, int from, int to,
                        bool limit) override;
    ImportServices &services() override;

private:
    TfmMain &m_main;
};
