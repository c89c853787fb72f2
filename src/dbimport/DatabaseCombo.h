#pragma once

#include <QComboBox>

class MemTable;
class QStandardItemModel;

// The company box of the direct database window: a drop-down of the list's databases (Database,
// CompanyName, Remark) that shows the chosen row's company name; its value is the Database.
// Opening the drop-down first asks for the list afresh (aboutToShowPopup).
class DatabaseCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit DatabaseCombo(QWidget *parent = nullptr);

    // The rows of cdsDCF; the chosen database stays chosen when the new list still has it.
    void setEntries(const MemTable &cdsDCF);
    QString value() const; // the Database of the chosen row, "" when none
    void choose(const QString &database);

    void showPopup() override;

signals:
    void aboutToShowPopup();

private:
    QStandardItemModel *m_model;
};
