#pragma once

#include <QFrame>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QSpinBox;

// The "Records" range of an import window: a check box with a From and a To number that limit
// which rows are loaded and posted. The two numbers can be kept for the current user and loaded
// again in any window and any later run.
class TfrSpinEditFromTo : public QFrame
{
    Q_OBJECT
public:
    // Where the numbers are kept for the user (becomes QSettings "Quorvel" / "KestrixUtility").
    static const QString kRegistryKey;

    explicit TfrSpinEditFromTo(QWidget *parent = nullptr);

    int fromValue() const;
    int toValue() const;
    bool limited() const; // the To number limits the range only while the box is checked
    void setFromValue(int value);
    void setToValue(int value);
    void setLimited(bool on);

    // The pop-up menu's commands; errors and success go through the message layer.
    void SaveRecordClick();
    void LoadRecordClick();
    void SplitRecordClick();

    QCheckBox *cbFrom = nullptr;
    QSpinBox *seFrom = nullptr;
    QLabel *Label2 = nullptr;
    QSpinBox *seTo = nullptr;
    QMenu *PopupMenu = nullptr;
    QAction *LoadRecord = nullptr;
    QAction *SaveRecord = nullptr;
    QAction *SplitRecord = nullptr;

private:
    void cbFromChange();
};
