#pragma once

#include "MemTable.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

// One row of a saved mapping: the Kestrix field, the source column it takes its value from (empty
// when none) and the value written otherwise (Null: no default at all, so nothing is written).
struct TemplateRow
{
    QString target;
    QString mapped;
    QVariant defaultValue;
};

// A list of saved mapping templates for one kind of detail row: the in-memory table `Seq`
// (integer) / `TemplateFields` (memo holding a mapping list as a data packet), indexed on Seq.
// Seq 0 is the blank template: every offered field with its default and no column; it is never
// deleted, every new template starts from it and it is never posted. Saved templates are Seq 1..,
// numbered with the smallest free number, so a deleted number is used again.
//
// Editing goes through a working list (a mapping list: [Seq,] TargetField, MappedField,
// DefaultValue): beginNew or beginEdit fill it, the user maps it, save() writes it back into the
// template row and cancel() drops it.
class TemplateSetList : public QObject
{
    Q_OBJECT
public:
    explicit TemplateSetList(QString name, QObject *parent = nullptr);
    ~TemplateSetList() override;

    // The form of the mapping lists the list writes: with the field Seq (the stock item's sets, the
    // default) or without it (branch templates). Both forms are read; one without Seq keeps its
    // rows in the order they stand.
    enum class MappingForm { WithSeq, WithoutSeq };
    void setMappingForm(MappingForm form);

    const QString &name() const { return m_name; }
    MemTable &table() { return m_table; } // Seq, TemplateFields: what the tab's grid shows
    const MemTable &table() const { return m_table; }

    // Drops every row and makes the blank template (Seq 0) from these rows.
    void resetBlank(const QList<TemplateRow> &blank);
    QList<int> savedSeqs() const; // Seq > 0, ascending
    bool contains(int seq) const;
    // The template's mapping in its Seq order. Parses the packet: call once per template and
    // posting, not once per loaded row. AppError when the list holds no such template.
    QList<TemplateRow> templateRows(int seq) const;
    // Every saved template with its mapping, in Seq order, each packet parsed once (posting).
    struct SavedTemplate
    {
        int seq;
        QList<TemplateRow> rows;
    };
    QList<SavedTemplate> savedTemplates() const;
    void clearSaved(); // every saved template removed (a new file); an edit under way is dropped

    // The filter "Seq <> 0": while on, the table's view shows only the saved templates.
    void setTemplateFilter(bool on);
    bool templateFilter() const;

    // The template file: every row, the blank template included, as an indented data packet
    // written all-or-nothing. Loading replaces the whole list; a file that cannot be read, is no
    // template list or holds a damaged template raises AppError and the list keeps its content.
    void saveFile(const QString &path) const;
    void loadFile(const QString &path);

    // --- editing -------------------------------------------------------------------------------
    // The template in the working list without editing it (a double click on the tab's grid).
    // Ignored while an edit is under way: the working list belongs to that edit.
    void show(int seq);
    // A new template: the blank template in the working list, mapped against the source columns
    // by name (the list's field SourceField), under the smallest free Seq (editingSeq()).
    void beginNew(MemTable &sourceList);
    void beginEdit(int seq); // any template, the blank one included
    void save();
    void cancel();
    bool editing() const { return m_editingSeq >= 0; }
    bool editingNew() const { return m_editingNew; }
    int editingSeq() const { return m_editingSeq; } // -1 when no edit is under way
    int shownSeq() const { return m_shownSeq; }     // the template in the working list; -1 none
    MemTable &working() { return m_working; }
    // A working row dropped back onto the source list: the current working row loses its column
    // when the focused working field is TargetField or MappedField.
    void unmapCurrent(const QString &focusedField);

    // AppError("This record is Undeleteable.") for the blank template; a template being edited
    // is deleted and its edit dropped.
    void remove(int seq);

Q_SIGNALS:
    void editingChanged(); // an edit began or ended (also by clearSaved, loadFile or remove)

private:
    void defineWorking();
    void loadWorking(int seq);
    void endEdit();

    QString m_name;
    MemTable m_table;
    MemTable m_working;
    int m_editingSeq = -1;
    bool m_editingNew = false;
    int m_shownSeq = -1;
    bool m_withSeq = true;
};

// The rows of a template's packet (a TemplateFields cell) in their Seq order, or as they stand
// when it has no Seq; AppError when the text is no mapping list.
QList<TemplateRow> TemplateRowsOf(const QString &packet);

// The key-field test of a detail row: true when the template does not map `field` (or does not
// hold it), else whether the item's cell of the mapped column, trimmed, is not empty.
bool KeyFieldPasses(const QList<TemplateRow> &rows, const QString &field,
                    const std::function<QString(const QString &column)> &cell);
