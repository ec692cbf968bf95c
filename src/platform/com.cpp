/*
 * Provides the helpers declared in com.h. StatusMessage turns known statuses into text and shows
 * any other as hex. GuidFromString and GuidToString convert between GUID and the braced registry
 * form. SameComObject compares two pointers by COM identity.
 */
#include "platform/com.h"

#include <QStringList>

QString StatusMessage(HRESULT hr)
{
    switch (hr) {
    case S_OK:
        return QStringLiteral("The operation completed successfully.");
    case S_FALSE:
        return QStringLiteral("The operation completed with a false result.");
    case E_NOTIMPL:
        return QStringLiteral("Not implemented.");
    case E_NOINTERFACE:
        return QStringLiteral("No such interface supported.");
    case E_POINTER:
        return QStringLiteral("Invalid pointer.");
    case E_ABORT:
        return QStringLiteral("Operation aborted.");
    case E_FAIL:
        return QStringLiteral("Unspecified error.");
    case E_UNEXPECTED:
        return QStringLiteral("Catastrophic failure.");
    case E_OUTOFMEMORY:
        return QStringLiteral("Not enough memory resources are available to complete this operation.");
    case E_INVALIDARG:
        return QStringLiteral("The parameter is incorrect.");
    case CLASS_E_NOAGGREGATION:
        return QStringLiteral("Class does not support aggregation.");
    case REGDB_E_CLASSNOTREG:
        return QStringLiteral("Class not registered.");
    case CONNECT_E_NOCONNECTION:
        return QStringLiteral("The connection does not exist.");
    case CONNECT_E_CANNOTCONNECT:
        return QStringLiteral("The sink cannot be connected.");
    case E_ORVAL_TIMEOUT:
        return QStringLiteral("The script host did not answer in time.");
    case E_ORVAL_DISCONNECTED:
        return QStringLiteral("The connection to the script host is closed.");
    case E_ORVAL_STALE:
        return QStringLiteral("The object no longer exists in the script host.");
    case E_ORVAL_NOTSTOPPED:
        return QStringLiteral("The script host is not stopped.");
    case E_ORVAL_BUSY:
        return QStringLiteral("Another debugger is attached to the script host.");
    case E_ORVAL_REFUSED:
        return QStringLiteral("The script host refused the connection.");
    case E_ORVAL_LIMIT:
        return QStringLiteral("The script host sent more than the debugger takes from one application.");
    default:
        // The cast to quint32 keeps a negative status from printing with a minus sign. For
        // example, 0x80070005 becomes "Error 0x80070005."
        return QStringLiteral("Error 0x%1.").arg(quint32(hr), 8, 16, QLatin1Char('0'));
    }
}

bool GuidFromString(const QString& text, GUID* out)
{
    const QByteArray latin = text.toLatin1();
    if (latin.size() != text.size())
        return false;
    // ParseGuid accepts only the 36- or 38-character form and leaves *out unchanged when parsing
    // fails.
    return ParseGuid(latin.constData(), out);
}

QString GuidToString(const GUID& g)
{
    auto hex = [](quint64 v, int width) { return QStringLiteral("%1").arg(v, width, 16, QLatin1Char('0')); };
    QString tail;
    // Data4[2..7] make up the final group of twelve hex digits. For IUnknown's id, Data4 is C0 00
    // 00 00 00 00 00 46, which gives "C000" and a tail of "000000000046".
    for (int i = 2; i < 8; ++i)
        tail += hex(g.Data4[i], 2);
    return QStringLiteral("{%1-%2-%3-%4%5-%6}")
        .arg(hex(g.Data1, 8), hex(g.Data2, 4), hex(g.Data3, 4), hex(g.Data4[0], 2), hex(g.Data4[1], 2), tail)
        .toUpper();
}

bool SameComObject(IUnknown* a, IUnknown* b)
{
    // Two nulls count as the same object; a null compared with a non-null pointer does not.
    if (!a || !b)
        return a == b;
    ComPtr<IUnknown> ua, ub;
    // Each interface pointer of one object can have a different address, so both are queried for
    // IUnknown and compared. If either query fails, the result is false.
    if (FAILED(a->QueryInterface(IUnknown::iid, ua.putVoid())) || FAILED(b->QueryInterface(IUnknown::iid, ub.putVoid())))
        return false;
    return ua.get() == ub.get();
}
