/*
 * Keeps the entries in a std::list, which preserves insertion order and never moves an entry, plus
 * an unordered_map index from a comparison key to the list node. Lookups and additions reach the
 * index only through find and insert. Every path that removes or renames a key updates the index
 * before the entry, because an index key views the entry's own string. CompareMode chooses the
 * index's hashing and equality and can change only while the dictionary is empty. HashVal uses a
 * separate string form built by normalize.
 */
#include "script/hostobjects/dictionary.h"

#include <QHashFunctions>

#include <cmath>
#include <limits>

namespace orval::script::host {

namespace {

// The empty name maps to Item, so a call on the object itself reads or writes an item.
enum Member { Add, Exists, Item, Items, Keys, Remove, RemoveAll, Count, Key, CompareMode, HashVal };

const MemberTable& members()
{
    static const MemberTable table{{"Add", Add},         {"Exists", Exists},
                                   {"Item", Item},       {"", Item},
                                   {"Items", Items},     {"Keys", Keys},
                                   {"Remove", Remove},   {"RemoveAll", RemoveAll},
                                   {"Count", Count},     {"Key", Key},
                                   {"CompareMode", CompareMode}, {"HashVal", HashVal}};
    return table;
}

} // namespace

// The first letter of the text tells the kind, so the number 1 gives "n1" and the string "1" gives
// "s1", and the two never collide; in text mode strings are case folded first.
QString Dictionary::normalize(const Variant& key) const
{
    switch (key.type()) {
    case VarType::Empty: return QStringLiteral("e");
    case VarType::Null: return QStringLiteral("z");
    case VarType::String:
        return QLatin1Char('s') + (compareMode_ == 0 ? key.rawString() : key.rawString().toCaseFolded());
    case VarType::Object:
        return QLatin1Char('o') + QString::number(quintptr(key.rawObject()), 16);
    case VarType::Date: return QLatin1Char('d') + QString::number(key.rawDate(), 'g', 17);
    case VarType::Error: return QLatin1Char('x') + QString::number(key.rawError());
    case VarType::Array: raise(err::TypeMismatch);
    default: {
        // Every numeric subtype goes through Double, so an Integer 1 and a Double 1.0 give the
        // same text.
        double d = key.toDouble();
        if (d == 0)
            d = 0; // -0 and 0 are one key
        return QLatin1Char('n') + QString::number(d, 'g', 17);
    }
    }
}

Dictionary::IndexKey Dictionary::indexKey(const Variant& key) const
{
    switch (key.type()) {
    case VarType::Empty: return {'e'};
    case VarType::Null: return {'z'};
    // The view points into the variant's string: the lookup argument for a search, the stored
    // entry's key for the index.
    case VarType::String: return {'s', 0, QStringView(key.rawString())};
    case VarType::Object: return {'o', 0, QString(), key.rawObject()};
    case VarType::Date: return {'d', key.rawDate()};
    // Dates and errors keep their own kind letters, so a date and a number with the same value are
    // different keys.
    case VarType::Error: return {'x', double(key.rawError())};
    case VarType::Array: raise(err::TypeMismatch);
    default: {
        double d = key.toDouble();
        if (d == 0)
            d = 0; // -0 and 0 are one key
        // NaN never equals itself, so every NaN is made one bit pattern that hashes alike, and
        // KeyEqual treats two NaNs as equal.
        if (std::isnan(d))
            d = std::numeric_limits<double>::quiet_NaN(); // one NaN key, whatever its bits
        return {'n', d};
    }
    }
}

size_t Dictionary::KeyHash::operator()(const IndexKey& k) const
{
    switch (k.kind) {
    case 's': {
        // Text mode must give equal hashes for strings that KeyEqual calls equal without regard to
        // case, so it folds each code point instead of hashing the raw text.
        if (!text)
            return qHash(k.text) ^ 0x5bd1e995u;
        // Folded a code point at a time, as QString::compare without case compares.
        size_t h = 0x5bd1e995u;
        const QChar* p = k.text.constData();
        const qsizetype n = k.text.size();
        for (qsizetype i = 0; i < n; ++i) {
            char32_t c = p[i].unicode();
            if (p[i].isHighSurrogate() && i + 1 < n && p[i + 1].isLowSurrogate())
                c = QChar::surrogateToUcs4(p[i], p[++i]);
            h = h * 31 + QChar::toCaseFolded(c);
        }
        return h;
    }
    case 'o': return std::hash<const void*>()(k.object);
    // The kind letter is mixed in so that a number and a date with the same value hash
    // differently.
    default: return std::hash<double>()(k.number) ^ size_t(k.kind);
    }
}

bool Dictionary::KeyEqual::operator()(const IndexKey& a, const IndexKey& b) const
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case 's':
        // In exact mode, strings of different lengths are unequal without a comparison; in text
        // mode compare decides every case.
        return a.text.size() == b.text.size() || text
            ? a.text.compare(b.text, text ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0
            : false;
    case 'o': return a.object == b.object;
    default: return a.number == b.number || (std::isnan(a.number) && std::isnan(b.number));
    }
}

Dictionary::List::iterator Dictionary::find(const Variant& key)
{
    auto it = index_.find(indexKey(key));
    return it == index_.end() ? entries_.end() : it->second;
}

