/*
 * Sets up a Qt application without a GUI and runs the command on the standard streams, with its
 * result as the exit code.
 */
#include "KestrixCommand.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return KestrixCommand(out, err).run(QCoreApplication::arguments());
}
