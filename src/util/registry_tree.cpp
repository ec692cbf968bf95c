/*
 * Implements the store's text encoding, a UTF-8 that also carries lone surrogates, along with case
 * folding of names, the compact ValueTable and key lookup and creation. A ValueTable keeps every
 * name, folded name and text in one byte string, and its fixed-size entries point into that
 * string, sorted by folded name so lookups can binary search. A change appends fresh bytes and
 * counts the old ones as unused; the buffer is rebuilt once the waste grows large. Loading appends
 * values object by object without sorting, and finishLoading then sorts them and drops duplicates.
 * Keys form a tree of maps keyed by encoded folded names, which findKey and createKey walk one
 * path component at a time from a hive root.
 */
#include "util/registry_tree.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace regstore {

// Plain UTF-8 by range, for example U+00E9 becoming 0xC3 0xA9. A lone surrogate (0xD800..0xDFFF)
// takes the three-byte branch, which gives lead byte 0xED followed by 0xA0..0xBF, the pattern
// decode looks for.
void appendCodePoint(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xc0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3f)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xe0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3f)));
        out.push_back(char(0x80 | (cp & 0x3f)));
    } else {
        out.push_back(char(0xf0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3f)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3f)));
        out.push_back(char(0x80 | (cp & 0x3f)));
    }
}

void appendEncoded(std::string& out, QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            out.push_back(char(u));
            continue;
        }
        // Only a high surrogate directly followed by a low one is joined into one four-byte code
        // point. A high surrogate at the end, or any unpaired surrogate, falls through and is
        // encoded as its own unit.
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendCodePoint(out, QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            ++i;
            continue;
        }
        appendCodePoint(out, u);
    }
}

std::string encode(QStringView text)
{
    std::string out;
    // One byte per UTF-16 unit is exact for ASCII; longer encodings simply grow the string.
    out.reserve(size_t(text.size()));
    appendEncoded(out, text);
    return out;
}

QString decode(std::string_view bytes)
{
    // Only a lone surrogate (lead byte 0xED followed by 0xA0..0xBF) is beyond UTF-8.
    bool plain = true;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (uchar(bytes[i]) == 0xed && uchar(bytes[i + 1]) >= 0xa0) {
            plain = false;
            break;
        }
    }
    // QString::fromUtf8 drops a byte order mark at the start, which here is a character of
    // the name or text.
    const bool leadingMark = bytes.size() >= 3 && uchar(bytes[0]) == 0xef && uchar(bytes[1]) == 0xbb
                             && uchar(bytes[2]) == 0xbf;
    // Fast path: Qt's decoder is only bypassed when the bytes hold a lone surrogate or start with
    // a byte order mark.
    if (plain && !leadingMark)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    QString out;
    out.reserve(qsizetype(bytes.size()));
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const auto* end = p + bytes.size();
    // Decodes text written by encode. The lead byte gives the length, and each following byte adds
    // its low six bits. For example, 0xED 0xA0 0x80 gives 0x0D, then 0x360, then 0xD800, one lone
    // surrogate kept as a single QChar.
    while (p < end) {
        const uchar b = *p;
        char32_t cp;
        int length;
        if (b < 0x80) {
            cp = b;
            length = 1;
        } else if (b < 0xe0) {
            cp = b & 0x1f;
            length = 2;
        } else if (b < 0xf0) {
            cp = b & 0x0f;
            length = 3;
        } else {
            cp = b & 0x07;
            length = 4;
        }
        if (end - p < length) // never written so; read what there is as Latin-1
            length = 1, cp = b;
        for (int k = 1; k < length; ++k)
            cp = (cp << 6) | (p[k] & 0x3f);
        p += length;
        // A code point above the BMP is split back into the surrogate pair that appendEncoded
        // joined.
        if (cp >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(char16_t(cp)));
        }
    }
    return out;
}

