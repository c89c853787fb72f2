#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

class HeldColumns;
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

    // While a verification holds the rows still, cells are read from its held columns; nullptr
    // reads the table again.
    void hold(HeldColumns *held)
    {
        m_held = held;
        ++m_holds;
    }

    // Blank: nothing left after trimming. A text that begins with no blank is not, which is told
    // without trimming it: every check of every row asks this.
    static bool blank(const QString &text)
    {
        if (text.isEmpty())
            return true;
        // A printable ASCII first character is no blank: most cells begin with one, and this is
        // told where it is asked.
        const char16_t first = text.front().unicode();
        return (first <= u' ' || first >= 0x7f) && blankBeyondFirst(text);
    }

    // One target's cells, read row after row as cell() reads them: the column is found at the
    // first use, and a cell holding the same text as the one read before is given back without
    // being decoded again (the lines of a document repeat its values).
    class Column
    {
    public:
        Column(DocumentCells &cells, const QString &target) : m_cells(cells), m_target(target) {}
        Column(const Column &) = delete;
        Column &operator=(const Column &) = delete;

        bool mapped() { return index() >= 0; }
        // The column in the loaded rows; -1 when the target is not mapped.
        int index();
        // Whether the column was looked for already.
        bool found() const { return m_column != -2; }
        // Valid until the next call of this column: a caller that reads another row before it is
        // done keeps a copy.
        const QString &cell(int row)
        {
            // Every check of every row reads its cells here: while the same hold lasts, a held
            // column's text is two indexes away.
            if (m_texts && m_holds == m_cells.m_holds)
                return m_texts[m_textOf[row]];
            // A target that is not mapped reads as the null text its last read left.
            if (m_column == -1)
                return m_last;
            return unheldCell(row);
        }
        // The index of the row's cell among the held column's different texts: rows with the same
        // index hold the same text. -1 while the column is not held.
        int heldText(int row)
        {
            cell(row);
            return m_texts && m_holds == m_cells.m_holds ? m_textOf[row] : -1;
        }
        // Each different cell of all rows once, in the order the rows first give it (a null and
        // an empty text count as one); empty when the target is not mapped.
        QStringList distinct();

    private:
        const QString &unheldCell(int row);

        DocumentCells &m_cells;
        QString m_target;
        int m_column = -2; // -2 until asked
        QString m_last;
        // The held column's rows, valid while the hold counted m_holds lasts.
        const QString *m_texts = nullptr;
        const int *m_textOf = nullptr;
        quint64 m_holds = 0;
    };

private:
    // blank() of a text that is not empty and begins with no printable ASCII character.
    static bool blankBeyondFirst(const QString &text);
    // The column index in the loaded rows, -1 when the target is not mapped; a mapped column the
    // rows lack raises AppError.
    int columnOf(const QString &target);
    QString read(int row, int column);

    ImportServices &m_services;
    MemTable &m_mapping;
    MemTable &m_data;
    QHash<QString, int> m_columns; // by the upper-cased target
    QHash<QString, int> m_asked;   // by the target as asked
    QHash<QString, QString> m_defaults;
    HeldColumns *m_held = nullptr;
    quint64 m_holds = 0; // counts the calls of hold, so a column sees when its hold ended
};
