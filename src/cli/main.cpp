// quenlith-cli: the headless command line beside the desktop app. It works on
// the same stores with the same code, and never needs a window.
#include "StoreCommands.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quenlith"));
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString command = arguments.isEmpty() ? QString() : arguments.takeFirst();
    if (command == QStringLiteral("store"))
        return quenlith::cli::runStoreCommand(arguments);
    QTextStream(stderr) << "usage: quenlith-cli store (dump|verify|compact|put|delete) FILE ...\n";
    return 64;
}
