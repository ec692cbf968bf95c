/*
 * Holds the process-wide host callbacks for output, input and stop requests, filling any that are
 * left empty with console defaults. It also keeps a list of pump callbacks, which
 * interruptibleSleep runs between short sleeps while it polls for a stop. setHostEnvironment
 * replaces the whole set of callbacks at once.
 */
#include "script/hostobjects/hostenvironment.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <iostream>
#include <mutex>
#include <string>

namespace orval::script::host {

namespace {

HostEnvironment withDefaults(HostEnvironment env)
{
    if (!env.writeOut)
        env.writeOut = [](const QString& text) {
            const QByteArray bytes = text.toUtf8();
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
            std::fflush(stdout);
        };
    if (!env.writeErr)
        env.writeErr = [](const QString& text) {
            const QByteArray bytes = text.toUtf8();
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
            std::fflush(stderr);
        };
    if (!env.readLine)
        env.readLine = [](QString& line) {
            std::string s;
            if (!std::getline(std::cin, s))
                return false;
            // Drops the carriage return of a CR LF line; at end of input it returns false.
            if (!s.empty() && s.back() == '\r')
                s.pop_back();
            line = QString::fromStdString(s);
            return true;
        };
    if (!env.stopRequested)
        env.stopRequested = [] { return false; };
    return env;
}

HostEnvironment& current()
{
    static HostEnvironment env = withDefaults({});
    return env;
}

struct Pumps {
    std::vector<std::pair<int, std::function<void()>>> list;
    // Ids start at 1 and only grow, so a removed id is never handed out again.
    int nextId = 1;
    bool running = false;
};

Pumps& pumps()
{
    static Pumps p;
    return p;
}

} // namespace

int addPump(std::function<void()> pump)
{
    Pumps& p = pumps();
    const int id = p.nextId++;
    p.list.emplace_back(id, std::move(pump));
    return id;
}

void removePump(int id)
{
    auto& list = pumps().list;
    std::erase_if(list, [id](const auto& entry) { return entry.first == id; });
}

void runPumps()
{
    Pumps& p = pumps();
    // The running flag keeps a pump that calls runPumps again, for example by sleeping, from
    // running the pumps inside themselves.
    if (p.running || p.list.empty())
        return;
    p.running = true;
    // A pump may add or remove pumps (a callback opening a new request): walk by id.
    std::vector<int> ids;
    for (const auto& entry : p.list)
        ids.push_back(entry.first);
    try {
        for (int id : ids) {
            // Each id is looked up again, so a pump removed by an earlier one is skipped. Pumps
            // added during this pass wait for the next one.
            auto it = std::find_if(p.list.begin(), p.list.end(), [id](const auto& e) { return e.first == id; });
            if (it != p.list.end()) {
                // Copied before the call, since a pump that removes itself would otherwise destroy
                // the stored function while it runs.
                const std::function<void()> pump = it->second;
                pump();
            }
        }
    } catch (...) {
        // Reset before rethrowing, or one throwing pump would block every later run.
        p.running = false;
        throw;
    }
    p.running = false;
}

void setHostEnvironment(HostEnvironment environment)
{
    current() = withDefaults(std::move(environment));
}

const HostEnvironment& hostEnvironment()
{
    return current();
}

bool interruptibleSleep(int64_t milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (hostEnvironment().stopRequested())
            return false;
        runPumps();
        const int64_t left = milliseconds - timer.elapsed();
        if (left <= 0)
            return true;
        // Steps of at most 20 ms keep stop requests and pumps answered; a 50 ms sleep takes about
        // 20, 20 and 10 ms.
        QThread::msleep(unsigned(std::min<int64_t>(left, 20)));
    }
}

} // namespace orval::script::host
