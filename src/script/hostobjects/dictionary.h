#pragma once
// Scripting.Dictionary: keys of any scalar type or objects, kept in insertion order.
//
// Keys compare by kind and value: numbers by numeric value whatever their subtype (1 and
// 1.0 are one key, "1" is another), strings exactly or, with CompareMode 1 (text), without
// regard to case, objects by identity. Reading Item of a missing key adds it with an Empty
// item, as scripts written for the platform expect.

#include "script/hostobjects/hostobject.h"

#include <list>
#include <unordered_map>

namespace orval::script::host {

class Dictionary : public Dispatch {
public:
    QString typeName() const override { return QStringLiteral("Dictionary"); }
    Variant invoke(const QString& name, unsigned kinds, Args& args) override;
    Ref<Enumerator> newEnum() override;
    std::vector<InspectMember> inspect() override;

    int count() const { return int(entries_.size()); }

private:
    struct Entry {
        Variant key;
        Variant item;
    };
    using List = std::list<Entry>;

    // A key as the index compares it: its kind and its number, text or object; built
    // without formatting, allocating or touching a reference count, as every access builds
    // one. The text is a view: of the entry's own key for the index's keys (entries never
    // move and their keys change only together with the index), of the argument for a
    // lookup.
    struct IndexKey {
        char kind;         // 'n' number, 'd' date, 's' string, 'o' object, 'x' error, 'e', 'z'
        double number = 0;
        QStringView text;
        const void* object = nullptr;
    };
    struct KeyHash {
        bool text; // CompareMode 1 and up: strings without regard to case
        size_t operator()(const IndexKey& k) const;
    };
    struct KeyEqual {
        bool text;
        bool operator()(const IndexKey& a, const IndexKey& b) const;
    };
    using Index = std::unordered_map<IndexKey, List::iterator, KeyHash, KeyEqual>;

    IndexKey indexKey(const Variant& key) const;
    QString normalize(const Variant& key) const; // for HashVal
    List::iterator find(const Variant& key);
    List::iterator insert(const Variant& key, Variant item);
    void setCompareMode(const Variant& value);

    List entries_;
    Index index_{0, KeyHash{false}, KeyEqual{false}};
    int compareMode_ = 0;
};

} // namespace orval::script::host
