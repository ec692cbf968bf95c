#include "util/registry_json.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace regstore {

namespace {

// Files written by the program never come close; deeper text is refused, and the
// scanner's own stack stays this small whatever the file holds.
constexpr size_t kNestingLimit = 1024;
// How much text is read between two calls that let the caller release what lies behind.
constexpr size_t kReleaseStep = 4 * 1024 * 1024;
const char* const kHiveNames[] = {"HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT"};
const char* const kFormatName = "Orvaler registry";

using Byte = unsigned char;

bool isSpace(Byte b)
{
    return b == ' ' || b == '\t' || b == '\n' || b == '\r';
}

bool isDigit(Byte b)
{
    return b >= '0' && b <= '9';
}

int hexValue(Byte b)
{
    if (b >= '0' && b <= '9')
        return b - '0';
    if (b >= 'a' && b <= 'f')
        return b - 'a' + 10;
    if (b >= 'A' && b <= 'F')
        return b - 'A' + 10;
    return -1;
}

// One UTF-8 sequence at p that is not ASCII: shortest form, no surrogates, at most U+10FFFF.
// Returns its length, 0 when it is not valid.
int validUtf8Length(const Byte* p, const Byte* end)
{
    const Byte b = *p;
    int length;
    char32_t cp;
    char32_t least;
    if (b <= 0xc1)
        return 0;
    if (b < 0xe0) {
        length = 2, cp = b & 0x1f, least = 0x80;
    } else if (b < 0xf0) {
        length = 3, cp = b & 0x0f, least = 0x800;
    } else if (b < 0xf5) {
        length = 4, cp = b & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (end - p < length)
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((p[k] & 0xc0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[k] & 0x3f);
    }
    if (cp < least || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff)
        return 0;
    return length;
}

// The first byte at or after p that is a quote, a backslash or not ASCII (or end): strings
// are mostly long runs of plain bytes, looked at eight at a time.
const Byte* plainRunEnd(const Byte* p, const Byte* end)
{
    constexpr quint64 ones = 0x0101010101010101ull;
    constexpr quint64 highs = 0x8080808080808080ull;
    while (end - p >= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        const quint64 quote = word ^ (ones * '"');
        const quint64 slash = word ^ (ones * '\\');
        const quint64 special = ((quote - ones) & ~quote) | ((slash - ones) & ~slash) | word;
        if (special & highs)
            break;
        p += 8;
    }
    while (p < end && *p != '"' && *p != '\\' && *p < 0x80)
        ++p;
    return p;
}

// The extent of a number token starting at p, read as leniently as Qt's JSON reader reads
// it (the text is then converted, which decides whether it is a number at all).
const Byte* numberEnd(const Byte* p, const Byte* end, bool* isInteger)
{
    bool integer = true;
    if (p < end && *p == '-')
        ++p;
    if (p < end && *p == '0') {
        ++p;
    } else {
        while (p < end && isDigit(*p))
            ++p;
    }
    if (p < end && *p == '.') {
        ++p;
        while (p < end && isDigit(*p)) {
            integer = integer && *p == '0';
            ++p;
        }
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        integer = false;
        ++p;
        if (p < end && (*p == '-' || *p == '+'))
            ++p;
        while (p < end && isDigit(*p))
            ++p;
    }
    *isInteger = integer;
    return p;
}

bool numberValue(const Byte* begin, const Byte* end, bool isInteger, double* value)
{
    // Plain integers, nearly every number there is, are read here; the rest by Qt's own
    // conversions, so that exactly the same texts count as numbers.
    const Byte* p = begin;
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    if (end - p >= 1 && end - p <= 18 && std::all_of(p, end, isDigit)) {
        qint64 n = 0;
        for (; p < end; ++p)
            n = n * 10 + (*p - '0');
        *value = double(negative ? -n : n);
        return true;
    }
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char*>(begin), end - begin);
    bool ok = false;
    if (isInteger) {
        const qlonglong n = text.toLongLong(&ok);
        if (ok) {
            *value = double(n);
            return true;
        }
    }
    *value = text.toDouble(&ok);
    return ok;
}

// The text between a string's quotes, as found in the file.
struct RawString {
    const Byte* begin;
    const Byte* end;
    bool escaped;
    // No escape but "\\": the bytes as they stand are in the order of the text they stand
    // for (a doubled backslash sorts where one does), so no decoding is needed to compare.
    bool ordersAsText = false;
};

// Decodes a string of the file (already checked) into the store's encoding.
void decodeString(const RawString& s, std::string& out)
{
    out.clear();
    const Byte* p = s.begin;
    if (!s.escaped) {
        out.assign(reinterpret_cast<const char*>(p), size_t(s.end - p));
        return;
    }
    while (p < s.end) {
        const Byte* slash = static_cast<const Byte*>(std::memchr(p, '\\', size_t(s.end - p)));
        const Byte* runEnd = slash ? slash : s.end;
        out.append(reinterpret_cast<const char*>(p), size_t(runEnd - p));
        p = runEnd;
        if (!slash)
            break;
        const Byte e = p[1];
        p += 2;
        switch (e) {
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
            // Checked by pass one; should the file have changed since, it is only read as
            // far as the string goes.
            if (s.end - p < 4 || hexValue(p[0]) < 0 || hexValue(p[1]) < 0 || hexValue(p[2]) < 0 || hexValue(p[3]) < 0) {
                out.push_back('u');
                break;
            }
            char32_t unit = char32_t((hexValue(p[0]) << 12) | (hexValue(p[1]) << 8) | (hexValue(p[2]) << 4) | hexValue(p[3]));
            p += 4;
            // A high surrogate written as an escape followed by a low one is one character.
            if (unit >= 0xd800 && unit <= 0xdbff && s.end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
                const int h[4] = {hexValue(p[2]), hexValue(p[3]), hexValue(p[4]), hexValue(p[5])};
                if (h[0] >= 0 && h[1] >= 0 && h[2] >= 0 && h[3] >= 0) {
                    const char32_t low = char32_t((h[0] << 12) | (h[1] << 8) | (h[2] << 4) | h[3]);
                    if (low >= 0xdc00 && low <= 0xdfff) {
                        unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
                        p += 6;
                    }
                }
            }
            appendCodePoint(out, unit);
            break;
        }
        default:
            // Any other escaped byte stands for itself (as Qt reads it: the byte as a
            // character, so an escaped byte above 0x7f is a Latin-1 character).
            appendCodePoint(out, e);
            break;
        }
    }
}

