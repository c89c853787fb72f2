#pragma once

#include <QByteArray>
#include <QString>

// Whole-file reads and atomic writes of table documents, with the user-facing errors.
namespace TableFile {

QByteArray load(const QString &path);
void save(const QString &path, const QByteArray &bytes); // all or nothing (QSaveFile)

} // namespace TableFile
