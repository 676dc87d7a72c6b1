#include "services/LlamaService.h"
#include "support/FakeOllama.h"
#include "support/TestSupport.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

using namespace quenlith;
using namespace quenlith::test;

namespace {

std::unique_ptr<LlamaService> clientOf(const QUrl &url, std::chrono::milliseconds tagsLimit = std::chrono::seconds(2))
{
    LlamaService::Options options = LlamaService::defaultOptions();
    options.serverUrl = url;
    options.tagsLimit = tagsLimit;
    options.launchSettle = std::chrono::milliseconds(100);
    auto service = std::make_unique<LlamaService>(options);
    return service;
}

// A task started now whose result is read later. Tests wait for the result
// itself: a flag the task drops on the way may fall before the result is set.
template <typename T>
class Started {
public:
    explicit Started(QCoro::Task<T> task) : _value(std::make_shared<std::optional<T>>())
    {
        [](QCoro::Task<T> inner, std::shared_ptr<std::optional<T>> out) -> QCoro::Task<> {
            *out = co_await inner;
        }(std::move(task), _value);
    }
    T result() const
    {
        if (!QTest::qWaitFor([&] { return _value->has_value(); }, 30000))
            qFatal("task did not finish");
        return **_value;
    }

private:
    std::shared_ptr<std::optional<T>> _value;
};

template <typename T>
T run(QCoro::Task<T> task)
{
    return Started<T>(std::move(task)).result();
}

// A port on which nothing listens.
QUrl deadServer()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

} // namespace

class LlamaServiceTest : public QObject {
    Q_OBJECT

private slots:
    void theModelCountsWhenItsNameStartsWithLlama3_8b_data()
    {
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<bool>("available");
        QTest::newRow("instruct tag") << QStringList{"mistral:7b", "llama3:8b-instruct-q4_0"} << true;
        QTest::newRow("70b") << QStringList{"llama3:70b"} << false;
        QTest::newRow("no tag") << QStringList{"llama3"} << false;
        QTest::newRow("none") << QStringList{} << false;
    }

    void theModelCountsWhenItsNameStartsWithLlama3_8b()
    {
        QFETCH(QStringList, models);
        QFETCH(bool, available);
        FakeOllama ollama;
        ollama.models = models;
        auto service = clientOf(ollama.url());
        QCOMPARE(run(service->checkModelAvailability()), available);
        QVERIFY(service->isOllamaRunning());
    }

    void serverFailuresAndTimeouts()
    {
        FakeOllama ollama;
        ollama.tagsStatus = 500;
        auto failing = clientOf(ollama.url());
        QVERIFY(!run(failing->checkModelAvailability()));
        QVERIFY(!failing->isOllamaRunning());

        ollama.tagsStatus = 200;
        ollama.tagsDelayMs = 1500;
        const qsizetype before = ollama.server.requests().size();
        auto slow = clientOf(ollama.url(), std::chrono::milliseconds(500));
        QTest::qWait(100);
        QCOMPARE(ollama.server.requests().size(), before); // creating a client asks the server nothing
        LogCapture log;
        QVERIFY(!run(slow->checkModelAvailability()));
        QVERIFY(slow->isOllamaRunning()); // a time-out says nothing about the server
        QVERIFY(log.anyStartsWith("Llama model check failed: "));
        QVERIFY(!slow->errorMessage());

        auto dead = clientOf(deadServer());
        LogCapture deadLog;
        QVERIFY(!run(dead->checkModelAvailability()));
        QVERIFY(!dead->isOllamaRunning());
        QVERIFY(deadLog.contains("Ollama connection failed: SocketException"));
    }

    void pullReportsProgressPerLayerAndEndsWithSuccess()
    {
        FakeOllama ollama;
        ollama.models = {};
        auto service = clientOf(ollama.url());
        QSignalSpy channel(service.get(), &LlamaService::downloadProgressChanged);
        const Started<bool> first(service->pullModel());
        QVERIFY(service->isDownloading());
        QVERIFY(!run(service->pullModel())); // one pull at a time
        ollama.models = {"llama3:8b"};
        QVERIFY(first.result());
        QVERIFY(!service->isDownloading());
        QList<double> values;
        for (const auto &call : channel)
            values << call.first().toDouble();
        QCOMPARE(values, QList<double>({0.0, 0.25, 1.0, 1.0}));
        QCOMPARE(service->downloadProgress(), 1.0);
        QVERIFY(service->isModelAvailable());
        QCOMPARE(ollama.bodies("/api/pull").first(), QJsonObject({{"name", "llama3:8b"}, {"stream", true}}));
    }

