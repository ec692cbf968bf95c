#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvaler V1"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Orvaler V1"));
    w.resize(1024, 720);
    w.show();
    return app.exec();
}
