#pragma once

#include "TestHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

namespace quenlith::test {

// An Ollama server on 127.0.0.1 speaking the real protocol: /api/tags,
// /api/pull and /api/generate with NDJSON streams, plus knobs for failures.
class FakeOllama {
public:
    // How a generation answer goes wrong after its pieces.
    enum class Fault {
        none,
        endsEarly, // the stream ends cleanly, without its "done" line
        stalls,    // the server sends nothing more and leaves the connection open
        junk,      // every line, "done" too, comes as an event-stream line ("data: {…}"), which is not JSON
    };

    QStringList models{"llama3:8b"};
    int tagsStatus = 200;
    int tagsDelayMs = 0;
    int generateStatus = 200;
    int generateDelayMs = 0;
    QStringList responses{"Hello", " ", "world"};
    // The answer's pieces from the prompt; when unset, `responses`.
    std::function<QStringList(const QString &prompt)> answerFor;
    // What goes wrong in a generation answer, in the request `errorOnRequest`
    // names (from 1; 0: in every one):
    QByteArray errorAfterPieces;        // a {"error":…} line after the pieces
    bool dropMidStream = false;         // the connection is dropped after the pieces
    Fault fault = Fault::none;
    int errorOnRequest = 0;
    QList<QByteArray> extraLines;       // sent before the pieces (malformed lines, for example)
    QList<QByteArray> pullLines{
        R"({"status":"pulling manifest"})",
        R"({"status":"pulling 6a0746a1ec1a","digest":"sha256:6a0746a1ec1aef3e7ec53868f220ff6e389f6f8ef87a01d77c96807de94ca2aa","total":200,"completed":50})",
        R"({"status":"pulling 6a0746a1ec1a","digest":"sha256:6a0746a1ec1aef3e7ec53868f220ff6e389f6f8ef87a01d77c96807de94ca2aa","total":200,"completed":300})",
        R"({"status":"pulling 4fa551d4f938","digest":"sha256:4fa551d4f938f68b8c1e6afa9d28befb70e3f33f75d0753248d530364aeea40f","total":0})",
        R"({"status":"verifying sha256 digest"})",
        R"({"status":"writing manifest"})",
        R"({"status":"success"})"};
    int pullDelayMs = 10;
    // When set: generation and pull answers wait before piece `holdBeforePiece` until it opens.
    std::shared_ptr<StreamGate> gate;
    int holdBeforePiece = 1;

    explicit FakeOllama(quint16 port = 0)
        : server([this](const TestHttpServer::Request &request) { return answer(request); }, port)
    {
    }
    QUrl url() const { return server.url(); }
    QList<QJsonObject> bodies(const QByteArray &path) const
    {
        QList<QJsonObject> result;
        for (const auto &request : server.requests())
            if (request.path == path)
                result << QJsonDocument::fromJson(request.body).object();
        return result;
    }

    TestHttpServer server;

private:
    static QByteArray line(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n'; }

    TestHttpServer::Response answer(const TestHttpServer::Request &request)
    {
        TestHttpServer::Response response;
        response.contentType = "application/json; charset=utf-8";
        if (request.path == "/api/tags") {
            QJsonArray list;
            for (const QString &name : models)
                list.append(QJsonObject{{"name", name}, {"model", name}, {"modified_at", "2024-05-01T10:00:00Z"},
                                        {"size", 4661224676LL}, {"digest", "365c0bd3c000"},
                                        {"details", QJsonObject{{"family", "llama"}, {"parameter_size", "8.0B"},
                                                                {"quantization_level", "Q4_0"}}}});
            response.status = tagsStatus;
            response.body = tagsStatus == 200 ? line({{"models", list}}) : line({{"error", "internal error"}});
            response.delayHeadersMs = tagsDelayMs;
            return response;
        }
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        if (body.isEmpty()) {
            response.status = 400;
            response.body = line({{"error", "invalid request body"}});
            return response;
        }
        if (request.path == "/api/pull") {
            response.contentType = "application/x-ndjson";
            for (const QByteArray &pull : pullLines) {
                response.pieces << pull + '\n';
                if (pull.contains(R"("status":"success")") && !models.contains(body.value("name").toString()))
                    models << body.value("name").toString(); // listed from now on, as after a real pull
            }
            response.pieceDelayMs = pullDelayMs;
            response.gate = gate;
            response.gateBeforePiece = holdBeforePiece;
            return response;
        }
        if (request.path == "/api/generate") {
            const QString model = body.value("model").toString();
            if (!models.contains(model) && generateStatus == 200) {
                response.status = 404;
                response.body = line({{"error", QString("model '%1' not found").arg(model)}});
                return response;
            }
            // A real server keeps only the end of a prompt longer than its window
            // (about three characters a token, 2048 tokens unless asked): fail
            // such a request instead of answering from what is left.
            const QString prompt = body.value("prompt").toString();
            const int window = body.value("options").toObject().value("num_ctx").toInt(2048);
            if (prompt.size() > 3 * window) {
                response.status = 400;
                response.body = line({{"error", QString("prompt of %1 characters does not fit num_ctx %2")
                                                    .arg(prompt.size()).arg(window)}});
                return response;
            }
            response.status = generateStatus;
            response.delayHeadersMs = generateDelayMs;
            if (generateStatus != 200) {
                response.body = line({{"error", "failed"}});
                return response;
            }
            response.contentType = "application/x-ndjson";
            const bool breaks = errorOnRequest == 0 || errorOnRequest == bodies("/api/generate").size();
            const auto answerLine = [this, breaks](const QJsonObject &object) {
                return breaks && fault == Fault::junk ? "data: " + line(object) : line(object);
            };
            response.pieces = extraLines;
            for (const QString &piece : answerFor ? answerFor(prompt) : responses)
                response.pieces << answerLine({{"model", model}, {"created_at", "2024-05-01T10:00:00Z"},
                                               {"response", piece}, {"done", false}});
            const qsizetype afterPieces = response.pieces.size();
            if (!errorAfterPieces.isEmpty() && breaks)
                response.pieces << line({{"error", QString::fromUtf8(errorAfterPieces)}});
            else if (!(breaks && (dropMidStream || fault == Fault::endsEarly)))
                response.pieces << answerLine({{"model", model}, {"created_at", "2024-05-01T10:00:01Z"}, {"response", ""},
                                               {"done", true}, {"done_reason", "stop"}, {"total_duration", 1200000000LL},
                                               {"eval_count", 3}});
            response.dropAfterPieces = breaks && dropMidStream;
            response.pieceDelayMs = 5;
            response.gate = gate;
            response.gateBeforePiece = holdBeforePiece;
            if (breaks && fault == Fault::stalls) {
                response.gate = std::make_shared<StreamGate>(); // never opened
                response.gateBeforePiece = int(afterPieces);
            }
            return response;
        }
        response.status = 404;
        response.body = "404 page not found";
        return response;
    }
};

} // namespace quenlith::test

Q_DECLARE_METATYPE(quenlith::test::FakeOllama::Fault)
