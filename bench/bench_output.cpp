// The Output panel under a script that writes as fast as it can: how many lines per second
// reach the panel, and the longest time the event loop is held by it (what the user feels as
// a frozen window), for short lines and for lines without end.
//   bench_output          prints the figures (run under xvfb-run or with QT_QPA_PLATFORM=offscreen)

#include "ui/windows/frmOutput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// Feeds `chunk` once per turn of the event loop for `ms` milliseconds, as a pipe read at
// every turn would. The longest turn is measured in processor time of this thread, so that
// other programs on a busy machine do not count.
void run(const char* title, const QByteArray& chunk, int linesPerChunk, int ms)
{
    TfrmOutput panel;
    panel.resize(900, 400);
    panel.show();
    const int id = panel.Adopt(nullptr, QStringLiteral("bench.mjs"));
    QElapsedTimer clock;
    clock.start();
    double longest = 0;
    qint64 fed = 0;
    while (clock.elapsed() < ms) {
        panel.Feed(id, chunk, false);
        fed += linesPerChunk;
        const double before = threadCpuMs();
        QCoreApplication::processEvents();
        longest = std::max(longest, threadCpuMs() - before);
    }
    panel.FlushOutput();
    const double seconds = double(clock.elapsed()) / 1000.0;
    std::printf("%-30s %8.0f lines/s fed, %5lld blocks kept, longest turn %.1f ms of processor time\n", title,
                double(fed) / seconds, static_cast<long long>(panel.OutputMemo->document()->blockCount()), longest);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QByteArray lines;
    int count = 0;
    while (lines.size() < 64 * 1024) {
        lines += "line " + QByteArray::number(count++) + ' ' + QByteArray(200, 'x') + '\n';
    }
    run("64 KB reads of 210-char lines", lines, count, 3000);
    run("64 KB reads without a break", QByteArray(64 * 1024, 'y'), 1, 3000);
    return 0;
}