    void aPullThatFailsAfterStreamingStartedIsAFailure()
    {
        FakeOllama ollama;
        ollama.pullLines = {R"({"status":"pulling manifest"})", R"({"error":"max retries exceeded: disk full"})"};
        auto service = clientOf(ollama.url());
        QVERIFY(!run(service->pullModel()));
        QCOMPARE(service->errorMessage(), QString("Error downloading model: max retries exceeded: disk full"));
        QCOMPARE(service->downloadProgress(), 0.0);
        QVERIFY(!service->isDownloading());

        auto dead = clientOf(deadServer());
        QVERIFY(!run(dead->pullModel()));
        QCOMPARE(dead->errorMessage(), QString("Ollama is not running. Please start Ollama first."));
        QVERIFY(!dead->isOllamaRunning());
    }

    void aSummaryStreamsAndIsCleaned()
    {
        FakeOllama ollama;
        ollama.responses = {"# Sum", "mary\n**Key** point\n* item"};
        auto service = clientOf(ollama.url());
        QVERIFY(run(service->checkModelAvailability()));
        QStringList chunks;
        const auto summary = run(service->generateSummary("File Name:    a.mp4\n...", "uk",
                                                          [&](const QString &soFar) { chunks << soFar; }));
        QCOMPARE(summary, std::optional<QString>("Summary\nKey point\nitem"));
        QCOMPARE(chunks, QStringList({"# Sum", "# Summary\n**Key** point\n* item"}));
        const QJsonObject body = ollama.bodies("/api/generate").first();
        QCOMPARE(body["model"].toString(), QString("llama3:8b"));
        QCOMPARE(body["stream"].toBool(), true);
        QCOMPARE(body["options"].toObject()["temperature"].toDouble(), 0.4);
        QCOMPARE(body["options"].toObject()["top_p"].toDouble(), 0.9);
        QVERIFY(body["prompt"].toString().contains(QString::fromUtf8("Вітаємо на курсі!")));
    }

    // The window holds the prompt and the answer, not the server's small
    // default, and is one of three sizes so that a batch keeps the model loaded.
    void theContextWindowIsAFixedSizeThatHoldsPromptAndAnswer_data()
    {
        QTest::addColumn<bool>("summary");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("window");
        const QString english = QString("Words of a lesson. ").repeated(128);        // 2432 characters
        const QString ukrainian = QString::fromUtf8("Слова уроку. ").repeated(185); // 2405 characters
        QTest::newRow("short summary") << true << "Hello world" << "en" << 4096;
        QTest::newRow("longer summary, same window") << true << english << "en" << 4096;
        QTest::newRow("summary of a long transcript") << true << english.repeated(3) << "en" << 8192;
        QTest::newRow("short translation") << false << "Hello world" << "German" << 2048;
        QTest::newRow("into a Latin script") << false << english << "German" << 2048;
        QTest::newRow("into Cyrillic: more tokens") << false << english << "Ukrainian" << 4096;
        QTest::newRow("from Cyrillic") << false << ukrainian << "English" << 4096;
        QTest::newRow("too long for any window") << false << english.repeated(12) << "German" << 8192;
    }

    void theContextWindowIsAFixedSizeThatHoldsPromptAndAnswer()
    {
        QFETCH(bool, summary);
        QFETCH(QString, text);
        QFETCH(QString, language);
        QFETCH(int, window);
        FakeOllama ollama;
        auto service = clientOf(ollama.url());
        QVERIFY(run(service->checkModelAvailability()));
        const auto answer = summary ? run(service->generateSummary(text, language)) : run(service->translateTranscript(text, language));
        QVERIFY(answer);
        QCOMPARE(ollama.bodies("/api/generate").first()["options"].toObject()["num_ctx"].toInt(), window);
    }

