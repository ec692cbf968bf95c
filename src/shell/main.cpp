#include "shell/frmOrvaler.h"

#include <QApplication>
#include <QSystemSemaphore>

int main(int argc, char** argv)
{
    // Held for the life of the process and never tested: a second copy starts like the first.
    static QSystemSemaphore mutex(QStringLiteral("Mutex_OrvalDebugger_V1"), 1, QSystemSemaphore::Open);
    static QSystemSemaphore globalMutex(QStringLiteral("Global\\Mutex_OrvalDebugger_V1"), 1, QSystemSemaphore::Open);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zavavo Duzuva Zuzadude by Pelcora"));
    TfrmOrvaler w;
    w.show();
    return app.exec();
}
