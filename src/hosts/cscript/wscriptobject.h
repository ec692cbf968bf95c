#pragma once
// The `WScript` named item of the console host: echo, arguments, script names, quit, sleep
// and the standard streams.

#include "hosts/cscript/console.h"
#include "script/runtime/dispatch.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace orval::hosts {

struct WScriptInfo {
    QString scriptFullName;  // absolute path of the script
    QStringList arguments;   // the script's own arguments
    QString hostFullName;    // absolute path of the host program
    int timeoutSeconds = 0;
};

class WScriptObject : public script::Dispatch {
public:
    // `stopRequested` tells Sleep to return early when the host ends the script.
    WScriptObject(WScriptInfo info, Console& console, std::function<bool()> stopRequested);

    QString typeName() const override { return QStringLiteral("Object"); }
    script::Variant invoke(const QString& name, unsigned kinds, std::vector<script::Variant>& args) override;
    std::vector<script::InspectMember> inspect() override;

private:
    script::Variant sleep(std::vector<script::Variant>& args);

    WScriptInfo info_;
    Console& console_;
    std::function<bool()> stopRequested_;
    script::Ref<script::Dispatch> arguments_;
    script::Ref<script::Dispatch> stdIn_, stdOut_, stdErr_;
};

} // namespace orval::hosts