Dictionary::List::iterator Dictionary::insert(const Variant& key, Variant item)
{
    auto it = entries_.insert(entries_.end(), Entry{key, std::move(item)});
    // The index key is built from the stored entry, not from the argument, so its text view stays
    // valid as long as the entry does.
    index_.emplace(indexKey(it->key), it);
    return it;
}

void Dictionary::setCompareMode(const Variant& value)
{
    const int32_t mode = value.toLong();
    if (mode < 0)
        raise(err::InvalidCall);
    if (!entries_.empty())
        raise(err::InvalidCall);
    compareMode_ = mode;
    // The index is rebuilt with the hash and equality of the new mode; it is empty, because the
    // dictionary had to be.
    index_ = Index(0, KeyHash{mode != 0}, KeyEqual{mode != 0});
}

Variant Dictionary::invoke(const QString& name, unsigned kinds, Args& args)
{
    const int id = members().find(name);
    if (id < 0)
        raise(err::NotSupported);

    if (isPut(kinds)) {
        // The assigned value is taken off the arguments first, so the counts below check only the
        // key argument.
        Variant value = takePutValue(args);
        switch (id) {
        case Item: {
            checkCount(args, 1, 1);
            auto it = find(args[0]);
            if (it == entries_.end())
                insert(args[0], std::move(value));
            else
                it->item = std::move(value);
            return {};
        }
        case Key: {
            checkCount(args, 1, 1);
            auto it = find(args[0]);
            if (it == entries_.end())
                raise(err::ElementNotFound);
            // A new key that matches another entry's key is refused; one that matches this entry's
            // own key (in text mode, one that differs only in case) is allowed.
            auto clash = index_.find(indexKey(value));
            if (clash != index_.end() && clash->second != it)
                raise(err::KeyExists);
            // The old index entry is erased while it->key still holds the text its view points to;
            // only then is the key replaced and indexed again.
            index_.erase(indexKey(it->key));
            it->key = std::move(value);
            index_.emplace(indexKey(it->key), it);
            return {};
        }
        case CompareMode:
            checkCount(args, 0, 0);
            setCompareMode(value);
            return {};
        default:
            raise(err::WrongArguments);
        }
    }
    if (!isGet(kinds))
        raise(err::NotSupported);

    switch (id) {
    case Add: {
        checkCount(args, 2, 2);
        if (find(args[0]) != entries_.end())
            raise(err::KeyExists);
        insert(args[0], args[1]);
        return {};
    }
    case Exists:
        checkCount(args, 1, 1);
        return find(args[0]) != entries_.end();
    case Item: {
        checkCount(args, 1, 1);
        auto it = find(args[0]);
        // Reading a missing key inserts it with an Empty item, so Item also adds keys; Exists
        // tests for a key without adding it.
        if (it == entries_.end())
            it = insert(args[0], Variant());
        return it->item;
    }
    case Items:
    case Keys: {
        checkCount(args, 0, 0);
        std::vector<Variant> out;
        out.reserve(entries_.size());
        for (const Entry& e : entries_)
            out.push_back(id == Keys ? e.key : e.item);
        return makeArray(std::move(out));
    }
    case Remove: {
        checkCount(args, 1, 1);
        auto it = find(args[0]);
        if (it == entries_.end())
            raise(err::ElementNotFound);
        // The index goes first, the entry second: erasing the entry first would leave the index
        // key viewing a freed string.
        index_.erase(indexKey(it->key));
        entries_.erase(it);
        return {};
    }
    case RemoveAll:
        checkCount(args, 0, 0);
        index_.clear();
        entries_.clear();
        return {};
    case Count:
        checkCount(args, 0, 0);
        return int32_t(entries_.size());
    case CompareMode:
        checkCount(args, 0, 0);
        return int32_t(compareMode_);
    case HashVal: {
        checkCount(args, 1, 1);
        // A stable number in the range the platform's hash gives (0 to 1200).
        return int32_t(qHash(normalize(args[0])) % 1201);
    }
    case Key:
        raise(err::WrongArguments); // Key can only be assigned
    }
    raise(err::NotSupported);
}

Ref<Enumerator> Dictionary::newEnum()
{
    std::vector<Variant> keys;
    keys.reserve(entries_.size());
    for (const Entry& e : entries_)
        keys.push_back(e.key);
    // The enumerator gets a copy of the keys taken at this call, so adding or removing entries
    // while it runs does not change what it walks.
    return makeRef<ListEnumerator>(std::move(keys));
}

std::vector<InspectMember> Dictionary::inspect()
{
    std::vector<InspectMember> out;
    out.push_back({QStringLiteral("Count"), int32_t(entries_.size()), QStringLiteral(".Count")});
    out.push_back({QStringLiteral("CompareMode"), int32_t(compareMode_), QStringLiteral(".CompareMode")});
    int shown = 0;
    for (const Entry& e : entries_) {
        // At most 1000 entries are listed; the 1001st ends the loop.
        if (++shown > 1000)
            break;
        const QString literal = literalFor(e.key);
        if (literal.isEmpty()) // an object key cannot be written as an expression
            out.push_back({QStringLiteral("Item(%1)").arg(e.key.debugText()), e.item, QString()});
        else
            out.push_back({QStringLiteral("Item(%1)").arg(literal), e.item,
                           QStringLiteral(".Item(%1)").arg(literal)});
    }
    return out;
}

} // namespace orval::script::host
