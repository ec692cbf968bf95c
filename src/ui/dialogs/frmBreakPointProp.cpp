#include "ui/dialogs/frmBreakPointProp.h"

#include "ui/dialogs/DialogButtons.h"
#include "engine/CustomUnit.h"
#include "engine/ScriptProject.h"
#include "model/SourceManager.h"
#include "util/trace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// The class library's integer conversion: optional blanks around an optionally signed decimal.
int StrToInt(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

QString UnitItemText(TCustomUnit* unit)
{
    try {
        return SourceManager ? SourceManager->GetUnitName(unit) : QString();
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TfrmBreakPointProp.AddUnitItem GetUnitName"), e);
        return QString();
    }
}
} // namespace

TfrmBreakPointProp::TfrmBreakPointProp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBreakPointProp"));
    setWindowTitle(QStringLiteral("Breakpoint Properties"));
    setAccessibleName(windowTitle());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    PropPanel = new QFrame(this);
    PropPanel->setObjectName(QStringLiteral("PropPanel"));
    PropPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* form = new QFormLayout(PropPanel);

    cbxUnits = new QComboBox(PropPanel);
    cbxUnits->setObjectName(QStringLiteral("cbxUnits"));
    cbxUnits->setMinimumContentsLength(32);
    cbxUnits->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    txtLine = new QLineEdit(PropPanel);
    txtLine->setObjectName(QStringLiteral("txtLine"));
    txtCondition = new QLineEdit(PropPanel);
    txtCondition->setObjectName(QStringLiteral("txtCondition"));
    txtPassCount = new QLineEdit(PropPanel);
    txtPassCount->setObjectName(QStringLiteral("txtPassCount"));
    chkEnabled = new QCheckBox(QStringLiteral("&Enabled:"), PropPanel);
    chkEnabled->setObjectName(QStringLiteral("chkEnabled"));

    // Each label names and focuses the control beside it, for the keyboard and for screen readers.
    const std::pair<const char*, QWidget*> rows[] = {
        {"&Filename:", cbxUnits}, {"&Line number:", txtLine}, {"&Condition:", txtCondition}, {"&Pass count:", txtPassCount}};
    for (auto [caption, control] : rows) {
        auto* label = new QLabel(QString::fromLatin1(caption), PropPanel);
        label->setBuddy(control);
        control->setAccessibleName(label->text().remove(u'&').remove(u':'));
        form->addRow(label, control);
    }
    form->addRow(QString(), chkEnabled);

    auto* buttons = MakeOkCancelRow(this, btnOk, btnCancel);
    connect(btnOk, &QPushButton::clicked, this, &TfrmBreakPointProp::btnOkClick);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PropPanel);
    layout->addLayout(buttons);
}

TfrmBreakPointProp::~TfrmBreakPointProp() = default;

bool TfrmBreakPointProp::Execute(TBreakPoint* breakpoint, TPropMode mode)
{
    if (!SourceManager || !SourceManager->Project())
        return false;
    TBreakPoints* list = SourceManager->BreakPoints();
    WorkCopy = std::make_unique<TBreakPoint>();
    WorkCopy->SetEnabled(true);
    FProjectGone = false;
    FMode = mode;
    if (mode == pmEdit) {
        if (!breakpoint || list->IndexOf(breakpoint) < 0)
            return false;
        WorkCopy->Assign(*breakpoint);
        FEdited = breakpoint;
        FFirstFocus = txtCondition;
    } else {
        WorkCopy->SetLine(SourceManager->CaretLine());
        FEdited = nullptr;
        FFirstFocus = txtLine;
    }
    LoadControls();

    // Units and projects may come and go while the dialog is up; the breakpoint being edited
    // may be freed with its unit.
    const TProjectNotifyEvent listener =
        MakeProjectNotifyEvent<TfrmBreakPointProp, &TfrmBreakPointProp::ProjectNotification>(this);
    struct Listening {
        TProjectNotifyEvent Event;
        TBreakPoints* List;
        TfrmBreakPointProp* Self;
        ~Listening()
        {
            UnregisterProjectNotifier(Event);
            List->RemoveListener<&TfrmBreakPointProp::BreakPointsChanged>(Self);
        }
    };
    RegisterProjectNotifier(listener);
    list->AddListener<&TfrmBreakPointProp::BreakPointsChanged>(this);
    int result = QDialog::Rejected;
    {
        Listening guard{listener, list, this};
        result = exec();
    }

    std::unique_ptr<TBreakPoint> values = std::move(WorkCopy);
    if (result != QDialog::Accepted || !values || !values->UnitHandle())
        return false;
    // The project may have gone while the dialog was open; nothing to change then.
    if (FProjectGone || !SourceManager->Project())
        return false;
    if (mode == pmEdit && !FEdited)
        return false;

    // The unit gets its source and tab so that its gutter can show the mark; it is not shown.
    SourceManager->OpenSource(values->UnitHandle());
    if (mode == pmAdd) {
        if (list->Find(values->UnitHandle(), values->Line(), nullptr) < 0)
            list->Add(std::move(values));
    } else {
        list->Modify(FEdited, values.get());
    }
    SourceManager->InvalidateActiveSource();
    return true;
}

