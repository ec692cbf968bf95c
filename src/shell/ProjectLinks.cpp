/*
 * Resolves the project, support and update addresses from values compiled into the build; a
 * non-empty per-user setting under ProjectLinksKey replaces each one.
 */
#include "shell/ProjectLinks.h"

#include "util/registry.h"

#include <QDir>

#ifndef ORVALER_PROJECT_URL
#error "the build names the project address (ORVALER_PROJECT_URL)"
#endif

namespace {
// The value is trimmed, so a setting of only spaces counts as unset and the build's value is used.
QString setting(const char* name)
{
    return TRegistry::readString(RegHive::CurrentUser, ProjectLinksKey(), QString::fromLatin1(name)).trimmed();
}

QUrl toUrl(const QString& text)
{
    // A setting may hold a plain path; that is a file of this machine.
    if (text.startsWith(u'/'))
        return QUrl::fromLocalFile(QDir::cleanPath(text));
    return QUrl::fromUserInput(text);
}
} // namespace

QString ProjectLinksKey()
{
    return OrvalRegistryRoot() + QStringLiteral("\\Options\\Update");
}

QUrl ProjectAddress()
{
    const QString configured = setting("ProjectAddress");
    return toUrl(configured.isEmpty() ? QStringLiteral(ORVALER_PROJECT_URL) : configured);
}

QString SupportAddress()
{
    const QString configured = setting("SupportAddress");
    return configured.isEmpty() ? QStringLiteral(ORVALER_SUPPORT_ADDRESS) : configured;
}

QUrl UpdateAddress()
{
    const QString configured = setting("UpdateAddress");
    if (!configured.isEmpty())
        return toUrl(configured);
    QUrl base = ProjectAddress();
    // Without the slash, resolved() would replace the last path segment: a base path "/orvaler"
    // would give "/update.json" instead of "/orvaler/update.json".
    if (!base.path().endsWith(u'/'))
        base.setPath(base.path() + u'/');
    return base.resolved(QUrl(QStringLiteral("update.json")));
}

QString ProgramVersion()
{
    return QStringLiteral(ORVALER_VERSION);
}
