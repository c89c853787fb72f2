// The direct database window's patch mode: the panel under page 1 that runs a patch archive on
// the company the connection test has just connected.
#include "TfmDB.h"

#include "PatchRunner.h"

#include "AppError.h"
#include "DesktopServices.h"
#include "InstallConfig.h"
#include "MessageLayer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Builds the patch panel, hidden and with no parent, so the caller has to place the returned
// widget. It also sets patchFolder, so a different folder has to be assigned after this has run.
QWidget *TfmDB::buildPatchPanel()
{
    patchFolder = DesktopServices::documentsFolder();
    pnlPatch = new QWidget;
    pnlPatch->setObjectName(QStringLiteral("pnlPatch"));
    auto *layout = new QHBoxLayout(pnlPatch);
    layout->setContentsMargins(0, 12, 0, 2);
    edLink = new QLineEdit(pnlPatch);
    edLink->setObjectName(QStringLiteral("edLink"));
    const QString hint = QStringLiteral("Paste the Patch Link here (*.zip)");
    edLink->setPlaceholderText(hint);
    edLink->setToolTip(hint);
    edLink->setMinimumWidth(360);
    auto *label = new QLabel(QStringLiteral("Patch Link"), pnlPatch);
    label->setMinimumWidth(170);
    label->setBuddy(edLink);
    btnExePatch = new QPushButton(QStringLiteral("&1. Execute..."), pnlPatch);
    btnExePatch->setObjectName(QStringLiteral("btnExePatch"));
    btnExePatch->setEnabled(false);
    layout->addWidget(label);
    layout->addWidget(edLink, 1);
    layout->addWidget(btnExePatch);
    pnlPatch->hide();
    connect(edLink, &QLineEdit::textChanged, this, [this] { edLinkChange(); });
    // btnExePatchClick can throw AppError, and Qt does not support exceptions leaving a slot, so
    // the click goes through MessageLayer::runAction instead of a direct call.
    connect(btnExePatch, &QPushButton::clicked, this, [this] { MessageLayer::runAction(this, [this] { btnExePatchClick(); }); });
    return pnlPatch;
}

void TfmDB::edLinkChange()
{
    // Trimmed as in btnExePatchClick, so a link of blanks only leaves the button disabled.
    btnExePatch->setEnabled(!edLink->text().trimmed().isEmpty());
}

void TfmDB::btnExePatchClick()
{
    const QString link = edLink->text().trimmed();
    // The button is disabled for such text, but the method is public and can be called without it.
    if (link.isEmpty()) {
        MessageLayer::information(this, QStringLiteral("Patch Link is empty..."));
        return;
    }
    // The runner below is given FDConn_FB's own database, so the connection has to be open before
    // it is built.
    if (!connected())
        throw AppError(QStringLiteral("No database is connected: test the connection first."));
    const InstallConfig config(InstallConfig::FileNameBeside(host.sOptionPath()));
    PatchRunner runner(FDConn_FB.db(), PatchRunner::Settings::fromInstallation(config, patchFolder),
                       [this](const QString &line) { host.AddLog(line, 0); });
    // NoScripts is the one outcome told apart; whatever else run returns ends in the "Patch
    // done..." message.
    if (runner.run(link) == PatchRunner::Outcome::NoScripts) {
        MessageLayer::information(this, QStringLiteral("The patch archive holds no patch script (*.sql2) to run."));
        return;
    }
    MessageLayer::information(this, QStringLiteral("Patch done..."));
}
