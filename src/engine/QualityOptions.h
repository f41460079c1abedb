#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One download choice offered for an analysed link.
struct QualityOption {
    QString label;
    QString selector;
    QString ext;
    std::optional<int> height;
    qint64 sizeBytes = 0;
    // The choice gives sound only.
    bool audioOnly = false;
    bool operator==(const QualityOption &) const = default;
};

inline const QString bestVideoAudioSelector = QStringLiteral(
    "bestvideo[vcodec!=none]+bestaudio/bestvideo*+bestaudio/best[vcodec!=none][acodec!=none]/best");

QualityOption bestVideoAudioOption();
QualityOption audioOnlyOption();

// Reads of format fields: text reads convert any JSON value; integer and real reads take a JSON
// number and throw a Failure ("TypeError") for any other type. Missing keys and nulls give the
// defaults.
namespace FormatFields {
QString text(const QJsonObject &format, QStringView key, const QString &fallback = {});
std::optional<qint64> integer(const QJsonObject &format, QStringView key);
std::optional<double> real(const QJsonObject &format, QStringView key);
double bitrate(const QJsonObject &format);  // abr, else tbr, else 0
qint64 fileSize(const QJsonObject &format); // filesize, else filesize_approx, else 0
} // namespace FormatFields

bool isVideoFormat(const QJsonObject &format);
bool isAudioOnlyFormat(const QJsonObject &format);

QList<QualityOption> buildQualityOptions(const QList<QJsonObject> &formats);
std::optional<QJsonObject> bestMergeAudio(const QList<QJsonObject> &formats);
QString videoLabel(const QJsonObject &format);
QString audioLabel(const QJsonObject &format);
QString codecLabel(const std::optional<QString> &codec);
QStringList fallbackSelectors(const QString &selector, bool audioOnly);
// The alternatives ("/") of a format selector that each give one file, without merging formats
// ("+" outside a filter's brackets), in their order; empty when every alternative merges.
QString singleFileSelector(const QString &selector);
