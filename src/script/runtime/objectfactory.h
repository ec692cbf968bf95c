#pragma once
// CreateObject / new ActiveXObject / GetObject: host objects by ProgID.

#include "script/runtime/dispatch.h"

#include <QString>
#include <functional>

namespace orval::script {

class ObjectFactory {
public:
    using Creator = std::function<Ref<Dispatch>()>;

    static ObjectFactory& instance();

    // ProgIDs compare without regard to case ("Scripting.Dictionary").
    void registerClass(const QString& progId, Creator creator);
    bool has(const QString& progId) const;
    // Throws ScriptError 429 "ActiveX component can't create object" for an unknown ProgID.
    Ref<Dispatch> create(const QString& progId) const;
};

// Registers every shared host object (Dictionary, FileSystemObject, WScript.Shell,
// VBScript.RegExp); hosts and tests call it once at start.
void registerHostObjects(ObjectFactory& factory);

} // namespace orval::script
