#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class MemTable;

// The auto post list (option AutoPostList): which record kinds an unattended run imports, in
// which order (SEQ) and through which import window (FTYPE). Valid only while the option
// AutoPostListVersion is 1.
struct AutoPostEntry
{
    int seq = 0;
    bool checked = false;
    QString description;
    QString bizObj;
    int ftype = 0;
};

namespace AutoPostList {

inline constexpr int kVersion = 1;

// The window each FTYPE names.
enum WindowType {
    TableSingle = 0,
    TableMultiSTBatch = 1,
    TableMultiST = 2,
    TableMultiSTItemTpl = 3,
    TableMultiARAP = 4,
    TableMultiARAPSLPH = 5,
};

// The 63 entries "Reset List..." builds, in SEQ order, none ticked.
const std::vector<AutoPostEntry> &defaults();

// Gives the table the list's five fields (CHECKED, SEQ, DESCRIPTION, BIZOBJ, FTYPE), empty.
void define(MemTable &table);

// AddDataList: appends an unticked entry with the smallest free SEQ.
void addEntry(MemTable &table, int ftype, const QString &description, const QString &bizObj);

// Empties the table (defining it when it has no fields) and fills it with the defaults.
void fillDefaults(MemTable &table);

// Loads the option into the table, ordered by SEQ; a blank option gives an empty list of the
// five fields. A text that is no list throws AppError.
void load(const QString &optionPath, MemTable &table);

// Writes the table into AutoPostList (option type "Memo").
void save(const QString &optionPath, const MemTable &table);

// "Reset List...": the defaults into the table, AutoPostList and AutoPostListVersion := 1.
void reset(const QString &optionPath, MemTable &table);

// "Reset List..." with the entries of the given descriptions ticked and stored so.
void resetTicked(const QString &optionPath, const QStringList &descriptions);

// The stored entries ordered by SEQ; throws AppError when the option is no loadable list.
std::vector<AutoPostEntry> read(const QString &optionPath);

// Whether AutoPostListVersion equals 1. A version that is not a number throws AppError.
bool versionCurrent(const QString &optionPath);

} // namespace AutoPostList
