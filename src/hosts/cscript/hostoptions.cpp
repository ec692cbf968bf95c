/*
 * Parses the console host's command line, maps the engine option or the script's extension to a
 * language name, and supplies the usage text. Options are matched without regard to case and
 * applied in order, so a later //B or //I overrides an earlier one. The first argument not
 * starting with "//" ends option parsing and becomes the script; everything after it goes to the
 * script unchanged. Any unknown or malformed option stops parsing with a message and false.
 */
#include "hosts/cscript/hostoptions.h"

#include <QFileInfo>

namespace orval::hosts {

namespace {

// toUInt rejects signs and non-digits. "30" gives 30, while "-1" and "40000" fail and leave
// seconds unchanged.
bool parseTimeout(const QString& text, int& seconds)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 32767)
        return false;
    seconds = int(value);
    return true;
}

} // namespace

bool parseHostOptions(const QStringList& args, HostOptions& options, QString& error)
{
    int i = 0;
    for (; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!arg.startsWith(QLatin1String("//")))
            break;
        // The body keeps its original case for error messages; only the lowered copy is matched.
        const QString body = arg.mid(2);
        const QString lower = body.toLower();
        if (lower == u"nologo") {
            options.logo = false;
        } else if (lower == u"logo") {
            options.logo = true;
        } else if (lower == u"b") {
            options.batch = true;
        } else if (lower == u"i") {
            options.batch = false;
        } else if (lower == u"d") {
            options.debug = true;
        } else if (lower == u"x") {
            options.debug = true;
            options.breakFirst = true;
        } else if (lower == u"?") {
            options.help = true;
        } else if (lower.startsWith(u"e:")) {
            const QString name = lower.mid(2);
            if (name == u"vbscript" || name == u"vbs")
                options.engine = QStringLiteral("vbscript");
            else if (name == u"jscript" || name == u"javascript" || name == u"js")
                options.engine = QStringLiteral("jscript");
            else {
                // The message quotes the name as typed, so "//E:Perl" reports "Perl".
                error = QStringLiteral("Can't find script engine \"%1\".").arg(body.mid(2));
                return false;
            }
        } else if (lower.startsWith(u"t:")) {
            // On failure the earlier timeout value stays in options.
            if (!parseTimeout(body.mid(2), options.timeoutSeconds)) {
                error = QStringLiteral("Invalid timeout value \"%1\" (seconds, 0 to 32767).").arg(body.mid(2));
                return false;
            }
        } else if (lower.startsWith(u"h:")) {
            const QString name = lower.mid(2);
            if (name != u"cscript" && name != u"wscript") {
                error = QStringLiteral("Invalid host \"%1\" (cscript or wscript).").arg(body.mid(2));
                return false;
            }
            // The host name is only checked; no field records which one was given.
            options.hostSwitch = true;
        } else {
            // The whole argument, slashes included, is quoted.
            error = QStringLiteral("Unknown option \"%1\" specified.").arg(arg);
            return false;
        }
    }
    // With no script argument, options.script and options.arguments keep whatever they held
    // before.
    if (i < args.size()) {
        options.script = args[i];
        options.arguments = args.mid(i + 1);
    }
    return true;
}

QString hostUsage()
{
    return QStringLiteral(
        "Usage: cscript [option...] scriptname.extension [script arguments...]\n"
        "\n"
        "Options:\n"
        " //B         Batch mode: suppresses script error messages and prompts\n"
        " //D         Enable script debugging (the script is offered to running debuggers)\n"
        " //E:engine  Use engine for executing the script (vbscript or jscript)\n"
        " //H:host    Accepted for compatibility; cscript is the only host here\n"
        " //I         Interactive mode (default, opposite of //B)\n"
        " //Logo      Display logo (default)\n"
        " //Nologo    Prevent logo display\n"
        " //T:nn      Time-out in seconds: the maximum time the script may run\n"
        " //X         Execute the script in the debugger: wait for a debugger to attach\n"
        "             and stop at the first statement (implies //D)\n"
        " //?         Show this usage text\n");
}

QString scriptLanguage(const HostOptions& options)
{
    // //E wins over the extension, so "a.js" with //E:vbs gives VBScript.
    if (options.engine == u"vbscript")
        return QStringLiteral("VBScript");
    if (options.engine == u"jscript")
        return QStringLiteral("JScript");
    // The suffix is lowered, so "A.VBS" and "a.vbs" both give VBScript.
    const QString suffix = QFileInfo(options.script).suffix().toLower();
    if (suffix == u"vbs" || suffix == u"vbe")
        return QStringLiteral("VBScript");
    if (suffix == u"js" || suffix == u"jse")
        return QStringLiteral("JScript");
    return {};
}

} // namespace orval::hosts
