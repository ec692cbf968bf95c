/*
 * Maps the SpecialFolders names to folders on this system. specialFolder looks the name up in a
 * fixed table without regard to case and calls that entry's path function. The path is worked out
 * again on each call, from the environment and the user-dirs.dirs file, so later changes to either
 * show up. specialFolderNames gives the table's names in table order, and an unknown name gives an
 * empty string.
 */
#include "script/hostobjects/specialfolders.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace orval::script::host {

namespace {

QString home()
{
    return QDir::homePath();
}

// Uses the variable only when it is set and absolute. For example, XDG_DATA_HOME="data" is ignored
// and gives the home folder plus "/.local/share", while "/srv/x/" is cleaned to "/srv/x".
QString xdgHome(const char* variable, const char* fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // The base directory specification ignores relative values.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return home() + QLatin1Char('/') + QLatin1String(fallback);
}

// XDG_<KEY>_DIR from user-dirs.dirs: "$HOME/..." or an absolute path, in double quotes.
QString userDir(const char* key, const char* fallback)
{
    // The file is opened and read again on every call. A missing or unreadable file falls through
    // to the default below.
    QFile file(xdgHome("XDG_CONFIG_HOME", ".config") + QStringLiteral("/user-dirs.dirs"));
    if (file.open(QIODevice::ReadOnly)) {
        const QString wanted = QStringLiteral("XDG_%1_DIR").arg(QLatin1String(key));
        // Captures the variable name and the text between the outer quotes. Comment lines and
        // lines without quotes do not match and are skipped.
        static const QRegularExpression line(QStringLiteral("^\\s*(\\w+)\\s*=\\s*\"(.*)\"\\s*$"));
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const auto m = line.match(QString::fromUtf8(raw));
            if (!m.hasMatch() || m.captured(1) != wanted)
                continue;
            QString value = m.captured(2);
            // Only escaped double quotes are unescaped; other backslashes stay as written.
            value.replace(QLatin1String("\\\""), QLatin1String("\""));
            // "$HOME/Desktop" becomes the home path followed by "/Desktop", because mid(5) drops
            // the five characters of "$HOME".
            if (value.startsWith(QLatin1String("$HOME")))
                value = home() + value.mid(5);
            else if (!value.startsWith(QLatin1Char('/')))
                continue;
            return QDir::cleanPath(value);
        }
    }
    // Reached when no line for the key gives a usable value.
    return home() + QLatin1Char('/') + QLatin1String(fallback);
}

// Captureless lambdas convert to the plain function pointer in path.
struct Entry {
    const char* name;
    QString (*path)();
};

// The order here is the order specialFolderNames returns. Programs and StartMenu, and their
// AllUsers forms, share one folder.
const Entry kEntries[] = {
    {"Desktop", [] { return userDir("DESKTOP", "Desktop"); }},
    {"MyDocuments", [] { return userDir("DOCUMENTS", "Documents"); }},
    {"Templates", [] { return userDir("TEMPLATES", "Templates"); }},
    {"Programs", [] { return xdgHome("XDG_DATA_HOME", ".local/share") + QStringLiteral("/applications"); }},
    {"StartMenu", [] { return xdgHome("XDG_DATA_HOME", ".local/share") + QStringLiteral("/applications"); }},
    {"Startup", [] { return xdgHome("XDG_CONFIG_HOME", ".config") + QStringLiteral("/autostart"); }},
    {"Fonts", [] { return xdgHome("XDG_DATA_HOME", ".local/share") + QStringLiteral("/fonts"); }},
    {"AllUsersPrograms", [] { return QStringLiteral("/usr/share/applications"); }},
    {"AllUsersStartMenu", [] { return QStringLiteral("/usr/share/applications"); }},
    {"AllUsersStartup", [] { return QStringLiteral("/etc/xdg/autostart"); }},
};

} // namespace

QString specialFolder(const QString& name)
{
    // The first entry whose name matches wins, so "desktop" finds "Desktop".
    for (const Entry& e : kEntries)
        if (name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            return e.path();
    return QString();
}

QStringList specialFolderNames()
{
    QStringList out;
    for (const Entry& e : kEntries)
        out << QString::fromLatin1(e.name);
    return out;
}

} // namespace orval::script::host