    void aTranslationStreamsThePiecesAsTheyCome()
    {
        FakeOllama ollama;
        // A malformed line is skipped; "Привіт" arrives with its first letter cut across two reads.
        const QByteArray first = QJsonDocument(QJsonObject{{"model", "llama3:8b"}, {"response", QString::fromUtf8("Привіт")},
                                                           {"done", false}}).toJson(QJsonDocument::Compact) + '\n';
        const qsizetype cut = first.indexOf("\xD0\x9F") + 1;
        ollama.extraLines = {"not json\n", "\n", first.left(cut), first.mid(cut)};
        ollama.responses = {" ", "world"};
        auto service = clientOf(ollama.url());
        QVERIFY(run(service->checkModelAvailability()));
        QStringList chunks;
        const auto translation = run(service->translateTranscript("Hello world", "Ukrainian",
                                                                  [&](const QString &soFar) { chunks << soFar; }));
        const QString hello = QString::fromUtf8("Привіт");
        QCOMPARE(translation, std::optional<QString>(hello + " world"));
        QCOMPARE(chunks, QStringList({hello, hello + " ", hello + " world"}));

        ollama.extraLines.clear();
        ollama.responses = {"Hello", " ", "world"};
        chunks.clear();
        QCOMPARE(run(service->translateTranscript("Hallo Welt", "English", [&](const QString &soFar) { chunks << soFar; })),
                 std::optional<QString>("Hello world"));
        QCOMPARE(chunks, QStringList({"Hello", "Hello ", "Hello world"}));
        QCOMPARE(ollama.bodies("/api/generate").first()["options"].toObject()["temperature"].toDouble(), 0.3);
        QCOMPARE(ollama.bodies("/api/generate").first()["prompt"].toString(),
                 QString("You are a professional translator. Translate the following text into Ukrainian. Maintain the "
                         "original meaning and technical terms. Output ONLY the translated text without any "
                         "comments.\n\nHello world"));
    }

    void generationFailures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("summary");
        QTest::addColumn<QString>("message");
        QTest::newRow("404 summary") << 0 << true << "Failed to generate summary: 404";
        QTest::newRow("404 translation") << 0 << false << "Failed to translate: 404";
        QTest::newRow("error line") << 1 << true << "Error generating summary: CUDA out of memory";
        QTest::newRow("error line translation") << 1 << false << "Error translating: CUDA out of memory";
        QTest::newRow("dropped") << 2 << true << "Error generating summary: ";
    }

    void generationFailures()
    {
        QFETCH(int, kind);
        QFETCH(bool, summary);
        QFETCH(QString, message);
        FakeOllama ollama;
        auto service = clientOf(ollama.url());
        QVERIFY(run(service->checkModelAvailability()));
        if (kind == 0)
            ollama.generateStatus = 404;
        if (kind == 1)
            ollama.errorAfterPieces = "CUDA out of memory";
        if (kind == 2)
            ollama.dropMidStream = true;
        const auto answer = summary ? run(service->generateSummary("text", "en")) : run(service->translateTranscript("text", "German"));
        QVERIFY(!answer);
        QVERIFY2(service->errorMessage().value_or("").startsWith(message), qPrintable(service->errorMessage().value_or("")));
    }

    void withoutTheModelNoRequestIsSent()
    {
        FakeOllama ollama;
        ollama.models = {};
        auto service = clientOf(ollama.url());
        QVERIFY(!run(service->checkModelAvailability()));
        QVERIFY(!run(service->generateSummary("text", "en")));
        QCOMPARE(service->errorMessage(), QString("Llama 3 model not found. Please install the model first."));
        QVERIFY(ollama.bodies("/api/generate").isEmpty());
    }

    void launchingStartsOllamaServeOrExplainsWhereToGetIt()
    {
        FakeOllama ollama;
        QTemporaryDir bin;
        const QString program = bin.path() + "/ollama";
        writeAll(program, "#!/bin/sh\n[ \"$1\" = serve ] && exit 0\nexit 1\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        LlamaService::Options options = LlamaService::defaultOptions();
        options.serverUrl = ollama.url();
        options.ollamaProgram = program;
        options.launchSettle = std::chrono::milliseconds(100);
        LlamaService service(options);
        QVERIFY(run(service.launchOllama()));

        options.ollamaProgram = bin.path() + "/missing-ollama";
        LlamaService missing(options);
        QVERIFY(!run(missing.launchOllama()));
        QCOMPARE(missing.errorMessage(),
                 QString("Failed to launch Ollama. If you see a macOS security alert, please go to System Settings > "
                         "Privacy & Security and click \"Open Anyway\". Otherwise, please install Ollama from https://ollama.com"));
        QVERIFY(!missing.isOllamaRunning());
    }
};

QTEST_GUILESS_MAIN(LlamaServiceTest)
#include "LlamaServiceTest.moc"
