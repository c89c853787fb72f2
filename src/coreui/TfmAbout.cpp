/*
 * Builds a frameless dialog with facts about the program and the machine, then fills its history
 * pane from an RTF file turned into HTML. The constructor does everything but the history, so
 * loadHistory has to run before the box is shown or the pane stays empty. ShowAboutBox keeps that
 * order and runs the box modally once the load has succeeded.
 */
#include "TfmAbout.h"

#include "AppError.h"
#include "AppTitle.h"
#include "MessageLayer.h"
#include "ProgramInfo.h"
#include "RtfReader.h"
#include "TextUtils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QVBoxLayout>

TfmAbout::TfmAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(QStringLiteral("About"));
    // A frameless window gets no border from the system, so the style sheet draws one.
    setStyleSheet(QStringLiteral("TfmAbout { border: 1px solid palette(dark); }"));

    const QString title = AppTitle::title();
    AppImg = new QLabel(this);
    AppImg->setObjectName(QStringLiteral("AppImg"));
    AppImg->setFixedSize(100, 100);
    AppImg->setAlignment(Qt::AlignCenter);
    // The label shows a shortened title; the tooltip below carries the full one.
    lbAppName = new QLabel(ShortenText(title, 38), this);
    lbAppName->setObjectName(QStringLiteral("lbAppName"));
    lbAppName->setToolTip(title);
    lbAppName->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold;"));
    auto *ipLabel = new QLabel(QStringLiteral("Your IP Address"), this);
    edIPAdd = new QLineEdit(GetLocalIPAddress(), this);
    edIPAdd->setObjectName(QStringLiteral("edIPAdd"));
    edIPAdd->setReadOnly(true);
    edIPAdd->setFrame(false);
    edIPAdd->setAlignment(Qt::AlignCenter);
    edHistory = new QTextBrowser(this);
    edHistory->setObjectName(QStringLiteral("edHistory"));
    edHistory->setToolTip(title + QStringLiteral(" History"));
    // A click on a link in the history would otherwise make the browser load the target in place
    // of the text.
    edHistory->setOpenLinks(false);
    OS = new QLabel(GetOSVersionText(), this);
    OS->setObjectName(QStringLiteral("OS"));
    auto *memLabel = new QLabel(QStringLiteral("Memory Available to Windows:"), this);
    PhysMem = new QLabel(GetPhysicalMemoryText(), this);
    PhysMem->setObjectName(QStringLiteral("PhysMem"));
    PhysMem->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbAbout = new QLabel(GetVersionText(QString()), this);
    lbAbout->setObjectName(QStringLiteral("lbAbout"));
    // Without an application icon the style's computer icon fills the space.
    const QIcon icon = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                           : QApplication::windowIcon();
    AppImg->setPixmap(icon.pixmap(64, 64));
    BtnOk = new QPushButton(QStringLiteral("&Ok"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QGridLayout(this);
    layout->addWidget(AppImg, 0, 0, 3, 1);
    layout->addWidget(lbAppName, 0, 1, 1, 2);
    layout->addWidget(lbAbout, 1, 1, 1, 2);
    layout->addWidget(ipLabel, 2, 1);
    layout->addWidget(edIPAdd, 2, 2);
    layout->addWidget(edHistory, 3, 0, 1, 3);
    layout->addWidget(OS, 4, 0, 1, 3);
    layout->addWidget(memLabel, 5, 0, 1, 2);
    layout->addWidget(PhysMem, 5, 2);
    layout->addWidget(BtnOk, 6, 2, Qt::AlignRight);
    resize(480, 420);
}

void TfmAbout::loadHistory(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    // Tested before readAll, so an oversized file is not pulled into memory just for the parser to
    // reject it.
    if (file.size() > RtfReader::kMaxInputBytes)
        throw AppError(QStringLiteral("The rich text is too large to show."));
    edHistory->setHtml(RtfReader::toHtml(file.readAll()));
}

void ShowAboutBox(const QString &historyPath, const QString &programDir, QWidget *parent)
{
    TfmAbout box(parent);
    // Backslashes become slashes before cleanPath folds the "..": "..\Common\History.rtf" under
    // "C:/App/Bin" gives "C:/App/Common/History.rtf".
    const QString path = QDir::cleanPath(programDir + QLatin1Char('/') + QString(historyPath).replace(QLatin1Char('\\'), QLatin1Char('/')));
    // An error is reported over parent, since the box itself is not on screen yet.
    if (!MessageLayer::runAction(parent, [&] { box.loadHistory(path); }))
        return;
    box.exec();
}
