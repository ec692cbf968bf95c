/*
 * Answers WScript.Network's name queries from the host system and refuses its drive and printer
 * methods. invoke looks the member up, refuses puts, and then either returns a name or an empty
 * collection. For the other members it checks the argument count and falls through to raise
 * kNotSupportedOnSystem with the member's name. inspect computes the three names afresh on each
 * call.
 */
#include "script/hostobjects/wshnetwork.h"

#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace orval::script::host {

namespace {

// These values also index names[] in invoke, so this order and that array must match.
enum Member {
    UserName, ComputerName, UserDomain, MapNetworkDrive, RemoveNetworkDrive, EnumNetworkDrives,
    AddPrinterConnection, AddWindowsPrinterConnection, RemovePrinterConnection,
    EnumPrinterConnections, SetDefaultPrinter
};

const MemberTable& members()
{
    static const MemberTable table{
        {"UserName", UserName},
        {"ComputerName", ComputerName},
        {"UserDomain", UserDomain},
        {"MapNetworkDrive", MapNetworkDrive},
        {"RemoveNetworkDrive", RemoveNetworkDrive},
        {"EnumNetworkDrives", EnumNetworkDrives},
        {"AddPrinterConnection", AddPrinterConnection},
        {"AddWindowsPrinterConnection", AddWindowsPrinterConnection},
        {"RemovePrinterConnection", RemovePrinterConnection},
        {"EnumPrinterConnections", EnumPrinterConnections},
        {"SetDefaultPrinter", SetDefaultPrinter}};
    return table;
}

QString userName()
{
    // The account the process runs as, not what the environment claims.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    // USER is used only when the password database has no usable entry for the effective uid.
    return qEnvironmentVariable("USER");
}

QString computerName()
{
    // The short host name, as the platform gives its NetBIOS name.
    const QString host = QSysInfo::machineHostName();
    // section(0, 0) keeps the text before the first dot: "build01.lab.local" gives "build01", and
    // a name without dots comes back whole.
    return host.section(QLatin1Char('.'), 0, 0);
}

QString userDomain()
{
    // The DNS domain of the host when it has one; a computer outside any domain reports
    // its own name, as the platform does.
    const QString host = QSysInfo::machineHostName();
    // This is everything after the first dot: "build01.lab.local" gives "lab.local", and "build01"
    // gives an empty string and so the computer name.
    const QString domain = host.section(QLatin1Char('.'), 1);
    return domain.isEmpty() ? computerName() : domain;
}

Variant emptyCollection()
{
    ReadOnlyCollection::Source source;
    source.typeName = QStringLiteral("IWshCollection");
    // The item source yields no items each time it is asked.
    source.items = [] { return std::vector<Variant>(); };
    return Variant(Ref<Dispatch>(new ReadOnlyCollection(std::move(source))));
}

} // namespace

Variant WshNetwork::invoke(const QString& name, unsigned kinds, Args& args)
{
    const int id = members().find(name);
    if (id < 0)
        raise(err::NotSupported);
    if (isPut(kinds))
        raise(err::WrongArguments);
    // The name and enumeration members return here. The rest only validate their argument counts
    // and break to the error below, so a wrong count raises the count error instead of the
    // unsupported one.
    switch (id) {
    case UserName:
        checkCount(args, 0, 0);
        return userName();
    case ComputerName:
        checkCount(args, 0, 0);
        return computerName();
    case UserDomain:
        checkCount(args, 0, 0);
        return userDomain();
    case EnumNetworkDrives:
    case EnumPrinterConnections:
        checkCount(args, 0, 0);
        return emptyCollection();
    case MapNetworkDrive:
        checkCount(args, 2, 5);
        break;
    case RemoveNetworkDrive:
    case RemovePrinterConnection:
        checkCount(args, 1, 3);
        break;
    case AddPrinterConnection:
        checkCount(args, 2, 5);
        break;
    case AddWindowsPrinterConnection:
        checkCount(args, 1, 3);
        break;
    case SetDefaultPrinter:
        checkCount(args, 1, 1);
        break;
    }
    // The array is indexed by the Member value and follows the enum order exactly.
    static const char* const names[] = {
        "UserName", "ComputerName", "UserDomain", "MapNetworkDrive", "RemoveNetworkDrive",
        "EnumNetworkDrives", "AddPrinterConnection", "AddWindowsPrinterConnection",
        "RemovePrinterConnection", "EnumPrinterConnections", "SetDefaultPrinter"};
    // Every member that validated its arguments ends here, and the message names it, e.g.
    // "SetDefaultPrinter is not supported on this system".
    raise(kNotSupportedOnSystem,
          QStringLiteral("%1 is not supported on this system").arg(QLatin1String(names[id])));
}

std::vector<InspectMember> WshNetwork::inspect()
{
    return {{QStringLiteral("UserName"), userName(), QStringLiteral(".UserName")},
            {QStringLiteral("ComputerName"), computerName(), QStringLiteral(".ComputerName")},
            {QStringLiteral("UserDomain"), userDomain(), QStringLiteral(".UserDomain")}};
}

} // namespace orval::script::host
