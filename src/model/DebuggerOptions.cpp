/*
 * Keeps the debugger's environment options in one object built on first use and stored under a
 * current-user registry key. DebuggerOptions() constructs it, which applies the defaults through
 * Reset, and then calls Load, which overlays each stored value on its own and finally notifies the
 * listeners through Changed. SaveDebuggerOptions writes only when that object was ever built, so a
 * run that never asked for the options leaves the stored values untouched.
 */
#include "model/DebuggerOptions.h"

#include "util/registry.h"
#include "util/trace.h"

#include <memory>

namespace {

// The pointer stays null until DebuggerOptions() builds the object, which is how
// SaveDebuggerOptions tells whether there is anything to write.
std::unique_ptr<TDebuggerEnvOptions>& Instance()
{
    static std::unique_ptr<TDebuggerEnvOptions> options;
    return options;
}

const QString kShowToolTip = QStringLiteral("ShowToolTip");
const QString kToolTipDelay = QStringLiteral("ToolTipDelay");
const QString kAllowSideEffects = QStringLiteral("AllowSideEffects");
const QString kEvaluateTimeOut = QStringLiteral("EvaluateTimeOut");
const QString kAutoBreak = QStringLiteral("AutoBreak");

// Each value is read on its own so that one damaged value leaves the others readable.
template <typename T, typename Reader>
void ReadValue(const TRegistryKey& key, const QString& name, T& field, Reader read)
{
    try {
        // A missing value, or one not stored as an integer, leaves the field at its current value
        // (after construction, the Reset default).
        if (key.valueExists(name) && key.valueType(name) == RegValueType::Integer)
            field = read(name);
    } catch (const std::exception& e) {
        // The value name goes to the trace, and the following values are still read.
        TraceException(QStringLiteral("TDebuggerEnvOptions"), QStringLiteral("Load"), name, e);
    }
}

}  // namespace

TDebuggerEnvOptions::TDebuggerEnvOptions()
{
    Reset();
}

void TDebuggerEnvOptions::Reset()
{
    ShowToolTip = true;
    ToolTipDelay = 500;
    AllowSideEffects = true;
    EvaluateTimeOut = 4000;
    AutoBreak = false;
}

QString TDebuggerEnvOptions::RegistryKey()
{
    return OrvalRegistryRoot() + QStringLiteral("\\Options\\Debugger");
}

void TDebuggerEnvOptions::Load()
{
    try {
        // A missing key only skips the reads; a failure to open the key ends up in the outer
        // catch.
        const TRegistryKey key = TRegistryKey::openRead(RegHive::CurrentUser, RegistryKey());
        if (key.exists()) {
            auto readBool = [&](const QString& n) { return key.readBool(n); };
            auto readInt = [&](const QString& n) { return int(key.readInteger(n)); };
            ReadValue(key, kShowToolTip, ShowToolTip, readBool);
            ReadValue(key, kToolTipDelay, ToolTipDelay, readInt);
            ReadValue(key, kAllowSideEffects, AllowSideEffects, readBool);
            ReadValue(key, kEvaluateTimeOut, EvaluateTimeOut, readInt);
            ReadValue(key, kAutoBreak, AutoBreak, readBool);
        }
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TDebuggerEnvOptions"), QStringLiteral("Load"), QString(), e);
    }
    // Runs after every Load, even when nothing was read, so listeners always hear about a load.
    Changed();
}

bool TDebuggerEnvOptions::Save() const
{
    try {
        const TRegistryKey key = TRegistryKey::openWrite(RegHive::CurrentUser, RegistryKey());
        key.writeBool(kShowToolTip, ShowToolTip);
        key.writeInteger(kToolTipDelay, ToolTipDelay);
        key.writeBool(kAllowSideEffects, AllowSideEffects);
        key.writeInteger(kEvaluateTimeOut, EvaluateTimeOut);
        key.writeBool(kAutoBreak, AutoBreak);
        // A write that throws skips the remaining writes, but the values written before it stay
        // stored.
        return true;
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TDebuggerEnvOptions"), QStringLiteral("Save"), QString(), e);
        return false;
    }
}

void TDebuggerEnvOptions::Changed()
{
    m_listeners.Notify(this);
}

TDebuggerEnvOptions& DebuggerOptions()
{
    auto& options = Instance();
    if (!options) {
        options = std::make_unique<TDebuggerEnvOptions>();
        options->Load();
    }
    return *options;
}

void SaveDebuggerOptions()
{
    if (Instance())
        Instance()->Save();
}