// Pass one: checks the whole text and notes where the members of the last "keys" object are.
class Scanner {
public:
    struct KeyEntry {
        quint32 nameBegin;
        quint32 nameEnd;
        quint32 value;
        bool escaped;
        bool ordersAsText;
    };
    enum class Keys { Absent, Object, NotObject };

    Scanner(const Byte* begin, const Byte* end, const std::function<void(size_t)>& release)
        : m_begin(begin), m_p(begin), m_end(end), m_release(release)
    {
    }

    bool scan();

    bool topIsObject = false;
    Keys keys = Keys::Absent;
    std::vector<KeyEntry> entries;
    QString error;

private:
    bool fail(const char* what)
    {
        error = QStringLiteral("%1 at offset %2").arg(QLatin1String(what)).arg(m_p - m_begin);
        return false;
    }
    void skipSpace()
    {
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
    }
    bool scanString(RawString* out);
    bool scanScalar();

    const Byte* m_begin;
    const Byte* m_p;
    const Byte* m_end;
    const std::function<void(size_t)>& m_release;
    size_t m_nextRelease = kReleaseStep;
};

// m_p is just after the opening quote.
bool Scanner::scanString(RawString* out)
{
    const Byte* start = m_p;
    bool escaped = false;
    bool ordersAsText = true;
    while (m_p < m_end) {
        m_p = plainRunEnd(m_p, m_end);
        if (m_p == m_end)
            break;
        const Byte b = *m_p;
        if (b == '"')
            break;
        if (b == '\\') {
            escaped = true;
            ++m_p;
            if (m_p >= m_end)
                return fail("invalid escape sequence");
            ordersAsText = ordersAsText && *m_p == '\\';
            if (*m_p++ == 'u') {
                if (m_end - m_p < 4)
                    return fail("invalid escape sequence");
                for (int k = 0; k < 4; ++k)
                    if (hexValue(m_p[k]) < 0)
                        return fail("invalid escape sequence");
                m_p += 4;
            }
            continue;
        }
        if (b < 0x80) {
            ++m_p;
            continue;
        }
        const int length = validUtf8Length(m_p, m_end);
        if (length == 0)
            return fail("invalid UTF8 string");
        m_p += length;
    }
    // Qt's reader also wants something after the closing quote; a text that ends there is
    // not whole anyway.
    if (m_end - m_p <= 1)
        return fail("unterminated string");
    *out = {start, m_p, escaped, ordersAsText};
    ++m_p;
    return true;
}

