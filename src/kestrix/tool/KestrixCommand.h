#pragma once

#include <QStringList>

class QCommandLineParser;
#include <QTextStream>

// The kestrix command: "create" makes a company database and lists it in a database-list file,
// "login" logs in and holds the login until the process is ended, "sql" prints a query's rows.
class KestrixCommand
{
public:
    KestrixCommand(QTextStream &out, QTextStream &err) : m_out(out), m_err(err) {}

    int run(const QStringList &arguments); // exit code

private:
    // Parses a verb's options; "--help" prints the verb's usage and ends the command.
    void parse(QCommandLineParser &parser, const QStringList &arguments);
    int create(const QStringList &arguments);
    int login(const QStringList &arguments);
    int sql(const QStringList &arguments);

    QTextStream &m_out;
    QTextStream &m_err;
};
