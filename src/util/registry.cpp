/*
 * Implements registry keys over the shared regstore::Store. A TRegistryKey holds only a hive, a
 * normalized path and two flags. Each read or write looks the key up again inside a
 * Store::instance().read or write callback, so nothing points into the tree between calls. Reads
 * copy what they need out of the callback, and writes create missing keys as they go. TRegistry
 * wraps single key operations in guarded, which sends exceptions to the trace and returns a
 * fallback value.
 */
#include "util/registry.h"

#include "util/registry_store.h"
#include "util/trace.h"

using regstore::Store;

const char* RegHiveName(RegHive hive)
{
    // Any hive other than ClassesRoot is named as the current user's.
    return hive == RegHive::ClassesRoot ? "HKEY_CLASSES_ROOT" : "HKEY_CURRENT_USER";
}

namespace {

QString joinPath(const QString& parent, const QString& name)
{
    // An empty parent is the hive root, so a top-level key gets no leading backslash.
    return parent.isEmpty() ? name : parent + QLatin1Char('\\') + name;
}

// The value `name` of key `path`, copied out of the store (absent: type None).
regstore::Value lookup(RegHive hive, const QString& path, const QString& name)
{
    regstore::Value result;
    // The value is moved out inside the callback, so the result never refers into the tree after
    // read returns.
    Store::instance().read([&](const regstore::Tree& tree) {
        if (const regstore::Key* key = regstore::findKey(tree, hive, path)) {
            if (std::optional<regstore::Value> found = key->values.find(name))
                result = std::move(*found);
        }
    });
    return result;
}

void store(RegHive hive, const QString& path, regstore::Value value)
{
    Store::instance().write([&](regstore::Tree& tree) {
        // createKey makes the key and any missing parents; .first is that key.
        regstore::Key* key = regstore::createKey(tree, hive, path).first;
        return key->values.set(value);
    });
}

} // namespace

// ---- TRegistryKey ----

TRegistryKey::TRegistryKey(RegHive hive, QString path, bool writable)
    : m_hive(hive),
      m_path(regstore::splitPath(path).join(QLatin1Char('\\'))),
      m_writable(writable),
      m_open(true)
{
}

TRegistryKey TRegistryKey::openRead(RegHive hive, const QString& path)
{
    // This touches no store; each later read asks again whether the key exists.
    return TRegistryKey(hive, path, false);
}

TRegistryKey TRegistryKey::openWrite(RegHive hive, const QString& path)
{
    TRegistryKey key(hive, path, true);
    Store::instance().write([&](regstore::Tree& tree) {
        // The key is created at once under the normalized path, so exists() is true right after
        // opening, even before any value is written.
        return regstore::createKey(tree, hive, key.m_path).second;
    });
    return key;
}

bool TRegistryKey::exists() const
{
    if (!m_open)
        return false;
    bool found = false;
    Store::instance().read([&](const regstore::Tree& tree) {
        found = regstore::findKey(tree, m_hive, m_path) != nullptr;
    });
    return found;
}

QString TRegistryKey::describe(const QString& name) const
{
    // Builds text such as "Name" of key "HKEY_CURRENT_USER\Software\X" for error messages.
    return QStringLiteral("\"%1\" of key \"%2\\%3\"")
        .arg(name, QLatin1String(RegHiveName(m_hive)), m_path);
}

void TRegistryKey::requireWritable() const
{
    // A default-constructed key is not open, so it fails here just as a read-only key does.
    if (!m_open || !m_writable)
        throw ERegistryException(QStringLiteral("Key \"%1\\%2\" is not open for writing")
                                     .arg(QLatin1String(RegHiveName(m_hive)), m_path));
}

bool TRegistryKey::valueExists(const QString& name) const
{
    // Absence is reported as type None, which lookup returns for a missing key as well as for a
    // missing value.
    return valueType(name) != RegValueType::None;
}

RegValueType TRegistryKey::valueType(const QString& name) const
{
    return m_open ? lookup(m_hive, m_path, name).type : RegValueType::None;
}

