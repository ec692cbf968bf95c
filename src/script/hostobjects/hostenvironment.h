#pragma once
// What the shared host objects need from the host that runs the script: where console
// output goes, where input comes from, and whether the script is being stopped (so that
// waits — Sleep, Run with wait — end early). A host sets it once before running scripts;
// without it output goes to the process's stdout and stderr, input comes from stdin and
// nothing stops a wait.

#include <QString>
#include <functional>

namespace orval::script::host {

struct HostEnvironment {
    std::function<void(const QString& text)> writeOut; // text as given, no line end added
    std::function<void(const QString& text)> writeErr;
    std::function<bool(QString& line)> readLine;        // false at end of input
    std::function<bool()> stopRequested;
};

void setHostEnvironment(HostEnvironment environment);
// The environment with every member filled (defaults where the host gave none).
const HostEnvironment& hostEnvironment();

// Waits up to `milliseconds`, waking early when the host asks the script to stop. Returns
// false when it was cut short. While it waits, the registered pumps run, so that work
// finishing in the background (an asynchronous HTTP request) can call the script back on
// its own thread, as a script waiting in Sleep expects.
bool interruptibleSleep(int64_t milliseconds);

// Pumps run on the script's thread only; the id removes one again.
int addPump(std::function<void()> pump);
void removePump(int id);
// Runs every pump once (not re-entered when a pump itself waits).
void runPumps();

} // namespace orval::script::host