QString fold(const QString& name)
{
    // Nearly every name is ASCII, where folding is lowering A-Z; Qt's general folding
    // costs many times more and dominated loading a store of many keys.
    const qsizetype n = name.size();
    const QChar* chars = name.constData();
    qsizetype i = 0;
    // Skips the prefix that needs no change: ASCII that is not an upper-case letter.
    while (i < n && chars[i].unicode() < 0x80 && !(chars[i].unicode() >= 'A' && chars[i].unicode() <= 'Z'))
        ++i;
    // Returns the same QString unchanged when nothing needs folding.
    if (i == n)
        return name;
    // Any non-ASCII character after the prefix hands the whole name to Qt's general folding. For
    // example, "Software" starts at i = 0 and is lowered in place below to "software".
    for (qsizetype k = i; k < n; ++k)
        if (chars[k].unicode() >= 0x80)
            return name.toCaseFolded();
    QString folded = name;
    char16_t* out = reinterpret_cast<char16_t*>(folded.data());
    for (qsizetype k = i; k < n; ++k)
        if (out[k] >= u'A' && out[k] <= u'Z')
            out[k] = char16_t(out[k] - u'A' + u'a');
    return folded;
}

std::string subkeyName(const QString& name)
{
    return encode(fold(name));
}

// The byte-level counterpart of subkeyName: ASCII is lowered directly, and anything else is
// decoded, folded and encoded again, so both give the same key.
void foldEncoded(std::string_view name, std::string& out)
{
    bool ascii = true;
    for (char c : name)
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (!ascii) {
        out = encode(decode(name).toCaseFolded());
        return;
    }
    out.assign(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
}

// ---- ValueTable ----

ValueTable::View ValueTable::view(qsizetype i) const
{
    const Entry& e = m_entries[size_t(i)];
    const std::string_view all(m_bytes);
    // The folded name sits between the name and the text only when it differs from the name.
    const size_t textOffset = e.offset + e.nameBytes + (e.foldedBytes == kFoldedIsName ? 0 : e.foldedBytes);
    return {all.substr(e.offset, e.nameBytes), e.type, all.substr(textOffset, e.textBytes), e.number};
}

std::string_view ValueTable::folded(const Entry& e) const
{
    const std::string_view all(m_bytes);
    if (e.foldedBytes == kFoldedIsName)
        return all.substr(e.offset, e.nameBytes);
    return all.substr(e.offset + e.nameBytes, e.foldedBytes);
}

qsizetype ValueTable::lowerBound(std::string_view key) const
{
    // Binary search is valid only while m_entries is sorted by folded name. set and remove keep
    // that order, and finishLoading restores it after loading.
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                     [this](const Entry& e, std::string_view k) { return folded(e) < k; });
    return it - m_entries.begin();
}

ValueTable::Entry ValueTable::append(std::string_view name, std::string_view foldedName, RegValueType type,
                                     std::string_view text, qint32 number)
{
    const bool same = foldedName == name;
    const size_t needed = name.size() + (same ? 0 : foldedName.size()) + text.size();
    // Offsets and lengths are 32-bit, so the byte buffer must stay below 2^32 - 1 bytes.
    if (m_bytes.size() + needed >= std::numeric_limits<quint32>::max())
        throw ERegistryException(QStringLiteral("The values of a registry key are too large"));
    Entry e;
    e.offset = quint32(m_bytes.size());
    e.nameBytes = quint32(name.size());
    e.foldedBytes = same ? kFoldedIsName : quint32(foldedName.size());
    e.textBytes = quint32(text.size());
    e.number = number;
    e.type = type;
    m_bytes.append(name);
    if (!same)
        m_bytes.append(foldedName);
    m_bytes.append(text);
    return e;
}

void ValueTable::dropBytesOf(const Entry& e)
{
    m_unused += e.nameBytes + (e.foldedBytes == kFoldedIsName ? 0 : e.foldedBytes) + e.textBytes;
}

void ValueTable::compactIfWasteful()
{
    // Compacts only when at least 4096 bytes are unused and they make up at least half the buffer.
    // With 10000 bytes, 4096 unused is kept (below 5000), while 6000 unused triggers a rebuild in
    // entry order.
    if (m_unused < 4096 || m_unused < m_bytes.size() / 2)
        return;
    std::string bytes;
    bytes.reserve(m_bytes.size() - m_unused);
    for (Entry& e : m_entries) {
        const size_t length = e.nameBytes + (e.foldedBytes == kFoldedIsName ? 0 : e.foldedBytes) + e.textBytes;
        const quint32 offset = quint32(bytes.size());
        bytes.append(m_bytes, e.offset, length);
        e.offset = offset;
    }
    m_bytes = std::move(bytes);
    m_unused = 0;
}