QString TRegistryKey::readString(const QString& name, const QString& defaultValue) const
{
    if (!m_open)
        return defaultValue;
    const regstore::Value value = lookup(m_hive, m_path, name);
    if (value.type == RegValueType::None)
        return defaultValue;
    // A value of the other type is an error rather than a default, so a caller can tell bad data
    // from absent data.
    if (value.type != RegValueType::String)
        throw ERegistryException(QStringLiteral("Value %1 is not a string").arg(describe(name)));
    return value.text;
}

qint32 TRegistryKey::readInteger(const QString& name, qint32 defaultValue) const
{
    if (!m_open)
        return defaultValue;
    const regstore::Value value = lookup(m_hive, m_path, name);
    if (value.type == RegValueType::None)
        return defaultValue;
    if (value.type != RegValueType::Integer)
        throw ERegistryException(QStringLiteral("Value %1 is not an integer").arg(describe(name)));
    return value.number;
}

bool TRegistryKey::readBool(const QString& name, bool defaultValue) const
{
    // The default travels through readInteger as 1 or 0, so a missing value yields defaultValue
    // and a string value throws there.
    return readInteger(name, defaultValue ? 1 : 0) != 0;
}

void TRegistryKey::writeString(const QString& name, const QString& value) const
{
    requireWritable();
    regstore::Value v;
    v.name = name;
    v.type = RegValueType::String;
    v.text = value;
    store(m_hive, m_path, std::move(v));
}

void TRegistryKey::writeInteger(const QString& name, qint32 value) const
{
    requireWritable();
    regstore::Value v;
    v.name = name;
    v.type = RegValueType::Integer;
    v.number = value;
    store(m_hive, m_path, std::move(v));
}

void TRegistryKey::writeBool(const QString& name, bool value) const
{
    writeInteger(name, value ? 1 : 0);
}

bool TRegistryKey::deleteValue(const QString& name) const
{
    requireWritable();
    bool found = false;
    Store::instance().write([&](regstore::Tree& tree) {
        // This uses findKey, not createKey, so deleting from a missing key creates nothing and
        // returns false.
        regstore::Key* key = regstore::findKey(tree, m_hive, m_path);
        found = key && key->values.remove(name);
        return found;
    });
    return found;
}

QStringList TRegistryKey::subKeyNames() const
{
    QStringList names;
    if (!m_open)
        return names;
    Store::instance().read([&](const regstore::Tree& tree) {
        // subkeys is keyed by folded name, so the names come in that map's order, each with the
        // spelling stored in its key.
        if (const regstore::Key* key = regstore::findKey(tree, m_hive, m_path))
            for (const auto& [folded, sub] : key->subkeys)
                names.append(regstore::decode(sub->name));
    });
    return names;
}

QStringList TRegistryKey::valueNames() const
{
    QStringList names;
    if (!m_open)
        return names;
    Store::instance().read([&](const regstore::Tree& tree) {
        // Value names come in the table's own order, with their stored spelling.
        if (const regstore::Key* key = regstore::findKey(tree, m_hive, m_path))
            for (qsizetype i = 0; i < key->values.size(); ++i)
                names.append(key->values.nameAt(i));
    });
    return names;
}

TRegistryKey TRegistryKey::openSubKeyRead(const QString& name) const
{
    return openRead(m_hive, joinPath(m_path, name));
}

TRegistryKey TRegistryKey::openSubKeyWrite(const QString& name) const
{
    // Only a writable key opens writable children, and the child is created at once, as with any
    // openWrite.
    requireWritable();
    return openWrite(m_hive, joinPath(m_path, name));
}

bool TRegistryKey::deleteSubKey(const QString& name) const
{
    requireWritable();
    // name may itself be a path: "A\B" deletes B below m_path\A, so the parent is rebuilt from
    // every component but the last.
    const QStringList parts = regstore::splitPath(name);
    if (parts.isEmpty())
        throw ERegistryException(QStringLiteral("No subkey name given to delete"));
    const QString parentPath = joinPath(m_path, QStringList(parts.mid(0, parts.size() - 1))
                                                    .join(QLatin1Char('\\')));
    bool found = false;
    Store::instance().write([&](regstore::Tree& tree) {
        regstore::Key* parent = regstore::findKey(tree, m_hive, parentPath);
        // Erasing the entry under its folded name drops the key together with every subkey it
        // owns.
        found = parent && parent->subkeys.erase(regstore::subkeyName(parts.last())) > 0;
        return found;
    });
    return found;
}

