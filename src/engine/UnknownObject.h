#pragma once
// Base of every object the engine hands to the platform (event sinks, the expression
// callback, the debug manager): reference counted, answering QueryInterface for the
// interfaces it declares, destroyed by the Release that drops its last reference.

#include "engine/EngineErrors.h"
#include "util/trace.h"

template <class... Interfaces>
class TUnknownObject : public ComObject<Interfaces...> {
public:
    // Fails with "Object have reference" when the object is about to be destroyed while
    // references to it remain, unless its destructor already started.
    void BeforeDestruction() const
    {
        if (this->refCount() != 0 && !Destroying)
            throw EEngineError(QStringLiteral("Object have reference"));
    }

protected:
    TUnknownObject() = default;
    ~TUnknownObject() override
    {
        // Release is the only way here, so the count is 0 unless a subclass deletes
        // itself by other means; that mistake is traced, never thrown out of a destructor.
        try {
            BeforeDestruction();
        } catch (const std::exception& e) {
            TraceException(QStringLiteral("TUnknownObject.Destroy"), e);
        }
    }

    // Set by each subclass destructor before the base destructor runs.
    bool Destroying = false;
};
