/*
 * Keeps the user's list of inspector endpoints, the HOST:PORT pairs where Running Scripts looks,
 * in the current user's settings, and gives the Options dialog a page to edit it. Every entry
 * passes NormalizeInspectorEndpoint, whether typed into the page or read back from storage. The
 * page edits only its own list widget. Apply stores that list and hands it to CdpRegistry, while
 * ApplyInspectorEndpoints pushes the stored list there without the page.
 */
#include "shell/InspectorOptForm.h"

#include "engine/DebugManager.h"
#include "platform/cdp/cdpregistry.h"
#include "util/registry.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHostAddress>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

QString endpointsKey()
{
    return OrvalRegistryRoot() + QStringLiteral("\\Options\\Inspectors");
}
const QString kEndpointsValue = QStringLiteral("Endpoints");
// A list longer than this is not a list of places to look; each entry costs a request at
// every refresh of the Running Scripts window.
constexpr int kMaxEndpoints = 32;

bool isLoopback(const QString& endpoint)
{
    // The host is everything before the last colon, with brackets stripped. "[::1]:9229" gives
    // ::1, which is loopback, while "build-host:9229" parses as no address and counts as remote.
    const QString host = endpoint.left(endpoint.lastIndexOf(u':')).remove(u'[').remove(u']');
    // Among host names only localhost counts; any other name is treated as remote.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QStringList DefaultInspectorEndpoints()
{
    return {QStringLiteral("127.0.0.1:9229"), QStringLiteral("127.0.0.1:9222")};
}

QString NormalizeInspectorEndpoint(const QString& text, QString* error)
{
    const QString entry = text.trimmed();
    // The host is either a bracketed run of hex digits, colons and dots, or 1 to 253 letters,
    // digits, dots and hyphens that neither starts nor ends with a dot or hyphen. The port is 1 to
    // 5 digits.
    static const QRegularExpression form(QStringLiteral(
        "^(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9](?:[A-Za-z0-9.-]{0,251}[A-Za-z0-9])?):([0-9]{1,5})$"));
    const QRegularExpressionMatch m = form.match(entry);
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return QString();
    };
    if (!m.hasMatch())
        return fail(QStringLiteral("\"%1\" is not HOST:PORT, for example 127.0.0.1:9229.").arg(entry));
    // The regex lets through 0 and 99999, so the range is checked here. Leading zeros are
    // accepted: 09229 becomes 9229.
    const int port = m.captured(2).toInt();
    if (port < 1 || port > 65535)
        return fail(QStringLiteral("The port of \"%1\" is not between 1 and 65535.").arg(entry));
    QString host = m.captured(1);
    if (host.startsWith(u'[') && QHostAddress(host.mid(1, host.size() - 2)).protocol() != QAbstractSocket::IPv6Protocol)
        return fail(QStringLiteral("\"%1\" is not an IPv6 address.").arg(host));
    // Example: " LocalHost:09229 " becomes "localhost:9229".
    return QStringLiteral("%1:%2").arg(host.toLower()).arg(port);
}

QStringList InspectorEndpoints()
{
    const TRegistryKey key = TRegistryKey::openRead(RegHive::CurrentUser, endpointsKey());
    // No stored value means the defaults, but a stored empty string yields an empty list.
    if (!key.valueExists(kEndpointsValue))
        return DefaultInspectorEndpoints();
    // What the file holds may have been edited by hand: only valid entries are used.
    QStringList list;
    for (const QString& item : key.readString(kEndpointsValue).split(u',', Qt::SkipEmptyParts)) {
        const QString entry = NormalizeInspectorEndpoint(item, nullptr);
        // Invalid entries are dropped silently, duplicates after normalizing are kept once, and
        // anything past the 32nd kept entry is ignored.
        if (!entry.isEmpty() && !list.contains(entry) && list.size() < kMaxEndpoints)
            list << entry;
    }
    return list;
}

void SetInspectorEndpoints(const QStringList& endpoints)
{
    // Stored as one comma-separated string, the form InspectorEndpoints splits. The registry gets
    // the list at once without reading it back.
    TRegistryKey::openWrite(RegHive::CurrentUser, endpointsKey()).writeString(kEndpointsValue, endpoints.join(u','));
    orval::platform::cdp::CdpRegistry::instance().setEndpoints(endpoints);
}

