#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

class QAudioOutput;
class QMediaPlayer;
class StreamStart;
Q_MOC_INCLUDE(<QAudioOutput>)
Q_MOC_INCLUDE(<QMediaPlayer>)

// The preview area of the media card: the media's still image with a play button, and on
// request a small, directly streamable version of the media played in place. One instance
// serves one analysed page; it owns its player for as long as it lives.
class PreviewPlayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the download form for each analysed page")
    Q_PROPERTY(QString thumbnailUrl READ thumbnailUrl NOTIFY thumbnailUrlChanged)
    Q_PROPERTY(bool showingVideo READ showingVideo NOTIFY showingVideoChanged)
    Q_PROPERTY(bool starting READ starting NOTIFY startingChanged)
    Q_PROPERTY(QString previewError READ previewError NOTIFY previewErrorChanged)
    Q_PROPERTY(QMediaPlayer *player READ player CONSTANT)
    Q_PROPERTY(QAudioOutput *audio READ audio CONSTANT)
    Q_PROPERTY(QObject *videoOutput READ videoOutput WRITE setVideoOutput NOTIFY videoOutputChanged)
public:
    // Yields the address to play when the user presses play.
    using Resolver = std::function<QCoro::Task<QString>()>;

    explicit PreviewPlayer(std::chrono::milliseconds startLimit = std::chrono::seconds(30),
                           QObject *parent = nullptr);
    ~PreviewPlayer() override;

    QString thumbnailUrl() const { return m_thumbnailUrl; }
    QString previewUrl() const { return m_previewUrl; }
    bool showingVideo() const { return m_showingVideo; }
    bool starting() const { return m_starting; }
    // The caption of the last failed start; empty when there is none.
    QString previewError() const { return m_previewError; }
    QMediaPlayer *player() const { return m_player; }
    QAudioOutput *audio() const { return m_audio; }
    QObject *videoOutput() const;
    void setVideoOutput(QObject *output);

    // New inputs for the same page. When either address changed, playback stops and the still
    // image returns without a caption. Without a resolver, play uses previewUrl.
    void setInputs(const QString &thumbnailUrl, const QString &previewUrl, Resolver resolve = {});

    // Plays the preview: resolves the address, opens it and waits until the player has taken the
    // stream (loaded or buffering media), failed, or the start limit passed. Never throws; a
    // failure shows "Preview failed". Does nothing while a start is under way.
    QCoro::Task<> startPreview();

    // Entry point for the play button (fire and forget).
    Q_INVOKABLE void play();

signals:
    void thumbnailUrlChanged();
    void showingVideoChanged();
    void startingChanged();
    void previewErrorChanged();
    void videoOutputChanged();

private:
    QCoro::Task<> openStream();
    void setShowingVideo(bool on);
    void setStarting(bool on);
    void setPreviewError(const QString &text);
    void onPlaybackCompleted();
    void unload();

    QMediaPlayer *m_player;
    QAudioOutput *m_audio;
    std::chrono::milliseconds m_startLimit;
    QString m_thumbnailUrl;
    QString m_previewUrl;
    Resolver m_resolve;
    QPointer<StreamStart> m_start;
    quint64 m_generation = 0;
    bool m_showingVideo = false;
    bool m_starting = false;
    QString m_previewError;
};
