/*
 * Holds the Download page's extra choices and emits a single changed signal for all of them. The
 * setters drop values that DownloadOptions does not offer, and applyTo copies the choices into the
 * options built for each download.
 */
#include "download_page/DownloadChoices.h"

#include <QVariantMap>

DownloadChoices::DownloadChoices(QObject *parent)
    : QObject(parent) {}

// Assigns and emits changed only on a real change, so writing the same value again leaves the
// views untouched.
template <typename T> void DownloadChoices::set(T &field, const T &value) {
    if (field == value)
        return;
    field = value;
    emit changed();
}

void DownloadChoices::setAudioFormat(const QString &format) {
    // Empty stands for the site's own sound. Any other format not in the offered list is dropped
    // silently.
    if (format.isEmpty() || DownloadOptions::audioFormats().contains(format))
        set(m_audioFormat, format);
}

void DownloadChoices::setAudioQuality(int kbps) {
    if (DownloadOptions::audioQualities().contains(kbps))
        set(m_audioQuality, kbps);
}

void DownloadChoices::setEmbedSubtitles(bool on) {
    set(m_embedSubtitles, on);
}

void DownloadChoices::setEmbedMetadata(bool on) {
    set(m_embedMetadata, on);
}

void DownloadChoices::setEmbedThumbnail(bool on) {
    set(m_embedThumbnail, on);
}

void DownloadChoices::setEmbedChapters(bool on) {
    set(m_embedChapters, on);
}

// The "Original" entry comes first with an empty value. "opus" is labelled "Opus" and every other
// format is upper-cased, so "mp3" would show as "MP3".
QVariantList DownloadChoices::audioFormatChoices() {
    QVariantList choices{QVariantMap{{QStringLiteral("value"), QString()},
                                     {QStringLiteral("label"), tr("Original")}}};
    for (const QString &format : DownloadOptions::audioFormats()) {
        const QString label = format == u"opus" ? QStringLiteral("Opus") : format.toUpper();
        choices << QVariantMap{{QStringLiteral("value"), format}, {QStringLiteral("label"), label}};
    }
    return choices;
}

QVariantList DownloadChoices::audioQualityChoices() {
    QVariantList choices;
    for (const int kbps : DownloadOptions::audioQualities())
        choices << QVariantMap{
            {QStringLiteral("value"), kbps},
            {QStringLiteral("label"), QString(QString::number(kbps) + u" kbit/s")}};
    return choices;
}

void DownloadChoices::applyTo(DownloadOptions &options) const {
    // Without audioOnly or a chosen format, the options keep the audio fields they came with. For
    // a lossless format qualityApplies is false, so the quality is written as 0.
    if (options.audioOnly && !m_audioFormat.isEmpty()) {
        options.audioFormat = m_audioFormat;
        options.audioQuality = qualityApplies() ? m_audioQuality : 0;
    }
    options.embedSubtitles = m_embedSubtitles;
    options.embedMetadata = m_embedMetadata;
    options.embedThumbnail = m_embedThumbnail;
    options.embedChapters = m_embedChapters;
}
