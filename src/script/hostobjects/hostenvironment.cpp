#include "script/hostobjects/hostenvironment.h"

#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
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

} // namespace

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
        const int64_t left = milliseconds - timer.elapsed();
        if (left <= 0)
            return true;
        QThread::msleep(unsigned(std::min<int64_t>(left, 20)));
    }
}

} // namespace orval::script::host
