#pragma once
// The user manual, shipped inside the program as Markdown pages and shown in a window of its
// own, so Help works without a browser or a network.

#include <QUrl>
#include <QWidget>

class QTextBrowser;
class QToolButton;

class THelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit THelpViewer(QWidget* parent = nullptr);

    // The manual's first page.
    static QUrl HomePage();

    void ShowPage(const QUrl& page);

    QTextBrowser* HelpBrowser;
    QToolButton* BackButton;
    QToolButton* ForwardButton;
    QToolButton* HomeButton;
};
