// The yardstick of pppd_program.sh: a Qt program with a window that does
// nothing but wake once a second, as the program's tick does. What it costs
// is what any such program costs on the machine, before any work.
#include <QApplication>
#include <QLabel>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Offline"));
    window.show();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &window, [] {});
    tick.start(1000);
    return QApplication::exec();
}