std::optional<Value> ValueTable::find(const QString& name) const
{
    const std::string key = encode(fold(name));
    const qsizetype i = lowerBound(key);
    if (i == size() || folded(m_entries[size_t(i)]) != key)
        return std::nullopt;
    const View v = view(i);
    Value value;
    value.name = decode(v.name);
    value.type = v.type;
    if (v.type == RegValueType::String)
        value.text = decode(v.text);
    value.number = v.number;
    return value;
}

bool ValueTable::set(const Value& value)
{
    const std::string key = encode(fold(value.name));
    // Strings keep no number and other types keep no text, so the comparison below sees only what
    // the type uses.
    const std::string text = value.type == RegValueType::String ? encode(value.text) : std::string();
    const qint32 number = value.type == RegValueType::String ? 0 : value.number;
    const qsizetype i = lowerBound(key);
    if (i < size() && folded(m_entries[size_t(i)]) == key) {
        const View old = view(i);
        // An identical value leaves the bytes untouched and reports no change.
        if (old.type == value.type && old.text == text && old.number == number)
            return false;
        // Copied because append may reallocate m_bytes and invalidate the view's name.
        const std::string name(old.name); // the first spelling stays
        const Entry replaced = append(name, key, value.type, text, number);
        dropBytesOf(m_entries[size_t(i)]);
        m_entries[size_t(i)] = replaced;
    } else {
        const Entry added = append(encode(value.name), key, value.type, text, number);
        // Inserting at the lower bound keeps the entries sorted.
        m_entries.insert(m_entries.begin() + i, added);
    }
    compactIfWasteful();
    return true;
}

bool ValueTable::remove(const QString& name)
{
    const std::string key = encode(fold(name));
    const qsizetype i = lowerBound(key);
    if (i == size() || folded(m_entries[size_t(i)]) != key)
        return false;
    dropBytesOf(m_entries[size_t(i)]);
    m_entries.erase(m_entries.begin() + i);
    compactIfWasteful();
    return true;
}

void ValueTable::beginLoadingObject()
{
    // Objects are numbered from 1, in the order they are loaded.
    ++m_objects;
}

void ValueTable::appendLoaded(std::string_view name, std::string_view foldedName, RegValueType type,
                              std::string_view text, qint32 number)
{
    // Nearly every key is named by one object: which object a value came from is kept only
    // once a second one names the key.
    if (m_objects > 1 && m_loadObject.empty())
        m_loadObject.assign(m_entries.size(), 1);
    if (m_bytes.empty())
        m_bytes.reserve(name.size() + foldedName.size() + text.size());
    // Loaded entries are unsorted, so lookups are not valid until finishLoading.
    m_entries.push_back(append(name, foldedName, type, text, number));
    if (m_objects > 1)
        m_loadObject.push_back(m_objects);
    // A None value forces the full path in finishLoading, where it is checked.
    m_loadedBad = m_loadedBad || type == RegValueType::None;
}