// A string, literal or number at m_p.
bool Scanner::scanScalar()
{
    const Byte b = *m_p;
    if (b == '"') {
        ++m_p;
        RawString ignored;
        return scanString(&ignored);
    }
    const char* literal = b == 'n' ? "null" : b == 't' ? "true" : b == 'f' ? "false" : nullptr;
    if (literal) {
        const size_t length = std::strlen(literal);
        if (size_t(m_end - m_p) < length || std::memcmp(m_p, literal, length) != 0)
            return fail("illegal value");
        m_p += length;
        return true;
    }
    if (b == ',')
        return fail("illegal value");
    if (b == '}' || b == ']')
        return fail("object is missing");
    bool isInteger;
    const Byte* start = m_p;
    m_p = numberEnd(m_p, m_end, &isInteger);
    if (m_p >= m_end)
        return fail("invalid termination by number");
    double ignored;
    if (!numberValue(start, m_p, isInteger, &ignored)) {
        m_p = start;
        return fail("illegal number");
    }
    return true;
}

bool Scanner::scan()
{
    if (m_end - m_p > 3 && m_p[0] == 0xef && m_p[1] == 0xbb && m_p[2] == 0xbf)
        m_p += 3;
    skipSpace();
    if (m_p == m_end || (*m_p != '{' && *m_p != '['))
        return fail("illegal value");
    topIsObject = *m_p == '{';

    // Open: just after a '{' or '['; Item: at a member (object) or value (array);
    // After: after a member or value.
    enum class State { Open, Item, After };
    std::vector<Byte> stack{*m_p++};
    State state = State::Open;
    bool inKeys = false; // reading the members of the "keys" object
    for (;;) {
        const bool inObject = stack.back() == '{';
        const Byte closer = inObject ? '}' : ']';
        const char* unterminated = inObject ? "unterminated object" : "unterminated array";
        if (m_release && size_t(m_p - m_begin) >= m_nextRelease) {
            m_release(size_t(m_p - m_begin));
            m_nextRelease = size_t(m_p - m_begin) + kReleaseStep;
        }
        if (state == State::Open || state == State::After) {
            skipSpace();
            if (m_p == m_end)
                return fail(unterminated);
            const Byte b = *m_p;
            if (b == closer) {
                ++m_p;
                stack.pop_back();
                if (stack.size() == 1)
                    inKeys = false;
                if (stack.empty())
                    break;
                state = State::After;
                continue;
            }
            if (state == State::After) {
                if (b != ',')
                    return fail(inObject ? unterminated : "missing value separator");
                ++m_p;
                skipSpace();
                if (m_p == m_end)
                    return fail(unterminated);
                if (*m_p == closer)
                    return fail("object is missing after a comma");
            }
            state = State::Item;
            continue;
        }

        // State::Item: m_p is at something that is not white space.
        if (inObject) {
            if (*m_p != '"')
                return fail(unterminated);
            ++m_p;
            RawString name;
            if (!scanString(&name))
                return false;
            skipSpace();
            if (m_p == m_end || *m_p != ':')
                return fail("missing name separator");
            ++m_p;
            skipSpace();
            if (m_p == m_end)
                return fail(unterminated);
            if (stack.size() == 1) {
                std::string decoded;
                decodeString(name, decoded);
                if (decoded == "keys") {
                    // Of two "keys" members the last one counts.
                    entries.clear();
                    keys = *m_p == '{' ? Keys::Object : Keys::NotObject;
                    inKeys = keys == Keys::Object;
                }
            } else if (stack.size() == 2 && inKeys) {
                entries.push_back({quint32(name.begin - m_begin), quint32(name.end - m_begin),
                                   quint32(m_p - m_begin), name.escaped, name.ordersAsText});
            }
        }
        if (*m_p == '{' || *m_p == '[') {
            if (stack.size() + 1 > kNestingLimit)
                return fail("too deeply nested document");
            stack.push_back(*m_p++);
            state = State::Open;
            continue;
        }
        if (!scanScalar())
            return false;
        state = State::After;
    }
    skipSpace();
    if (m_p != m_end)
        return fail("garbage at the end of the document");
    return true;
}

