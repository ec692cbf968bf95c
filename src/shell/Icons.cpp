/*
 * Maps command names, which are action objectNames, to theme icon names plus a style pixmap to
 * fall back on. It applies those images to a window's actions and to a source editor's context
 * menu. UseCommandIconTheme points the icon loader at the system folders and selects the command
 * theme, and ApplyCommandIcons runs it once per process on its first call. The shell's built-in
 * resources are registered lazily by InitShellResources, which ApplicationIcon and the help viewer
 * call before reading from them.
 */
#include "shell/Icons.h"

#include "ui/editor/ecsyntaxmemoframe.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QStyle>
#include <QWidget>

namespace {

// One command's image: theme names tried in order, and a style pixmap used when the theme has none
// of them.
struct TCommandImage {
    QStringList names; // theme names, best first
    QStyle::StandardPixmap fallback;
};

// SP_CustomBase marks an entry with no style fallback. CommandIcon then returns a null icon when
// the theme lacks every name.
constexpr auto kNoPixmap = QStyle::SP_CustomBase;

const QHash<QString, TCommandImage>& CommandImages()
{
    using S = QStyle;
    // Keys must equal the objectName of the action they decorate. An action whose name is missing
    // here keeps its icon. The table is built on first use and then shared.
    static const QHash<QString, TCommandImage> images = {
        // Debug
        {QStringLiteral("Run"), {{"debug-run", "media-playback-start"}, S::SP_MediaPlay}},
        {QStringLiteral("StepOver"), {{"debug-step-over"}, S::SP_ArrowForward}},
        {QStringLiteral("StepInto"), {{"debug-step-into"}, S::SP_ArrowDown}},
        {QStringLiteral("StepOut"), {{"debug-step-out"}, S::SP_ArrowUp}},
        {QStringLiteral("RunToCursor"), {{"debug-run-cursor", "debug-execute-to-cursor"}, S::SP_MediaSeekForward}},
        {QStringLiteral("Evaluate"), {{"code-context", "accessories-calculator"}, S::SP_FileDialogContentsView}},
        {QStringLiteral("ShowExecutionPoint"), {{"go-jump-definition", "go-jump"}, S::SP_ArrowRight}},
        {QStringLiteral("CauseBreak"), {{"media-playback-pause"}, S::SP_MediaPause}},
        {QStringLiteral("StopDebug"), {{"process-stop", "media-playback-stop"}, S::SP_MediaStop}},
        {QStringLiteral("AddSourceBreakPoint"), {{"media-record"}, S::SP_DialogNoButton}},
        {QStringLiteral("AddSourceWatch"), {{"list-add"}, S::SP_FileDialogNewFolder}},
        {QStringLiteral("AutoBreak"), {{"tools-report-bug"}, kNoPixmap}},
        {QStringLiteral("ToggleBreakPointAction"), {{"media-record"}, S::SP_DialogNoButton}},
        // Debug windows
        {QStringLiteral("RunningScripts"), {{"view-process-all", "system-run"}, S::SP_ComputerIcon}},
        {QStringLiteral("CodeExplorerAction"), {{"view-list-tree"}, S::SP_FileDialogListView}},
        {QStringLiteral("ViewBreakPoints"), {{"media-record"}, S::SP_DialogNoButton}},
        {QStringLiteral("CallStack"), {{"code-function", "view-list-details"}, S::SP_FileDialogDetailedView}},
        {QStringLiteral("CommandWindowAction"), {{"utilities-terminal", "dialog-scripts"}, S::SP_TitleBarMenuButton}},
        {QStringLiteral("ViewWatches"), {{"view-visible"}, S::SP_FileDialogInfoView}},
        {QStringLiteral("LocalVariablesAction"), {{"code-variable"}, S::SP_DirIcon}},
        // File
        {QStringLiteral("OpenURLAction"), {{"document-open-remote"}, S::SP_DriveNetIcon}},
        {QStringLiteral("OpenAndRunAction"), {{"document-open"}, S::SP_DialogOpenButton}},
        {QStringLiteral("OpenInNodeAction"), {{"system-run"}, S::SP_DialogOpenButton}},
        {QStringLiteral("SaveAction"), {{"document-save"}, S::SP_DialogSaveButton}},
        {QStringLiteral("SaveAsAction"), {{"document-save-as"}, S::SP_DialogSaveButton}},
        {QStringLiteral("CloseAction"), {{"document-close"}, S::SP_DialogCloseButton}},
        {QStringLiteral("ecExportToRtf"), {{"document-export"}, kNoPixmap}},
        {QStringLiteral("ecPageSetup"), {{"document-properties"}, kNoPixmap}},
        {QStringLiteral("PrintSetupAction"), {{"printer", "document-print"}, kNoPixmap}},
        {QStringLiteral("ecPreview"), {{"document-print-preview"}, kNoPixmap}},
        {QStringLiteral("ecPrint"), {{"document-print"}, kNoPixmap}},
        {QStringLiteral("ExitAction"), {{"application-exit"}, S::SP_DialogCloseButton}},
        // Edit
        {QStringLiteral("ecUndo"), {{"edit-undo"}, S::SP_ArrowBack}},
        {QStringLiteral("ecRedo"), {{"edit-redo"}, S::SP_ArrowForward}},
        {QStringLiteral("ecCopy"), {{"edit-copy"}, kNoPixmap}},
        {QStringLiteral("ecCut"), {{"edit-cut"}, kNoPixmap}},
        {QStringLiteral("ecPaste"), {{"edit-paste"}, kNoPixmap}},
        {QStringLiteral("ecClear"), {{"edit-clear", "edit-delete"}, S::SP_LineEditClearButton}},
        {QStringLiteral("ecSelectAll"), {{"edit-select-all"}, kNoPixmap}},
        {QStringLiteral("ecIndent"), {{"format-indent-more"}, kNoPixmap}},
        {QStringLiteral("ecUnindent"), {{"format-indent-less"}, kNoPixmap}},
        {QStringLiteral("ecSortAscending"), {{"view-sort-ascending"}, kNoPixmap}},
        {QStringLiteral("ecSortDescending"), {{"view-sort-descending"}, kNoPixmap}},
        {QStringLiteral("ecCommentLines"), {{"edit-comment"}, kNoPixmap}},
        {QStringLiteral("ecUncommentLines"), {{"delete-comment"}, kNoPixmap}},
        {QStringLiteral("ecMatchBracket"), {{"brackets", "format-text-code"}, kNoPixmap}},
        // Search
        {QStringLiteral("ecFind"), {{"edit-find"}, S::SP_FileDialogContentsView}},
        {QStringLiteral("ecSearchAgain"), {{"go-down-search", "go-down"}, S::SP_ArrowDown}},
        {QStringLiteral("ecSearchPrior"), {{"go-up-search", "go-up"}, S::SP_ArrowUp}},
        {QStringLiteral("ecReplace"), {{"edit-find-replace"}, kNoPixmap}},
        {QStringLiteral("ecFindCurrentWordNext"), {{"go-down-search", "go-down"}, S::SP_ArrowDown}},
        {QStringLiteral("ecFindCurrentWordPrior"), {{"go-up-search", "go-up"}, S::SP_ArrowUp}},
        {QStringLiteral("ecGotoLine"), {{"go-jump"}, S::SP_ArrowRight}},
        // View
        {QStringLiteral("ecShowNonPrinted"), {{"format-text-symbol"}, kNoPixmap}},
        {QStringLiteral("ecWordWrap"), {{"text-wrap"}, kNoPixmap}},
        {QStringLiteral("ecFullExpand"), {{"expand-all"}, kNoPixmap}},
        {QStringLiteral("ecFullCollapse"), {{"collapse-all"}, kNoPixmap}},
        {QStringLiteral("SaveDeskTopAction"), {{"document-save-all", "window-duplicate"}, S::SP_DialogSaveButton}},
        {QStringLiteral("DeleteDeskTopAction"), {{"edit-delete"}, S::SP_TrashIcon}},
        // Options and help
        {QStringLiteral("EnvironmentOptions"), {{"configure"}, kNoPixmap}},
        {QStringLiteral("EditorOptionsAction"), {{"settings-configure", "configure"}, kNoPixmap}},
        {QStringLiteral("HelpAction"), {{"help-contents"}, S::SP_DialogHelpButton}},
        {QStringLiteral("CheckUpdateAction"), {{"system-software-update", "view-refresh"}, S::SP_BrowserReload}},
        {QStringLiteral("About"), {{"help-about"}, S::SP_MessageBoxInformation}},
        // Items of the source editor's context menu
        {QStringLiteral("BreakpointPropertiesAction"), {{"document-properties"}, kNoPixmap}},
    };
    return images;
}

QStringList IconSearchPaths()
{
    // Starts from Qt's current search paths. The add lambda skips empty and already listed
    // folders, so calling this again does not grow the list.
    QStringList paths = QIcon::themeSearchPaths();
    auto add = [&paths](const QString& dir) {
        if (!dir.isEmpty() && !paths.contains(dir))
            paths << dir;
    };
    // A copy installed beside the program comes first, then the user's and the system's.
    add(QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/icons")));
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        add(QDir::cleanPath(data + QStringLiteral("/icons")));
    add(QStringLiteral("/usr/local/share/icons"));
    add(QStringLiteral("/usr/share/icons"));
    return paths;
}

} // namespace

// The shell is a static library: its resources (icons, manual) are linked in only when
// something asks for them by name.
static void initShellResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this file-level static
    // function.
    Q_INIT_RESOURCE(shell);
}

