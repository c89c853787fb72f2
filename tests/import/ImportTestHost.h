#pragma once

#include "ImportHost.h"
#include "ImportServices.h"
#include "MemTable.h"
#include "StandInServer.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// One company database per test program, made by the stand-in's own creator.
class ImportTestCompany
{
public:
    static ImportTestCompany &shared();
    std::unique_ptr<StandInServer> server();
    QString folder() const { return m_dir.path(); }
    static QString uniqueCode(const QString &prefix);

private:
    ImportTestCompany();
    QTemporaryDir m_dir;
    QString m_dcfPath;
};

// A small but real host for the import windows: a logged-in stand-in, the shared services with a
// verify cache, an option file and a templates folder in a temporary folder, and the log kept as
// lines (newest last).
class ImportTestHost : public ImportHost
{
public:
    ImportTestHost();

    QString lCaption() const override { return caption; }
    QString lBizType() const override { return bizType; }
    bool IsMaster() const override { return isMaster; }
    QString ATagType() const override { return {}; }
    bool AAuto() const override { return automatic; }
    KxServer *BizApp() override { return m_server.get(); }
    QString sOptionPath() const override { return m_optionPath; }
    QString sOthersPath() const override { return m_othersPath; }
    int IsClrData() const override { return clrData; }
    int lBuildNo() const override { return buildNo; }
    QString xChar() const override { return m_services->xChar(); }
    int AJsonRec() const override { return m_services->AJsonRec(); }
    void AddLog(const QString &text, int kind = 0) override;
    void ShowWait(const std::function<void()> &proc) override { proc(); }
    void addWindow(const QString &caption, QWidget *window) override;
    void removeWindow(const QWidget *window) override;
    QRect mdiClientRect() const override { return clientRect; }
    QStringList GetNewXlsSheet(const QString &fileName, const QString &separator) override;
    void GetNewXlsFldDef(const QString &fileName, MemTable &table, int sheetIndex) override;
    void GetNewXlsData2(const QString &fileName, MemTable &table, int sheetIndex, int from, int to, bool limit) override;
    ImportServices &services() override { return *m_services; }

    StandInServer &server() { return *m_server; }
    QString folder() const { return m_dir.path(); }
    // Runs a statement on the company database and gives the first column of every row as text.
    QStringList sql(const QString &statement);
    QString sqlValue(const QString &statement) { return sql(statement).value(0); }
    using Values = QList<QPair<QString, QString>>;
    // A record saved through the automation interface, as Kestrix's own screens would: the values
    // of its main data set, then each of lines appended to detailSet.
    void saveRecord(const QString &bizType, const Values &values, const QString &mainSet = QStringLiteral("MainDataSet"),
                    const QString &detailSet = QString(), const QList<Values> &lines = {});

    QString caption = QStringLiteral("Maintain Agent...");
    QString bizType = QStringLiteral("AGENT");
    bool automatic = false;
    bool isMaster = false;
    int buildNo = 823;
    int clrData = 0;
    QStringList log;
    QList<QWidget *> windows;
    QRect clientRect;
    MemTable cdsCData;

private:
    QTemporaryDir m_dir;
    QString m_optionPath;
    QString m_othersPath;
    std::unique_ptr<StandInServer> m_server;
    std::unique_ptr<ImportServices> m_services;
};