// Compares strings of the file by their decoded text, in code point order.
class StringOrder {
public:
    int compare(const RawString& a, const RawString& b)
    {
        if (a.ordersAsText && b.ordersAsText)
            return compareBytes(a.begin, a.end - a.begin, b.begin, b.end - b.begin);
        decodeString(a, m_a);
        decodeString(b, m_b);
        return compareBytes(reinterpret_cast<const Byte*>(m_a.data()), qsizetype(m_a.size()),
                            reinterpret_cast<const Byte*>(m_b.data()), qsizetype(m_b.size()));
    }

private:
    static int compareBytes(const Byte* a, qsizetype na, const Byte* b, qsizetype nb)
    {
        const int c = std::memcmp(a, b, size_t(std::min(na, nb)));
        if (c != 0)
            return c;
        return na < nb ? -1 : na > nb ? 1 : 0;
    }
    std::string m_a, m_b;
};

// Puts items in the order of their names and keeps only the last of items with equal names,
// as a JSON object read by Qt does; nothing is moved when they are in order already.
template <typename Item, typename NameOf>
void orderByName(std::vector<Item>& items, StringOrder& order, NameOf nameOf)
{
    bool ordered = true;
    for (size_t i = 1; i < items.size() && ordered; ++i)
        ordered = order.compare(nameOf(items[i - 1]), nameOf(items[i])) < 0;
    if (ordered)
        return;
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        return order.compare(nameOf(a), nameOf(b)) < 0;
    });
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (kept > 0 && order.compare(nameOf(items[kept - 1]), nameOf(items[i])) == 0)
            items[kept - 1] = items[i];
        else
            items[kept++] = items[i];
    }
    items.resize(kept);
}

// Pass two helpers: walking text that pass one has checked. They stop at `end` all the same:
// a file changed in place while it is read (by another program; ours replace it) shows
// pass two other bytes than pass one saw, and must then be refused, never read past.
const Byte* skipSpaceIn(const Byte* p, const Byte* end)
{
    while (p < end && isSpace(*p))
        ++p;
    return p;
}

// p after the opening quote; returns the closing quote, or `end` when there is none.
const Byte* stringEnd(const Byte* p, const Byte* end, bool* escaped)
{
    for (;;) {
        p = plainRunEnd(p, end);
        if (p >= end)
            return end;
        const Byte b = *p;
        if (b == '"')
            return p;
        if (b == '\\') {
            *escaped = true;
            p += 2;
        } else {
            ++p;
        }
    }
}

// The end of the value at p, or `end` when it does not end.
const Byte* valueEnd(const Byte* p, const Byte* end)
{
    bool escaped;
    if (*p == '"') {
        const Byte* close = stringEnd(p + 1, end, &escaped);
        return close < end ? close + 1 : end;
    }
    if (*p == '{' || *p == '[') {
        size_t depth = 0;
        do {
            const Byte b = *p;
            if (b == '"') {
                const Byte* close = stringEnd(p + 1, end, &escaped);
                if (close >= end)
                    return end;
                p = close + 1;
                continue;
            }
            if (b == '{' || b == '[')
                ++depth;
            else if (b == '}' || b == ']')
                --depth;
            ++p;
        } while (depth > 0 && p < end);
        return depth > 0 ? end : p;
    }
    while (p < end && !isSpace(*p) && *p != ',' && *p != '}' && *p != ']')
        ++p;
    return p;
}

