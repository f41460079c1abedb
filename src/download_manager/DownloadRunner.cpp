#include "download_manager/DownloadRunner.h"

#include "base/Failure.h"
#include "download_manager/AttemptOutput.h"
#include "download_manager/HistoryStore.h"
#include "download_manager/JobBoard.h"
#include "engine/ProcessRunner.h"
#include "engine/QualityOptions.h"
#include "engine/RunCookies.h"

#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <coroutine>

namespace {

constexpr int kPasses = 3;

// A one-shot gate a coroutine can wait on; opening it resumes the waiter.
struct Gate {
    bool open = false;
    std::coroutine_handle<> waiter;

    void fire() {
        if (open)
            return;
        open = true;
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
    auto wait() {
        struct Awaiter {
            Gate *gate;
            bool await_ready() const { return gate->open; }
            void await_suspend(std::coroutine_handle<> handle) { gate->waiter = handle; }
            void await_resume() const {}
        };
        return Awaiter{this};
    }
};

QString newJobId() {
    const qint64 micros = Instant::now().microsSinceEpoch;
    return QString::number(micros) + QString::number(QRandomGenerator::global()->bounded(999999));
}

// The newest finished file in the downloads folder written since shortly before the attempt
// started; unfinished files (.part, .ytdl, .temp, .download) and empty ones do not count.
std::optional<QFileInfo> findFreshOutput(const QString &downloadsDir, const Instant &startedAt) {
    const QDir dir(downloadsDir);
    if (!dir.exists())
        return std::nullopt;
    static const char16_t *unfinished[] = {u".part", u".ytdl", u".temp", u".download"};
    const qint64 earliest = startedAt.microsSinceEpoch - 2'000'000;
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Time)) {
        const QString lowered = info.filePath().toLower();
        if (std::any_of(std::begin(unfinished), std::end(unfinished),
                        [&lowered](const char16_t *end) { return lowered.endsWith(end); }))
            continue;
        if (info.size() < 1)
            continue;
        if (info.lastModified().toMSecsSinceEpoch() * 1000 >= earliest)
            return info;
    }
    return std::nullopt;
}

// The finished file of a successful run: the path it printed when that is a file, else the
// newest file in the downloads folder.
std::optional<QFileInfo> resolveOutputFile(const QString &path, const QString &downloadsDir) {
    if (!path.isEmpty() && QFileInfo(path).isFile())
        return QFileInfo(path);
    const QFileInfoList entries =
        QDir(downloadsDir).entryInfoList(QDir::Files | QDir::Hidden, QDir::Time);
    if (entries.isEmpty())
        return std::nullopt;
    return entries.first();
}

} // namespace

DownloadRunner::DownloadRunner(JobBoard *jobs, HistoryStore *history, QObject *parent)
    : QObject(parent)
    , m_jobs(jobs)
    , m_history(history) {}

void DownloadRunner::setPaths(const QString &engineFile, const QString &downloadsDir,
                              const QString &siteCookieFile) {
    m_engineFile = engineFile;
    m_downloadsDir = downloadsDir;
    m_siteCookieFile = siteCookieFile;
}

std::optional<DownloadRequest> DownloadRunner::requestOf(const QString &jobId) const {
    const auto found = m_requests.constFind(jobId);
    if (found == m_requests.constEnd())
        return std::nullopt;
    return *found;
}

