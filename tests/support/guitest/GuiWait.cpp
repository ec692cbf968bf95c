#include "GuiWait.h"

#include <QElapsedTimer>
#include <QTest>

// The condition is polled every 20 ms while events are processed, giving up once more than ms
// milliseconds have elapsed.
bool waitFor(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}
