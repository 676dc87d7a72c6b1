// quenlith-cli: the headless command line beside the desktop app. It works on
// the same stores with the same code, and never needs a window.
#include "StoreCommands.h"
#include "TextCommands.h"
#include "TranscribeCommands.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

namespace {

const char *kUsage =
    "usage: quenlith-cli store (dump|verify|compact|put|delete) FILE ...\n"
    "       quenlith-cli transcribe [--model NAME] [--language CODE] FILE...\n"
    "       quenlith-cli resume [--model NAME] [--language CODE] FILE\n"
    "       quenlith-cli export srt|txt FILE\n"
    "       quenlith-cli summarize FILE [--language CODE]\n"
    "       quenlith-cli translate FILE --language CODE\n";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quenlith"));
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString command = arguments.isEmpty() ? QString() : arguments.takeFirst();
    if (command == QStringLiteral("store"))
        return quenlith::cli::runStoreCommand(arguments);
    if (command == QStringLiteral("export"))
        return quenlith::cli::runExport(arguments);

    QCoro::Task<int> (*asynchronous)(QStringList) = nullptr;
    if (command == QStringLiteral("transcribe"))
        asynchronous = quenlith::cli::runTranscribe;
    else if (command == QStringLiteral("resume"))
        asynchronous = quenlith::cli::runResume;
    else if (command == QStringLiteral("summarize"))
        asynchronous = quenlith::cli::runSummarize;
    else if (command == QStringLiteral("translate"))
        asynchronous = quenlith::cli::runTranslate;
    if (!asynchronous) {
        QTextStream(stderr) << kUsage;
        return 64;
    }
    QTimer::singleShot(0, &application, [&] {
        [](QCoro::Task<int> (*run)(QStringList), QStringList given) -> QCoro::Task<> {
            const int status = co_await run(std::move(given));
            QCoreApplication::exit(status);
        }(asynchronous, arguments);
    });
    return application.exec();
}
