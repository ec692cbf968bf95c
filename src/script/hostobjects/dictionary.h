#pragma once
// Scripting.Dictionary: keys of any scalar type or objects, kept in insertion order.
//
// Keys compare by kind and value: numbers by numeric value whatever their subtype (1 and
// 1.0 are one key, "1" is another), strings exactly or, with CompareMode 1 (text), without
// regard to case, objects by identity. Reading Item of a missing key adds it with an Empty
// item, as scripts written for the platform expect.

#include "script/hostobjects/hostobject.h"

#include <list>
#include <QHash>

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

    QString normalize(const Variant& key) const;
    List::iterator find(const Variant& key);
    List::iterator insert(const Variant& key, Variant item);
    void setCompareMode(const Variant& value);

    List entries_;
    QHash<QString, List::iterator> index_;
    int compareMode_ = 0;
};

} // namespace orval::script::host
