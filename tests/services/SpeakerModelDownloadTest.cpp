// The speaker models' download from a loopback server speaking HTTP as the
// model host does: both files put in place once they check out, an
// interrupted download taken up where it ended, a file with the wrong
// digest refused by name, and a file chosen by hand checked the same way.
#include "ServiceFixture.h"

#include "services/speakers/SpeakerModelDownload.h"
#include "support/TestHttpServer.h"

#include <QCryptographicHash>
#include <QtTest>

using namespace quenlith;
using namespace quenlith::test;

namespace {

QByteArray bytesOf(char seed, int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char(seed + i * 7 % 251);
    return data;
}

const QByteArray kSegmentation = bytesOf(1, 300000);
const QByteArray kVoices = bytesOf(5, 500000);

QString sha256(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// The two files as published on the server: their names, sizes and digests.
struct Served : ServiceFixture {
    explicit Served(std::chrono::milliseconds stall = std::chrono::seconds(60))
    {
        options.files = {{"segmentation.onnx", "speaker segmentation", server.url("/segmentation.onnx"),
                          kSegmentation.size(), sha256(kSegmentation), "MIT"},
                         {"voices.onnx", "voice model", server.url("/voices.onnx"), kVoices.size(), sha256(kVoices),
                          "Apache-2.0"}};
        options.folder = [this] { return folder.path(); };
        options.stallLimit = stall;
    }

    // The file's bytes, or from where the request's range starts (206).
    TestHttpServer::Response answer(const TestHttpServer::Request &request)
    {
        const QByteArray body = request.path.endsWith("segmentation.onnx") ? served.value("segmentation", kSegmentation)
                                                                          : served.value("voices", kVoices);
        TestHttpServer::Response response;
        response.body = body;
        if (request.range.startsWith("bytes=")) {
            const qsizetype from = request.range.mid(6, request.range.indexOf('-') - 6).toLongLong();
            response.status = 206;
            response.body = body.mid(from);
            response.contentRange = "bytes " + QByteArray::number(from) + '-' + QByteArray::number(body.size() - 1) +
                                    '/' + QByteArray::number(body.size());
        }
        return response;
    }

    QString download(SpeakerModelDownload &download)
    {
        return await([](SpeakerModelDownload *d) -> QCoro::Task<> { co_await d->downloadMissing(); }(&download));
    }

    QByteArray placed(const QString &name) { return readAll(folder.path() + "/" + name); }

    QTemporaryDir folder;
    QHash<QString, QByteArray> served; // what the server sends instead of the published bytes
    TestHttpServer server{[this](const TestHttpServer::Request &request) { return answer(request); }};
    SpeakerModelDownload::Options options;
};

} // namespace

class SpeakerModelDownloadTest : public QObject {
    Q_OBJECT

private slots:
    void bothFilesArePutInPlaceOnceTheyCheckOut()
    {
        Served f;
        SpeakerModelDownload download(f.options);
        QList<qint64> progress;
        connect(&download, &SpeakerModelDownload::progressChanged, this,
                [&](qint64 received, qint64) { progress << received; });
        QCOMPARE(f.download(download), QString());
        QCOMPARE(f.placed("segmentation.onnx"), kSegmentation);
        QCOMPARE(f.placed("voices.onnx"), kVoices);
        QCOMPARE(QDir(f.folder.path()).entryList({"*.part"}, QDir::Files), QStringList());
        QCOMPARE(progress.last(), download.totalBytes());
        QVERIFY(!download.isRunning());
        // Nothing is fetched again once both are there, nor over a model put
        // there by hand (another of the kind: the worker says if it does not load).
        writeAll(f.folder.path() + "/voices.onnx", "another voice model");
        QVERIFY(download.isComplete());
        const qsizetype asked = f.server.requests().size();
        QCOMPARE(f.download(download), QString());
        QCOMPARE(f.server.requests().size(), asked);
        QCOMPARE(f.placed("voices.onnx"), QByteArray("another voice model"));
    }

    void anInterruptedDownloadGoesOnWhereItEnded()
    {
        Served f(std::chrono::milliseconds(800));
        // The first answer stops a third of the way into the voice model.
        bool stall = true;
        f.server.setHandler([&](const TestHttpServer::Request &request) {
            TestHttpServer::Response response = f.answer(request);
            if (stall && request.path.endsWith("voices.onnx")) {
                response.stallAt = 1.0 / 3.0;
                stall = false;
            }
            return response;
        });
        SpeakerModelDownload download(f.options);
        const QString failure = f.download(download);
        QVERIFY2(failure.startsWith("voices.onnx: no data for"), qPrintable(failure));
        const qint64 kept = QFileInfo(f.folder.path() + "/voices.onnx.part").size();
        QVERIFY2(kept > 0 && kept < kVoices.size(), qPrintable(QString::number(kept)));
        QVERIFY(!QFileInfo::exists(f.folder.path() + "/voices.onnx"));

        QCOMPARE(f.download(download), QString());
        QCOMPARE(f.server.requests().last().range, "bytes=" + QByteArray::number(kept) + "-");
        QCOMPARE(f.placed("voices.onnx"), kVoices);
        QCOMPARE(f.placed("segmentation.onnx"), kSegmentation);
    }

    void aFileThatDoesNotMatchItsDigestIsRefusedByName()
    {
        Served f;
        QByteArray damaged = kVoices;
        damaged[1000] = char(damaged[1000] ^ 0x5a);
        f.served.insert("voices", damaged);
        SpeakerModelDownload download(f.options);
        const QString failure = f.download(download);
        QVERIFY2(failure.startsWith("voices.onnx does not match its published SHA-256"), qPrintable(failure));
        QVERIFY(!QFileInfo::exists(f.folder.path() + "/voices.onnx"));
        QVERIFY(!QFileInfo::exists(f.folder.path() + "/voices.onnx.part"));
        QCOMPARE(f.placed("segmentation.onnx"), kSegmentation); // the one that checked out stays
        // The wrong size is said as such.
        f.served.insert("voices", kVoices.left(1000));
        QVERIFY(f.download(download).startsWith("voices.onnx is 1000 bytes, not the published 500000"));
    }

    void aFileChosenByHandIsCheckedAsADownloadIs()
    {
        Served f;
        SpeakerModelDownload download(f.options);
        QTemporaryDir elsewhere;
        const QString wrong = elsewhere.path() + "/voices-other.onnx";
        writeAll(wrong, kSegmentation);
        const QString refused = await([](SpeakerModelDownload *d, SpeakerModels::File file, QString source) -> QCoro::Task<> {
            co_await d->installFromFile(file, source);
        }(&download, f.options.files[1], wrong));
        QVERIFY2(refused.startsWith("voices.onnx is 300000 bytes"), qPrintable(refused));
        QVERIFY(!QFileInfo::exists(f.folder.path() + "/voices.onnx"));

        const QString right = elsewhere.path() + "/voices.onnx";
        writeAll(right, kVoices);
        QCOMPARE(await([](SpeakerModelDownload *d, SpeakerModels::File file, QString source) -> QCoro::Task<> {
                     co_await d->installFromFile(file, source);
                 }(&download, f.options.files[1], right)),
                 QString());
        QCOMPARE(f.placed("voices.onnx"), kVoices);
        QVERIFY(f.server.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(SpeakerModelDownloadTest)
#include "SpeakerModelDownloadTest.moc"