// Key path components of an encoded path, as splitPath() gives them.
std::vector<std::string_view> splitEncodedPath(std::string_view path)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t stop = path.find('\\', start);
        if (stop == std::string_view::npos)
            stop = path.size();
        if (stop > start)
            parts.push_back(path.substr(start, stop - start));
        start = stop + 1;
    }
    return parts;
}

// Which hive an encoded path component names (compared as a QString without case is), or -1.
int hiveOf(std::string_view part)
{
    const bool ascii = std::all_of(part.begin(), part.end(), [](char c) { return uchar(c) < 0x80; });
    for (int h = 0; h < 2; ++h) {
        const std::string_view hive(kHiveNames[h]);
        if (ascii) {
            if (part.size() == hive.size()
                && std::equal(part.begin(), part.end(), hive.begin(), [](char a, char b) {
                       return (a >= 'a' && a <= 'z' ? char(a - 'a' + 'A') : a) == b;
                   }))
                return h;
        } else if (decode(part).compare(QLatin1String(kHiveNames[h]), Qt::CaseInsensitive) == 0) {
            // Some letters beyond ASCII fold to ASCII ones (KELVIN SIGN to k).
            return h;
        }
    }
    return -1;
}

} // namespace

bool parseRegistryText(std::string_view text, Tree& tree, QString* error,
                       const std::function<void(size_t)>& release)
{
    const auto* begin = reinterpret_cast<const Byte*>(text.data());
    const auto* end = begin + text.size();
    // Only white space (as QByteArray::trimmed() sees it) is an empty store.
    if (std::all_of(begin, end, [](Byte b) { return b == ' ' || (b >= '\t' && b <= '\r'); }))
        return true;
    if (text.size() >= std::numeric_limits<quint32>::max()) {
        *error = QStringLiteral("the text is too large");
        return false;
    }

    Scanner scanner(begin, end, release);
    if (!scanner.scan()) {
        *error = scanner.error;
        return false;
    }
    if (!scanner.topIsObject) {
        *error = QStringLiteral("the text is not a JSON object");
        return false;
    }
    if (scanner.keys == Scanner::Keys::Absent)
        return true;
    if (scanner.keys == Scanner::Keys::NotObject) {
        *error = QStringLiteral("\"keys\" is not an object");
        return false;
    }

    StringOrder order;
    std::vector<Scanner::KeyEntry>& entries = scanner.entries;
    const auto entryName = [begin](const Scanner::KeyEntry& e) {
        return RawString{begin + e.nameBegin, begin + e.nameEnd, e.escaped, e.ordersAsText};
    };
    bool inFileOrder = true;
    for (size_t e = 1; e < entries.size() && inFileOrder; ++e)
        inFileOrder = entries[e - 1].value < entries[e].value;
    orderByName(entries, order, entryName);
    inFileOrder = inFileOrder && std::is_sorted(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.value < b.value;
    });
    size_t nextRelease = kReleaseStep;
    size_t readSinceRelease = 0;

    std::vector<std::pair<Key*, size_t>> loaded; // with the entry that named it first
    std::string path, name, folded, value;
    // The path components of the entry before, each with the key it leads to: keys of one
    // parent follow each other, and their common part is not looked up again.
    std::vector<std::pair<std::string_view, Key*>> trail;
    std::string trailPath;
    int trailHive = -1;
    for (size_t e = 0; e < entries.size(); ++e) {
        const Scanner::KeyEntry& entry = entries[e];
        // Keys read in the order of the file leave the text before them behind for good;
        // read in another order, all of it is given back now and then, and what is still
        // to be read comes back in as it is needed.
        if (release && inFileOrder && entry.nameBegin >= nextRelease) {
            release(entry.nameBegin);
            nextRelease = entry.nameBegin + kReleaseStep;
        } else if (release && !inFileOrder && readSinceRelease >= kReleaseStep) {
            release(text.size());
            readSinceRelease = 0;
        }
        decodeString(entryName(entry), path);
        std::vector<std::string_view> parts = splitEncodedPath(path);
        const int hive = parts.empty() ? -1 : hiveOf(parts.front());
        if (hive < 0) {
            *error = QStringLiteral("key \"%1\" is in no known hive").arg(decode(path));
            return false;
        }
        const Byte* p = begin + entry.value;
        if (*p != '{') {
            *error = QStringLiteral("key \"%1\" does not hold an object").arg(decode(path));
            return false;
        }
        size_t common = 0;
        if (hive == trailHive) {
            while (common < trail.size() && common + 1 < parts.size() && trail[common].first == parts[common + 1])
                ++common;
        }
        Key* key = common ? trail[common - 1].second : &tree.root(RegHive(hive));
        trail.resize(common);
        for (size_t i = common + 1; i < parts.size(); ++i) {
            foldEncoded(parts[i], folded);
            std::unique_ptr<Key>& slot = key->subkeys[folded];
            if (!slot) {
                slot = std::make_unique<Key>();
                slot->name = parts[i];
            }
            key = slot.get();
            trail.emplace_back(std::string_view(), key);
        }
        // The views of the trail point into the path they came from.
        trailPath.swap(path);
        trailHive = hive;
        parts = splitEncodedPath(trailPath);
        for (size_t i = 0; i < trail.size(); ++i)
            trail[i].first = parts[i + 1];
        loaded.emplace_back(key, e);
        key->values.beginLoadingObject();

        // The members in the order of the file; which of them count is sorted out when
        // all objects naming the key have been read.
        const auto changed = [error] {
            *error = QStringLiteral("the file changed while it was read");
            return false;
        };
        p = skipSpaceIn(p + 1, end);
        while (p < end && *p != '}') {
            if (*p != '"')
                return changed();
            bool escaped = false;
            const Byte* nameEnd = stringEnd(p + 1, end, &escaped);
            const Byte* colon = skipSpaceIn(nameEnd + (nameEnd < end), end);
            if (colon >= end || *colon != ':')
                return changed();
            decodeString({p + 1, nameEnd, escaped}, name);
            foldEncoded(name, folded);
            const Byte* v = skipSpaceIn(colon + 1, end);
            if (v >= end)
                return changed();
            if (*v == '"') {
                bool textEscaped = false;
                const Byte* textEnd = stringEnd(v + 1, end, &textEscaped);
                if (textEnd >= end)
                    return changed();
                decodeString({v + 1, textEnd, textEscaped}, value);
                key->values.appendLoaded(name, folded, RegValueType::String, value, 0);
                p = textEnd + 1;
            } else {
                double number = 0;
                bool isInteger = false;
                const bool isNumber = *v == '-' || isDigit(*v) || *v == '.' || *v == 'e' || *v == 'E';
                const Byte* numberStop = isNumber ? numberEnd(v, end, &isInteger) : v;
                if (isNumber && numberValue(v, numberStop, isInteger, &number) && number == std::floor(number)
                    && number >= -2147483648.0 && number <= 4294967295.0) {
                    key->values.appendLoaded(name, folded, RegValueType::Integer, std::string_view(),
                                             qint32(quint32(qint64(number))));
                } else {
                    key->values.appendLoaded(name, folded, RegValueType::None, std::string_view(), 0);
                }
                p = valueEnd(v, end);
            }
            p = skipSpaceIn(p, end);
            if (p < end && *p == ',')
                p = skipSpaceIn(p + 1, end);
        }
        if (p >= end)
            return changed();
        readSinceRelease += size_t(p - (begin + entry.nameBegin));
    }
    for (const auto& [key, e] : loaded) {
        QString badName;
        if (!key->values.finishLoading(&badName)) {
            decodeString(entryName(entries[e]), path);
            *error = QStringLiteral("value \"%1\" of key \"%2\" is neither text nor a 32-bit integer")
                         .arg(badName, decode(path));
            return false;
        }
    }
    return true;
}

