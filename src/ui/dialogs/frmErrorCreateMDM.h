#pragma once
// Shown when the machine debug manager cannot be created; closing it ends the program.

#include <QDialog>

class QLabel;
class QPushButton;

class TfrmErrorCreateMDM : public QDialog {
    Q_OBJECT
public:
    explicit TfrmErrorCreateMDM(QWidget* parent = nullptr);

    QLabel* Label1;
    QPushButton* OKButton;
    QPushButton* DownloadButton;

    static QString downloadAddress();

protected:
    void done(int result) override;
};
