#pragma once
// Evaluation results: the texts the script engine reported for one value (full name, name,
// type, value) together with the engine's property for it, and the routines that turn a
// property and its members into results and into one line of text.

#include "engine/UnknownObject.h"
#include "platform/activdbg.h"

#include <QList>
#include <QString>

// The Value of a result for an application that cannot be inspected now (spelled so).
inline const QString NotAccessibleText = QStringLiteral("process not accesible");

struct IkyEvalResult : IUnknown {
    using Base = IUnknown;
    static constexpr IID iid = MakeGuid("{8E3C4B21-5A0D-4F6E-9B7C-2D1E0F3A4C59}");

    // Copies the four texts of the record (missing ones become empty) and keeps its property.
    virtual void AssignPropertyInfo(const DebugPropertyInfo& info) = 0;
    // Members of the held property; 0 without one.
    virtual int GetMemberCount() = 0;
    virtual QString GetFullName() const = 0;
    virtual QString GetName() const = 0;
    virtual ComPtr<IDebugProperty> GetDebugProperty() const = 0;
    virtual QString GetValue() const = 0;
    virtual QString GetType() const = 0;
    virtual bool IsNotAccessible() const = 0;
    virtual void SetFullName(const QString& value) = 0;
    virtual void SetName(const QString& value) = 0;
    virtual void SetDebugProperty(IDebugProperty* value) = 0;
    virtual void SetValue(const QString& value) = 0;
    virtual void SetType(const QString& value) = 0;
};

using TEvalResultList = QList<ComPtr<IkyEvalResult>>;

class TkyEvalResultImpl : public TUnknownObject<IkyEvalResult> {
public:
    TkyEvalResultImpl() = default;

    void AssignPropertyInfo(const DebugPropertyInfo& info) override;
    int GetMemberCount() override;
    QString GetFullName() const override { return m_fullName; }
    QString GetName() const override { return m_name; }
    ComPtr<IDebugProperty> GetDebugProperty() const override { return m_debugProperty; }
    QString GetValue() const override { return m_value; }
    QString GetType() const override { return m_type; }
    bool IsNotAccessible() const override { return m_value == NotAccessibleText; }
    void SetFullName(const QString& value) override { m_fullName = value; }
    void SetName(const QString& value) override { m_name = value; }
    void SetDebugProperty(IDebugProperty* value) override { m_debugProperty = value; }
    void SetValue(const QString& value) override { m_value = value; }
    void SetType(const QString& value) override { m_type = value; }

protected:
    ~TkyEvalResultImpl() override { Destroying = true; }

private:
    QString m_fullName;
    QString m_name;
    QString m_type;
    QString m_value;
    ComPtr<IDebugProperty> m_debugProperty;
};

// Field masks the routines below pass to the engine.
inline constexpr DWORD ResultFieldsForTree = DBGPROP_INFO_NAME | DBGPROP_INFO_TYPE | DBGPROP_INFO_VALUE
    | DBGPROP_INFO_DEBUGPROP;  // 0x17
inline constexpr DWORD ResultFieldsForText = DBGPROP_INFO_NAME | DBGPROP_INFO_TYPE | DBGPROP_INFO_VALUE;  // 0x07

ComPtr<IkyEvalResult> NewEvalResult();

// One result per member of the property, in the engine's order; empty when the property
// has no members or cannot list them. A failing fetch of the members is raised.
TEvalResultList GetPropertyMembers(IDebugProperty* property, DWORD fields);
// Number of members; 0 on any failure.
int GetMemberCount(IDebugProperty* property);
// The property's current Value / FullName text; a failing call is raised.
QString GetPropertyValue(IDebugProperty* property);
QString GetPropertyFullName(IDebugProperty* property);

// One line of text for hints and the command window: the Value, then the members sorted by
// name as "name:value" pairs after a line break.
QString FormatResultText(IkyEvalResult* result);

// Orders results by Name, letters compared without regard to case.
class TEvalResultCompare {
public:
    // Negative when a sorts before b, 0 when equal, positive otherwise.
    int Compare(IkyEvalResult* a, IkyEvalResult* b) const;
    bool operator()(const ComPtr<IkyEvalResult>& a, const ComPtr<IkyEvalResult>& b) const
    {
        return Compare(a.get(), b.get()) < 0;
    }
};

// Reads the members of a property through an enumerator in bounded chunks, so a peer that
// announces an absurd count cannot make the debugger allocate it up front.
// Returns false when the enumerator could not be had or reports no members.
bool FetchPropertyInfos(IEnumDebugPropertyInfo* members, ULONG count, QList<DebugPropertyInfo>& records);
