/*
 * Exercises Scripting.Dictionary through the call and put helpers that scripts go through. Each
 * test creates its own dictionary by ProgID and checks member names that ignore case, how keys
 * compare under the two compare modes, insertion order kept across renames, the error numbers and
 * texts, enumeration and the inspector's view. The error cases also check that a failing call
 * leaves the entry already stored unchanged.
 */
#include "invoke_helpers.h"

#include "script/hostobjects/dictionary.h"

using namespace hosttest;

namespace {

TEST(Dictionary, CreatedByProgIdWithoutRegardToCase)
{
    EXPECT_EQ(create("scripting.DICTIONARY")->typeName(), QStringLiteral("Dictionary"));
    // An unknown ProgID fails with 429.
    EXPECT_EQ(errorOf([] { create("No.Such.Thing"); }), 429);
}

TEST(Dictionary, AddItemCountExistsRemove)
{
    Ref<Dispatch> d = create("Scripting.Dictionary");
    call(d, "Add", {u"a", int32_t(1)});
    call(d, "add", {u"b", u"two"});
    EXPECT_EQ(call(d, "Count").toLong(), 2);
    EXPECT_TRUE(call(d, "Exists", {u"a"}).toBool());
    EXPECT_FALSE(call(d, "Exists", {u"A"}).toBool()); // binary compare by default
    EXPECT_EQ(call(d, "Item", {u"b"}).toString(), QStringLiteral("two"));
    // An empty member name reaches the default member, Item.
    EXPECT_EQ(call(d, "", {u"a"}).toLong(), 1); // default member
    put(d, "Item", {u"a"}, u"changed");
    put(d, "", {u"c"}, int32_t(3)); // assigning a new key adds it
    EXPECT_EQ(arrayTexts(call(d, "Keys")), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(arrayTexts(call(d, "Items")), (QStringList{"changed", "two", "3"}));
    call(d, "Remove", {u"b"});
    EXPECT_EQ(arrayTexts(call(d, "Keys")), (QStringList{"a", "c"}));
    call(d, "RemoveAll");
    EXPECT_EQ(call(d, "Count").toLong(), 0);
    // After RemoveAll, Keys returns an array with no elements.
    EXPECT_EQ(call(d, "Keys").rawArray()->elementCount(), 0u);
}

TEST(Dictionary, ReadingAMissingItemAddsIt)
{
    Ref<Dispatch> d = create("Scripting.Dictionary");
    // Reading a missing key returns Empty and stores that key, so Count becomes 1.
    EXPECT_TRUE(call(d, "Item", {u"ghost"}).isEmpty());
    EXPECT_TRUE(call(d, "Exists", {u"ghost"}).toBool());
    EXPECT_EQ(call(d, "Count").toLong(), 1);
}

// One failing use: a label for the trace, an action on a dictionary that already holds "k" -> 1,
// and the expected error number and text.
struct ErrorCase {
    const char* what;
    std::function<void(const Ref<Dispatch>&)> action;
    int number;
    const char* text;
};

TEST(Dictionary, ErrorsCarryTheLanguageNumbersAndTexts)
{
    const ErrorCase cases[] = {
        {"duplicate Add", [](auto& d) { call(d, "Add", {u"k", 2}); }, 457,
         "This key is already associated with an element of this collection"},
        {"Remove missing", [](auto& d) { call(d, "Remove", {u"nope"}); }, 32811, "Element not found"},
        {"Key of missing", [](auto& d) { put(d, "Key", {u"nope"}, u"x"); }, 32811, "Element not found"},
        {"Key onto existing", [](auto& d) { call(d, "Add", {u"k2", 1}); put(d, "Key", {u"k2"}, u"k"); }, 457,
         "This key is already associated with an element of this collection"},
        {"CompareMode when filled", [](auto& d) { put(d, "CompareMode", {}, 1); }, 5,
         "Invalid procedure call or argument"},
        {"unknown member", [](auto& d) { call(d, "Frobnicate"); }, 438,
         "Object doesn't support this property or method"},
        {"Add with one argument", [](auto& d) { call(d, "Add", {u"x"}); }, 450,
         "Wrong number of arguments or invalid property assignment"},
        {"assign Count", [](auto& d) { put(d, "Count", {}, 3); }, 450,
         "Wrong number of arguments or invalid property assignment"},
        {"array key", [](auto& d) { call(d, "Add", {orval::script::host::makeArray({Variant(1)}), 1}); }, 13, "Type mismatch"},
    };
    // Each case gets a fresh dictionary, so no case sees what an earlier one changed.
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<Dispatch> d = create("Scripting.Dictionary");
        call(d, "Add", {u"k", int32_t(1)});
        try {
            c.action(d);
            // Reached only if the action threw nothing.
            ADD_FAILURE() << "no error";
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.number, c.number);
            EXPECT_EQ(e.description, QString::fromUtf8(c.text));
        }
        // Even "Key onto existing", which adds k2 before failing to rename it to k, must leave k
        // mapped to 1.
        EXPECT_EQ(call(d, "Item", {u"k"}).toLong(), 1); // nothing lost
    }
}

