/*
 * Reads and writes two kinds of current-user registry values under the browser's main key: yes/no
 * strings and the local-content lockdown integer. Each writer reads the stored value first and
 * writes only when its meaning differs from the requested one.
 */
#include "util/host_settings.h"

#include "util/registry.h"

namespace HostSettings {

QString IEMainKey()
{
    return QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main");
}

QString LocalLockdownKey()
{
    return IEMainKey() + QStringLiteral("\\FeatureControl\\FEATURE_LOCALMACHINE_LOCKDOWN");
}

bool IEMainValueIsYes(const QString& name)
{
    const TRegistryKey key = TRegistryKey::openRead(RegHive::CurrentUser, IEMainKey());
    if (!key.exists() || !key.valueExists(name))
        return false;
    return key.readString(name) == u"yes";
}

void WriteIEMainYesNo(const QString& name, bool yes)
{
    const TRegistryKey key = TRegistryKey::openWrite(RegHive::CurrentUser, IEMainKey());
    // A missing value already means "no", so asking for "no" writes nothing.
    const bool isYes = key.valueExists(name) && key.readString(name) == u"yes";
    if (isYes != yes)
        key.writeString(name, yes ? QStringLiteral("yes") : QStringLiteral("no"));
}

bool ReadLocalLockdown(qint32& value)
{
    const TRegistryKey key = TRegistryKey::openRead(RegHive::CurrentUser, LocalLockdownKey());
    const QString name = QString::fromLatin1(kLockdownValue);
    if (!key.exists() || !key.valueExists(name))
        return false;
    value = key.readInteger(name);
    return true;
}

void WriteLocalContentAllowed(bool allowed)
{
    const TRegistryKey key = TRegistryKey::openWrite(RegHive::CurrentUser, LocalLockdownKey());
    const QString name = QString::fromLatin1(kLockdownValue);
    // A missing value, or any value other than 1, means allowed; a stored 2 therefore stays 2 when
    // allowed is requested.
    const bool isAllowed = !key.valueExists(name) || key.readInteger(name) != 1;
    if (isAllowed != allowed)
        key.writeInteger(name, allowed ? 0 : 1);
}

} // namespace HostSettings
