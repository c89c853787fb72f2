#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;

// The about box: title, icon and version, the program's history (rich text), and facts of the
// machine (IP address, operating system, memory).
class TfmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAbout(QWidget *parent = nullptr);

    // Shows the history file; raises AppError with the file error when it cannot be read.
    void loadHistory(const QString &path);

    QLabel *AppImg = nullptr;
    QLabel *lbAppName = nullptr;
    QTextBrowser *edHistory = nullptr;
    QLabel *lbAbout = nullptr;
    QLineEdit *edIPAdd = nullptr;
    QLabel *OS = nullptr;
    QLabel *PhysMem = nullptr;
    QPushButton *BtnOk = nullptr;
};

// Opens the about box modally with the history file at historyPath, relative to programDir
// ("../Common/History.rtf"). A history that cannot be read is shown as an error and no box opens.
void ShowAboutBox(const QString &historyPath, const QString &programDir, QWidget *parent = nullptr);
