/*
 * Declares the About dialog, with its child widgets as public members and private handlers for
 * clicks on its two link labels.
 */
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr, const QString& programFile = QString());
    void setIcon(const QPixmap& pixmap);

    QLabel* AboutIcon;
    QLabel* ProductNamelbl;
    QLabel* VerLabel;
    QLabel* HomeURLLabel;
    QLabel* MailtoLabel;
    QPlainTextEdit* ThanksToMemo;
    QPushButton* OKButton;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void HomeURLLabelClick();
    void MailtoLabelClick();
};
