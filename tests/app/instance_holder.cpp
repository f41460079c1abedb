// A second process for the single-instance tests: claims the instance in the folder given as
// its argument and prints "first" when it owns it and "raise" for every raise request it gets,
// or exits with 3 when another process owns it.
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    SingleInstance instance(QString::fromLocal8Bit(argv[1]));
    if (!instance.claim())
        return 3;
    QTextStream out(stdout);
    out << "first" << Qt::endl;
    QObject::connect(&instance, &SingleInstance::raiseRequested,
                     [&out] { out << "raise" << Qt::endl; });
    return app.exec();
}
