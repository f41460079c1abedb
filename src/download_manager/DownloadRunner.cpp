// The download runner and its retry policy: one job from start to completion or failure.

#include "base/Failure.h"
#include "download_manager/DownloadEngine.h"
#include "download_manager/HistoryStore.h"
#include "download_manager/JobBoard.h"
#include "engine/BrowserSessions.h"
#include "engine/ProcessRunner.h"
#include "engine/QualityOptions.h"

#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <coroutine>

namespace {

const QString kPreparing = QStringLiteral("Preparing...");
constexpr int kOutputTailLines = 8;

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

// The first "<number>%" in a line, as the leftmost match of (\d+(?:\.\d+)?)% would find it.
std::optional<double> findPercentage(const QString &line) {
    const qsizetype size = line.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (line.at(i) != u'%')
            continue;
        qsizetype start = i;
        while (start > 0 && line.at(start - 1).isDigit() && line.at(start - 1).unicode() < 128)
            --start;
        if (start == i)
            continue;
        if (start >= 2 && line.at(start - 1) == u'.' && line.at(start - 2).unicode() < 128 &&
            line.at(start - 2).isDigit()) {
            qsizetype intStart = start - 1;
            while (intStart > 0 && line.at(intStart - 1).unicode() < 128 &&
                   line.at(intStart - 1).isDigit())
                --intStart;
            start = intStart;
        }
        bool ok = false;
        const double value = QStringView(line).mid(start, i - start).toDouble(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

qint64 modifiedMicros(const QFileInfo &info) {
    return info.lastModified().toMSecsSinceEpoch() * 1000;
}

} // namespace

QString DownloadEngine::newJobId() {
    const qint64 micros = Instant::now().microsSinceEpoch;
    return QString::number(micros) + QString::number(QRandomGenerator::global()->bounded(999999));
}

void DownloadEngine::scheduleJobRemoval(const QString &jobId) {
    m_jobs->removeCompletedLater(jobId, m_timings.removalDelay);
}

std::optional<QFileInfo> DownloadEngine::resolveOutputFile(const QString &path) const {
    if (!path.isEmpty() && QFileInfo(path).isFile())
        return QFileInfo(path);
    const QFileInfoList entries =
        QDir(downloadsDir()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Time);
    if (entries.isEmpty())
        return std::nullopt;
    return entries.first();
}

std::optional<QFileInfo> DownloadEngine::findFreshOutput(const Instant &startedAt) const {
    const QDir dir(downloadsDir());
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
        if (modifiedMicros(info) >= earliest)
            return info;
    }
    return std::nullopt;
}

bool DownloadEngine::handleAttemptLine(const QString &jobId, const QString &rawLine,
                                       AttemptProgress &progress) {
    const QString line = stripAnsi(rawLine);
    if (line.isEmpty())
        return false;
    progress.outputTail.append(line);
    if (progress.outputTail.size() > kOutputTailLines)
        progress.outputTail.removeFirst();

    if (const auto percent = findPercentage(line)) {
        JobChanges changes;
        changes.progress = std::clamp(*percent / 100.0, 0.0, 1.0);
        updateJob(jobId, line, changes);
        return true;
    }
    if (line.contains(u"Destination:") || line.contains(u"Merging formats")) {
        updateJob(jobId, line);
        return true;
    }
    if (line.startsWith(*m_downloadsDir))
        progress.filePath = line;
    else if (line.startsWith(u"http://") || line.startsWith(u"https://"))
        progress.thumbnail = line;
    else if (!line.startsWith(u'[') && line.size() >= 3)
        progress.title = line;
    return true;
}

QStringList DownloadEngine::downloadArguments(const std::optional<QString> &browser,
                                              const QString &selector, const QString &url,
                                              const QString &downloadsDir) {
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
    arguments << cookieArgs(browser);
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

QCoro::Task<AttemptResult> DownloadEngine::runAttempt(std::optional<QString> browser, QString jobId,
                                                      QString selector, QString url) {
    OperationScope scope(this);
    const Instant startedAt = Instant::now();
    const QStringList arguments = downloadArguments(browser, selector, url, downloadsDir());
    ProcessHandle process = co_await startProcess(engineFile(), arguments);

    AttemptProgress progress;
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
        if (!done.open && handleAttemptLine(jobId, line, progress))
            sinceOutput.restart();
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
    const int exitCode = exitCodeOf(child);
    AttemptResult result;
    if (stalled) {
        result.error =
            QStringLiteral("Engine had no output for 8 minutes. Retrying with another format...");
        co_return result;
    }
    if (exitCode != 0) {
        result.error = progress.outputTail.isEmpty()
                           ? QStringLiteral("Engine exited with code ") + QString::number(exitCode)
                           : progress.outputTail.join(u'\n');
        co_return result;
    }
    if (progress.filePath.isEmpty() || !QFileInfo(progress.filePath).isFile()) {
        if (const auto fresh = findFreshOutput(startedAt))
            progress.filePath = fresh->filePath();
    }
    result.succeeded = true;
    result.title = progress.title;
    result.thumbnail = progress.thumbnail;
    result.outputFile = progress.filePath;
    co_return result;
}

QCoro::Task<AttemptResult> DownloadEngine::runAttemptSequence(QString jobId, QString url,
                                                              QString selector, bool audioOnly) {
    const QStringList selectors = fallbackSelectors(selector, audioOnly);
    QString lastError;
    for (int pass = 1; pass <= 3; ++pass) {
        if (pass > 1) {
            JobChanges reset;
            reset.progress = 0.0;
            updateJob(jobId,
                      QStringLiteral("Auto retry ") + QString::number(pass) +
                          QStringLiteral("/3..."),
                      reset);
        }
        for (const BrowserChoice &browser : browserSessions()) {
            for (qsizetype i = 0; i < selectors.size(); ++i) {
                if (i != 0 || browser) {
                    JobChanges reset;
                    reset.progress = 0.0;
                    updateJob(jobId,
                              browser ? QStringLiteral("Retrying with ") + browser->toUpper() +
                                            QStringLiteral(" session...")
                                      : QStringLiteral("Retrying with universal format..."),
                              reset);
                }
                AttemptResult result = co_await runAttempt(browser, jobId, selectors.at(i), url);
                if (result.succeeded)
                    co_return result;
                lastError = result.error;
                if (browser && !isAccessError(lastError))
                    break;
            }
        }
        co_await QCoro::sleepFor(m_timings.passPauseUnit * pass);
    }
    JobChanges failed;
    failed.state = QStringLiteral("failed");
    failed.error = lastError.isEmpty() ? QStringLiteral("Download failed") : lastError;
    updateJob(jobId, QStringLiteral("Failed"), failed);
    co_return AttemptResult{};
}

QCoro::Task<> DownloadEngine::runJob(bool audioOnly, QString selector, QString url,
                                     std::optional<QString> jobId, bool isRetry) {
    OperationScope scope(this);
    const QString id = jobId.value_or(newJobId());
    m_retryRequests.insert(id, DownloadRequest{url, selector, audioOnly});
    const DownloadJob job{id,
                          QStringLiteral("running"),
                          url,
                          kPreparing,
                          QString(),
                          0.0,
                          isRetry ? QStringLiteral("Retrying download...")
                                  : QStringLiteral("Starting engine..."),
                          std::nullopt,
                          std::nullopt};
    m_jobs->put(job);

    std::exception_ptr failure;
    try {
        const AttemptResult result = co_await runAttemptSequence(id, url, selector, audioOnly);
        if (!result.succeeded)
            co_return;
        const std::optional<QFileInfo> file = resolveOutputFile(result.outputFile);
        const qint64 size = file ? file->size() : 0;
        const QString title = result.title == kPreparing ? url : result.title;
        const QString outputFile = file ? file->filePath() : result.outputFile;
        HistoryEntry entry{id, title, result.thumbnail, outputFile, size, Instant::now()};
        co_await m_history->add(std::move(entry));
        JobChanges done;
        done.outputFile = outputFile;
        done.progress = 1.0;
        done.thumbnail = result.thumbnail;
        done.title = title;
        done.state = QStringLiteral("completed");
        updateJob(id, QStringLiteral("Completed"), done);
        scheduleJobRemoval(id);
        publishHistory();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        JobChanges failed;
        failed.state = QStringLiteral("failed");
        failed.error = errorText(failure);
        updateJob(id, QStringLiteral("Failed"), failed);
    }
}

QCoro::Task<> DownloadEngine::enqueueDownloads(bool audioOnly, QString selector,
                                               QStringList links) {
    for (const QString &link : std::as_const(links))
        runJob(audioOnly, selector, link);
    co_return;
}

QCoro::Task<> DownloadEngine::retryJob(QString jobId) {
    const auto found = m_retryRequests.constFind(jobId);
    if (found == m_retryRequests.constEnd()) {
        postMessage(QStringLiteral("Retry is not available for this job."));
        co_return;
    }
    const DownloadRequest request = *found;
    const std::optional<DownloadJob> job = m_jobs->find(jobId);
    if (!job || job->state != u"failed")
        co_return;
    JobChanges reset;
    reset.error = QString();
    reset.outputFile = QString();
    reset.progress = 0.0;
    reset.state = QStringLiteral("running");
    m_jobs->update(jobId, QStringLiteral("Retrying download..."), reset);
    runJob(request.audioOnly, request.selector, request.url, jobId, true);
}
