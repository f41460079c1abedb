/*
 * Runs the engine program to dump one link's details as JSON and turns the answer into a
 * MediaInfo. analyze and analyzeList both go through analyzeAs, which hands runOnce to trySessions
 * to be called with browser choices. runOnce builds the arguments with commandLine, runs the
 * program to completion, and reports either success with standard output or failure with cleaned
 * standard error. Only a successful run's output is parsed.
 */
#include "engine/MediaAnalyser.h"

#include "base/Failure.h"
#include "base/FormatSize.h"
#include "engine/ProcessRunner.h"
#include "engine/RunCookies.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

MediaAnalyser::MediaAnalyser(QString program, QString siteCookieFile, QString ffmpegLocation)
    : m_program(std::move(program))
    , m_siteCookieFile(std::move(siteCookieFile))
    , m_ffmpegLocation(std::move(ffmpegLocation)) {}

QStringList MediaAnalyser::commandLine(const BrowserChoice &browser, const QString &link,
                                       const QStringList &siteCookies,
                                       const QString &ffmpegLocation, bool list) {
    QStringList arguments{QStringLiteral("--dump-single-json"), QStringLiteral("--skip-download"),
                          QStringLiteral("--no-warnings"), QStringLiteral("--no-playlist")};
    // For a list, the last of the four fixed options, "--no-playlist", is replaced by
    // "--yes-playlist", so the two never appear together.
    if (list)
        arguments.last() = QStringLiteral("--yes-playlist");
    if (list)
        arguments << QStringLiteral("--flat-playlist");
    if (!ffmpegLocation.isEmpty())
        arguments << QStringLiteral("--ffmpeg-location") << ffmpegLocation;
    // The site cookie arguments come before the browser's cookie arguments.
    arguments << siteCookies << cookieArgs(browser);
    // "--" keeps a link that starts with "-" from being read as an option.
    arguments << QStringLiteral("--") << link;
    return arguments;
}

QCoro::Task<MediaAnalyser::Run> MediaAnalyser::runOnce(BrowserChoice browser, QString link,
                                                       bool list) const {
    const RunCookies cookies(m_siteCookieFile); // kept until the run has ended
    const QStringList arguments =
        commandLine(browser, link, cookies.arguments(), m_ffmpegLocation, list);
    const OutputCaps caps;
    const ProcessOutcome outcome =
        co_await runToCompletion(m_program, arguments, ChildPriority::Background, caps);
    // A successful run whose output went past the cap is never handed to the parser, and
    // caps.stdoutBytes names that cap in the message.
    if (outcome.exitCode == 0 && outcome.stdoutTruncated)
        //: %1 is a size.
        throw Failure(QCoreApplication::translate(
                          "MediaAnalyser",
                          "The engine's answer for this link is larger than %1 and was not read")
                          .arg(formatSize(caps.stdoutBytes)));
    if (outcome.exitCode == 0)
        co_return Run{true, QString(), outcome.stdoutText};
    // A failed run carries only standard error, with its terminal escape codes removed and its
    // ends trimmed, for the Failure analyzeAs may throw.
    co_return Run{false, stripAnsi(outcome.stderrText), QString()};
}

QCoro::Task<MediaInfo> MediaAnalyser::analyze(QString link) const {
    return analyzeAs(std::move(link), false);
}

QCoro::Task<MediaInfo> MediaAnalyser::analyzeList(QString link) const {
    return analyzeAs(std::move(link), true);
}

bool MediaAnalyser::looksLikeList(const QString &link) {
    // Text that QUrl does not take as a valid address is never a list.
    const QUrl url(link);
    if (!url.isValid())
        return false;
    const QUrlQuery query(url);
    // "watch?v=abc&list=PL1" names a video, so it is not a list here and can only match by its
    // path; "playlist?list=PL1" is a list.
    if (query.hasQueryItem(QStringLiteral("list")) && !query.hasQueryItem(QStringLiteral("v")))
        return true;
    // The pattern matches a playlist/playlists/channel/c/user path segment anywhere, an "@handle"
    // page alone or its videos/streams/shorts/playlists tab, a path ending in feed or rss, or a
    // .rss/.xml/.atom file. For example, "/@someone/videos" matches but "/@someone/about" does
    // not, in any letter case.
    static const QRegularExpression listPath(
        QStringLiteral(R"((^|/)(playlist|playlists|channel|c|user)(/|$))"
                       R"(|^/@[^/]+(/(videos|streams|shorts|playlists))?/?$)"
                       R"(|(^|/)(feed|rss)/?$|\.(rss|xml|atom)$)"),
        QRegularExpression::CaseInsensitiveOption);
    return listPath.match(url.path()).hasMatch();
}

QCoro::Task<MediaInfo> MediaAnalyser::analyzeAs(QString link, bool list) const {
    // link and list are copied into the lambda so that every attempt gets them, and the index
    // argument is ignored. Capturing this means the analyser must outlive the task.
    auto attempt = [this, link, list](const BrowserChoice &browser, qsizetype) {
        return runOnce(browser, link, list);
    };
    const Run run = co_await trySessions<Run>(1, AfterOtherFailure::Stop, attempt);
    if (!run.succeeded)
        throw Failure(run.error);
    // The text is turned back into UTF-8 bytes for parseMediaInfoDocument, which throws for
    // invalid JSON or an answer that is not an object.
    co_return parseMediaInfoDocument(run.output.toUtf8());
}