void TfrmBreakPointProp::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog picks its own first focus when shown; the field to edit first is set after that.
    if (FFirstFocus)
        FFirstFocus->setFocus(Qt::OtherFocusReason);
}

void TfrmBreakPointProp::LoadControls()
{
    cbxUnits->clear();
    QList<TCustomUnit*> units;
    SourceManager->GetUnits(units);
    for (TCustomUnit* unit : units)
        AddUnitItem(unit);
    cbxUnits->setCurrentIndex(-1);   // the combo box picked its first item by itself
    SyncUnitSelection();
    txtLine->setText(QString::number(WorkCopy->Line() + 1));
    txtCondition->setText(WorkCopy->Condition());
    txtPassCount->setText(QString::number(WorkCopy->PassCount()));
    chkEnabled->setChecked(WorkCopy->GetEnabled());
}

void TfrmBreakPointProp::AddUnitItem(TCustomUnit* unit)
{
    cbxUnits->addItem(UnitItemText(unit), QVariant::fromValue(static_cast<void*>(unit)));
}

void TfrmBreakPointProp::SyncUnitSelection()
{
    // The user's pick survives units coming and going; then the breakpoint's unit, then the first.
    int index = cbxUnits->currentIndex();
    if (index < 0 && WorkCopy)
        index = cbxUnits->findData(QVariant::fromValue(static_cast<void*>(WorkCopy->UnitHandle())));
    if (index < 0 && cbxUnits->count() > 0)
        index = 0;
    cbxUnits->setCurrentIndex(index);
    cbxUnits->setEnabled(cbxUnits->count() > 0);
    UpdateOkEnabled();
}

void TfrmBreakPointProp::UpdateOkEnabled()
{
    btnOk->setEnabled(cbxUnits->isEnabled() && !FProjectGone && !(FMode == pmEdit && !FEdited));
}

void TfrmBreakPointProp::ReadControls()
{
    const int line = StrToInt(txtLine->text());
    // Line 0 or less names no line of any document; refuse it like text that is no number.
    if (line < 1)
        throw EConvertError(QStringLiteral("'%1' is not a valid line number").arg(txtLine->text()));
    WorkCopy->SetLine(line - 1);
    WorkCopy->SetUnitHandle(static_cast<TCustomUnit*>(cbxUnits->currentData().value<void*>()));
    WorkCopy->SetEnabled(chkEnabled->isChecked());
    WorkCopy->SetCondition(txtCondition->text());
    WorkCopy->SetPassCount(StrToInt(txtPassCount->text()));
}

void TfrmBreakPointProp::btnOkClick()
{
    if (!WorkCopy || !btnOk->isEnabled())
        return;
    try {
        ReadControls();
    } catch (const std::exception& e) {
        // The dialog stays open with the user's input; the field at fault gets the focus.
        TraceException(QStringLiteral("TfrmOrvaler.ApplicationEvents1Exception"), e);
        bool ok = false;
        const int line = txtLine->text().trimmed().toInt(&ok);
        QLineEdit* bad = (ok && line >= 1) ? txtPassCount : txtLine;
        bad->setFocus();
        bad->selectAll();
        return;
    }
    accept();
}

void TfrmBreakPointProp::ProjectNotification(TScriptProject* project, TProjectNotification kind, TCustomUnit* unit)
{
    TScriptProject* current = SourceManager ? SourceManager->Project() : nullptr;
    switch (kind) {
    case pnProjectRemoved:
        // The attached project may already have been let go by the time it is removed.
        if (!current || project == current)
            FProjectGone = true;
        UpdateOkEnabled();
        break;
    case pnUnitAdded:
        // Units of other applications cannot take a breakpoint of this one.
        if (project == current && unit && cbxUnits->findData(QVariant::fromValue(static_cast<void*>(unit))) < 0) {
            AddUnitItem(unit);
            SyncUnitSelection();
        }
        break;
    case pnUnitRemoved: {
        const int index = cbxUnits->findData(QVariant::fromValue(static_cast<void*>(unit)));
        if (index >= 0) {
            if (index == cbxUnits->currentIndex())
                cbxUnits->setCurrentIndex(-1);
            cbxUnits->removeItem(index);
            if (WorkCopy && WorkCopy->UnitHandle() == unit)
                WorkCopy->SetUnitHandle(nullptr);
            SyncUnitSelection();
        }
        break;
    }
    default:
        break;
    }
}

void TfrmBreakPointProp::BreakPointsChanged(TBreakPoints*, TBreakPoint* breakpoint, TBreakPoint*, TBreakPointEvent event)
{
    if (event == bnRemoved && breakpoint == FEdited) {
        FEdited = nullptr;
        UpdateOkEnabled();
    }
}
