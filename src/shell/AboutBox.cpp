/*
 * Builds the About dialog in code: a grid with an icon, the product name and version, two labels
 * styled as links, a read-only thanks text and an OK button that accepts the dialog. The name and
 * version come from the file information of the given program file, or of the running executable
 * when none is given. The link labels have no click signal of their own, so an event filter object
 * turns a mouse release on each into a call to its private handler. The link texts are filled in
 * at every show, and the handlers open whatever the labels display.
 */
#include "shell/AboutBox.h"

#include "shell/FileInfo.h"
#include "shell/ProjectLinks.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

namespace {
// Makes a label that looks and points like a hyperlink; it has no text and does nothing when
// clicked until a ClickFilter is installed on it.
QLabel* linkLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

// A label that reports clicks without a subclass of its own.
class ClickFilter : public QObject {
public:
    ClickFilter(QObject* parent, std::function<void()> f) : QObject(parent), f_(std::move(f)) {}
    // A release of any mouse button runs the callback and is consumed, so the label itself never
    // sees it; every other event passes on unchanged.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease) {
            f_();
            return true;
        }
        return false;
    }

private:
    std::function<void()> f_;
};
} // namespace

TAboutBox::TAboutBox(QWidget* parent, const QString& programFile) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    resize(303, 319);
    auto* grid = new QGridLayout(this);
    AboutIcon = new QLabel(this);
    AboutIcon->setObjectName(QStringLiteral("AboutIcon"));
    AboutIcon->setFixedSize(48, 48);
    ProductNamelbl = new QLabel(this);
    ProductNamelbl->setObjectName(QStringLiteral("ProductNamelbl"));
    VerLabel = new QLabel(this);
    VerLabel->setObjectName(QStringLiteral("VerLabel"));
    QFont bold = font();
    bold.setBold(true);
    ProductNamelbl->setFont(bold);
    VerLabel->setFont(bold);
    HomeURLLabel = linkLabel(this, "HomeURLLabel");
    MailtoLabel = linkLabel(this, "MailtoLabel");
    ThanksToMemo = new QPlainTextEdit(this);
    ThanksToMemo->setObjectName(QStringLiteral("ThanksToMemo"));
    ThanksToMemo->setReadOnly(true);
    ThanksToMemo->setPlainText(QStringLiteral("Built with Qt and QScintilla.\nThanks to everyone who reported a bug."));
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    grid->addWidget(AboutIcon, 0, 0, 2, 1);
    grid->addWidget(ProductNamelbl, 0, 1);
    grid->addWidget(VerLabel, 1, 1);
    grid->addWidget(HomeURLLabel, 2, 0, 1, 2);
    grid->addWidget(MailtoLabel, 3, 0, 1, 2);
    grid->addWidget(ThanksToMemo, 4, 0, 1, 2);
    grid->addWidget(OKButton, 5, 1, Qt::AlignRight);

    // Each filter is parented to the dialog, so it is deleted with it, and the lambdas' captured
    // this stays valid for the filter's whole life.
    HomeURLLabel->installEventFilter(new ClickFilter(this, [this] { HomeURLLabelClick(); }));
    MailtoLabel->installEventFilter(new ClickFilter(this, [this] { MailtoLabelClick(); }));

    TFileInfo info;
    // An empty programFile falls back to the path of the running executable.
    GetFileInfo(programFile.isEmpty() ? QCoreApplication::applicationFilePath() : programFile, info);
    VerLabel->setText(QStringLiteral("V%1").arg(info.FileVersion));
    setWindowTitle(QStringLiteral("About ") + info.ProductName);
    ProductNamelbl->setText(info.ProductName);
}

void TAboutBox::setIcon(const QPixmap& pixmap)
{
    AboutIcon->setPixmap(pixmap);
}

void TAboutBox::showEvent(QShowEvent* event)
{
    // Filled in at each show rather than in the constructor; the click handlers read these texts
    // back, so what is shown is exactly what gets opened.
    HomeURLLabel->setText(ProjectAddress().toString());
    MailtoLabel->setText(SupportAddress());
    QDialog::showEvent(event);
}

void TAboutBox::HomeURLLabelClick()
{
    close();
    // Unlike the mail link, this one closes the dialog before the desktop opens the address.
    QDesktopServices::openUrl(QUrl(HomeURLLabel->text()));
}

void TAboutBox::MailtoLabelClick()
{
    // The label holds a bare address; the mailto: scheme is added only here, so the desktop opens
    // it with the mail client.
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + MailtoLabel->text()));
}