void InitShellResources()
{
    // A function-local static runs the registration once, even with concurrent first calls; later
    // calls only read the flag.
    static const bool done = [] {
        initShellResources();
        return true;
    }();
    (void)done;
}

bool UseCommandIconTheme()
{
    const QStringList paths = IconSearchPaths();
    QIcon::setThemeSearchPaths(paths);
    // hicolor is consulted for names the selected theme does not have.
    QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
    const QString theme = QString::fromLatin1(kCommandIconTheme);
    for (const QString& dir : paths)
        if (QFileInfo::exists(dir + u'/' + theme + QStringLiteral("/index.theme"))) {
            // The name is set only when it differs from the current one.
            if (QIcon::themeName() != theme)
                QIcon::setThemeName(theme);
            return true;
        }
    // On false the current theme name is left as it was.
    return false;
}

QStringList CommandIconNames(const QString& commandName)
{
    const auto it = CommandImages().constFind(commandName);
    return it == CommandImages().constEnd() ? QStringList() : it->names;
}

QIcon CommandIcon(const QString& commandName, const QStyle* style)
{
    const auto it = CommandImages().constFind(commandName);
    if (it == CommandImages().constEnd())
        return {};
    // Example: for Run, with neither debug-run nor media-playback-start in the theme, the style's
    // SP_MediaPlay is returned. For ecCopy without edit-copy, the result is null.
    for (const QString& name : it->names)
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    // A null style skips the fallback.
    if (it->fallback != kNoPixmap && style)
        return style->standardIcon(it->fallback);
    return {};
}