bool ValueTable::finishLoading(QString* badName)
{
    // Nothing was loaded this way since the last finish.
    if (m_objects == 0)
        return true;
    // Load state is reset before the work, so the table is ready for later changes whatever the
    // result.
    const std::vector<quint32> loadObject = std::move(m_loadObject);
    m_loadObject = {};
    m_objects = 0;
    // An empty object list means every entry came from object 1.
    const auto objectOf = [&loadObject](quint32 i) { return loadObject.empty() ? 1u : loadObject[i]; };
    bool ordered = !m_loadedBad;
    // Strictly increasing folded names with no None value mean no duplicates, so sorting is
    // skipped.
    for (size_t i = 1; i < m_entries.size() && ordered; ++i)
        ordered = folded(m_entries[i - 1]) < folded(m_entries[i]);
    if (!ordered) {
        const auto name = [this](quint32 i) {
            return std::string_view(m_bytes).substr(m_entries[i].offset, m_entries[i].nameBytes);
        };
        // Indices are sorted instead of entries: by folded name, then object, then name bytes.
        std::vector<quint32> order(m_entries.size());
        for (quint32 i = 0; i < order.size(); ++i)
            order[i] = i;
        // Stable: of equal names in one object the last in the file ends its run.
        std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
            if (const int c = folded(m_entries[a]).compare(folded(m_entries[b])))
                return c < 0;
            if (objectOf(a) != objectOf(b))
                return objectOf(a) < objectOf(b);
            return name(a) < name(b);
        });
        std::vector<Entry> kept;
        kept.reserve(order.size());
        for (size_t i = 0; i < order.size();) {
            // The group of names that fold alike, made of runs of equal names in one object.
            const std::string_view group = folded(m_entries[order[i]]);
            bool first = true;
            while (i < order.size() && folded(m_entries[order[i]]) == group) {
                size_t last = i;
                while (last + 1 < order.size() && objectOf(order[last + 1]) == objectOf(order[i])
                       && name(order[last + 1]) == name(order[i]))
                    ++last;
                // In a run of equal names from one object, only the last counts; the earlier ones
                // are dropped.
                for (size_t k = i; k < last; ++k)
                    dropBytesOf(m_entries[order[k]]);
                const Entry& counted = m_entries[order[last]];
                // The buffer keeps its bytes here, but the table holds no entries.
                if (counted.type == RegValueType::None) {
                    *badName = decode(name(order[last]));
                    m_entries.clear();
                    return false;
                }
                // The first run of a group is kept: the lowest object and, in it, the smallest
                // name. For example, object 1 with "a"=1, "A"=2, "a"=3 sorts to A, a(1), a(3), so
                // "A"=2 is kept and "a"=3 is dropped.
                if (first)
                    kept.push_back(counted);
                else
                    dropBytesOf(counted);
                first = false;
                i = last + 1;
            }
        }
        m_entries = std::move(kept);
    }
    m_loadedBad = false;
    // Releases the room left by dropped entries.
    m_entries.shrink_to_fit();
    compactIfWasteful();
    return true;
}

// ---- keys ----

Key::~Key()
{
    // Children are moved onto an explicit stack. Each popped key gives up its children before it
    // is destroyed, so no destructor recurses.
    std::vector<std::unique_ptr<Key>> pending;
    for (auto& [folded, sub] : subkeys)
        pending.push_back(std::move(sub));
    subkeys.clear();
    while (!pending.empty()) {
        std::unique_ptr<Key> key = std::move(pending.back());
        pending.pop_back();
        for (auto& [folded, sub] : key->subkeys)
            pending.push_back(std::move(sub));
        key->subkeys.clear();
    }
}

QStringList splitPath(const QString& path)
{
    // For example, a path of backslash, A, two backslashes, B and a trailing backslash gives ["A",
    // "B"].
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

const Key* findKey(const Tree& tree, RegHive hive, const QString& path)
{
    // An empty path finds the hive root itself.
    const Key* key = &tree.root(hive);
    for (const QString& part : splitPath(path)) {
        auto it = key->subkeys.find(subkeyName(part));
        if (it == key->subkeys.end())
            return nullptr;
        key = it->second.get();
    }
    return key;
}

Key* findKey(Tree& tree, RegHive hive, const QString& path)
{
    return const_cast<Key*>(findKey(const_cast<const Tree&>(tree), hive, path));
}

std::pair<Key*, bool> createKey(Tree& tree, RegHive hive, const QString& path)
{
    Key* key = &tree.root(hive);
    bool created = false;
    for (const QString& part : splitPath(path)) {
        // operator[] inserts an empty slot for a new component. The key keeps the spelling it was
        // first created with, so a later path differing only in case reuses it.
        auto& slot = key->subkeys[subkeyName(part)];
        if (!slot) {
            slot = std::make_unique<Key>();
            slot->name = encode(part);
            created = true;
        }
        key = slot.get();
    }
    return {key, created};
}

} // namespace regstore
