/*
 * Drives a player's control bar from a QMediaPlayer that can be swapped at any time. setPlayer
 * wires the player's and its audio output's change signals to this object's own, and the getters
 * read straight from the player, giving neutral values when there is none. A single-shot timer
 * hides the bar after the pointer rests, but only while playing; pausing or stopping cancels it
 * and shows the bar. Key presses and full-screen changes go through pointerMoved, so any use shows
 * the bar and restarts the rest.
 */
#include "media_card/PlaybackControls.h"

#include <QAudioOutput>
#include <QMediaPlayer>

#include <algorithm>

namespace {

constexpr qint64 kSeekStep = 5000;
constexpr int kDefaultHideDelay = 3000;

} // namespace

// Negative times show as zero. Example: 3,725,000 ms is 3725 s, giving hours 1, minutes 62 % 60 =
// 2 and seconds 5, so "1:02:05"; 65,000 ms gives "1:05".
QString playbackTime(qint64 ms) {
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const QString tail = QStringLiteral(":%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (hours > 0)
        return QString::number(hours) +
               QStringLiteral(":%1").arg(minutes, 2, 10, QLatin1Char('0')) + tail;
    return QString::number(minutes) + tail;
}

PlaybackControls::PlaybackControls(QObject *parent)
    : QObject(parent) {
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(kDefaultHideDelay);
    // A timeout that comes after playback stopped leaves the bar shown.
    connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        if (playing())
            setBarVisible(false);
    });
}

QMediaPlayer *PlaybackControls::player() const {
    return m_player;
}

void PlaybackControls::setPlayer(QMediaPlayer *player) {
    if (m_player == player)
        return;
    // Only this object's own connections are dropped. The new player's audio output is looked up
    // once, here.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_player = player;
    if (player) {
        m_connections << connect(player, &QMediaPlayer::playbackStateChanged, this,
                                 &PlaybackControls::onPlayingChanged)
                      << connect(player, &QMediaPlayer::positionChanged, this,
                                 &PlaybackControls::positionChanged)
                      << connect(player, &QMediaPlayer::durationChanged, this,
                                 &PlaybackControls::durationChanged);
        if (QAudioOutput *audio = player->audioOutput()) {
            m_connections << connect(audio, &QAudioOutput::volumeChanged, this,
                                     &PlaybackControls::volumeChanged)
                          << connect(audio, &QAudioOutput::mutedChanged, this,
                                     &PlaybackControls::mutedChanged);
        }
    }
    // Every property is announced afresh because each getter now reads another player, or its
    // defaults when null. onPlayingChanged also starts or stops the hide timer to match the new
    // player's state.
    setFullScreen(false);
    emit playerChanged();
    onPlayingChanged();
    emit positionChanged();
    emit durationChanged();
    emit volumeChanged();
    emit mutedChanged();
}

bool PlaybackControls::playing() const {
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

qint64 PlaybackControls::position() const {
    return m_player ? m_player->position() : 0;
}

qint64 PlaybackControls::duration() const {
    return m_player ? m_player->duration() : 0;
}

float PlaybackControls::volume() const {
    return m_player && m_player->audioOutput() ? m_player->audioOutput()->volume() : 1.0f;
}

void PlaybackControls::setVolume(float volume) {
    if (!m_player || !m_player->audioOutput())
        return;
    // The stored volume is kept within 0..1, so 1.4 is stored as 1.0. A value of -0.2 is stored as
    // 0.0 and leaves the mute as it was.
    m_player->audioOutput()->setVolume(std::clamp(volume, 0.0f, 1.0f));
    // Turning the volume up speaks again.
    if (volume > 0)
        m_player->audioOutput()->setMuted(false);
}

bool PlaybackControls::muted() const {
    return m_player && m_player->audioOutput() && m_player->audioOutput()->isMuted();
}

void PlaybackControls::setHideDelay(int ms) {
    if (m_hideTimer.interval() == ms)
        return;
    m_hideTimer.setInterval(ms);
    emit hideDelayChanged();
}

void PlaybackControls::togglePlay() {
    if (!m_player)
        return;
    if (playing())
        m_player->pause();
    else
        m_player->play();
}

void PlaybackControls::seekBy(qint64 ms) {
    if (m_player)
        seekTo(m_player->position() + ms);
}

void PlaybackControls::seekTo(qint64 ms) {
    if (!m_player || !m_player->isSeekable())
        return;
    // A negative duration counts as 0. With a 60,000 ms media, seekBy(-5000) at 3,000 ms lands on
    // 0, and seekTo(70,000) lands on 60,000. A stream that cannot seek ignores the request.
    const qint64 end = std::max<qint64>(m_player->duration(), 0);
    m_player->setPosition(std::clamp<qint64>(ms, 0, end));
}

void PlaybackControls::restart() {
    seekTo(0);
}

void PlaybackControls::toggleMute() {
    if (m_player && m_player->audioOutput())
        m_player->audioOutput()->setMuted(!m_player->audioOutput()->isMuted());
}

void PlaybackControls::toggleFullScreen() {
    setFullScreen(!m_fullScreen);
}

void PlaybackControls::leaveFullScreen() {
    setFullScreen(false);
}

void PlaybackControls::pointerMoved() {
    setBarVisible(true);
    if (playing())
        m_hideTimer.start();
}

// Each key that is acted on shows the bar through pointerMoved. Escape counts as unused outside
// full screen, so the caller can let it through.
bool PlaybackControls::handleKey(int key) {
    switch (key) {
    case Qt::Key_Space:
        togglePlay();
        break;
    case Qt::Key_Left:
        seekBy(-kSeekStep);
        break;
    case Qt::Key_Right:
        seekBy(kSeekStep);
        break;
    case Qt::Key_M:
        toggleMute();
        break;
    case Qt::Key_F:
        toggleFullScreen();
        break;
    case Qt::Key_Escape:
        if (!m_fullScreen)
            return false;
        leaveFullScreen();
        break;
    default:
        return false;
    }
    pointerMoved();
    return true;
}

void PlaybackControls::setFullScreen(bool on) {
    if (m_fullScreen == on)
        return;
    m_fullScreen = on;
    emit fullScreenChanged();
    pointerMoved();
}

void PlaybackControls::setBarVisible(bool on) {
    if (m_barVisible == on)
        return;
    m_barVisible = on;
    emit barVisibleChanged();
}

// Each change of playback state restarts the rest while playing, so the bar hides after hideDelay
// even with no pointer move.
void PlaybackControls::onPlayingChanged() {
    emit playingChanged();
    if (playing()) {
        m_hideTimer.start();
    } else {
        // A paused or stopped video keeps its bar.
        m_hideTimer.stop();
        setBarVisible(true);
    }
}
