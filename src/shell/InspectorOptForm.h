#pragma once
// The "Inspectors" page of the options dialog: the addresses where the Running Scripts
// window looks for Node.js processes that wait for a debugger (started with --inspect).

#include "shell/OptionsDialog.h"

#include <QStringList>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The list the user keeps, or the default one (the Node.js and Chromium inspector ports on
// the loopback) when none was ever stored.
QStringList InspectorEndpoints();
QStringList DefaultInspectorEndpoints();
// Stores the list and hands it to discovery at once.
void SetInspectorEndpoints(const QStringList& endpoints);
// Hands the stored list to discovery; called once at program start.
void ApplyInspectorEndpoints();
// HOST:PORT with a host name, an IPv4 address or a bracketed IPv6 address and a port from 1
// to 65535. Returns the entry as it is to be stored, or an empty text and the reason.
QString NormalizeInspectorEndpoint(const QString& text, QString* error);

class TInspectorOptForm : public TOptionPage {
    Q_OBJECT
public:
    explicit TInspectorOptForm(QWidget* parent = nullptr);
    void Apply() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QGroupBox* EndpointGrpBox;
    QListWidget* EndpointList;
    QLabel* EndpointLbl;
    QLineEdit* EndpointEdit;
    QPushButton* AddEndpointBtn;
    QPushButton* RemoveEndpointBtn;
    QPushButton* DefaultEndpointsBtn;
    QLabel* EndpointErrorLbl;
    QLabel* LoopbackNoteLbl;

private:
    void AddEndpointBtnClick();
    void RemoveEndpointBtnClick();
    void DefaultEndpointsBtnClick();
    void UpdateButtons();
    void ShowError(const QString& text);
    QStringList Entries() const;
};

// Registers the page with the options dialog (order 2, "Inspectors").
void RegisterInspectorOptionPage();
