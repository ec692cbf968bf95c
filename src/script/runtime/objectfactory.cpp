/*
 * Keeps one process-wide table from lower-cased ProgID to creator. The factory holds no state of
 * its own, so every ObjectFactory shares this table. Lookups ignore case, and registering the same
 * ProgID again replaces the earlier creator.
 */
#include "script/runtime/objectfactory.h"

#include "script/runtime/scripterror.h"

#include <QHash>

namespace orval::script {

namespace {
// A function-local static, so the table exists on first use whatever order static objects are
// initialised in.
QHash<QString, ObjectFactory::Creator>& creators()
{
    static QHash<QString, ObjectFactory::Creator> map;
    return map;
}
} // namespace

ObjectFactory& ObjectFactory::instance()
{
    static ObjectFactory factory;
    return factory;
}

void ObjectFactory::registerClass(const QString& progId, Creator creator)
{
    creators().insert(progId.toLower(), std::move(creator));
}

bool ObjectFactory::has(const QString& progId) const
{
    return creators().contains(progId.toLower());
}

Ref<Dispatch> ObjectFactory::create(const QString& progId) const
{
    auto it = creators().constFind(progId.toLower());
    if (it == creators().cend())
        throw ScriptError(429, QStringLiteral("ActiveX component can't create object"));
    // Runs the creator on each call.
    return (*it)();
}

} // namespace orval::script
