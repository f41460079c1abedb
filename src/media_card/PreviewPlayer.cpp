#include "media_card/PreviewPlayer.h"

#include "base/Failure.h"
#include "media_card/ForegroundPlayback.h"

#include <QAudioOutput>
#include <QCoroSignal>
#include <QMediaPlayer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>

// Watches one player from the moment a stream is opened until the player has taken it, failed
// or gone, or the limit has passed, and reports that outcome once. It is not owned by the
// preview, so a start still waiting when the preview goes is always resumed.
class StreamStart : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Accepted, Failed, TimedOut, Abandoned };

    StreamStart(QMediaPlayer *player, std::chrono::milliseconds limit) {
        connect(player, &QMediaPlayer::mediaStatusChanged, this, &StreamStart::onStatus);
        connect(player, &QMediaPlayer::errorOccurred, this, [this] { settle(Outcome::Failed); });
        connect(player, &QObject::destroyed, this, [this] { settle(Outcome::Abandoned); });
        m_limit.setSingleShot(true);
        connect(&m_limit, &QTimer::timeout, this, [this] { settle(Outcome::TimedOut); });
        m_limit.start(limit);
    }

    void abandon() { settle(Outcome::Abandoned); }

signals:
    void settled(StreamStart::Outcome outcome);

private:
    void onStatus(QMediaPlayer::MediaStatus status) {
        switch (status) {
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferingMedia:
        case QMediaPlayer::BufferedMedia:
            settle(Outcome::Accepted);
            break;
        case QMediaPlayer::InvalidMedia:
            settle(Outcome::Failed);
            break;
        default:
            break;
        }
    }
    void settle(Outcome outcome) {
        if (m_done)
            return;
        m_done = true;
        m_limit.stop();
        emit settled(outcome);
    }

    QTimer m_limit;
    bool m_done = false;
};

PreviewPlayer::PreviewPlayer(std::chrono::milliseconds startLimit, QObject *parent)
    : QObject(parent)
    , m_player(new QMediaPlayer(this))
    , m_audio(new QAudioOutput(this))
    , m_startLimit(startLimit) {
    m_player->setAudioOutput(m_audio);
    new ForegroundPlayback(m_player, this);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia)
                    onPlaybackCompleted();
            });
}

PreviewPlayer::~PreviewPlayer() {
    // Stop listening before the player goes; a start still waiting is resumed as abandoned.
    disconnect(m_player, nullptr, this, nullptr);
    unload();
}

QObject *PreviewPlayer::videoOutput() const {
    return m_player->videoOutput();
}

void PreviewPlayer::setVideoOutput(QObject *output) {
    if (m_player->videoOutput() == output)
        return;
    if (QObject *before = m_player->videoOutput())
        disconnect(before, &QObject::destroyed, this, nullptr);
    // The backend hands a new output nothing until its next frame, which a paused video never
    // makes: the new output gets the frame on screen, so full screen opens on it, not on black.
    const QVideoFrame shown =
        m_player->videoSink() ? m_player->videoSink()->videoFrame() : QVideoFrame();
    m_player->setVideoOutput(output);
    if (shown.isValid() && m_showingVideo &&
        m_player->playbackState() != QMediaPlayer::PlayingState && m_player->videoSink())
        m_player->videoSink()->setVideoFrame(shown);
    // The player keeps a plain pointer to its output: an output that goes away (its view torn
    // down) is let go of at once, not at the next change.
    if (output)
        connect(output, &QObject::destroyed, this, [this, output] {
            if (m_player->videoOutput() == output) {
                m_player->setVideoOutput(nullptr);
                emit videoOutputChanged();
            }
        });
    emit videoOutputChanged();
}

void PreviewPlayer::setInputs(const QString &thumbnailUrl, const QString &previewUrl,
                              Resolver resolve) {
    m_resolve = std::move(resolve);
    if (thumbnailUrl == m_thumbnailUrl && previewUrl == m_previewUrl)
        return;
    const bool thumbnailChanged = thumbnailUrl != m_thumbnailUrl;
    m_thumbnailUrl = thumbnailUrl;
    m_previewUrl = previewUrl;
    // A start under way belongs to the old inputs: it ends without touching the state.
    ++m_generation;
    if (m_start)
        m_start->abandon();
    unload();
    setShowingVideo(false);
    setStarting(false);
    setPreviewError(QString());
    if (thumbnailChanged)
        emit thumbnailUrlChanged();
}

void PreviewPlayer::play() {
    startPreview();
}

QCoro::Task<> PreviewPlayer::startPreview() {
    if (m_starting)
        co_return;
    QPointer<PreviewPlayer> self(this);
    const quint64 generation = ++m_generation;
    setPreviewError(QString());
    setStarting(true);
    std::exception_ptr error;
    try {
        co_await openStream();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || generation != m_generation)
        co_return;
    if (error) {
        unload();
        setShowingVideo(false);
        setStarting(false);
        setPreviewError(tr("Preview failed"));
        co_return;
    }
    setShowingVideo(true);
    setStarting(false);
}

QCoro::Task<> PreviewPlayer::openStream() {
    QPointer<PreviewPlayer> self(this);
    const quint64 generation = m_generation;
    QString url = m_previewUrl;
    if (m_resolve)
        url = co_await m_resolve();
    if (!self || generation != m_generation)
        co_return;
    if (url.isEmpty())
        throw Failure(tr("There is no stream to preview"));

    // The watcher lives on its own, and goes only after this frame has let go of it.
    std::unique_ptr<StreamStart, void (*)(StreamStart *)> start(
        new StreamStart(m_player, m_startLimit), [](StreamStart *s) { s->deleteLater(); });
    m_start = start.get();
    // Opening afresh plays from the beginning, and retries an address that failed before.
    m_player->setSource(QUrl());
    m_player->setSource(QUrl(url));
    m_player->play();
    const StreamStart::Outcome outcome = co_await qCoro(start.get(), &StreamStart::settled);
    if (!self || generation != m_generation)
        co_return;
    switch (outcome) {
    case StreamStart::Outcome::Accepted:
        co_return;
    case StreamStart::Outcome::Failed:
        throw Failure(m_player->errorString().isEmpty() ? tr("The stream cannot be played")
                                                        : m_player->errorString());
    case StreamStart::Outcome::TimedOut:
        throw Failure(tr("The stream did not start in time"));
    case StreamStart::Outcome::Abandoned:
        co_return;
    }
}

void PreviewPlayer::onPlaybackCompleted() {
    if (!m_showingVideo)
        return;
    unload();
    setShowingVideo(false);
    setStarting(false);
}

void PreviewPlayer::unload() {
    // Let the stream go instead of stopping it. Stopping rewinds, and rewinding a stream whose
    // HTTP request is still on the way, then closing it soon after, can crash GStreamer's HTTP
    // source. Every start opens its stream afresh, so nothing is lost.
    m_player->setSource(QUrl());
}

void PreviewPlayer::setShowingVideo(bool on) {
    if (m_showingVideo == on)
        return;
    m_showingVideo = on;
    emit showingVideoChanged();
}

void PreviewPlayer::setStarting(bool on) {
    if (m_starting == on)
        return;
    m_starting = on;
    emit startingChanged();
}

void PreviewPlayer::setPreviewError(const QString &text) {
    if (m_previewError == text)
        return;
    m_previewError = text;
    emit previewErrorChanged();
}

#include "PreviewPlayer.moc"
