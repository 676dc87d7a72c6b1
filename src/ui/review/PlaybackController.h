#pragma once

#include "platform/AudioPlayer.h"
#include "platform/FfmpegRunner.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

namespace quenlith::home {
class HomePageState;
}

namespace quenlith::review {

// The review pane's audio: setting the player up for the shown file, the
// play control, seeking, speed and volume, and for Matroska video a playback
// copy of its audio made with FFmpeg. Opening another file stops a copy in
// the making (FFmpeg is killed) and everything started for the previous file
// gives up: each request carries its number and checks it after every wait.
class PlaybackController : public QObject {
    Q_OBJECT
public:
    explicit PlaybackController(home::HomePageState &state, QObject *parent = nullptr);
    ~PlaybackController() override;

    // The play control: sets the player up when it does not hold the shown
    // file, then plays or pauses.
    QCoro::Task<> play();
    QCoro::Task<> _initializeAudioPlayer(QString path);
    QCoro::Task<bool> _ensureAudioIsReady();
    QCoro::Task<QString> _extractMkvAudioToMp3(QString path);
    QCoro::Task<bool> _isAudioCodecAac(QString path);

    void seek(qint64 positionMs);
    void setSpeed(double speed);
    void toggleMute();
    void setVolume(double volume);
    // Lets go of the player and stops a copy in the making.
    void release();

    AudioPlayer *player() const { return _player; }
    static QString _formatDurationFromDuration(qint64 milliseconds);
    static bool needsPlaybackCopy(const QString &path);

signals:
    // The player reported a position (milliseconds): the transcript follows it.
    void positionReported(qint64 positionMs);

private:
    // One FFmpeg run of a playback copy, which `stop` can end.
    QCoro::Task<FfmpegResult> runExtraction(QStringList arguments, QString output, FfmpegStop *stop);
    void stopExtraction();
    void listen();
    bool switched(quint64 request) const { return request != _request; }

    home::HomePageState &_state;
    QPointer<AudioPlayer> _player;
    QPointer<FfmpegStop> _extraction;
    quint64 _request = 0; // increases with every file the player should hold
};

} // namespace quenlith::review
