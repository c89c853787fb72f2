#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class ImportGridView;
class MemTable;
class MemTableModel;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class TemplateSetList;

// The detail templates of a window: a tab per template list (its grid shows Seq and
// TemplateFields; a double click shows the template, the navigator only deletes), the working grid
// cxGridWorking of the template shown or edited, the buttons "&New...", "&Edit...", "&Save...",
// "&Cancel..." and the label cxlblType naming the tab the edit belongs to. The lists hold the
// logic; the panel only binds them to the controls. Source columns dragged from the window's
// source grid onto a working row map it; a working row dragged back onto the source grid unmaps.
class DetailTemplatePanel : public QWidget
{
    Q_OBJECT
public:
    struct Tab
    {
        TemplateSetList *list;
        QString caption; // "UOM"
        QString level;   // the tab grid's object name: "cxGridUOM"
    };

    DetailTemplatePanel(const QList<Tab> &tabs, MemTable &sourceList, ImportGridView *sourceGrid,
                        QWidget *parent = nullptr);

    // The template buttons work only once rows are loaded ("&2. Get Data").
    void setTemplatesEnabled(bool on);
    int activeTab() const;
    void setActiveTab(int index);
    TemplateSetList &activeList() const;
    // The list the working grid shows (where the current edit began); the active one otherwise.
    TemplateSetList &workingList() const;
    ImportGridView *tabGrid(int index) const;

    // The controls' actions, callable directly.
    void cxBtnNewClick();
    void cxbtnEditClick();  // the active tab's current row
    void cxbtnSaveClick();
    void cxBtnCancelClick();
    void showTemplate(int tab, int row);   // a double click on a tab grid's row
    void deleteTemplate(int tab, int row); // the navigator's delete; the blank template is refused
    // Mapping by hand, only while a template is edited.
    void dropOnWorking(int row); // the source grid's focused column onto a working row
    void dropOnSource();         // the working grid's current row back onto the sources

    // --- controls (object names as the window's own) -------------------------------------------
    QTabBar *cxTabDetail = nullptr;
    ImportGridView *cxGridWorking = nullptr;
    QPushButton *cxBtnNew = nullptr;
    QPushButton *cxbtnEdit = nullptr;
    QPushButton *cxbtnSave = nullptr;
    QPushButton *cxBtnCancel = nullptr;
    QLabel *cxlblType = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindWorking(TemplateSetList &list);
    void hideWorkingSeq();
    void updateControls();
    int currentSeq(int tab) const;
    void runAction(const std::function<void()> &action); // errors to the message layer

    QList<Tab> m_tabs;
    QStackedWidget *m_pages = nullptr; // a page per tab: its templates' grid and navigator
    QList<ImportGridView *> m_tabGrids;
    MemTable &m_source;
    ImportGridView *m_sourceGrid;
    QList<MemTableModel *> m_workingModels; // one per tab, over its list's working list
    TemplateSetList *m_workingList = nullptr;
    bool m_enabled = false;
};