// ---- writing ----

namespace {

void appendJsonString(std::string& out, std::string_view encoded)
{
    static const char hex[] = "0123456789abcdef";
    out.push_back('"');
    const auto* p = reinterpret_cast<const Byte*>(encoded.data());
    const auto* end = p + encoded.size();
    while (p < end) {
        const Byte* run = p;
        while (p < end && *p >= 0x20 && *p != '"' && *p != '\\' && *p != 0xed)
            ++p;
        out.append(reinterpret_cast<const char*>(run), size_t(p - run));
        if (p == end)
            break;
        const Byte b = *p;
        if (b == '"' || b == '\\') {
            out.push_back('\\');
            out.push_back(char(b));
            ++p;
        } else if (b < 0x20) {
            out.push_back('\\');
            switch (b) {
            case '\b': out.push_back('b'); break;
            case '\f': out.push_back('f'); break;
            case '\n': out.push_back('n'); break;
            case '\r': out.push_back('r'); break;
            case '\t': out.push_back('t'); break;
            default:
                out.append("u00");
                out.push_back(hex[b >> 4]);
                out.push_back(hex[b & 15]);
            }
            ++p;
        } else if (end - p >= 3 && p[1] >= 0xa0) {
            // A lone surrogate has no UTF-8 form; as an escape it reads back unchanged.
            const unsigned unit = 0xd000u | ((p[1] & 0x3fu) << 6) | (p[2] & 0x3fu);
            out.append("\\u");
            for (int shift = 12; shift >= 0; shift -= 4)
                out.push_back(hex[(unit >> shift) & 15]);
            p += 3;
        } else {
            out.push_back(char(b));
            ++p;
        }
    }
    out.push_back('"');
}

} // namespace

