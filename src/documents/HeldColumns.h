#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class MemTable;

// The loaded rows' columns for one verification, each read once: the checks of every row and the
// sets asked before them read the same few columns, and the lines of a document repeat their
// values. Valid only while the rows hold still: none added, removed or moved, no filter or link
// changed, and no cell written except in the columns named as written, which are always read from
// the table as they stand.
class HeldColumns
{
public:
    HeldColumns(const MemTable &data, const QList<int> &written);

    // The cell of a column in a view row, exactly as MemTable::cellText gives it (Null reads as a
    // null text); nullptr for a written column.
    const QString *cell(int column, int row)
    {
        // Every row's checks come here for each target they read.
        const Column *held = this->column(column);
        return held ? &held->texts.at(held->textOf.at(size_t(row))) : nullptr;
    }
    // A column's texts and each row's index in them, to be read as texts[textOf[row]]: they stay
    // where they are while this lives. False for a written column.
    bool rows(int column, const QString *&texts, const int *&textOf)
    {
        const Column *held = this->column(column);
        if (!held)
            return false;
        texts = held->texts.constData();
        textOf = held->textOf.data();
        return true;
    }
    // Each different cell of a column once, in the order the rows first give it (a null and an
    // empty text count as one); nullptr for a written column.
    const QStringList *distinct(int column);

private:
    struct Column
    {
        bool written = false;
        bool read = false;
        bool distinctKnown = false;
        // Each different cell's text once, in the order the rows first give it, and each row's.
        QList<QString> texts;
        std::vector<int> textOf; // by row
        int nullText = -1;
        // Whether the texts are each different from the others (a null and an empty text aside):
        // each was decoded from other UTF-8 bytes.
        bool textsDiffer = true;
        QStringList distinct;
    };
    Column *column(int index)
    {
        Column &held = m_columns.at(size_t(index));
        if (held.written)
            return nullptr;
        if (!held.read)
            read(held, index);
        return &held;
    }
    void read(Column &column, int index);
    static int nullText(Column &column);

    const MemTable &m_data;
    std::vector<Column> m_columns;
    // Whether the view rows are the rows as the table stores them, in the same order: then a
    // column's cells are read straight from the store, as they are for a view row.
    bool m_stored = false;
};
