#pragma once

#include <QHash>
#include <QString>

class ImportServices;
class MemTable;

// The loaded rows' cells as one mapping list names them: a target's column is the source column
// GetMapField gives (asked once per target), the target is mapped when that is not empty, and a
// cell is the row's text exactly as loaded. Rows are view rows of the loaded table.
class DocumentCells
{
public:
    DocumentCells(ImportServices &services, MemTable &mapping, MemTable &cdsData);

    bool mapped(const QString &target);
    // The cell of the target in the row; empty when the target is not mapped.
    QString cell(const QString &target, int row);
    // GetMapDefaultValue of the target, asked once.
    QString defaultValue(const QString &target);

    // Blank: nothing left after trimming.
    static bool blank(const QString &text) { return text.trimmed().isEmpty(); }

private:
    // The column index in the loaded rows, -1 when the target is not mapped; a mapped column the
    // rows lack raises AppError.
    int columnOf(const QString &target);

    ImportServices &m_services;
    MemTable &m_mapping;
    MemTable &m_data;
    QHash<QString, int> m_columns; // by the upper-cased target
    QHash<QString, int> m_asked;   // by the target as asked
    QHash<QString, QString> m_defaults;
};