void ApplyInspectorEndpoints()
{
    // Installs the stored list, or the defaults, so the registry matches the setting.
    orval::platform::cdp::CdpRegistry::instance().setEndpoints(InspectorEndpoints());
}

TInspectorOptForm::TInspectorOptForm(QWidget* parent) : TOptionPage(parent)
{
    setObjectName(QStringLiteral("InspectorOptForm"));
    auto* layout = new QVBoxLayout(this);

    EndpointGrpBox = new QGroupBox(QStringLiteral("Inspector endpoints"), this);
    EndpointGrpBox->setObjectName(QStringLiteral("EndpointGrpBox"));
    auto* grid = new QGridLayout(EndpointGrpBox);

    EndpointList = new QListWidget(EndpointGrpBox);
    EndpointList->setObjectName(QStringLiteral("EndpointList"));
    EndpointList->setAccessibleName(QStringLiteral("Inspector endpoints"));
    EndpointList->setToolTip(QStringLiteral("Where Running Scripts looks for Node.js processes that wait for a debugger"));
    EndpointList->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list starts from the stored setting, and edits stay in the widget until Apply.
    EndpointList->addItems(InspectorEndpoints());

    EndpointLbl = new QLabel(QStringLiteral("&Endpoint:"), EndpointGrpBox);
    EndpointLbl->setObjectName(QStringLiteral("EndpointLbl"));
    EndpointEdit = new QLineEdit(EndpointGrpBox);
    EndpointEdit->setObjectName(QStringLiteral("EndpointEdit"));
    EndpointEdit->setAccessibleName(QStringLiteral("Endpoint"));
    EndpointEdit->setPlaceholderText(QStringLiteral("HOST:PORT"));
    EndpointLbl->setBuddy(EndpointEdit);

    AddEndpointBtn = new QPushButton(QStringLiteral("&Add"), EndpointGrpBox);
    AddEndpointBtn->setObjectName(QStringLiteral("AddEndpointBtn"));
    RemoveEndpointBtn = new QPushButton(QStringLiteral("&Remove"), EndpointGrpBox);
    RemoveEndpointBtn->setObjectName(QStringLiteral("RemoveEndpointBtn"));
    DefaultEndpointsBtn = new QPushButton(QStringLiteral("De&faults"), EndpointGrpBox);
    DefaultEndpointsBtn->setObjectName(QStringLiteral("DefaultEndpointsBtn"));

    EndpointErrorLbl = new QLabel(EndpointGrpBox);
    EndpointErrorLbl->setObjectName(QStringLiteral("EndpointErrorLbl"));
    EndpointErrorLbl->setAccessibleName(QStringLiteral("Endpoint error"));
    EndpointErrorLbl->setWordWrap(true);
    EndpointErrorLbl->setStyleSheet(QStringLiteral("color: #b01010;"));
    EndpointErrorLbl->hide();

    LoopbackNoteLbl = new QLabel(EndpointGrpBox);
    LoopbackNoteLbl->setObjectName(QStringLiteral("LoopbackNoteLbl"));
    LoopbackNoteLbl->setWordWrap(true);

    // The list spans four rows and two columns, with the entry row below it at row 4.
    grid->addWidget(EndpointList, 0, 0, 4, 2);
    grid->addWidget(RemoveEndpointBtn, 0, 2);
    grid->addWidget(DefaultEndpointsBtn, 1, 2);
    grid->addWidget(EndpointLbl, 4, 0);
    grid->addWidget(EndpointEdit, 4, 1);
    grid->addWidget(AddEndpointBtn, 4, 2);
    grid->addWidget(EndpointErrorLbl, 5, 0, 1, 3);
    grid->addWidget(LoopbackNoteLbl, 6, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    layout->addWidget(EndpointGrpBox);

    connect(AddEndpointBtn, &QPushButton::clicked, this, &TInspectorOptForm::AddEndpointBtnClick);
    // Enter in the box adds the entry; it must not also press the dialog's Ok.
    EndpointEdit->installEventFilter(this);
    connect(RemoveEndpointBtn, &QPushButton::clicked, this, &TInspectorOptForm::RemoveEndpointBtnClick);
    connect(DefaultEndpointsBtn, &QPushButton::clicked, this, &TInspectorOptForm::DefaultEndpointsBtnClick);
    connect(EndpointList, &QListWidget::currentRowChanged, this, &TInspectorOptForm::UpdateButtons);
    // Any edit hides the last error and enables Add only for non-blank text.
    connect(EndpointEdit, &QLineEdit::textChanged, this, [this] {
        ShowError(QString());
        UpdateButtons();
    });
    // Runs once so the buttons and the note match the loaded list.
    UpdateButtons();
}

bool TInspectorOptForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EndpointEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and the keypad's Enter are both consumed, even when the box is blank.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (!EndpointEdit->text().trimmed().isEmpty())
                AddEndpointBtnClick();
            return true;
        }
    }
    return TOptionPage::eventFilter(watched, event);
}

