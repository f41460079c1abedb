#include "engine/MediaAnalyser.h"

#include "base/Failure.h"
#include "base/FormatSize.h"
#include "engine/ProcessRunner.h"
#include "engine/RunCookies.h"

MediaAnalyser::MediaAnalyser(QString program, QString siteCookieFile, QString ffmpegLocation)
    : m_program(std::move(program))
    , m_siteCookieFile(std::move(siteCookieFile))
    , m_ffmpegLocation(std::move(ffmpegLocation)) {}

QStringList MediaAnalyser::commandLine(const BrowserChoice &browser, const QString &link,
                                       const QStringList &siteCookies,
                                       const QString &ffmpegLocation) {
    QStringList arguments{QStringLiteral("--dump-single-json"), QStringLiteral("--skip-download"),
                          QStringLiteral("--no-warnings"), QStringLiteral("--no-playlist")};
    if (!ffmpegLocation.isEmpty())
        arguments << QStringLiteral("--ffmpeg-location") << ffmpegLocation;
    arguments << siteCookies << cookieArgs(browser);
    // "--" keeps a link that starts with "-" from being read as an option.
    arguments << QStringLiteral("--") << link;
    return arguments;
}

QCoro::Task<MediaAnalyser::Run> MediaAnalyser::runOnce(BrowserChoice browser, QString link) const {
    const RunCookies cookies(m_siteCookieFile); // kept until the run has ended
    const QStringList arguments = commandLine(browser, link, cookies.arguments(), m_ffmpegLocation);
    const OutputCaps caps;
    const ProcessOutcome outcome =
        co_await runToCompletion(m_program, arguments, ChildPriority::Background, caps);
    if (outcome.exitCode == 0 && outcome.stdoutTruncated)
        throw Failure(QStringLiteral("The engine's answer for this link is larger than ") +
                      formatSize(caps.stdoutBytes) + QStringLiteral(" and was not read"));
    if (outcome.exitCode == 0)
        co_return Run{true, QString(), outcome.stdoutText};
    co_return Run{false, stripAnsi(outcome.stderrText), QString()};
}

QCoro::Task<MediaInfo> MediaAnalyser::analyze(QString link) const {
    auto attempt = [this, link](const BrowserChoice &browser, qsizetype) {
        return runOnce(browser, link);
    };
    const Run run = co_await trySessions<Run>(1, AfterOtherFailure::Stop, attempt);
    if (!run.succeeded)
        throw Failure(run.error);
    co_return parseMediaInfoDocument(run.output.toUtf8());
}
