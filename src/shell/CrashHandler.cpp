#include "shell/CrashHandler.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Filled before any crash; read only by the handler.
char g_reportPath[4096];
char g_notePath[4096];
char g_head[2048];
size_t g_headLength = 0;
volatile sig_atomic_t g_handling = 0;
// The handler runs on a stack of its own, so a stack overflow is reported too.
alignas(16) char g_altStack[64 * 1024];

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr const char* kNoteName = "last-crash";
// Reports older than the newest few are removed, so a program that keeps crashing does not
// fill the disk.
constexpr int kReportsKept = 20;

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    case SIGABRT: return "SIGABRT (aborted)";
    case SIGTRAP: return "SIGTRAP (trap)";
    default: return "unknown signal";
    }
}

void writeAll(int fd, const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        length -= size_t(n);
    }
}

void writeText(int fd, const char* text)
{
    writeAll(fd, text, std::strlen(text));
}

void writeNumber(int fd, unsigned long value, unsigned base)
{
    char digits[32];
    int i = int(sizeof digits);
    do {
        digits[--i] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0 && i > 0);
    writeAll(fd, digits + i, sizeof digits - size_t(i));
}

void onFatalSignal(int sig, siginfo_t* info, void*)
{
    // A fault inside the handler ends the program without a second report.
    if (g_handling) {
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    g_handling = 1;
    const int saved = errno;
    const int fd = ::open(g_reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeAll(fd, g_head, g_headLength);
        writeText(fd, "Signal: ");
        writeNumber(fd, unsigned(sig), 10);
        writeText(fd, " ");
        writeText(fd, signalName(sig));
        writeText(fd, "\n");
        if (info && (sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE)) {
            writeText(fd, "Address: 0x");
            writeNumber(fd, reinterpret_cast<unsigned long>(info->si_addr), 16);
            writeText(fd, "\n");
        }
        writeText(fd, "\nBack trace:\n");
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
        // The note tells the next start which report is new.
        const int note = ::open(g_notePath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (note >= 0) {
            writeText(note, g_reportPath);
            ::close(note);
        }
        writeText(STDERR_FILENO, "orvaler: ");
        writeText(STDERR_FILENO, signalName(sig));
        writeText(STDERR_FILENO, "; crash report written to ");
        writeText(STDERR_FILENO, g_reportPath);
        writeText(STDERR_FILENO, "\n");
    }
    errno = saved;
    // The default action ends the process as the signal would have, core dump included.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

bool copyPath(char* target, size_t size, const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (size_t(bytes.size()) + 1 > size)
        return false;
    std::memcpy(target, bytes.constData(), size_t(bytes.size()) + 1);
    return true;
}

} // namespace

// The test crashes have names of their own, so a report's back trace shows which one ran.
volatile bool g_keepRecursing = true;

__attribute__((noinline)) void CrashByBadWrite()
{
    // Written through a volatile pointer, so the compiler cannot see the write is bad.
    volatile int* volatile target = nullptr;
    *target = 1;
}

// Recurses until the stack is gone; the buffer keeps each frame large and the work after the
// call keeps the compiler from turning the recursion into a loop.
__attribute__((noinline)) int CrashByStackOverflow(int depth)
{
    volatile char frame[1024];
    frame[0] = char(depth);
    if (!g_keepRecursing)
        return 0;
    return CrashByStackOverflow(depth + 1) + frame[0];
}

QString CrashReportDir()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/orvaler/crashes");
}

bool InstallCrashHandler(const QString& reportDir, const QString& version)
{
    if (!QDir().mkpath(reportDir))
        return false;
    const QFileInfoList old = QDir(reportDir).entryInfoList({QStringLiteral("crash-*.txt")}, QDir::Files, QDir::Time);
    for (int i = kReportsKept - 1; i < old.size(); ++i)
        QFile::remove(old.at(i).absoluteFilePath());
    const QDateTime started = QDateTime::currentDateTime();
    const QString name = QStringLiteral("crash-%1-%2.txt")
                             .arg(started.toString(QStringLiteral("yyyyMMdd-HHmmss")))
                             .arg(QCoreApplication::applicationPid());
    if (!copyPath(g_reportPath, sizeof g_reportPath, QDir(reportDir).filePath(name)) ||
        !copyPath(g_notePath, sizeof g_notePath, QDir(reportDir).filePath(QString::fromLatin1(kNoteName))))
        return false;
    const QByteArray head = QStringLiteral("Orvaler crash report\n"
                                           "Version: %1\n"
                                           "Program: %2\n"
                                           "Process: %3\n"
                                           "Started: %4\n")
                                .arg(version, QCoreApplication::applicationFilePath())
                                .arg(QCoreApplication::applicationPid())
                                .arg(started.toString(Qt::ISODate))
                                .toUtf8()
                                .left(int(sizeof g_head) - 1);
    std::memcpy(g_head, head.constData(), size_t(head.size()));
    g_headLength = size_t(head.size());

    // The first back trace loads the unwinder; in the handler that would mean allocating.
    void* warmUp[2];
    ::backtrace(warmUp, 2);

    stack_t stack = {};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action = {};
    action.sa_sigaction = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (int sig : kFatalSignals)
        ::sigaction(sig, &action, nullptr);
    return true;
}

QString TakePreviousCrashReport(const QString& reportDir)
{
    QFile note(QDir(reportDir).filePath(QString::fromLatin1(kNoteName)));
    if (!note.open(QIODevice::ReadOnly))
        return {};
    const QString path = QFile::decodeName(note.read(4096)).trimmed();
    note.close();
    note.remove();
    // Only a report of our own folder counts; a note pointing elsewhere is stale or forged.
    const QFileInfo report(path);
    if (!report.isFile() || QDir(report.absolutePath()) != QDir(reportDir))
        return {};
    return report.absoluteFilePath();
}

QString RequestedTestCrash()
{
    return qEnvironmentVariable("ORVALER_CRASH_TEST").trimmed().toLower();
}

void CrashForTesting(const QString& how)
{
    if (how == QLatin1String("abort"))
        std::abort();
    if (how == QLatin1String("stack"))
        CrashByStackOverflow(0);
    CrashByBadWrite();
    std::abort();
}
