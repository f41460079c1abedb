#pragma once

#include "download_manager/DownloadOptions.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// What the Download page lets the user choose beyond the quality: the audio format and its
// bitrate, the subtitles' place and what is embedded into the file. Every choice starts at the
// plain download (original sound, nothing embedded). The subtitle languages themselves are
// chosen in the analysed media's list (SubtitleListModel).
class DownloadChoices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by DownloadForm")
    // "" for the site's own sound, else one of DownloadOptions::audioFormats().
    Q_PROPERTY(QString audioFormat READ audioFormat WRITE setAudioFormat NOTIFY changed)
    Q_PROPERTY(int audioQuality READ audioQuality WRITE setAudioQuality NOTIFY changed)
    // The format has a bitrate to choose (a lossy conversion).
    Q_PROPERTY(bool qualityApplies READ qualityApplies NOTIFY changed)
    Q_PROPERTY(bool embedSubtitles READ embedSubtitles WRITE setEmbedSubtitles NOTIFY changed)
    Q_PROPERTY(bool embedMetadata READ embedMetadata WRITE setEmbedMetadata NOTIFY changed)
    Q_PROPERTY(bool embedThumbnail READ embedThumbnail WRITE setEmbedThumbnail NOTIFY changed)
    Q_PROPERTY(bool embedChapters READ embedChapters WRITE setEmbedChapters NOTIFY changed)
    // [{value, label}] for the views' lists.
    Q_PROPERTY(QVariantList audioFormatChoices READ audioFormatChoices CONSTANT)
    Q_PROPERTY(QVariantList audioQualityChoices READ audioQualityChoices CONSTANT)
public:
    explicit DownloadChoices(QObject *parent = nullptr);

    QString audioFormat() const { return m_audioFormat; }
    // A format that is not offered is ignored.
    void setAudioFormat(const QString &format);
    int audioQuality() const { return m_audioQuality; }
    void setAudioQuality(int kbps);
    bool qualityApplies() const {
        return !m_audioFormat.isEmpty() && !DownloadOptions::isLossless(m_audioFormat);
    }
    bool embedSubtitles() const { return m_embedSubtitles; }
    void setEmbedSubtitles(bool on);
    bool embedMetadata() const { return m_embedMetadata; }
    void setEmbedMetadata(bool on);
    bool embedThumbnail() const { return m_embedThumbnail; }
    void setEmbedThumbnail(bool on);
    bool embedChapters() const { return m_embedChapters; }
    void setEmbedChapters(bool on);

    static QVariantList audioFormatChoices();
    static QVariantList audioQualityChoices();

    // Fills the options with these choices; the audio format only applies to audio-only ones.
    void applyTo(DownloadOptions &options) const;

signals:
    void changed();

private:
    template <typename T> void set(T &field, const T &value);

    QString m_audioFormat;
    int m_audioQuality = 192;
    bool m_embedSubtitles = false;
    bool m_embedMetadata = false;
    bool m_embedThumbnail = false;
    bool m_embedChapters = false;
};