QStringList DownloadRunner::commandLine(const BrowserChoice &browser, const QString &selector,
                                        const QString &url, const QString &downloadsDir,
                                        const QStringList &siteCookies) {
    QStringList arguments{QStringLiteral("--newline"),
                          QStringLiteral("--no-playlist"),
                          QStringLiteral("--geo-bypass"),
                          QStringLiteral("--force-ipv4"),
                          QStringLiteral("--continue"),
                          QStringLiteral("--part"),
                          QStringLiteral("--socket-timeout"),
                          QStringLiteral("300"),
                          QStringLiteral("--concurrent-fragments"),
                          QStringLiteral("6"),
                          QStringLiteral("--buffer-size"),
                          QStringLiteral("1M"),
                          QStringLiteral("--http-chunk-size"),
                          QStringLiteral("4M"),
                          QStringLiteral("--retries"),
                          QStringLiteral("80"),
                          QStringLiteral("--fragment-retries"),
                          QStringLiteral("100"),
                          QStringLiteral("--file-access-retries"),
                          QStringLiteral("10"),
                          QStringLiteral("--extractor-retries"),
                          QStringLiteral("10")};
    arguments << siteCookies << cookieArgs(browser);
    arguments << QStringLiteral("--retry-sleep") << QStringLiteral("fragment:exp=1:20")
              << QStringLiteral("--retry-sleep") << QStringLiteral("http:exp=1:20")
              << QStringLiteral("--retry-sleep") << QStringLiteral("extractor:exp=1:20")
              << QStringLiteral("--progress") << QStringLiteral("--merge-output-format")
              << QStringLiteral("mp4") << QStringLiteral("--paths") << downloadsDir
              << QStringLiteral("-o") << QStringLiteral("%(title).200B.%(ext)s")
              << QStringLiteral("--print") << QStringLiteral("after_move:filepath")
              << QStringLiteral("--print") << QStringLiteral("after_move:%(title)s")
              << QStringLiteral("--print") << QStringLiteral("after_move:%(thumbnail)s")
              << QStringLiteral("-f")
              << selector
              // "--" keeps a link that starts with "-" from being read as an option.
              << QStringLiteral("--") << url;

    return arguments;
}

void DownloadRunner::showStatus(const QString &jobId, const QString &status) {
    JobChanges reset;
    reset.progress = 0.0;
    m_jobs->update(jobId, status, reset);
}

QCoro::Task<> DownloadRunner::runJob(DownloadRequest request, std::optional<QString> jobId) {
    const QString id = jobId.value_or(newJobId());
    m_requests.insert(id, request);
    const DownloadJob job{id,
                          QStringLiteral("running"),
                          request.url,
                          AttemptOutput::preparingTitle,
                          QString(),
                          0.0,
                          jobId ? QStringLiteral("Retrying download...")
                                : QStringLiteral("Starting engine..."),
                          std::nullopt,
                          std::nullopt};
    m_jobs->put(job);

    std::exception_ptr failure;
    try {
        const AttemptResult result = co_await runPasses(id, request);
        if (result.succeeded)
            co_await complete(id, request.url, result);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        JobChanges failed;
        failed.state = QStringLiteral("failed");
        failed.error = errorText(failure);
        m_jobs->update(id, QStringLiteral("Failed"), failed);
    }
}

QCoro::Task<AttemptResult> DownloadRunner::runPasses(QString jobId, DownloadRequest request) {
    const QStringList selectors = fallbackSelectors(request.selector, request.audioOnly);
    auto attempt = [this, jobId, selectors, url = request.url](const BrowserChoice &browser,
                                                               qsizetype variant) {
        return tryVariant(browser, variant, jobId, selectors.at(variant), url);
    };
    QString lastError;
    for (int pass = 1; pass <= kPasses; ++pass) {
        if (pass > 1)
            showStatus(jobId, QStringLiteral("Auto retry ") + QString::number(pass) + u'/' +
                                  QString::number(kPasses) + QStringLiteral("..."));
        const AttemptResult result = co_await trySessions<AttemptResult>(
            selectors.size(), AfterOtherFailure::NextBrowser, attempt);
        if (result.succeeded)
            co_return result;
        lastError = result.error;
        co_await QCoro::sleepFor(m_timings.passPauseUnit * pass);
    }
    JobChanges failed;
    failed.state = QStringLiteral("failed");
    failed.error = lastError.isEmpty() ? QStringLiteral("Download failed") : lastError;
    m_jobs->update(jobId, QStringLiteral("Failed"), failed);
    co_return AttemptResult{};
}

