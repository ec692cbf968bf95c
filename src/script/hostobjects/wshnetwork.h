#pragma once
// WScript.Network: the user's and the computer's names. Mapping network drives and
// printers has no counterpart here; those methods raise an error saying so rather than
// pretending to succeed, and the enumerations give empty collections (nothing is mapped).

#include "script/hostobjects/hostobject.h"

namespace orval::script::host {

class WshNetwork : public Dispatch {
public:
    QString typeName() const override { return QStringLiteral("IWshNetwork2"); }
    Variant invoke(const QString& name, unsigned kinds, Args& args) override;
    std::vector<InspectMember> inspect() override;
};

// The error number those methods raise, with the text "<Member> is not supported on this
// system".
constexpr int32_t kNotSupportedOnSystem = int32_t(0x80070032u);

} // namespace orval::script::host
