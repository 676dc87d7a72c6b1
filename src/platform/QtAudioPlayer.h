#pragma once

#include "AudioPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace quenlith {

// The audio player over Qt Multimedia (GStreamer on Linux).
class QtAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    explicit QtAudioPlayer(QObject *parent = nullptr);

    QCoro::Task<std::optional<qint64>> load(QString path) override;
    bool hasSource() const override;
    void play() override;
    void pause() override;
    void seek(qint64 positionMs) override;
    qint64 position() const override;
    bool isPlaying() const override;
    bool atEnd() const override;
    void setVolume(double volume) override;
    void setSpeed(double speed) override;

private:
    QMediaPlayer _player;
    QAudioOutput _output;
};

class QtAudioPlayerFactory : public AudioPlayerFactory {
public:
    AudioPlayer *create(QObject *parent) override { return new QtAudioPlayer(parent); }
};

} // namespace quenlith
