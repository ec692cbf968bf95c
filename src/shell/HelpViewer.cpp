/*
 * Builds a separate help window with a bar of Back, Forward and Contents buttons above a text
 * browser that renders Markdown pages from the built-in resources. Clicked links are routed
 * through ShowPage, so every manual page loads as Markdown. The browser's history signals decide
 * whether Back and Forward are enabled.
 */
#include "shell/HelpViewer.h"

#include "shell/Icons.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QToolButton* navigationButton(QWidget* parent, const char* name, const QString& text, const char* themeName,
                              QStyle::StandardPixmap fallback)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setAutoRaise(true);
    const QString theme = QString::fromLatin1(themeName);
    // A theme icon is used when the current theme has the name; otherwise the style's built-in
    // pixmap is used.
    button->setIcon(QIcon::hasThemeIcon(theme) ? QIcon::fromTheme(theme) : parent->style()->standardIcon(fallback));
    return button;
}
} // namespace

// Qt::Window makes the viewer a top-level window even when it has a parent.
THelpViewer::THelpViewer(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("Orvaler Help"));
    setAccessibleName(QStringLiteral("Orvaler Help"));
    setWindowIcon(ApplicationIcon());
    resize(860, 660);

    BackButton = navigationButton(this, "BackButton", QStringLiteral("Back"), "go-previous", QStyle::SP_ArrowBack);
    ForwardButton = navigationButton(this, "ForwardButton", QStringLiteral("Forward"), "go-next", QStyle::SP_ArrowForward);
    HomeButton = navigationButton(this, "HomeButton", QStringLiteral("Contents"), "go-home", QStyle::SP_DirHomeIcon);
    HelpBrowser = new QTextBrowser(this);
    HelpBrowser->setObjectName(QStringLiteral("HelpBrowser"));
    HelpBrowser->setAccessibleName(QStringLiteral("Help page"));
    // Pages of the manual open here; addresses outside it go to the desktop's browser.
    HelpBrowser->setOpenLinks(false);
    connect(HelpBrowser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        // Links are resolved against the page shown, so a relative link to another .md file on a
        // resource page stays in the same resource folder.
        const QUrl target = HelpBrowser->source().resolved(link);
        // Resource and local-file targets stay in this window through ShowPage, and anything else,
        // such as http, is handed to QDesktopServices.
        if (target.scheme() == QLatin1String("qrc") || target.isLocalFile())
            ShowPage(target);
        else
            QDesktopServices::openUrl(target);
    });

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    bar->addWidget(BackButton);
    bar->addWidget(ForwardButton);
    bar->addWidget(HomeButton);
    bar->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(HelpBrowser, 1);

    connect(BackButton, &QToolButton::clicked, HelpBrowser, &QTextBrowser::backward);
    connect(ForwardButton, &QToolButton::clicked, HelpBrowser, &QTextBrowser::forward);
    connect(HomeButton, &QToolButton::clicked, this, [this] { ShowPage(HomePage()); });
    connect(HelpBrowser, &QTextBrowser::backwardAvailable, BackButton, &QWidget::setEnabled);
    connect(HelpBrowser, &QTextBrowser::forwardAvailable, ForwardButton, &QWidget::setEnabled);
    // backwardAvailable and forwardAvailable fire only when availability changes, so both buttons
    // start disabled to match the empty history.
    BackButton->setEnabled(false);
    ForwardButton->setEnabled(false);
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    ShowPage(HomePage());
}

QUrl THelpViewer::HomePage()
{
    // The resources must be registered before the qrc URL can be read, so this runs before any
    // page is loaded.
    InitShellResources();
    return QUrl(QStringLiteral("qrc:/orvaler/help/index.md"));
}

void THelpViewer::ShowPage(const QUrl& page)
{
    // MarkdownResource makes the browser parse the file as Markdown, whatever its suffix.
    HelpBrowser->setSource(page, QTextDocument::MarkdownResource);
}
