/*
 * Shows each debugger source of SourceManager as a tab page that holds the source's own editor
 * frame. Pages are added, shown and removed only in HandleSourceNotification, and the code treats
 * a tab's index as the same source's index in SourceManager's list. Switching tabs makes that
 * source the manager's active source, and closing a tab asks the manager to close the source. In a
 * break, editor hints and whole-value requests evaluate expressions through SourceManager. Closing
 * the window closes all sources, unless the window closes itself because its last page is gone.
 */
#include "ui/windows/frmViewScripts.h"

#include "engine/CustomUnit.h"
#include "engine/EvalResult.h"
#include "model/DebuggerOptions.h"
#include "ui/editor/syntaxmemo.h"
#include "ui/syntax/syntanalysis.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/framesourceeditor.h"
#include "util/displaytext.h"
#include "util/trace.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
QString pageCaption(const QString& name)
{
    const int slash = int(name.lastIndexOf(u'\\'));
    if (slash >= 0)
        return name.mid(slash + 1);
    // Paths of this platform are shown by their file part as well.
    const int fwd = int(name.lastIndexOf(u'/'));
    if (fwd >= 0 && !name.contains(QStringLiteral("://")))
        return name.mid(fwd + 1);
    return name;
}
} // namespace

TfrmViewScripts::TfrmViewScripts(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmViewScripts"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SrcEditPageControl = new QTabWidget(this);
    SrcEditPageControl->setObjectName(QStringLiteral("SrcEditPageControl"));
    SrcEditPageControl->setDocumentMode(true);
    // Closable tabs emit tabCloseRequested, which is handled below.
    SrcEditPageControl->setTabsClosable(true);
    SrcEditPageControl->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(SrcEditPageControl);

    PopupMenu1 = new QMenu(this);
    HideSource = PopupMenu1->addAction(QStringLiteral("Close Page"));
    HideSource->setObjectName(QStringLiteral("HideSource"));
    PopupMenu1->addSeparator();
    CopyFullFileName1 = PopupMenu1->addAction(QStringLiteral("Copy Full Filename"));
    CopyFullFileName1->setObjectName(QStringLiteral("CopyFullFileName1"));
    connect(HideSource, &QAction::triggered, this, &TfrmViewScripts::HideSourceClick);
    connect(CopyFullFileName1, &QAction::triggered, this, &TfrmViewScripts::CopyFullFileName1Click);
    connect(SrcEditPageControl, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(SrcEditPageControl->mapToGlobal(pos)); });
    // The page goes away through the source manager's notification, never by itself.
    connect(SrcEditPageControl, &QTabWidget::tabCloseRequested, this, [this](int index) {
        // The tab is made current first so that SyncActiveSource makes its source active.
        // HideSourceClick closes the manager's active source.
        SrcEditPageControl->setCurrentIndex(index);
        HideSourceClick();
    });
    // Tab changes made by the user go to the manager. The notification handlers block this signal
    // while they change tabs themselves.
    connect(SrcEditPageControl, &QTabWidget::currentChanged, this, [this] { SyncActiveSource(); });

    if (SourceManager) {
        SourceManager->AddListener<&TfrmViewScripts::HandleSourceNotification>(this);
        listening_ = true;
        // The listener lets DebuggerOptionsChanged pass a new hint delay to open editors.
        DebuggerOptions().Listeners().AddListener<&TfrmViewScripts::DebuggerOptionsChanged>(this);
        // Sources opened before the window existed (a break that only asked to show its unit)
        // get their pages now, so the window always mirrors the source list.
        for (int i = 0; i < SourceManager->SourceCount(); ++i)
            HandleSourceNotification(SourceManager, SourceManager->Sources(i), seSourceAdded);
        // The active source is shown after all pages exist, so seShowSource finds its tab.
        if (TDebuggerSource* active = SourceManager->ActiveSource())
            HandleSourceNotification(SourceManager, active, seShowSource);
    }
}

