#include "QtAudioPlayer.h"

#include "SignalWait.h"
#include "core/Failure.h"

#include <QPointer>
#include <QUrl>

namespace quenlith {

QtAudioPlayer::QtAudioPlayer(QObject *parent) : AudioPlayer(parent)
{
    _player.setAudioOutput(&_output);
    connect(&_player, &QMediaPlayer::positionChanged, this, &AudioPlayer::positionChanged);
    connect(&_player, &QMediaPlayer::durationChanged, this, &AudioPlayer::durationChanged);
    connect(&_player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) { emit playingChanged(state == QMediaPlayer::PlayingState); });
    connect(&_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString &message) { emit errorOccurred(message); });
}

QCoro::Task<std::optional<qint64>> QtAudioPlayer::load(QString path)
{
    QPointer<QtAudioPlayer> self(this);
    QMediaPlayer *player = &_player;
    player->setSource(QUrl::fromLocalFile(path));
    // Loading finishes with the media loaded, or with an error.
    while (self && player->mediaStatus() == QMediaPlayer::LoadingMedia) {
        const bool woke = co_await waitForWake([player](WakeRelay *relay) {
            QObject::connect(player, &QMediaPlayer::mediaStatusChanged, relay, &WakeRelay::fire);
            QObject::connect(player, &QMediaPlayer::errorOccurred, relay, &WakeRelay::fire);
        }, std::chrono::seconds(20));
        if (!woke)
            throw Failure(QStringLiteral("the media did not load in time"));
    }
    if (!self)
        throw Failure(QStringLiteral("the player went away"));
    if (player->error() != QMediaPlayer::NoError || player->mediaStatus() == QMediaPlayer::InvalidMedia)
        throw Failure(player->errorString().isEmpty() ? QStringLiteral("unsupported media format") : player->errorString());
    const qint64 length = player->duration();
    co_return length > 0 ? std::optional<qint64>(length) : std::nullopt;
}

bool QtAudioPlayer::hasSource() const
{
    return !_player.source().isEmpty();
}

void QtAudioPlayer::play()
{
    _player.play();
}

void QtAudioPlayer::pause()
{
    _player.pause();
}

void QtAudioPlayer::seek(qint64 positionMs)
{
    _player.setPosition(positionMs);
}

qint64 QtAudioPlayer::position() const
{
    return _player.position();
}

bool QtAudioPlayer::isPlaying() const
{
    return _player.playbackState() == QMediaPlayer::PlayingState;
}

bool QtAudioPlayer::atEnd() const
{
    return _player.mediaStatus() == QMediaPlayer::EndOfMedia;
}

void QtAudioPlayer::setVolume(double volume)
{
    _output.setVolume(float(volume));
}

void QtAudioPlayer::setSpeed(double speed)
{
    _player.setPlaybackRate(speed);
}

} // namespace quenlith
