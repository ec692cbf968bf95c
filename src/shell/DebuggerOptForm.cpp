/*
 * Builds the debugger option page: three group boxes of check boxes and two sliders, filled from
 * DebuggerOptions() when the page is made. Apply writes them back, turning the slider positions
 * into milliseconds: tooltip delay 0..4 maps to 500..1500 in steps of 250, and evaluation timeout
 * 1..9 maps to 1000..5000 in steps of 500. RegisterDebuggerOptionPage adds the page to the option
 * dialog once, whatever the number of calls.
 */
#include "shell/DebuggerOptForm.h"

#include "model/DebuggerOptions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

namespace {
// Single and page steps of 1 and a tick per value make each notch one setting, so arrow keys and
// Page Up/Down move by one step of the mapping.
QSlider* trackBar(QWidget* parent, const char* name, int min, int max)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    s->setPageStep(1);
    s->setSingleStep(1);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(1);
    return s;
}
QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}
} // namespace

TDebuggerOptForm::TDebuggerOptForm(QWidget* parent) : TOptionPage(parent)
{
    setObjectName(QStringLiteral("DebuggerOptForm"));
    setMinimumSize(475, 312);
    auto* layout = new QVBoxLayout(this);

    AutoGrpBox = new QGroupBox(QStringLiteral("Automatic features"), this);
    AutoGrpBox->setObjectName(QStringLiteral("AutoGrpBox"));
    auto* g1 = new QGridLayout(AutoGrpBox);
    ToolTips = new QCheckBox(QStringLiteral("Tooltip e&xpression evaluation"), AutoGrpBox);
    ToolTips->setObjectName(QStringLiteral("ToolTips"));
    DelayLbl = label(AutoGrpBox, "DelayLbl", QStringLiteral("&Delay:"));
    ToolTrackBar = trackBar(AutoGrpBox, "ToolTrackBar", 0, 4);
    // The & in the caption makes Alt+D move the focus to the slider through this buddy.
    DelayLbl->setBuddy(ToolTrackBar);
    ToolMinLbl = label(AutoGrpBox, "ToolMinLbl", QStringLiteral("0.5 sec"));
    ToolMaxLbl = label(AutoGrpBox, "ToolMaxLbl", QStringLiteral("1.5 sec"));
    g1->addWidget(ToolTips, 0, 0, 1, 3);
    g1->addWidget(DelayLbl, 1, 0);
    g1->addWidget(ToolTrackBar, 1, 1, 1, 2);
    g1->addWidget(ToolMinLbl, 2, 1, Qt::AlignLeft);
    g1->addWidget(ToolMaxLbl, 2, 2, Qt::AlignRight);
    layout->addWidget(AutoGrpBox);

    EvalGrpBox = new QGroupBox(QStringLiteral("Evaluation"), this);
    EvalGrpBox->setObjectName(QStringLiteral("EvalGrpBox"));
    auto* g2 = new QGridLayout(EvalGrpBox);
    SideEffects = new QCheckBox(QStringLiteral("Allow &side effects"), EvalGrpBox);
    SideEffects->setObjectName(QStringLiteral("SideEffects"));
    TimeOutEvalLbl = label(EvalGrpBox, "TimeOutEvalLbl", QStringLiteral("Evaluation Time&Out:"));
    EvalTrackBar = trackBar(EvalGrpBox, "EvalTrackBar", 1, 9);
    TimeOutEvalLbl->setBuddy(EvalTrackBar);
    EvalMinLbl = label(EvalGrpBox, "EvalMinLbl", QStringLiteral("1 sec"));
    EvalMaxLbl = label(EvalGrpBox, "EvalMaxLbl", QStringLiteral("5 sec"));
    g2->addWidget(SideEffects, 0, 0, 1, 3);
    g2->addWidget(TimeOutEvalLbl, 1, 0);
    g2->addWidget(EvalTrackBar, 1, 1, 1, 2);
    g2->addWidget(EvalMinLbl, 2, 1, Qt::AlignLeft);
    g2->addWidget(EvalMaxLbl, 2, 2, Qt::AlignRight);
    layout->addWidget(EvalGrpBox);

    DebuggingGrpBox = new QGroupBox(QStringLiteral("Debugging"), this);
    DebuggingGrpBox->setObjectName(QStringLiteral("DebuggingGrpBox"));
    auto* g3 = new QVBoxLayout(DebuggingGrpBox);
    AutoBreak = new QCheckBox(QStringLiteral("&AutoBreak as default"), DebuggingGrpBox);
    AutoBreak->setObjectName(QStringLiteral("AutoBreak"));
    g3->addWidget(AutoBreak);
    layout->addWidget(DebuggingGrpBox);
    layout->addStretch();

    // Read after every widget exists, because the setters below need them.
    const TDebuggerEnvOptions& o = DebuggerOptions();
    ToolTips->setChecked(o.ShowToolTip);
    // The sliders clamp what the mapping gives for values the page itself never writes.
    ToolTrackBar->setValue(o.ToolTipDelay / 250 - 2);
    SideEffects->setChecked(o.AllowSideEffects);
    // For example, a stored 3000 ms gives 3000 / 500 - 1 = 5, and Apply turns 5 back into 5 * 500
    // + 500 = 3000.
    EvalTrackBar->setValue(o.EvaluateTimeOut / 500 - 1);
    AutoBreak->setChecked(o.AutoBreak);
    // Called once by hand so the delay row's enabled state matches the loaded check box; the
    // connection below only reacts to later toggles.
    ToolTipsClick();
    connect(ToolTips, &QCheckBox::toggled, this, &TDebuggerOptForm::ToolTipsClick);
}

void TDebuggerOptForm::ToolTipsClick()
{
    const bool on = ToolTips->isChecked();
    // The delay controls only mean something while tooltip evaluation is on.
    for (QWidget* w : {static_cast<QWidget*>(DelayLbl), static_cast<QWidget*>(ToolTrackBar),
                       static_cast<QWidget*>(ToolMinLbl), static_cast<QWidget*>(ToolMaxLbl)})
        w->setEnabled(on);
}

void TDebuggerOptForm::Apply()
{
    TDebuggerEnvOptions& o = DebuggerOptions();
    o.ShowToolTip = ToolTips->isChecked();
    // Inverse of the load mapping: slider 0 gives 500 ms, 2 gives 1000, 4 gives 1500, matching the
    // 0.5 and 1.5 sec labels.
    o.ToolTipDelay = ToolTrackBar->value() * 250 + 500;
    o.AllowSideEffects = SideEffects->isChecked();
    // Slider 1 gives 1000 ms and 9 gives 5000, matching the 1 sec and 5 sec labels.
    o.EvaluateTimeOut = EvalTrackBar->value() * 500 + 500;
    o.AutoBreak = AutoBreak->isChecked();
    // Called once, after every field is written, so whatever Changed does sees a complete set of
    // options.
    o.Changed();
}

void RegisterDebuggerOptionPage()
{
    // The static flag means a second call does not register a second copy of the page.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterOptionPage(1, QStringLiteral("Debugger"), [](QWidget* parent) { return new TDebuggerOptForm(parent); });
}
