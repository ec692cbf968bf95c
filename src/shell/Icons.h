#pragma once
// The images of the commands and the program's own icon. Command images come from the
// freedesktop icon theme the program ships with (Breeze: it has a full set of debugger
// actions and is drawn as SVG, so it stays sharp at any scale); a name the installed theme
// lacks falls back to the style's built-in image.

#include <QIcon>
#include <QString>
#include <QStringList>

class QStyle;
class QWidget;
class TECSyntaxMemoFrame;

// The theme this program draws its commands with.
inline constexpr const char* kCommandIconTheme = "breeze";

// Points the icon loader at the system's icon folders and selects the command theme, so the
// images do not depend on the desktop session the program runs in (or on there being one).
// Returns false when the theme is not installed; fallbacks are used then.
bool UseCommandIconTheme();

// The theme names tried for a command, best first; empty for a command without an image.
QStringList CommandIconNames(const QString& commandName);

// The image of a command: the first theme name the theme has, otherwise the style's image.
// Null for a command without an image.
QIcon CommandIcon(const QString& commandName, const QStyle* style);

// Gives every command of the window that has an image its icon.
void ApplyCommandIcons(QWidget* window);

// Gives the items of a source editor's context menu the images of the commands they stand
// for (Copy, Cut, ..., Breakpoint Properties).
void ApplyEditorMenuIcons(TECSyntaxMemoFrame* frame);

// Makes the shell's built-in files (icons, the manual) readable; cheap after the first call.
void InitShellResources();

// The program's icon: the drawn SVG, or its rendered PNG where SVG cannot be read.
QIcon ApplicationIcon();
