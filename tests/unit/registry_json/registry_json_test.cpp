// The registry file reader must take exactly the files Qt's JSON reader takes as a registry
// file and build the same keys and values from them; the writer's text must read back as the
// same tree.

#include "util/registry_json.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace regstore;

namespace {

// dumpTree labels tree.roots[h] with kHives[h] just as the reference does, so index h must name
// the same hive in both for the dumps to agree.
const char* const kHives[] = {"HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT"};
// U+001F separates path, value name and value in dump lines; key lines have none, which is how
// withoutLeadingMark tells them from value lines.
const QChar kSep(0x1f);

// ---- the reference: the registry file as Qt's JSON document gives it ----

struct RefValue {
    // name keeps the spelling as read; the map holding this value is keyed by the case-folded name
    // instead.
    QString name;
    bool isString;
    QString text;
    qint32 number;
};
// values and subkeys are keyed by case-folded names, so names differing only in case share one
// entry, and name holds the spelling of whichever came first.
struct RefKey {
    QString name;
    std::map<QString, RefValue> values;
    std::map<QString, RefKey> subkeys;
};

// Flattens both hives into sorted lines: one per key with its backslash path from the hive name,
// and one per value as path, name and "S" plus text or "I" plus number, joined by kSep. An
// explicit stack keeps deep trees off the call stack, and the final sort makes walk order
// irrelevant, so dumpTree's identical format compares line for line.
void dumpReference(const RefKey (&roots)[2], QStringList* dump)
{
    std::vector<std::pair<const RefKey*, QString>> pending;
    for (int h = 0; h < 2; ++h)
        pending.push_back({&roots[h], QLatin1String(kHives[h])});
    while (!pending.empty()) {
        auto [key, path] = pending.back();
        pending.pop_back();
        *dump << path;
        for (const auto& [folded, v] : key->values)
            *dump << path + kSep + v.name + kSep
                         + (v.isString ? QStringLiteral("S") + v.text : QStringLiteral("I%1").arg(v.number));
        for (const auto& [folded, sub] : key->subkeys)
            pending.push_back({&sub, path + QLatin1Char('\\') + sub.name});
    }
    dump->sort();
}

// Reads the text with Qt's JSON document and returns whether Qt takes it as a registry file; these
// rules are what the real reader is held to.
bool referenceRead(const QByteArray& bytes, QStringList* dump)
{
    RefKey roots[2];
    // trimmed() also strips \v and \f, so " \t\v\f\r\n" counts as an empty file although "\v{}"
    // fails Qt's parse; blank text yields two empty hives.
    if (bytes.trimmed().isEmpty()) {
        dumpReference(roots, dump);
        return true;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonValue keysValue = doc.object().value(QStringLiteral("keys"));
    // A document without "keys" is an empty registry; a "keys" that is present but not an object
    // refuses the file.
    if (keysValue.isUndefined()) {
        dumpReference(roots, dump);
        return true;
    }
    if (!keysValue.isObject())
        return false;
    const QJsonObject keys = keysValue.toObject();
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        // SkipEmptyParts makes "\\HKEY_CURRENT_USER\\\\A\\" the same path as
        // "HKEY_CURRENT_USER\\A". The first remaining part must name a hive, compared
        // case-insensitively, and a hive alone puts values on its root.
        QStringList parts = it.key().split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        int hive = -1;
        for (int h = 0; h < 2 && !parts.isEmpty(); ++h)
            if (parts.first().compare(QLatin1String(kHives[h]), Qt::CaseInsensitive) == 0)
                hive = h;
        // One bad member refuses the whole file, not just that key.
        if (hive < 0 || !it.value().isObject())
            return false;
        parts.removeFirst();
        RefKey* key = &roots[hive];
        for (const QString& part : parts) {
            // operator[] creates the subkey on first sight while its name is still null, so the
            // first spelling met in Qt's member order stays and later spellings only reach the
            // same key.
            RefKey& sub = key->subkeys[part.toCaseFolded()];
            if (sub.name.isNull())
                sub.name = part;
            key = &sub;
        }
        const QJsonObject values = it.value().toObject();
        for (auto v = values.begin(); v != values.end(); ++v) {
            RefValue value{v.key(), v.value().isString(), QString(), 0};
            if (v.value().isString()) {
                value.text = v.value().toString();
            } else if (v.value().isDouble()) {
                const double d = v.value().toDouble();
                // Only integral numbers from -2147483648 to 4294967295 are taken, so 1.000 and 1e2
                // pass but 1.5 fails. The casts wrap the upper half: 4294967295 becomes quint32
                // 0xFFFFFFFF and then qint32 -1, the "mask" value checked later.
                if (d != std::floor(d) || d < -2147483648.0 || d > 4294967295.0)
                    return false;
                value.number = qint32(quint32(qint64(d)));
            } else {
                return false;
            }
            // emplace never replaces, so among names equal after folding the first in Qt's sorted
            // order keeps spelling and value: for "Name": 1, "NAME": 2, "name": 3 that is "NAME"
            // with 2, since uppercase sorts first.
            key->values.emplace(v.key().toCaseFolded(), value); // the first one stays
        }
    }
    dumpReference(roots, dump);
    return true;
}

// Gives the tree under test in the reference's line format, reading each value through a
// ValueTable view and passing stored names and texts through decode.
QStringList dumpTree(const Tree& tree)
{
    QStringList dump;
    std::vector<std::pair<const Key*, QString>> pending;
    for (int h = 0; h < 2; ++h)
        pending.push_back({&tree.roots[h], QLatin1String(kHives[h])});
    while (!pending.empty()) {
        auto [key, path] = pending.back();
        pending.pop_back();
        dump << path;
        for (qsizetype i = 0; i < key->values.size(); ++i) {
            const ValueTable::View v = key->values.view(i);
            dump << path + kSep + decode(v.name) + kSep
                        + (v.type == RegValueType::String ? QStringLiteral("S") + decode(v.text)
                                                          : QStringLiteral("I%1").arg(v.number));
        }
        for (const auto& [folded, sub] : key->subkeys)
            pending.push_back({sub.get(), path + QLatin1Char('\\') + decode(sub->name)});
    }
    dump.sort();
    return dump;
}

// Shows bytes outside printable ASCII, and the backslash itself, as \xNN, so a message gives the
// exact bytes and an escaped byte never looks like a literal backslash sequence.
std::string printable(const QByteArray& bytes)
{
    std::string out;
    for (char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7f && b != '\\') {
            out.push_back(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", b);
            out += buf;
        }
    }
    return out;
}

// Reads `bytes` with both readers; they must agree. Returns whether the text was taken.
bool readsAsQtDoes(const QByteArray& bytes, Tree* out = nullptr)
{
    QStringList expected;
    const bool qtTakes = referenceRead(bytes, &expected);
    Tree tree;
    QString error;
    // In a buffer of its exact size (a QByteArray has a NUL after its end), so that a read
    // past the end shows under a sanitizer as it would in a mapped file.
    const std::vector<char> exact(bytes.begin(), bytes.end());
    const bool taken = parseRegistryText(std::string_view(exact.data(), exact.size()), tree, &error);
    EXPECT_EQ(taken, qtTakes) << "text: " << printable(bytes) << "\nerror: " << error.toStdString();
    if (taken && !error.isEmpty())
        ADD_FAILURE() << "an error was described for a text that was taken";
    if (!taken && error.isEmpty())
        ADD_FAILURE() << "a refused text has no description";
    // Trees are compared only when both readers take the text; a disagreement on taking was
    // already reported above.
    if (taken && qtTakes) {
        // Qt's reader drops U+FEFF that begins a value's name or text (one or more of them);
        // ours keeps what was written.
        const auto withoutLeadingMark = [](QStringList dump) {
            // For each value line, removes every U+FEFF right after the first separator, where the
            // name begins, and for string values every one right after "S", where the text begins.
            for (QString& line : dump) {
                const qsizetype name = line.indexOf(kSep);
                if (name < 0)
                    continue;
                while (line.mid(name + 1, 1) == QChar(0xfeff))
                    line.remove(name + 1, 1);
                const qsizetype text = line.indexOf(kSep, name + 1);
                if (line.mid(text + 1, 1) == QLatin1String("S"))
                    while (line.mid(text + 2, 1) == QChar(0xfeff))
                        line.remove(text + 2, 1);
            }
            // Removing marks can change the lines' order, so they are sorted again before
            // comparing.
            dump.sort();
            return dump;
        };
        const QStringList got = withoutLeadingMark(dumpTree(tree));
        expected = withoutLeadingMark(expected);
        // Joining into one string prints both whole dumps when they differ.
        EXPECT_EQ(got.join('\n').toStdString(), expected.join('\n').toStdString()) << "text: " << printable(bytes);
    }
    // Our tree is handed out whatever the comparison found, so callers can inspect what was read.
    if (out)
        *out = std::move(tree);
    return taken;
}

// Wraps key members in a full document; the reference reads only "keys" and ignores the format and
// version members.
QByteArray file(const QByteArray& keysMembers)
{
    return "{\"format\": \"Orvaler registry\", \"version\": 1, \"keys\": {" + keysMembers + "}}";
}

// ---- cases written out ----

struct Case {
    const char* name;
    QByteArray text;
    bool taken;
};

// Each row is checked twice: readsAsQtDoes requires our reader to agree with Qt's, and the result
// must also equal taken, so Qt's own behaviour is pinned too. NUL and control characters inside
// strings and unknown escapes are taken; surrogates and overlong forms in raw UTF-8 are refused.
// Of duplicate member names the last counts, even when bad. 1023 nested arrays outside keys are
// taken but 1024 are not, and 200000 must be refused without exhausting the stack.
TEST(RegistryText, EdgesAreTakenOrRefusedAsQtsReaderDoes)
{
    // Inside the raw string the doubled backslash is JSON's escape for one, so every row's key
    // sits at HKEY_CURRENT_USER, one backslash, then X.
    const QByteArray key = R"("HKEY_CURRENT_USER\\X": )";
    const Case cases[] = {
        {"empty", "", true},
        {"white space only, as trimmed sees it", " \t\v\f\r\n", true},
        {"BOM then object", "\xef\xbb\xbf{}", true},
        {"BOM alone", "\xef\xbb\xbf", false},
        {"BOM not at the start", " \xef\xbb\xbf{}", false},
        {"vertical tab is no JSON space", "\v{}", false},
        {"array", "[]", false},
        {"scalar", "1", false},
        {"no keys", R"({"format": "x"})", true},
        {"keys not an object", R"({"keys": []})", false},
        {"truncated", file(key + R"({"v": 1)").left(40), false},
        {"cut after the last brace's predecessor", file(key + "{}").chopped(1), false},
        {"garbage after", file(key + "{}") + "x", false},
        {"NUL after", file(key + "{}") + QByteArray(1, '\0'), false},
        {"NUL outside strings", "{" + QByteArray(1, '\0') + "}", false},
        {"NUL inside a string", file(key + "{\"v\": \"a" + QByteArray(1, '\0') + "b\"}"), true},
        {"raw control character in a string", file(key + "{\"v\": \"a\x01\x1f\"}"), true},
        {"unknown escape stands for itself", file(key + R"({"v": "\q\/\'"})"), true},
        {"escaped Latin-1 byte", file(key + "{\"v\": \"\\\xe9\"}"), true},
        {"escaped UTF-8 lead byte", file(key + "{\"v\": \"\\\xc3\xa9\"}"), false},
        {"short unicode escape", file(key + R"({"v": "\u12"})"), false},
        {"bad hex in escape", file(key + R"({"v": "\u12G4"})"), false},
        {"backslash at the end", file(key + R"({"v": "\)"), false},
        {"surrogate pair escaped", file(key + R"({"v": "\ud83d\ude00"})"), true},
        {"lone surrogates escaped", file(key + R"({"v": "\udc00\ud800x\ud800"})"), true},
        {"surrogate in UTF-8", file(key + "{\"v\": \"\xed\xa0\x80\"}"), false},
        {"overlong UTF-8", file(key + "{\"v\": \"\xc0\xaf\"}"), false},
        {"beyond U+10FFFF", file(key + "{\"v\": \"\xf4\x90\x80\x80\"}"), false},
        {"noncharacter", file(key + "{\"v\": \"\xef\xbf\xbf\"}"), true},
        {"cut UTF-8 sequence", file(key + "{\"v\": \"\xe2\x82\"}"), false},
        {"largest unsigned", file(key + R"({"v": 4294967295})"), true},
        {"one more", file(key + R"({"v": 4294967296})"), false},
        {"smallest signed", file(key + R"({"v": -2147483648})"), true},
        {"one less", file(key + R"({"v": -2147483649})"), false},
        {"integral fraction", file(key + R"({"v": 1.000})"), true},
        {"exponent", file(key + R"({"v": 1e2, "w": 12E-1})"), false},
        {"exponent alone", file(key + R"({"v": 1e2, "w": 100e-2})"), true},
        {"fraction", file(key + R"({"v": 1.5})"), false},
        {"minus zero", file(key + R"({"v": -0})"), true},
        {"leading zero", file(key + R"({"v": 01})"), false},
        {"point first", file(key + R"({"v": .5})"), false},
        {"point first, integral", file(key + R"({"v": .0})"), true},
        {"point last", file(key + R"({"v": 1.})"), true},
        {"minus alone", file(key + R"({"v": -})"), false},
        {"plus", file(key + R"({"v": +1})"), false},
        {"huge", file(key + R"({"v": 1e999})"), false},
        {"huge outside keys", R"({"other": 1e999, "keys": {}})", false},
        {"tiny outside keys", R"({"other": 1e-999, "keys": {}})", false},
        {"small outside keys", R"({"other": 1e-300, "keys": {}})", true},
        {"long integer", file(key + R"({"v": 12345678901234567890123})"), false},
        {"literal value", file(key + R"({"v": true})"), false},
        {"nested value", file(key + R"({"v": {}})"), false},
        {"unknown hive", file(R"("HKEY_LOCAL_MACHINE\\X": {})"), false},
        {"hive in any case", file(R"("hkey_classes_root\\.vbs": {"": "VBSFile"})"), true},
        {"hive with a letter that folds to ASCII", file("\"H\xe2\x84\xaa" "EY_CURRENT_USER\\\\X\": {\"v\": 1}"), true},
        {"hive with a letter that does not", file("\"H\xc3\x8b" "EY_CURRENT_USER\\\\X\": {\"v\": 1}"), false},
        {"key holds no object", file(key + "1"), false},
        {"duplicate value: the last counts", file(key + R"({"v": [1], "v": 2})"), true},
        {"duplicate value: the last counts even when bad", file(key + R"({"v": 2, "v": [1]})"), false},
        {"duplicate key: the last counts", file(key + R"({"a": 1, "b": [2]}, )" + key + R"({"a": 3})"), true},
        {"duplicate keys member: the last counts", R"({"keys": [], "keys": {"HKEY_CURRENT_USER\\A": {"v": 1}}})", true},
        {"duplicate keys member: the last counts when bad", R"({"keys": {}, "keys": 5})", false},
        {"escaped keys member", R"({"\u006beys": {"HKEY_CURRENT_USER\\A": {"v": 1}}})", true},
        {"names differing in case: first in order spells",
         file(R"("HKEY_CURRENT_USER\\Software\\b": {"Name": 1, "NAME": 2, "name": 3}, "HKEY_CURRENT_USER\\SOFTWARE\\a": {"NaMe": "x"})"),
         true},
        {"escaped name equals plain name", file(key + R"({"\u0041": 1, "A": 2, "a": 3})"), true},
        {"empty and doubled path parts", file(R"("\\HKEY_CURRENT_USER\\\\A\\": {"v": 1}, "HKEY_CURRENT_USER\\a": {"w": 2})"), true},
        {"hive itself", file(R"("HKEY_CURRENT_USER": {"v": 1})"), true},
        {"key named by an empty object, then by others",
         file(R"("HKEY_CURRENT_USER\\A": {}, "HKEY_CURRENT_USER\\a": {"v": [1], "v": 1, "V": 2, "w": 5}, )"
              R"("HKEY_CURRENT_USER\\\\A": {"W": 3, "w": 4})"),
         true},
        {"trailing comma", file(key + R"({"v": 1,})"), false},
        {"missing comma", file(key + R"({"v": 1 "w": 2})"), false},
        {"missing colon", file(key + R"({"v" 1})"), false},
        {"unquoted name", file(key + R"({v: 1})"), false},
        {"truncated literal", R"({"a": nul})", false},
        {"array trailing comma", R"({"a": [1,]})", false},
        {"deep junk outside keys", "{\"a\": " + QByteArray(1023, '[') + QByteArray(1023, ']') + "}", true},
        {"one level too deep", "{\"a\": " + QByteArray(1024, '[') + QByteArray(1024, ']') + "}", false},
        {"far too deep", "{\"a\": " + QByteArray(200000, '[') + QByteArray(200000, ']') + "}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readsAsQtDoes(c.text), c.taken);
    }
}

TEST(RegistryText, WhatIsReadFromTrickyTextIsWhatItSays)
{
    Tree tree;
    ASSERT_TRUE(readsAsQtDoes(
        file(R"("HKEY_CURRENT_USER\\Software\\b": {"Name": 1, "NAME": 2, "name": 3, "mask": 4294967295},)"
             R"("HKEY_CURRENT_USER\\SOFTWARE\\a": {"NaMe": "x", "f": 1},)"
             R"("HKEY_CURRENT_USER\\SOFTWARE\\a": {"NaMe": "y\u00e9\ud83d\ude00\ud800\q", "e": 1e2})"),
        &tree));
    // Qt orders members by name: "HKEY...\\SOFTWARE\\a" comes first and spells the key,
    // "NAME" spells the value; the last of two equal members counts.
    const Key* software = findKey(tree, RegHive::CurrentUser, "software");
    ASSERT_NE(software, nullptr);
    EXPECT_EQ(decode(software->name), QStringLiteral("SOFTWARE"));
    const Key* a = findKey(tree, RegHive::CurrentUser, "software\\a");
    ASSERT_NE(a, nullptr);
    // The text is the last duplicate member's: e acute, a surrogate pair, a lone 0xD800 kept as
    // one unit, and \q read as q.
    EXPECT_EQ(a->values.find("name")->text, QStringLiteral("y\u00e9\U0001F600") + QChar(0xd800) + QStringLiteral("q"));
    // "f" is absent because the later member with the same path replaced the whole earlier object
    // instead of merging with it.
    EXPECT_FALSE(a->values.find("f").has_value());
    // 1e2 is stored as the integer 100, and find matches "E" against "e" regardless of case.
    EXPECT_EQ(a->values.find("E")->number, 100);
    const Key* b = findKey(tree, RegHive::CurrentUser, "software\\b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->values.find("name")->name, QStringLiteral("NAME"));
    EXPECT_EQ(b->values.find("name")->number, 2);
    // 4294967295 is kept as its 32-bit pattern, which as qint32 is -1.
    EXPECT_EQ(b->values.find("mask")->number, -1);
    // "Name", "NAME" and "name" fold to one entry, so b holds just that and "mask".
    EXPECT_EQ(b->values.size(), 2);
}

// ---- generated cases ----

class Generator {
public:
    // Every choice below draws on this one engine, std::shuffle included, so a seed fixes the
    // whole sequence of documents.
    explicit Generator(unsigned seed) : m_random(seed) {}

    // Builds a registry text close to a valid one: an optional UTF-8 byte order mark, random white
    // space, format, version and keys members in shuffled order, sometimes a second "keys" or a
    // stray member, and four times in ten a few damaged bytes.
    QByteArray document()
    {
        QByteArray out;
        if (chance(10))
            out += "\xef\xbb\xbf";
        out += space() + "{";
        QList<QByteArray> members;
        members << R"("format": "Orvaler registry")" << R"("version": 1)" << "\"keys\": " + keysObject();
        // A second "keys" member, half the time not an object, exercises the rule that the last of
        // duplicate members counts.
        if (chance(8))
            members << "\"keys\": " + (chance(50) ? keysObject() : pick(m_otherValues));
        if (chance(30))
            members << "\"" + pick(m_names) + "\": " + pick(m_otherValues);
        std::shuffle(members.begin(), members.end(), m_random);
        out += join(members) + space() + "}" + space();
        return chance(40) ? mutate(out) : out;
    }

private:
    // chance(p) holds about p times in a hundred; below(n) needs n above zero, which pick gets
    // because none of the lists is empty.
    bool chance(int percent) { return int(m_random() % 100) < percent; }
    int below(int n) { return int(m_random() % unsigned(n)); }
    template <typename T>
    const T& pick(const QList<T>& list) { return list[below(int(list.size()))]; }

    QByteArray space()
    {
        // One time in a hundred emits \v or \f, which trimmed() counts as space but JSON does not.
        if (chance(1))
            return chance(50) ? "\v" : "\f"; // not JSON's white space
        return chance(70) ? QByteArray() : pick(m_spaces);
    }

    // Items are separated by commas with random space before each, never with a trailing comma.
    QByteArray join(const QList<QByteArray>& items)
    {
        QByteArray out;
        for (qsizetype i = 0; i < items.size(); ++i)
            out += (i ? "," : "") + space() + items[i];
        return out;
    }

    // Makes up to five key members. A path is a hive spelling, rarely HKEY_LOCAL_MACHINE so the
    // file is refused, then up to three parts; a key holds up to five values, and three times in a
    // hundred its content comes from the non-object list instead.
    QByteArray keysObject()
    {
        QList<QByteArray> entries;
        const int count = below(6);
        for (int i = 0; i < count; ++i) {
            QByteArray path = chance(98) ? pick(m_hives) : QByteArray("HKEY_LOCAL_MACHINE");
            const int depth = below(4);
            for (int d = 0; d < depth; ++d)
                path += (chance(90) ? "\\\\" : "\\u005c") + pick(m_parts);
            QList<QByteArray> values;
            const int n = below(6);
            for (int v = 0; v < n; ++v)
                values << "\"" + pick(m_names) + "\":" + space() + value();
            entries << "\"" + path + "\":" + space()
                           + (chance(97) ? "{" + join(values) + space() + "}" : pick(m_otherValues));
        }
        return "{" + join(entries) + space() + "}";
    }

    // Half the values are strings, three in ten integers every reader takes, seventeen in a
    // hundred numbers from the edge list, and the rest other JSON values or fragments.
    QByteArray value()
    {
        const int kind = below(100);
        if (kind < 50)
            return "\"" + pick(m_texts) + "\"";
        if (kind < 80)
            return pick(m_integers);
        if (kind < 97)
            return pick(m_numbers);
        return pick(m_otherValues);
    }

    // Applies one to three edits, each cutting, overwriting, inserting or deleting one byte; it
    // stops once the text is empty since below(0) would divide by zero.
    QByteArray mutate(QByteArray text)
    {
        const int edits = 1 + below(3);
        for (int e = 0; e < edits && !text.isEmpty(); ++e) {
            const int at = below(int(text.size()));
            switch (below(4)) {
            case 0: text.truncate(at); break;
            case 1: text[at] = pick(m_bytes); break;
            case 2: text.insert(at, pick(m_bytes)); break;
            default: text.remove(at, 1); break;
            }
        }
        return text;
    }

    std::mt19937 m_random;
    // Case variants and empty leading or trailing parts, which the readers must drop.
    const QList<QByteArray> m_spaces{" ", "\n", "\t", "\r\n    "};
    const QList<QByteArray> m_hives{"HKEY_CURRENT_USER", "hkey_current_user", "HKEY_CLASSES_ROOT",
                                    "\\\\HKEY_CURRENT_USER", "HKEY_CURRENT_USER\\\\"};
    const QList<QByteArray> m_parts{"Software", "SOFTWARE", "software", "A", "a", "\xc3\x89t\xc3\xa9",
                                    "\xc3\xa9T\xc3\x89", "K", "\xe2\x84\xaa", "\xf0\x90\x90\x80",
                                    "\xf0\x90\x90\xa8", "x y", "", "\\u0041", "\\ud801\\udc00"};
    const QList<QByteArray> m_names{"v", "V", "Value", "VALUE", "", "\xc3\x89", "\xc3\xa9", "n\\u0041me",
                                    "nAme", "\xf0\x90\x90\x80", "\xf0\x90\x90\xa8", "a\\\"b", "keys",
                                    "\\u006beys", "\xef\xbc\xa1", "\xef\xbd\x81", "\\ud800", "\\uDC00"};
    const QList<QByteArray> m_texts{"plain", "\\u00e9", "\\ud83d\\ude00", "\\ud800", "\\udc00x",
                                    "\\q", "\\/", "tab\\t", "\x01", QByteArray(1, '\0'), "\\u0000",
                                    "\xc3\xa9", "\xf0\x9f\x98\x80", "\\\xc3", "\\\xe9", "\xef\xbf\xbf",
                                    "\\ud83d\\u0041", "\\uD83D\\uDE00"};
    // Each entry is integral and in range, "1.0" and "1e2" included, so values from here alone
    // never refuse a key.
    const QList<QByteArray> m_integers{"0", "-0", "7", "-1", "4294967295", "-2147483648", "1.0", "1e2"};
    // Mixes numbers both readers take with ones out of range, with a fraction, or that JSON's
    // number syntax refuses.
    const QList<QByteArray> m_numbers{"0", "-0", "1", "-1", "4294967295", "4294967296", "-2147483648",
                                      "-2147483649", "1.0", "1.5", "1e2", "1E+2", "1e-2", "100e-2", ".5",
                                      ".0", "-.0", "1.", "-", "01", "1e", "1e+", "1e999", "-1e999",
                                      "1e-400", "0.0000", "123456789012345678", "1234567890123456789",
                                      "99999999999999999999", "4294967295.0000000001", "0x10", "+1",
                                      "Infinity", "NaN", "e5", "-e", "2147483647.5"};
    // Used both as a key's content and as a value, so one entry can be taken in one place and
    // refused in the other, as "{}" and "\"s\"" are.
    const QList<QByteArray> m_otherValues{"true", "false", "null", "[]", "{}", "[1,{\"a\":[]}]",
                                          "nul", "tru", "\"s\"", "[", "{\"a\"}"};
    // Single bytes for mutate: JSON punctuation, NUL, and bytes above 0x7f.
    const QList<char> m_bytes{'\0', '"', '\\', '{', '}', '[', ']', ',', ':', '\xff', '\xc3', '\x80',
                              ' ', 'u', '0', 'e', '.', '-', '\xef', '\xed'};
};

// A longer or another run: REGISTRY_FUZZ_SEED and REGISTRY_FUZZ_COUNT.
unsigned fuzzSeed(unsigned fallback)
{
    bool ok = false;
    const unsigned seed = qEnvironmentVariable("REGISTRY_FUZZ_SEED").toUInt(&ok);
    // An unset or non-numeric variable gives the fallback.
    return ok ? seed : fallback;
}

int fuzzCount(int fallback)
{
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("REGISTRY_FUZZ_COUNT", &ok);
    // An unset, non-numeric, zero or negative count gives the fallback.
    return ok && count > 0 ? count : fallback;
}

TEST(RegistryText, GeneratedAndDamagedTextsAreReadAsQtReadsThem)
{
    Generator generator(fuzzSeed(20261213));
    int taken = 0;
    const int count = fuzzCount(20000);
    // Stops at the first failure, so one disagreement does not repeat thousands of messages.
    for (int i = 0; i < count && !HasFailure(); ++i) {
        const QByteArray text = generator.document();
        if (readsAsQtDoes(text))
            ++taken;
    }
    // Both kinds must have been met in numbers, or the comparison says little.
    EXPECT_GT(taken, count / 10);
    // With the default 20000 texts, more than 2000 must be taken and fewer than 18000.
    EXPECT_LT(taken, count - count / 10);
}

// ---- writing ----

QByteArray written(const Tree& tree, size_t piece = 256 * 1024, int* pieces = nullptr)
{
    QByteArray out;
    int count = 0;
    // The sink appends each piece and counts calls; it always returns true, so the write must
    // succeed. Smaller piece values lead to more calls, as the 16-byte case shows.
    EXPECT_TRUE(writeRegistryText(tree, [&](std::string_view p) {
        out.append(p.data(), qsizetype(p.size()));
        ++count;
        return true;
    }, piece));
    if (pieces)
        *pieces = count;
    return out;
}

TEST(RegistryText, WrittenTextReadsBackAsTheSameTree)
{
    // Builds a tree with values that are hard to write, such as quotes, backslashes, control
    // characters, an empty name, lone surrogates, NUL and a byte order mark, plus a valueless key
    // and a hive root's own value, then requires the text to read back to the same dump.
    Tree tree;
    const QString lone = QString(QChar(0xd800)) + QStringLiteral("x") + QChar(0xdc00);
    const Value values[] = {
        {"Quote\"And\\Slash", RegValueType::String, "line\nfeed\ttab\x01\x1f end", 0},
        {"", RegValueType::String, "default", 0},
        {"Lone", RegValueType::String, lone, 0},
        {QStringLiteral("\U0001F600 Name"), RegValueType::String, QStringLiteral("\u00e9\U0001F600"), 0},
        {"Min", RegValueType::Integer, QString(), std::numeric_limits<qint32>::min()},
        {"Mask", RegValueType::Integer, QString(), -1},
        {"Nul", RegValueType::String, QString(QChar(0)), 0},
        {"Hangul", RegValueType::String, QStringLiteral("\ud55c\uad6d \ud7a3"), 0}, // lead byte 0xED, no surrogate
        {QStringLiteral("\ufeffMark"), RegValueType::String, QStringLiteral("\ufeffmark"), 0},
    };
    // createKey returns a pair whose first member is the key; the quote in the path needs escaping
    // in the written key name.
    Key* options = createKey(tree, RegHive::CurrentUser, "Software\\Quote\"Key\\Options").first;
    for (const Value& v : values)
        options->values.set(v);
    createKey(tree, RegHive::CurrentUser, "Software\\Empty\\Leaf");
    // An empty path addresses the hive root itself.
    createKey(tree, RegHive::ClassesRoot, QString()).first->values.set({"", RegValueType::String, "root", 0});
    const QStringList before = dumpTree(tree);

    int pieces = 0;
    const QByteArray text = written(tree, 16, &pieces);
    // 16-byte pieces must split the text into at least five sink calls, yet the joined text must
    // equal the one written with the default size.
    EXPECT_GE(pieces, 5);
    EXPECT_EQ(written(tree), text); // the piece size changes nothing in the text
    Tree back;
    ASSERT_TRUE(readsAsQtDoes(text, &back)) << text.toStdString();
    EXPECT_EQ(dumpTree(back), before);
    // Both paths share "Software", so CurrentUser has exactly one subkey; the valueless leaf must
    // still come back.
    EXPECT_EQ(back.root(RegHive::CurrentUser).subkeys.size(), 1u);
    ASSERT_NE(findKey(back, RegHive::CurrentUser, "software\\empty\\leaf"), nullptr);
    // Lone surrogates must come back unchanged, although the edge table shows raw surrogate bytes
    // are refused.
    EXPECT_EQ(findKey(back, RegHive::CurrentUser, "software\\quote\"key\\options")->values.find("lone")->text, lone);
    // A byte order mark at the start of a name or text is a character like any other.
    const std::optional<Value> marked = findKey(back, RegHive::CurrentUser, "software\\quote\"key\\options")
                                            ->values.find(QStringLiteral("\ufeffMARK"));
    ASSERT_TRUE(marked.has_value());
    EXPECT_EQ(marked->name, QStringLiteral("\ufeffMark"));
    EXPECT_EQ(marked->text, QStringLiteral("\ufeffmark"));

    // A sink that gives up stops the writer.
    int calls = 0;
    // The sink accepts one piece and refuses the second; the writer must then return false and
    // make no further call.
    EXPECT_FALSE(writeRegistryText(tree, [&](std::string_view) { return ++calls < 2; }, 16));
    EXPECT_EQ(calls, 2);
}

TEST(RegistryText, GeneratedTreesAreWrittenAsTextThatReadsBackAsThemselves)
{
    // Each round builds one to six keys of one to four name parts in either hive, with up to four
    // values per key, two in three of them strings, writes the tree in pieces of 1 to 64 bytes,
    // and requires both readers to take the text and give back the same dump.
    std::mt19937 random(fuzzSeed(1213));
    const auto below = [&](int n) { return int(random() % unsigned(n)); };
    // Units that are hard to write: escapes, controls, both surrogates alone and paired,
    // letters that fold, and the backslash that separates key names (not the dumps' own
    // separator, U+001F).
    const char16_t units[] = {u'a', u'B', u'"', u'\\', u'/', 0, 1, 0x1e, u'\n', 0x7f, 0xe9, 0xc9,
                              0x212a, 0xd55c, 0xd7ff, 0xe000, 0xfeff, 0xffff, 0xd800, 0xdbff, 0xdc00, 0xdfff};
    // Makes up to five units; key name parts skip the backslash, which would split the path, and
    // an empty part becomes "k" because the readers drop empty parts.
    const auto text = [&](bool keyName) {
        QString out;
        const int length = below(6);
        for (int i = 0; i < length; ++i) {
            const char16_t u = units[below(int(std::size(units)))];
            if (keyName && u == u'\\')
                continue;
            out.append(QChar(u));
        }
        if (keyName && out.isEmpty())
            out = QStringLiteral("k");
        return out;
    };
    // Qt's reader would make "\ufeffv" and "v" one name, and so be no reference for them.
    const auto valueName = [&] {
        QString name = text(false);
        while (name.startsWith(QChar(0xfeff)))
            name.remove(0, 1);
        return name;
    };
    // With the default count of 2000 this makes 201 rounds.
    for (int round = 0; round < fuzzCount(2000) / 10 + 1 && !HasFailure(); ++round) {
        Tree tree;
        const int keys = 1 + below(6);
        for (int k = 0; k < keys; ++k) {
            QStringList path;
            for (int d = below(4); d >= 0; --d)
                path << text(true);
            Key* key = createKey(tree, below(2) ? RegHive::CurrentUser : RegHive::ClassesRoot, path.join('\\')).first;
            for (int v = below(5); v > 0; --v) {
                if (below(3))
                    key->values.set({valueName(), RegValueType::String, text(false), 0});
                else
                    key->values.set({valueName(), RegValueType::Integer, QString(), qint32(random())});
            }
        }
        const QByteArray bytes = written(tree, size_t(1 + below(64)));
        Tree back;
        ASSERT_TRUE(readsAsQtDoes(bytes, &back)) << printable(bytes);
        EXPECT_EQ(dumpTree(back), dumpTree(tree)) << printable(bytes);
    }
}

TEST(RegistryText, AKeyNestedAsDeeplyAsItsPathIsLongIsReadWrittenAndFreed)
{
    // One member with a 200000-part path: reading, walking, writing and destroying that key must
    // all cope with the depth.
    const int depth = 200000;
    QByteArray path = "HKEY_CURRENT_USER";
    for (int i = 0; i < depth; ++i)
        path += "\\\\k";
    const QByteArray text = file("\"" + path + "\": {\"v\": 1}");
    QByteArray again;
    {
        Tree tree;
        QString error;
        ASSERT_TRUE(parseRegistryText(std::string_view(text.constData(), size_t(text.size())), tree, &error))
            << error.toStdString();
        const Key* key = &tree.root(RegHive::CurrentUser);
        int levels = 0;
        // Every level has exactly one subkey, so following the first one down counts the levels.
        while (!key->subkeys.empty()) {
            key = key->subkeys.begin()->second.get();
            ++levels;
        }
        EXPECT_EQ(levels, depth);
        // find("V") reaches the value written as "v" regardless of case.
        EXPECT_EQ(key->values.find("V")->number, 1);
        // The block ends here, so the deep tree is destroyed before its text is read again.
        again = written(tree);
    }
    // Only the deepest key is written: the keys above it come back with it.
    EXPECT_LT(again.size(), text.size() + 200);
    Tree back;
    QString error;
    EXPECT_TRUE(parseRegistryText(std::string_view(again.constData(), size_t(again.size())), back, &error));
}

TEST(RegistryText, AFileChangedBetweenThePassesIsNeverReadPastItsEnd)
{
    // The text ends right before a page that may not be read, as a mapped file ends.
    QByteArray members;
    // Over 10 MiB of members, each with a 200-character text, so the document spans many pages.
    for (int k = 0; members.size() < 10 * 1024 * 1024; ++k)
        members += (k ? ", " : "") + QByteArray("\"HKEY_CURRENT_USER\\\\K") + QByteArray::number(100000 + k)
                   + "\": {\"v\": \"" + QByteArray(200, 'x') + "\", \"n\": 1}";
    const QByteArray text = file(members);
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    // span rounds the size up to whole pages: with 4096-byte pages a 5000-byte text gets 8192, and
    // start sits 3192 bytes in, so the last byte lies just before the protected page.
    const size_t span = (size_t(text.size()) + page - 1) / page * page;
    void* const map = ::mmap(nullptr, span + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    // The page after span is made unreadable, so any read past the text's end crashes.
    ASSERT_EQ(::mprotect(static_cast<char*>(map) + span, page, PROT_NONE), 0);
    char* const start = static_cast<char*>(map) + span - size_t(text.size());

    // Another program rewrites the part pass two has yet to read: no more quotes, objects
    // that no longer end, members without a colon.
    for (const char* change : {"\"x", "} ", ": "}) {
        SCOPED_TRACE(change);
        // The text is copied fresh for each change, so an earlier rewrite does not carry over.
        std::memcpy(start, text.constData(), size_t(text.size()));
        size_t last = 0;
        bool rewritten = false;
        // parseRegistryText reports offsets as it reads. An offset lower than the previous one
        // marks the start of the second pass, and the rest of the text is rewritten once at that
        // moment.
        const auto release = [&](size_t offset) {
            // Pass two starts again from the beginning: its first call comes back.
            if (!rewritten && offset < last) {
                for (char* c = start + offset; c < start + text.size(); ++c)
                    if (*c == change[0])
                        *c = change[1];
                rewritten = true;
            }
            last = offset;
        };
        Tree tree;
        QString error;
        // The reader must refuse with a description, and must not read beyond the text, which the
        // protected page would turn into a crash.
        EXPECT_FALSE(parseRegistryText(std::string_view(start, size_t(text.size())), tree, &error, release));
        EXPECT_TRUE(rewritten);
        EXPECT_FALSE(error.isEmpty());
    }
    ::munmap(map, span + page);
}

TEST(RegistryValues, ChangesKeepOrderSpellingAndValuesThroughCompaction)
{
    // set reports whether anything changed. nameAt follows case-insensitive name order, not
    // insertion order: "alpha" is set after "Beta" yet comes first. It keeps its first spelling
    // through 200 rewrites as "ALPHA", each leaving a 3000-character text behind; the value set
    // earlier under the accented name must survive the reclaiming intact.
    ValueTable table;
    EXPECT_TRUE(table.set({"Beta", RegValueType::Integer, QString(), 2}));
    EXPECT_TRUE(table.set({"alpha", RegValueType::String, "a", 0}));
    EXPECT_TRUE(table.set({QStringLiteral("\u00c9T\u00c9"), RegValueType::String, "e", 0}));
    // The same value under a name differing only in case changes nothing, so set returns false.
    EXPECT_FALSE(table.set({"BETA", RegValueType::Integer, QString(), 2})); // no change
    // Many rewrites of one value leave text behind that has to be reclaimed.
    const QString big(3000, QLatin1Char('x'));
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(table.set({"ALPHA", RegValueType::String, big + QString::number(i), 0}));
    ASSERT_EQ(table.size(), 3);
    EXPECT_EQ(table.nameAt(0), QStringLiteral("alpha"));
    EXPECT_EQ(table.nameAt(1), QStringLiteral("Beta"));
    EXPECT_EQ(table.nameAt(2), QStringLiteral("\u00c9T\u00c9"));
    EXPECT_EQ(table.find("Alpha")->text, big + QStringLiteral("199"));
    EXPECT_EQ(table.find(QStringLiteral("\u00e9t\u00e9"))->text, QStringLiteral("e"));
    EXPECT_EQ(table.find("beta")->type, RegValueType::Integer);
    EXPECT_TRUE(table.set({"beta", RegValueType::String, "now text", 0}));
    EXPECT_EQ(table.find("Beta")->text, QStringLiteral("now text"));
    // Changing type from Integer to String keeps the first spelling "Beta", though the change was
    // set as "beta".
    EXPECT_EQ(table.find("Beta")->name, QStringLiteral("Beta"));
    EXPECT_TRUE(table.remove("ALPHA"));
    // The value is already gone, so a second remove returns false.
    EXPECT_FALSE(table.remove("alpha"));
    EXPECT_FALSE(table.find("alpha").has_value());
    EXPECT_EQ(table.size(), 2);
    EXPECT_EQ(table.find(QStringLiteral("\u00e9t\u00e9"))->text, QStringLiteral("e"));
}

} // namespace