TEST(Dictionary, KeysCompareByKindAndValue)
{
    Ref<Dispatch> d = create("Scripting.Dictionary");
    // A 16-bit integer key 1 matches Double 1.0 and Long 1, so numbers compare by value across
    // kinds, while the string "1" and Empty are keys of their own.
    call(d, "Add", {int16_t(1), u"one"});
    EXPECT_TRUE(call(d, "Exists", {1.0}).toBool());       // Integer 1 and Double 1
    EXPECT_TRUE(call(d, "Exists", {int32_t(1)}).toBool());
    EXPECT_FALSE(call(d, "Exists", {u"1"}).toBool());     // a string is another key
    call(d, "Add", {u"1", u"string one"});
    call(d, "Add", {Variant(), u"empty"});
    EXPECT_EQ(call(d, "Item", {Variant()}).toString(), QStringLiteral("empty"));

    Ref<Dispatch> a = create("Scripting.Dictionary");
    Ref<Dispatch> b = create("Scripting.Dictionary");
    call(d, "Add", {Variant(a), u"object a"});
    EXPECT_TRUE(call(d, "Exists", {Variant(a)}).toBool());
    // Object keys compare by identity: a and b are separate dictionaries, and only a was added.
    EXPECT_FALSE(call(d, "Exists", {Variant(b)}).toBool());
    // The four keys are 1, "1", Empty and a.
    EXPECT_EQ(call(d, "Count").toLong(), 4);
}

TEST(Dictionary, TextCompareModeIgnoresCase)
{
    Ref<Dispatch> d = create("Scripting.Dictionary");
    // CompareMode is set while the dictionary is empty, since changing it on a filled one fails
    // with 5.
    put(d, "CompareMode", {}, int32_t(1));
    EXPECT_EQ(call(d, "CompareMode").toLong(), 1);
    call(d, "Add", {u"Apple", 1});
    EXPECT_TRUE(call(d, "Exists", {u"APPLE"}).toBool());
    EXPECT_EQ(errorOf([&] { call(d, "Add", {u"apple", 2}); }), 457);
    // the key keeps the spelling it was added with
    EXPECT_EQ(arrayTexts(call(d, "Keys")), QStringList{"Apple"});
}

TEST(Dictionary, RenamingAKeyKeepsItsPlaceAndItem)
{
    Ref<Dispatch> d = create("Scripting.Dictionary");
    call(d, "Add", {u"a", 1});
    call(d, "Add", {u"b", 2});
    call(d, "Add", {u"c", 3});
    // Assigning Key renames b in place: it keeps its position and its item.
    put(d, "Key", {u"b"}, u"z");
    EXPECT_EQ(arrayTexts(call(d, "Keys")), (QStringList{"a", "z", "c"}));
    EXPECT_EQ(call(d, "Item", {u"z"}).toLong(), 2);
    EXPECT_FALSE(call(d, "Exists", {u"b"}).toBool());
}

TEST(Dictionary, ForEachEnumeratesKeysOfThatMoment)
{
    Ref<Dispatch> d = create("Scripting.Dictionary");
    call(d, "Add", {u"x", 10});
    call(d, "Add", {u"y", 20});
    // The enumerator is taken before "later" is added, so it yields only the keys present at that
    // moment.
    Ref<Enumerator> e = d->newEnum();
    call(d, "Add", {u"later", 30});
    Variant v;
    QStringList seen;
    while (e->next(v))
        seen << v.toString();
    EXPECT_EQ(seen, (QStringList{"x", "y"}));
}

TEST(Dictionary, InspectionShowsItemsWithoutSideEffects)
{
    Ref<Dispatch> d = create("Scripting.Dictionary");
    call(d, "Add", {u"k\"q", 1});
    call(d, "Add", {int32_t(-2), u"neg"});
    call(d, "Add", {u"two\nlines", 3});
    call(d, "Add", {true, 4});
    // The six members are Count, another member at index 1 and the four items from index 2 in the
    // order they were added.
    const std::vector<InspectMember> members = d->inspect();
    ASSERT_EQ(members.size(), 6u);
    // keys no expression of both languages can name are shown but cannot be reached
    EXPECT_TRUE(members[4].access.isEmpty());
    EXPECT_EQ(members[5].name, QStringLiteral("Item(True)"));
    EXPECT_TRUE(members[5].access.isEmpty());
    EXPECT_EQ(members[0].name, QStringLiteral("Count"));
    EXPECT_EQ(members[0].value.toLong(), 4);
    // The quote inside the key is doubled, and the negative number is wrapped in its own
    // parentheses.
    EXPECT_EQ(members[2].name, QStringLiteral("Item(\"k\"\"q\")"));
    EXPECT_EQ(members[2].access, QStringLiteral(".Item(\"k\"\"q\")"));
    EXPECT_EQ(members[3].access, QStringLiteral(".Item((-2))"));
    EXPECT_EQ(members[3].value.toString(), QStringLiteral("neg"));
    // Count is still 4, so inspecting added no keys.
    EXPECT_EQ(call(d, "Count").toLong(), 4);
}

} // namespace