// ---- TRegistry ----

namespace {

template <typename T, typename F>
T guarded(const char* operation, T fallback, F&& f)
{
    try {
        // Only exceptions derived from std::exception are caught. The operation name in the trace
        // says which helper failed.
        return f();
    } catch (const std::exception& e) {
        TraceException(QStringLiteral("TRegistry.") + QLatin1String(operation), e);
        return fallback;
    }
}

} // namespace

QString TRegistry::readString(RegHive hive, const QString& path, const QString& name,
                              const QString& defaultValue)
{
    return guarded("readString", defaultValue, [&] {
        // A type mismatch throws inside the lambda and so also ends in defaultValue.
        return TRegistryKey::openRead(hive, path).readString(name, defaultValue);
    });
}

qint32 TRegistry::readInteger(RegHive hive, const QString& path, const QString& name,
                              qint32 defaultValue)
{
    return guarded("readInteger", defaultValue, [&] {
        return TRegistryKey::openRead(hive, path).readInteger(name, defaultValue);
    });
}

bool TRegistry::readBool(RegHive hive, const QString& path, const QString& name, bool defaultValue)
{
    return guarded("readBool", defaultValue, [&] {
        return TRegistryKey::openRead(hive, path).readBool(name, defaultValue);
    });
}

bool TRegistry::writeString(RegHive hive, const QString& path, const QString& name,
                            const QString& value)
{
    return guarded("writeString", false, [&] {
        // This makes two store writes: openWrite creates the key, then writeString adds the value.
        TRegistryKey::openWrite(hive, path).writeString(name, value);
        return true;
    });
}

bool TRegistry::writeInteger(RegHive hive, const QString& path, const QString& name, qint32 value)
{
    return guarded("writeInteger", false, [&] {
        TRegistryKey::openWrite(hive, path).writeInteger(name, value);
        return true;
    });
}

bool TRegistry::writeBool(RegHive hive, const QString& path, const QString& name, bool value)
{
    return writeInteger(hive, path, name, value ? 1 : 0);
}

bool TRegistry::keyExists(RegHive hive, const QString& path)
{
    return guarded("keyExists", false, [&] { return TRegistryKey::openRead(hive, path).exists(); });
}

bool TRegistry::valueExists(RegHive hive, const QString& path, const QString& name)
{
    return guarded("valueExists", false,
                   [&] { return TRegistryKey::openRead(hive, path).valueExists(name); });
}

RegValueType TRegistry::valueType(RegHive hive, const QString& path, const QString& name)
{
    return guarded("valueType", RegValueType::None,
                   [&] { return TRegistryKey::openRead(hive, path).valueType(name); });
}

QStringList TRegistry::subKeyNames(RegHive hive, const QString& path)
{
    return guarded("subKeyNames", QStringList(),
                   [&] { return TRegistryKey::openRead(hive, path).subKeyNames(); });
}

QStringList TRegistry::valueNames(RegHive hive, const QString& path)
{
    return guarded("valueNames", QStringList(),
                   [&] { return TRegistryKey::openRead(hive, path).valueNames(); });
}

bool TRegistry::deleteValue(RegHive hive, const QString& path, const QString& name)
{
    return guarded("deleteValue", false, [&] {
        // The key is checked first so that a missing key is not created. The writable key is built
        // directly because openWrite would create it.
        if (!keyExists(hive, path))
            return false;
        return TRegistryKey(hive, path, true).deleteValue(name);
    });
}

bool TRegistry::deleteKey(RegHive hive, const QString& path)
{
    return guarded("deleteKey", false, [&] {
        // A path with no components after splitting names the hive itself. The throw is caught by
        // guarded and yields false.
        const QStringList parts = regstore::splitPath(path);
        if (parts.isEmpty())
            throw ERegistryException(QStringLiteral("A hive cannot be deleted"));
        const QString parent = QStringList(parts.mid(0, parts.size() - 1)).join(QLatin1Char('\\'));
        // For a top-level key parent is empty, which opens the hive root.
        return TRegistryKey(hive, parent, true).deleteSubKey(parts.last());
    });
}

QString TRegistry::filePath()
{
    return Store::filePath();
}
