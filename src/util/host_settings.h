#pragma once
// The hosts' own debugging switches in the current user's settings. The debugger's switches
// write them and the script hosts read them through these functions, so both always agree on
// what a stored value means.

#include <QString>

namespace HostSettings {

// The key that holds "Disable Script Debugger" and "DisableScriptDebuggerIE".
QString IEMainKey();
// The key whose "iexplore.exe" integer blocks (1) or allows (0) active content in local files.
QString LocalLockdownKey();

inline constexpr const char* kDisableScriptDebugger = "Disable Script Debugger";
inline constexpr const char* kDisableScriptDebuggerIE = "DisableScriptDebuggerIE";
inline constexpr const char* kLockdownValue = "iexplore.exe";

// True only when the value reads exactly "yes"; a missing key or value is false. A value
// stored as an integer throws ERegistryException.
bool IEMainValueIsYes(const QString& name);
// Writes "yes" or "no" only when the stored value does not already mean the same; anything
// but an exact "yes" (missing included) already means "no".
void WriteIEMainYesNo(const QString& name, bool yes);

// Whether "iexplore.exe" is there; `value` receives it when it is.
bool ReadLocalLockdown(qint32& value);
// Allowed means the value is missing or not 1; writes 0 or 1 only when that meaning changes.
void WriteLocalContentAllowed(bool allowed);

} // namespace HostSettings
