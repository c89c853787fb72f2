#pragma once

#include <QString>

class MemTable;

// The export list (option AutoExpList): queries the settings window's "Test Export" runs through
// Kestrix into CSV files. Rows CHECKED, SEQ, DESCRIPTION, ASQL (the query), FNPath (file stem).
namespace ExportList {

void define(MemTable &table);

// Loads the option when it is not blank, else defines the list empty; ordered by SEQ.
void load(const QString &optionPath, MemTable &table);

// Writes the list into AutoExpList (option type "Memo").
void save(const QString &optionPath, const MemTable &table);

// A new row: CHECKED "T", SEQ the smallest positive number the list does not use yet.
// Left in Insert state for the caller to fill and post.
void appendRow(MemTable &table);

} // namespace ExportList
