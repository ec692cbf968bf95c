#pragma once
// The registry store's tree of keys and values, kept compactly: a store of a million values
// must not cost many times the size of its file.
//
// Text is held as UTF-8 in which a lone surrogate (which a QString, and so a registry value,
// may hold) is encoded as if it were a code point, so every QString comes back unchanged.
// Byte order of such text is code point order.

#include "util/registry_types.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace regstore {

// The store's encoding of text (see above).
void appendEncoded(std::string& out, QStringView text);
std::string encode(QStringView text);
QString decode(std::string_view bytes);
// Appends the encoding of one code point (or lone surrogate).
void appendCodePoint(std::string& out, char32_t cp);

struct Value {
    QString name;                    // as first written
    RegValueType type = RegValueType::None;
    QString text;
    qint32 number = 0;
};

// A key's values by case-folded name, ordered by it.
class ValueTable {
public:
    struct View {
        std::string_view name;
        RegValueType type;
        std::string_view text;
        qint32 number;
    };

    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool empty() const { return m_entries.empty(); }
    View view(qsizetype i) const;
    QString nameAt(qsizetype i) const { return decode(view(i).name); }

    std::optional<Value> find(const QString& name) const;
    // Sets the value named value.name; a name already there keeps its first spelling.
    // Returns whether anything changed.
    bool set(const Value& value);
    // Returns whether the value was there.
    bool remove(const QString& name);

    // Loading from the file, where one key may be named by several objects (by paths that
    // differ only in case or in doubled backslashes). Values are appended object by object,
    // each object's in the order of the file; a value that is neither text nor a 32-bit
    // integer is appended with type None. finishLoading() then keeps what Qt's JSON reader
    // would: in one object the last of equal names, among names that fold alike the one of
    // the first object and, in it, the first name in code point order. It returns false,
    // with that name, when a value that counts (the last of its name in its object) is None.
    void beginLoadingObject();
    void appendLoaded(std::string_view name, std::string_view folded, RegValueType type,
                      std::string_view text, qint32 number);
    bool finishLoading(QString* badName);

private:
    static constexpr quint32 kFoldedIsName = 0xffffffffu;
    struct Entry {
        quint32 offset;      // name, then the folded name unless it equals the name, then text
        quint32 nameBytes;
        quint32 foldedBytes; // kFoldedIsName when the name folds to itself
        quint32 textBytes;
        qint32 number;
        RegValueType type;
    };
    std::string_view folded(const Entry& e) const;
    // Index of the first entry whose folded name is not less than `folded`.
    qsizetype lowerBound(std::string_view folded) const;
    Entry append(std::string_view name, std::string_view folded, RegValueType type,
                 std::string_view text, qint32 number);
    void dropBytesOf(const Entry& e);
    void compactIfWasteful();

    std::string m_bytes;
    std::vector<Entry> m_entries;
    size_t m_unused = 0; // bytes in m_bytes no entry refers to
    std::vector<quint32> m_loadObject; // per entry while loading: which object it came from
    quint32 m_objects = 0;
    bool m_loadedBad = false;
};

struct Key {
    Key() = default;
    Key(Key&&) = default;
    Key& operator=(Key&&) = default;
    // Takes the subtree apart without recursion: a key may be nested as deeply as the
    // longest path in the file.
    ~Key();

    std::string name;                // encoded, as first written
    ValueTable values;
    // By the encoded case-folded name: short names need no allocation of their own.
    std::map<std::string, std::unique_ptr<Key>> subkeys;
};

struct Tree {
    Key roots[2];
    Key& root(RegHive hive) { return roots[int(hive)]; }
    const Key& root(RegHive hive) const { return roots[int(hive)]; }
};

QString fold(const QString& name);
// The name of a key as it is found among the subkeys of its parent.
std::string subkeyName(const QString& name);
// The encoded folded form of an encoded name, into `out`.
void foldEncoded(std::string_view name, std::string& out);
// Key path components; empty components (leading, doubled or trailing "\") are skipped.
QStringList splitPath(const QString& path);
const Key* findKey(const Tree& tree, RegHive hive, const QString& path);
// Creates what is missing; the second member tells whether anything was created.
std::pair<Key*, bool> createKey(Tree& tree, RegHive hive, const QString& path);
Key* findKey(Tree& tree, RegHive hive, const QString& path);

} // namespace regstore
