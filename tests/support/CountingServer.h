#pragma once

#include "KxServer.h"

#include <QStringList>

#include <algorithm>

// Keeps the statements sent to Kestrix, in front of the stand-in (the rest passes through).
class CountingServer : public KxServer, private KxDBManager
{
public:
    explicit CountingServer(KxServer &inner) : m_inner(inner) {}
    void Login(const QString &u, const QString &p, const QString &d, const QString &n) override { m_inner.Login(u, p, d, n); }
    bool IsLogin() override { return m_inner.IsLogin(); }
    void expectLogin(const KxLogin &login) override { m_inner.expectLogin(login); }
    KxLogin currentLogin() const override { return m_inner.currentLogin(); }
    int BuildNo() override { return m_inner.BuildNo(); }
    KxDBManager &DBManager() override { return *this; }
    KxBizObjects &BizObjects() override { return m_inner.BizObjects(); }
    // The statements sent so far that hold the text.
    int count(const QString &part) const
    {
        return int(std::count_if(statements.begin(), statements.end(), [&](const QString &s) { return s.contains(part); }));
    }
    QStringList statements;

private:
    QByteArray Execute(const QString &statement) override
    {
        statements << statement;
        return m_inner.DBManager().Execute(statement);
    }
    KxServer &m_inner;
};