TfrmViewScripts::~TfrmViewScripts()
{
    if (listening_ && SourceManager) {
        SourceManager->RemoveListener<&TfrmViewScripts::HandleSourceNotification>(this);
        DebuggerOptions().Listeners().RemoveListener<&TfrmViewScripts::DebuggerOptionsChanged>(this);
    }
    // Editor widgets belong to their sources; take them off the pages before Qt deletes them.
    for (int i = SrcEditPageControl->count() - 1; i >= 0; --i) {
        // Direct children of a page, which include the editor frames, are unparented so that Qt's
        // deletion of the pages spares them.
        QWidget* page = SrcEditPageControl->widget(i);
        for (QWidget* child : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            child->setParent(nullptr);
    }
}

void TfrmViewScripts::HandleSourceNotification(TSourceManager* manager, TDebuggerSource* source, TSourceEvent event)
{
    switch (event) {
    case seSourceAdded: {
        // The window title follows the most recently added source.
        setWindowTitle(source->Name());
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
        // A source without a frame gets an empty page, so the tab indexes still line up with the
        // manager's list.
        if (TECSyntaxMemoFrame* frame = TFrameSourceEditor::FrameOf(source->Frame())) {
            // typing into the source never turns its tab into "Untitled"
            frame->TitleName = pageCaption(source->Name());
            l->addWidget(frame);
            // Hints go through ScriptTextGetTokenHint for this frame.
            frame->SetTokenHintHandler([frame](int token) { return ScriptTextGetTokenHint(frame, token); });
            // Whole values can be fetched only in a break and while no other evaluation runs.
            // EvaluateWholeValue works them out.
            frame->SetValueHandler([] { return SourceManager && SourceManager->InBreak() && !SourceManager->Evaluating(); },
                                   &TfrmViewScripts::EvaluateWholeValue);
            // Starting delay only. Later changes arrive through DebuggerOptionsChanged.
            frame->ScriptText->SetHintDelay(DebuggerOptions().ToolTipDelay);
        }
        // Blocked so that addTab making a tab current does not run SyncActiveSource and change the
        // manager's active source.
        const QSignalBlocker block(SrcEditPageControl);
        SrcEditPageControl->addTab(page, pageCaption(source->Name()));
        break;
    }
    case seShowSource: {
        const int index = manager->IndexOfSource(source);
        if (index >= 0 && index < SrcEditPageControl->count()) {
            // The manager chose the source, so it is not told again through currentChanged.
            const QSignalBlocker block(SrcEditPageControl);
            SrcEditPageControl->setCurrentIndex(index);
        }
        show();
        // A minimized top-level window is restored so that the source shown is visible.
        if (QWidget* top = window(); top && top->isMinimized())
            top->showNormal();
        break;
    }
    case seSourceClosing: {
        const int index = manager->IndexOfSource(source);
        if (index < 0 || index >= SrcEditPageControl->count())
            break;
        QWidget* page = SrcEditPageControl->widget(index);
        // The editor belongs to the source, so it is taken out before its page is deleted.
        if (QWidget* editor = TFrameSourceEditor::FrameOf(source->Frame()))
            editor->setParent(nullptr);
        {
            const QSignalBlocker block(SrcEditPageControl);
            SrcEditPageControl->removeTab(index);
            delete page;
            if (SrcEditPageControl->count() > 0)
                SrcEditPageControl->setCurrentIndex(index > 0 ? index - 1 : 0);
        }
        if (SrcEditPageControl->count() == 0) {
            // Set around close() so that closeEvent does not call CloseAll while the sources are
            // already closing.
            closingBecauseEmpty_ = true;
            close();
            closingBecauseEmpty_ = false;
        }
        break;
    }
    case seSourceClosed:
        SyncActiveSource();
        break;
    default:
        break;
    }
}

void TfrmViewScripts::SyncActiveSource()
{
    if (!SourceManager)
        return;
    const int index = SrcEditPageControl->currentIndex();
    // The tab index doubles as the source index, so it must fall inside the manager's list.
    if (index < 0 || SourceManager->SourceCount() == 0 || index >= SourceManager->SourceCount())
        return;
    TDebuggerSource* source = SourceManager->Sources(index);
    setWindowTitle(source->Name());
    SourceManager->SetActiveSource(source);
}

void TfrmViewScripts::ViewScript(TCustomUnit* unit)
{
    if (!SourceManager)
        return;
    SourceManager->ShowUnit(unit);
    show();
    try {
        // Focus goes to the editor of the current page after showing it. A failure is traced and
        // not raised.
        if (QWidget* w = ActiveScriptTextWidget())
            w->setFocus();
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TfrmViewScripts.ViewScript ActiveScriptTextFrame.ScriptText.SetFocus"), e);
    }
}

ISourceEditor* TfrmViewScripts::ActiveScriptTextFrame() const
{
    if (!SourceManager)
        return nullptr;
    const int index = SrcEditPageControl->currentIndex();
    // No current tab, or one past the manager's list, gives nullptr.
    if (index < 0 || index >= SourceManager->SourceCount())
        return nullptr;
    return SourceManager->Sources(index)->Frame();
}

QWidget* TfrmViewScripts::ActiveScriptTextWidget() const
{
    return TFrameSourceEditor::FrameOf(ActiveScriptTextFrame());
}

void TfrmViewScripts::CloseAll()
{
    if (SourceManager)
        SourceManager->CloseAllSources();
}

void TfrmViewScripts::HideSourceClick()
{
    if (SourceManager && SourceManager->ActiveSource())
        SourceManager->CloseSource(SourceManager->ActiveSource());
}

void TfrmViewScripts::CopyFullFileName1Click()
{
    if (!SourceManager || !SourceManager->ActiveSource())
        return;
    // A source without a unit copies nothing.
    if (TCustomUnit* unit = SourceManager->ActiveSource()->UnitHandle())
        QApplication::clipboard()->setText(unit->FileName());
}

void TfrmViewScripts::closeEvent(QCloseEvent* event)
{
    // A close by the user closes every source.
    if (!closingBecauseEmpty_)
        CloseAll();
    QWidget::closeEvent(event);
}

void TfrmViewScripts::DebuggerOptionsChanged(TDebuggerEnvOptions* options)
{
    // A new delay applies to the editors that are open now, not only to the next ones.
    for (int i = 0; i < SrcEditPageControl->count(); ++i)
        for (TECSyntaxMemoFrame* frame : SrcEditPageControl->widget(i)->findChildren<TECSyntaxMemoFrame*>())
            frame->ScriptText->SetHintDelay(options->ToolTipDelay);
}

QString TfrmViewScripts::ScriptTextGetTokenHint(TECSyntaxMemoFrame* frame, int tokenIndex)
{
    if (!DebuggerOptions().ShowToolTip)
        return QString();
    // one evaluation at a time: the mouse resting again while a hint evaluates waits for it
    if (!SourceManager || !SourceManager->InBreak() || SourceManager->Evaluating() || !frame || tokenIndex < 0)
        return QString();
    const TSyntAnalysis& analysis = frame->ScriptText->Analysis();
    if (tokenIndex >= analysis.Count())
        return QString();
    // Only script tokens have values: markup and style sheets inside a page do not.
    const TSyntAnalyzer* analyzer = analysis.AnalyzerAt(analysis.Token(tokenIndex).EndPos);
    const QString extensions = analyzer ? analyzer->Extensions() : QString();
    if (extensions != u"js" && extensions != u"vb vbs" && extensions != u"asp")
        return QString();
    // Selected text takes precedence over the expression built around the token.
    const QString expression = frame->ScriptText->hasSelectedText() ? frame->ScriptText->selectedText()
                                                                    : frame->BuildExpression(tokenIndex);
    QString value;
    // the evaluation runs the event loop, where the source and its frame may be closed
    const QPointer<TECSyntaxMemoFrame> alive(frame);
    const QString hint = EvaluateHintText(expression, &value);
    if (!alive)
        return QString();
    // The frame keeps the full value only when there is a hint.
    if (!hint.isEmpty())
        frame->SetHintValue(value);
    return hint;
}

QString TfrmViewScripts::EvaluateHintText(const QString& expression, QString* value)
{
    if (!SourceManager || !SourceManager->InBreak() || expression.trimmed().isEmpty())
        return QString();
    IkyEvalResultPtr result;
    const TDebuggerEnvOptions& o = DebuggerOptions();
    // Evaluate's return value is not checked here. Whatever result it leaves is formatted.
    SourceManager->Evaluate(expression, o.EvaluateTimeOut, result, o.AllowSideEffects);
    const QString whole = FormatResultText(result.get());
    // The caller receives the full text, while the hint returned below is cut for display.
    if (value)
        *value = whole;
    // A huge value would make a hint as wide as the value and freeze the window drawing it.
    return CutForDisplay(expression + QStringLiteral("=") + whole);
}

std::optional<QString> TfrmViewScripts::EvaluateWholeValue(const QString& expression)
{
    // one evaluation at a time, as for hints
    if (!SourceManager || !SourceManager->InBreak() || SourceManager->Evaluating() || expression.trimmed().isEmpty())
        return std::nullopt;
    IkyEvalResultPtr result;
    const TDebuggerEnvOptions& o = DebuggerOptions();
    // a time-out or a lost host copies nothing rather than a part or an error text
    if (!SourceManager->Evaluate(expression, o.EvaluateTimeOut, result, o.AllowSideEffects) || !result)
        return std::nullopt;
    // a host that went away meanwhile leaves the reason in place of the value
    if (!SourceManager->InBreak())
        return std::nullopt;
    // The value is returned uncut, unlike the hint text.
    return FormatResultText(result.get());
}