void ApplyCommandIcons(QWidget* window)
{
    // The theme is set up on the first call only, and later windows reuse it.
    static const bool themed = UseCommandIconTheme();
    (void)themed;
    // findChildren searches all descendants, so actions owned by helper objects under the window
    // are included.
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->objectName().isEmpty())
            continue;
        const QIcon icon = CommandIcon(action->objectName(), window->style());
        // A null icon leaves any icon the action already has.
        if (!icon.isNull())
            action->setIcon(icon);
    }
}

void ApplyEditorMenuIcons(TECSyntaxMemoFrame* frame)
{
    if (!frame)
        return;
    // Each context-menu item is paired with the command whose image it shares.
    const std::pair<QAction*, const char*> items[] = {
        {frame->ecCopy1, "ecCopy"},       {frame->ecCut1, "ecCut"},
        {frame->ecPaste1, "ecPaste"},     {frame->ecClear1, "ecClear"},
        {frame->ecSelectAll1, "ecSelectAll"}, {frame->ecUndo1, "ecUndo"},
        {frame->ecRedo1, "ecRedo"},       {frame->ecIndent1, "ecIndent"},
        {frame->ecUnindent1, "ecUnindent"}, {frame->BreakpointPropertiesAction, "BreakpointPropertiesAction"},
    };
    // Null items are skipped, and an item that already has an icon keeps it.
    for (auto [item, command] : items)
        if (item && item->icon().isNull())
            item->setIcon(CommandIcon(QString::fromLatin1(command), frame->style()));
}

QIcon ApplicationIcon()
{
    // Resources are registered first so the :/ paths resolve.
    InitShellResources();
    QIcon icon(QStringLiteral(":/orvaler/orvaler.svg"));
    // Without an SVG reader the icon has no sizes and draws nothing.
    if (icon.pixmap(48, 48).isNull()) {
        icon = QIcon();
        for (int size : {16, 32, 48, 256})
            icon.addFile(QStringLiteral(":/orvaler/orvaler-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}