QCoro::Task<AttemptResult> DownloadRunner::tryVariant(BrowserChoice browser, qsizetype variant,
                                                      QString jobId, QString selector,
                                                      QString url) {
    if (browser)
        showStatus(jobId, QStringLiteral("Retrying with ") + browser->toUpper() +
                              QStringLiteral(" session..."));
    else if (variant != 0)
        showStatus(jobId, QStringLiteral("Retrying with universal format..."));
    co_return co_await runAttempt(browser, jobId, selector, url);
}

QCoro::Task<> DownloadRunner::complete(QString jobId, QString url, AttemptResult result) {
    const std::optional<QFileInfo> file = resolveOutputFile(result.outputFile, m_downloadsDir);
    const qint64 size = file ? file->size() : 0;
    const QString title = result.title == AttemptOutput::preparingTitle ? url : result.title;
    const QString outputFile = file ? file->filePath() : result.outputFile;
    HistoryEntry entry{jobId, title, result.thumbnail, outputFile, size, Instant::now()};
    co_await m_history->add(std::move(entry));
    JobChanges done;
    done.outputFile = outputFile;
    done.progress = 1.0;
    done.thumbnail = result.thumbnail;
    done.title = title;
    done.state = QStringLiteral("completed");
    m_jobs->update(jobId, QStringLiteral("Completed"), done);
    m_jobs->removeCompletedLater(jobId, m_timings.removalDelay);
    emit historyChanged();
}

QCoro::Task<AttemptResult> DownloadRunner::runAttempt(BrowserChoice browser, QString jobId,
                                                      QString selector, QString url) {
    const Instant startedAt = Instant::now();
    const RunCookies cookies(m_siteCookieFile); // kept until the run has ended
    const QStringList arguments =
        commandLine(browser, selector, url, m_downloadsDir, cookies.arguments());
    ProcessHandle process = co_await startProcess(m_engineFile, arguments);

    AttemptOutput output(m_downloadsDir);
    QElapsedTimer sinceOutput;
    sinceOutput.start();
    bool stalled = false;
    QString readError;
    Gate done;
    QObject context; // disconnects every handler below when the attempt ends
    QTimer watchdog;
    watchdog.setInterval(m_timings.watchdogPeriod);
    const qint64 stallLimit = m_timings.stallLimit.count();
    QProcess *child = process.get();
    connect(&watchdog, &QTimer::timeout, &context, [&] {
        if (sinceOutput.elapsed() >= stallLimit) {
            stalled = true;
            terminate(child);
        }
    });
    LineStream *lines = outputLines(child);
    connect(lines, &LineStream::line, &context, [&](const QString &line) {
        if (done.open)
            return;
        const AttemptOutput::Reading reading = output.read(line);
        if (!reading.isOutput)
            return;
        sinceOutput.restart();
        if (reading.status) {
            JobChanges changes;
            changes.progress = reading.progress;
            m_jobs->update(jobId, *reading.status, changes);
        }
    });
    connect(lines, &LineStream::error, &context, [&](const QString &error) {
        if (readError.isEmpty())
            readError = error;
        done.fire();
    });
    connect(lines, &LineStream::ended, &context, [&] { done.fire(); });
    watchdog.start();
    co_await done.wait();
    watchdog.stop();

    if (!readError.isEmpty())
        throw Failure(readError, QStringLiteral("FormatException"));
    AttemptResult result;
    if (stalled) {
        result.error =
            QStringLiteral("Engine had no output for 8 minutes. Retrying with another format...");
        co_return result;
    }
    const int exitCode = exitCodeOf(child);
    if (exitCode != 0) {
        result.error = output.failureText(exitCode);
        co_return result;
    }
    result.succeeded = true;
    result.title = output.title();
    result.thumbnail = output.thumbnail();
    result.outputFile = output.filePath();
    if (result.outputFile.isEmpty() || !QFileInfo(result.outputFile).isFile()) {
        if (const auto fresh = findFreshOutput(m_downloadsDir, startedAt))
            result.outputFile = fresh->filePath();
    }
    co_return result;
}
