#pragma once
// The registry layer: the per-user settings store shared by the debugger and the script hosts.
//
// Keys form a tree below two hives (RegHive::CurrentUser, RegHive::ClassesRoot) and are
// named by paths like "Software\PelcoraSoft\OrvalDebugger\1.x\Options" (a leading or doubled
// "\" is ignored). A key holds string values and 32-bit integer values; the value with the
// empty name is the key's default value. Key and value names compare without regard to case
// and keep the spelling they were first written with.
//
// A missing key or value reads as absent: readString/readInteger return the default the
// caller passes. Reading a value of the other type throws ERegistryException.
//
// Everything is stored in one file per user (see registry_store.h for where, the format and
// how concurrent processes are kept from losing each other's writes). Every write goes to
// the file at once. All functions may be called from any thread.
//
// Two ways in:
//   - TRegistryKey, an opened key:
//       TRegistryKey key = TRegistryKey::openWrite(RegHive::CurrentUser, "Software\\X\\Options");
//       key.writeInteger("EvaluateTimeOut", 4000);
//       TRegistryKey r = TRegistryKey::openRead(RegHive::CurrentUser, "Software\\X\\Options");
//       if (r.valueExists("EvaluateTimeOut")) timeout = r.readInteger("EvaluateTimeOut");
//     Key methods throw ERegistryException on failure.
//   - TRegistry, one-call helpers for single values that never throw: reads give the default
//     for a missing value or one of the other type; writes return false when they fail.
//     Failures go to the developer trace.

#include "util/registry_types.h"

#include <QString>
#include <QStringList>

// The program's own settings root below HKEY_CURRENT_USER.
inline QString OrvalRegistryRoot()
{
    return QStringLiteral("Software\\PelcoraSoft\\OrvalDebugger\\1.x");
}

class TRegistryKey {
public:
    // A key that is not open: exists() is false, reads give defaults, writes throw.
    TRegistryKey() = default;

    // Opens a key for reading; never creates it. When the key is missing the result still
    // works: exists() is false and every read gives the default.
    static TRegistryKey openRead(RegHive hive, const QString& path);
    // Opens a key for writing, creating it and any missing parent keys.
    static TRegistryKey openWrite(RegHive hive, const QString& path);

    RegHive hive() const { return m_hive; }
    QString path() const { return m_path; }
    bool isWritable() const { return m_writable; }
    // Whether the key is in the store now (another process may have deleted it).
    bool exists() const;

    bool valueExists(const QString& name) const;
    RegValueType valueType(const QString& name) const;
    QString readString(const QString& name, const QString& defaultValue = QString()) const;
    qint32 readInteger(const QString& name, qint32 defaultValue = 0) const;
    // An integer value; any non-zero number is true.
    bool readBool(const QString& name, bool defaultValue = false) const;

    // Writing to a key that another process deleted meanwhile creates it again.
    void writeString(const QString& name, const QString& value) const;
    void writeInteger(const QString& name, qint32 value) const;
    // Written as the integer 1 or 0.
    void writeBool(const QString& name, bool value) const;
    // Returns whether the value was there.
    bool deleteValue(const QString& name) const;

    QStringList subKeyNames() const;
    QStringList valueNames() const;
    TRegistryKey openSubKeyRead(const QString& name) const;
    TRegistryKey openSubKeyWrite(const QString& name) const;
    // Deletes the subkey with all its own subkeys; returns whether it was there.
    bool deleteSubKey(const QString& name) const;

private:
    friend class TRegistry;
    TRegistryKey(RegHive hive, QString path, bool writable);
    void requireWritable() const;
    QString describe(const QString& name) const;

    RegHive m_hive = RegHive::CurrentUser;
    QString m_path;
    bool m_writable = false;
    bool m_open = false;
};

class TRegistry {
public:
    static QString readString(RegHive hive, const QString& path, const QString& name,
                              const QString& defaultValue = QString());
    static qint32 readInteger(RegHive hive, const QString& path, const QString& name,
                              qint32 defaultValue = 0);
    static bool readBool(RegHive hive, const QString& path, const QString& name,
                         bool defaultValue = false);

    static bool writeString(RegHive hive, const QString& path, const QString& name,
                            const QString& value);
    static bool writeInteger(RegHive hive, const QString& path, const QString& name, qint32 value);
    static bool writeBool(RegHive hive, const QString& path, const QString& name, bool value);

    static bool keyExists(RegHive hive, const QString& path);
    static bool valueExists(RegHive hive, const QString& path, const QString& name);
    static RegValueType valueType(RegHive hive, const QString& path, const QString& name);
    static QStringList subKeyNames(RegHive hive, const QString& path);
    static QStringList valueNames(RegHive hive, const QString& path);

    // Returns whether the value was there; false also when the store cannot be written.
    static bool deleteValue(RegHive hive, const QString& path, const QString& name);
    // Deletes the key with all its subkeys (a hive itself cannot be deleted). Returns
    // whether the key was there; false also when the store cannot be written.
    static bool deleteKey(RegHive hive, const QString& path);

    // The file the store uses now (ORVAL_REGISTRY_FILE or the per-user default).
    static QString filePath();
};
