#pragma once

#include <QObject>
#include <QString>

namespace quenlith {

// A player for one local audio file. Positions and lengths are milliseconds.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void open(const QString &path) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(qint64 positionMs) = 0;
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
