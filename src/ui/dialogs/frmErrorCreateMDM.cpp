/*
 * Builds a fixed error message with a default Download button and an OK button, and centres the
 * dialog on the primary screen. Download opens the download address through the desktop and leaves
 * the dialog open. OK rejects, and every way of closing passes through done, which ends the
 * application with code 1.
 */
#include "ui/dialogs/frmErrorCreateMDM.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

TfrmErrorCreateMDM::TfrmErrorCreateMDM(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmErrorCreateMDM"));
    setWindowTitle(QStringLiteral("Error"));
    resize(408, 93);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setText(QStringLiteral("\"Machine debug manager\" not found, to debug Active Scripting scripts you "
                                   "need to install the script debugging components"));
    layout->addWidget(Label1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    DownloadButton = new QPushButton(QStringLiteral("&Download"), this);
    DownloadButton->setObjectName(QStringLiteral("DownloadButton"));
    DownloadButton->setDefault(true);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    buttons->addWidget(DownloadButton);
    buttons->addWidget(OKButton);
    layout->addLayout(buttons);
    // OK only rejects; the exit happens in done, which Escape and the close box reach too.
    connect(OKButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(DownloadButton, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(downloadAddress())); });
    // frameGeometry is taken before the dialog is shown, so the centring uses the size set by
    // resize above.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

QString TfrmErrorCreateMDM::downloadAddress()
{
    return QStringLiteral("https://orvaler.example.org/download");
}

void TfrmErrorCreateMDM::done(int result)
{
    // The base done runs first so the dialog's own modal loop ends with its result before the
    // application is told to exit.
    QDialog::done(result);
    // However the dialog is closed, the program ends after it.
    QCoreApplication::exit(1);
}
