#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace quenlith {

// A player for one local audio file. Positions and lengths are milliseconds.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Loads a local file. The length, or none when the player cannot tell;
    // throws a Failure with the reason when it cannot play the file.
    virtual QCoro::Task<std::optional<qint64>> load(QString path) = 0;
    virtual bool hasSource() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(qint64 positionMs) = 0;
    virtual qint64 position() const = 0;
    virtual bool isPlaying() const = 0;
    // Playback ran to the end of the file.
    virtual bool atEnd() const = 0;
    virtual void setVolume(double volume) = 0;
    virtual void setSpeed(double speed) = 0;

signals:
    void positionChanged(qint64 positionMs);
    void durationChanged(qint64 durationMs);
    void playingChanged(bool playing);
    void errorOccurred(const QString &message);
};

// Creates players; the host registers one backed by the platform's media stack.
class AudioPlayerFactory {
public:
    virtual ~AudioPlayerFactory() = default;
    virtual AudioPlayer *create(QObject *parent) = 0;
};

} // namespace quenlith