QStringList TInspectorOptForm::Entries() const
{
    QStringList list;
    // The widget is the only copy of the edited list, read here row by row.
    for (int i = 0; i < EndpointList->count(); ++i)
        list << EndpointList->item(i)->text();
    return list;
}

void TInspectorOptForm::ShowError(const QString& text)
{
    EndpointErrorLbl->setText(text);
    // An empty text hides the label.
    EndpointErrorLbl->setVisible(!text.isEmpty());
}

void TInspectorOptForm::UpdateButtons()
{
    AddEndpointBtn->setEnabled(!EndpointEdit->text().trimmed().isEmpty());
    // Remove needs a selected row; currentRow is -1 when none is selected.
    RemoveEndpointBtn->setEnabled(EndpointList->currentRow() >= 0);
    // Anyone who reaches an inspector can run code in the process behind it: an address
    // beyond this machine is worth a word.
    QStringList remote;
    for (const QString& entry : Entries())
        if (!isLoopback(entry))
            remote << entry;
    QString note = remote.isEmpty() ? QStringLiteral("Only this computer is asked.")
                                    : QStringLiteral("Also asked beyond this computer: %1. A process there runs "
                                                     "whatever its debugger sends.")
                                          .arg(remote.join(QStringLiteral(", ")));
    // The variable wins over the list (tests and tools set it); a user who changes the list
    // would otherwise wonder why nothing changes.
    if (qEnvironmentVariableIsSet("ORVAL_CDP_ENDPOINTS"))
        note += QStringLiteral(" ORVAL_CDP_ENDPOINTS is set: its addresses (%1) are asked instead.")
                    .arg(qEnvironmentVariable("ORVAL_CDP_ENDPOINTS"));
    LoopbackNoteLbl->setText(note);
}

void TInspectorOptForm::AddEndpointBtnClick()
{
    QString error;
    // On failure the error is shown and the box's text is selected for retyping.
    const QString entry = NormalizeInspectorEndpoint(EndpointEdit->text(), &error);
    if (entry.isEmpty()) {
        ShowError(error);
        EndpointEdit->setFocus();
        EndpointEdit->selectAll();
        return;
    }
    // Checked after normalizing, so "LOCALHOST:9229" is refused when localhost:9229 is already
    // listed.
    if (Entries().contains(entry)) {
        ShowError(QStringLiteral("\"%1\" is listed already.").arg(entry));
        return;
    }
    if (EndpointList->count() >= kMaxEndpoints) {
        ShowError(QStringLiteral("At most %1 endpoints can be listed.").arg(kMaxEndpoints));
        return;
    }
    EndpointList->addItem(entry);
    // The new row becomes current, so Remove applies to it straight away.
    EndpointList->setCurrentRow(EndpointList->count() - 1);
    EndpointEdit->clear();
    ShowError(QString());
    UpdateButtons();
}

void TInspectorOptForm::RemoveEndpointBtnClick()
{
    // takeItem gives the item back to the caller, hence the delete.
    delete EndpointList->takeItem(EndpointList->currentRow());
    UpdateButtons();
}

void TInspectorOptForm::DefaultEndpointsBtnClick()
{
    // Replaces only the edited list; nothing is stored until Apply.
    EndpointList->clear();
    EndpointList->addItems(DefaultInspectorEndpoints());
    ShowError(QString());
    UpdateButtons();
}

void TInspectorOptForm::Apply()
{
    SetInspectorEndpoints(Entries());
    // The Running Scripts window shows what waits at a new address without waiting for
    // its next refresh.
    RefreshApplications();
}

void RegisterInspectorOptionPage()
{
    // The flag makes repeated calls register the page only once.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterOptionPage(2, QStringLiteral("Inspectors"), [](QWidget* parent) { return new TInspectorOptForm(parent); });
}