bool writeRegistryText(const Tree& tree, const std::function<bool(std::string_view)>& sink, size_t pieceBytes)
{
    std::string out;
    out.reserve(pieceBytes + 4096);
    const auto flushIfFull = [&] {
        if (out.size() < pieceBytes)
            return true;
        const bool ok = sink(out);
        out.clear();
        return ok;
    };

    out.append("{\n    \"format\": \"");
    out.append(kFormatName);
    out.append("\",\n    \"keys\": {");
    bool firstKey = true;
    std::string path;
    // Depth first without recursion: a key may be nested as deeply as its path is long.
    struct Level {
        const Key* key;
        decltype(Key::subkeys)::const_iterator next;
        size_t pathLength;
    };
    std::vector<Level> stack;
    for (int h = 0; h < 2; ++h) {
        path.assign(kHiveNames[h]);
        stack.push_back({&tree.roots[h], tree.roots[h].subkeys.begin(), path.size()});
        bool entering = true;
        while (!stack.empty()) {
            Level& level = stack.back();
            const Key& key = *level.key;
            if (entering) {
                entering = false;
                // A key without values that has subkeys comes back with them; the others are
                // written so that they come back even when empty (a hive only with values).
                const bool isRoot = stack.size() == 1;
                if (!key.values.empty() || (!isRoot && key.subkeys.empty())) {
                    out.append(firstKey ? "\n        " : ",\n        ");
                    firstKey = false;
                    appendJsonString(out, path);
                    out.append(": {");
                    for (qsizetype i = 0; i < key.values.size(); ++i) {
                        const ValueTable::View v = key.values.view(i);
                        out.append(i ? ",\n            " : "\n            ");
                        appendJsonString(out, v.name);
                        out.append(": ");
                        if (v.type == RegValueType::String) {
                            appendJsonString(out, v.text);
                        } else {
                            char digits[16];
                            const auto result = std::to_chars(digits, digits + sizeof digits, v.number);
                            out.append(digits, size_t(result.ptr - digits));
                        }
                        if (!flushIfFull())
                            return false;
                    }
                    out.append("\n        }");
                    if (!flushIfFull())
                        return false;
                }
            }
            if (level.next == key.subkeys.end()) {
                stack.pop_back();
                if (!stack.empty())
                    path.resize(stack.back().pathLength);
                continue;
            }
            const Key* sub = level.next->second.get();
            ++level.next;
            path.resize(level.pathLength);
            path.push_back('\\');
            path.append(sub->name);
            stack.push_back({sub, sub->subkeys.begin(), path.size()});
            entering = true;
        }
    }
    out.append(firstKey ? "}" : "\n    }");
    out.append(",\n    \"version\": 1\n}\n");
    return sink(out);
}

} // namespace regstore
