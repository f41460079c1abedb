#include "download_manager/DownloadRunner.h"

#include "base/Failure.h"
#include "base/WholeFile.h"
#include "download_manager/AttemptOutput.h"
#include "download_manager/DownloadFolder.h"
#include "download_manager/HistoryStore.h"
#include "download_manager/JobBoard.h"
#include "engine/FfmpegLocator.h"
#include "engine/ProcessRunner.h"
#include "engine/QualityOptions.h"
#include "engine/RunCookies.h"
#include "engine/SignalWait.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <filesystem>
#include <system_error>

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

bool isInside(const QString &canonicalPath, const QString &folder) {
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    return !canonicalPath.isEmpty() && !canonicalFolder.isEmpty() &&
           canonicalPath.startsWith(canonicalFolder + u'/');
}

// A file the engine is still writing or has not yet put together.
bool isUnfinished(const QString &fileName) {
    static const char16_t *unfinished[] = {u".part", u".ytdl", u".temp", u".download"};
    const QString lowered = fileName.toLower();
    return lowered.contains(u".part-frag") ||
           std::any_of(std::begin(unfinished), std::end(unfinished),
                       [&lowered](const char16_t *end) { return lowered.endsWith(end); });
}

// One format of a download that was to be merged with another ("Title.f137.mp4"), possibly
// still unfinished.
bool isFormatPart(const QString &fileName) {
    static const QRegularExpression pattern(QStringLiteral(R"(\.f[0-9]+\.[^.]+)"));
    return pattern.match(fileName).hasMatch();
}

// The path a successful run printed, when that is a file inside the job's working folder.
std::optional<QFileInfo> printedFile(const QString &printed, const QString &workDir) {
    if (printed.isEmpty())
        return std::nullopt;
    const QFileInfo info(printed);
    const QString canonical = info.canonicalFilePath();
    if (info.isFile() && isInside(canonical, workDir))
        return QFileInfo(canonical);
    return std::nullopt;
}

// A subtitle file the engine writes beside the media ("Title.en.vtt").
bool isSubtitleFile(const QString &fileName) {
    static const QStringList extensions{QStringLiteral("vtt"),  QStringLiteral("srt"),
                                        QStringLiteral("ass"),  QStringLiteral("ssa"),
                                        QStringLiteral("ttml"), QStringLiteral("srv3"),
                                        QStringLiteral("json3")};
    return extensions.contains(QFileInfo(fileName).suffix().toLower());
}

// A still image the engine fetched to embed as cover art.
bool isThumbnailFile(const QString &fileName) {
    static const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                        QStringLiteral("png"), QStringLiteral("webp")};
    return extensions.contains(QFileInfo(fileName).suffix().toLower());
}

// Whether a file of the working folder is what the options added beside the media.
bool isSideFile(const QString &fileName, const DownloadOptions &options) {
    return (!options.subtitleLanguages.isEmpty() && isSubtitleFile(fileName)) ||
           (options.embedThumbnail && isThumbnailFile(fileName));
}

// The newest finished, non-empty file in the job's working folder that is not one format of a
// merge, nor a file the options asked for beside the media.
std::optional<QFileInfo> newestFinishedFile(const QString &workDir,
                                            const DownloadOptions &options) {
    for (const QFileInfo &info :
         QDir(workDir).entryInfoList(QDir::Files | QDir::Hidden, QDir::Time)) {
        if (isUnfinished(info.fileName()) || isFormatPart(info.fileName()) || info.size() < 1 ||
            isSideFile(info.fileName(), options))
            continue;
        if (isInside(info.canonicalFilePath(), workDir))
            return QFileInfo(info.canonicalFilePath());
    }
    return std::nullopt;
}

// The subtitle files of the working folder that belong to the finished file: named after it
// ("Title.en.vtt" beside "Title.mp4").
QStringList subtitleFiles(const QString &workDir, const QString &mediaFile) {
    const QString stem = QFileInfo(mediaFile).completeBaseName() + u'.';
    QStringList files;
    for (const QFileInfo &info : QDir(workDir).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (info.filePath() != mediaFile && info.fileName().startsWith(stem) &&
            isSubtitleFile(info.fileName()) && info.size() > 0)
            files << info.filePath();
    }
    return files;
}

// Removes the separate formats that were never merged; reports whether there were any.
bool removeFormatParts(const QString &workDir) {
    bool found = false;
    for (const QFileInfo &info : QDir(workDir).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (isFormatPart(info.fileName())) {
            found = true;
            QFile::remove(info.filePath());
        }
    }
    return found;
}

// Why a job that needed its video and audio merged did not complete.
QString missingFfmpegError() {
    //: %1 is the command that installs ffmpeg.
    return QCoreApplication::translate("DownloadJob",
                                       "The video and its audio come separately and could not be "
                                       "merged, because ffmpeg is not installed. Install it (%1) "
                                       "and try again.")
        .arg(FfmpegLocator::installCommand());
}

// What a completed job says when its history entry could not be saved.
QString historyNotSavedText(const QString &reason) {
    // "FileSystemException: No space left on device, path = '...'": the system's words only.
    QString why = reason.section(QStringLiteral(": "), 1);
    why = why.section(QStringLiteral(", path = '"), 0, 0).trimmed();
    if (why.isEmpty())
        why = reason;
    //: %1 is the system's reason, such as "No space left on device".
    return QCoreApplication::translate(
               "DownloadJob",
               "Downloaded, but the history could not be saved (%1). It is saved as soon as "
               "there is room.")
        .arg(why);
}

// The folder finished files go into cannot be used; its text is what the job says, as it is.
struct UnusableFolder : std::exception {
    QString reason;
    explicit UnusableFolder(QString why)
        : reason(std::move(why)) {}
    const char *what() const noexcept override { return "the download folder cannot be used"; }
};

void requireUsable(const QString &folder) {
    if (const QString why = DownloadFolder::unusableReason(folder); !why.isEmpty())
        throw UnusableFolder(why);
}

// Moves a finished file into its folder: renamed within one file system; across file systems (a
// chosen folder on another disk) copied, which shows the file under its name only once it is
// whole, and the original removed after.
bool moveFinishedFile(const QString &from, const QString &to) {
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(from).toStdString(),
                            QFile::encodeName(to).toStdString(), error);
    if (!error)
        return true;
    if (error != std::errc::cross_device_link || !QFile::copy(from, to))
        return false;
    QFile::remove(from);
    return true;
}

// What a failed job shows as its error.
QString jobError(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const UnusableFolder &unusable) {
        return unusable.reason;
    } catch (...) {
        return errorText(failure);
    }
}

} // namespace

// The runner's hold on a running job: whether it has been cancelled, whether its file is being
// put in place, and the engine process of its current attempt. cancelRequested() cuts a pause
// between passes short.
class RunControl : public QObject {
    Q_OBJECT
public:
    bool cancelled = false;
    // The stop is a pause: the job ends paused, not cancelled.
    bool pausing = false;
    bool completing = false;
    QPointer<QProcess> process;

signals:
    void cancelRequested();
};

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

QString DownloadRunner::targetFolder() const {
    return m_targetFolder.isEmpty() ? m_downloadsDir : m_targetFolder;
}

QStringList DownloadRunner::speedLimitArgs(int kib) {
    if (kib <= 0)
        return {};
    return {QStringLiteral("--limit-rate"), QString::number(kib) + u'K'};
}

QString DownloadRunner::newJobId() {
    const qint64 micros = Instant::now().microsSinceEpoch;
    return QString::number(micros) + QString::number(QRandomGenerator::global()->bounded(999999));
}

QString DownloadRunner::workRoot(const QString &downloadsDir) {
    return downloadsDir + QStringLiteral("/.parts");
}

QString DownloadRunner::workDir(const QString &jobId) const {
    return workRoot(m_downloadsDir) + u'/' + jobId;
}

std::optional<DownloadRequest> DownloadRunner::requestOf(const QString &jobId) const {
    const auto found = m_requests.constFind(jobId);
    if (found == m_requests.constEnd())
        return std::nullopt;
    return *found;
}

QStringList DownloadRunner::commandLine(const BrowserChoice &browser, const QString &selector,
                                        const QString &url, const QString &workDir,
                                        const QString &ffmpegLocation,
                                        const QStringList &siteCookies,
                                        const DownloadOptions &options) {
    // "--buffer-size" is the engine's first read block, which it grows with the line's speed: a
    // slow line shows progress within its first seconds, a fast one soon reads in large blocks.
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
                          QStringLiteral("16K"),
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
    // One entry of a list page: the list is read, and only that entry downloaded.
    if (options.playlistItem > 0)
        arguments[1] = QStringLiteral("--yes-playlist");
    // ffmpeg's place comes before any cookie options.
    if (!ffmpegLocation.isEmpty())
        arguments << QStringLiteral("--ffmpeg-location") << ffmpegLocation;
    arguments << siteCookies << cookieArgs(browser);
    arguments << QStringLiteral("--retry-sleep") << QStringLiteral("fragment:exp=1:20")
              << QStringLiteral("--retry-sleep") << QStringLiteral("http:exp=1:20")
              << QStringLiteral("--retry-sleep") << QStringLiteral("extractor:exp=1:20")
              << QStringLiteral("--progress") << QStringLiteral("--merge-output-format")
              << QStringLiteral("mp4") << QStringLiteral("--paths") << workDir
              << QStringLiteral("-o") << QStringLiteral("%(title).200B.%(ext)s");
    for (const QString &print : AttemptOutput::printTemplates())
        arguments << QStringLiteral("--print") << print;
    arguments << options.engineArguments();
    arguments << QStringLiteral("-f")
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

void DownloadRunner::remember(const QString &jobId, const DownloadRequest &request) {
    m_requests.insert(jobId, request);
}

QCoro::Task<> DownloadRunner::runJob(DownloadRequest request, std::optional<QString> jobId,
                                     QString status) {
    const QString id = jobId.value_or(newJobId());
    m_requests.insert(id, request);
    m_cannotMerge.remove(id);
    if (const std::optional<DownloadJob> existing = jobId ? m_jobs->find(id) : std::nullopt) {
        // Runs in place: what the engine said of the media stays, the last outcome goes.
        m_jobs->put(DownloadJob{
            .id = id,
            .state = JobState::Running,
            .url = request.url,
            .title = existing->title,
            .thumbnail = existing->thumbnail,
            .progress = existing->progress,
            .status = status.isEmpty()
                          ? QStringLiteral(QT_TRANSLATE_NOOP("DownloadJob", "Retrying download..."))
                          : status});
    } else {
        const DownloadJob job{
            .id = id,
            .url = request.url,
            .status = jobId
                          ? QStringLiteral(QT_TRANSLATE_NOOP("DownloadJob", "Retrying download..."))
                          : QStringLiteral(QT_TRANSLATE_NOOP("DownloadJob", "Starting engine..."))};
        m_jobs->put(job);
    }

    RunControl control;
    m_running.insert(id, &control);
    std::exception_ptr failure;
    try {
        // A chosen folder that has gone fails the job before anything is downloaded for it.
        if (!m_targetFolder.isEmpty())
            requireUsable(m_targetFolder);
        const AttemptResult result = co_await runPasses(id, request);
        if (result.succeeded) {
            control.completing = true;
            co_await complete(id, request.url, result);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (m_running.value(id) == &control)
        m_running.remove(id);
    if (failure && control.pausing) {
        // A pause is no failure: no error, and the partial download stays for the resume.
        JobChanges paused;
        paused.state = JobState::Paused;
        m_jobs->update(id, DownloadJob::pausedStatus, paused);
    } else if (failure) {
        JobChanges failed;
        failed.state = control.cancelled ? JobState::Cancelled : JobState::Failed;
        failed.error = control.cancelled ? DownloadJob::cancelledError : jobError(failure);
        m_jobs->update(id, QStringLiteral(QT_TRANSLATE_NOOP("DownloadJob", "Failed")), failed);
    }
    m_cannotMerge.remove(id);
}

bool DownloadRunner::cancelJob(const QString &jobId) {
    RunControl *control = m_running.value(jobId);
    if (!control || control->cancelled || control->completing)
        return false;
    control->cancelled = true;
    JobChanges cancelling;
    cancelling.state = JobState::Cancelling;
    m_jobs->update(jobId, DownloadJob::cancellingStatus, cancelling);
    if (control->process)
        stopProcess(control->process, m_timings.stopGrace);
    emit control->cancelRequested();
    return true;
}

bool DownloadRunner::pauseJob(const QString &jobId) {
    RunControl *control = m_running.value(jobId);
    if (!control || control->cancelled || control->completing)
        return false;
    control->pausing = true;
    cancelJob(jobId);
    m_jobs->update(jobId, QStringLiteral("Pausing..."));
    return true;
}

void DownloadRunner::forgetJob(const QString &jobId) {
    if (m_running.contains(jobId) || !m_requests.remove(jobId) || m_downloadsDir.isEmpty())
        return;
    QDir(workDir(jobId)).removeRecursively();
}

void DownloadRunner::throwIfCancelled(const QString &jobId) const {
    if (const RunControl *control = m_running.value(jobId); control && control->cancelled)
        throw Failure(DownloadJob::cancelledError);
}

QCoro::Task<> DownloadRunner::pauseBetweenPasses(QString jobId, std::chrono::milliseconds length) {
    RunControl *control = m_running.value(jobId);
    if (!control) {
        co_await QCoro::sleepFor(length);
        co_return;
    }
    if (!control->cancelled)
        co_await signalOrTimeout(control, &RunControl::cancelRequested, length);
}

QCoro::Task<AttemptResult> DownloadRunner::runPasses(QString jobId, DownloadRequest request) {
    const QStringList selectors =
        fallbackSelectors(request.options.selector, request.options.audioOnly);
    auto attempt = [this, jobId, selectors, url = request.url,
                    options = request.options](const BrowserChoice &browser, qsizetype variant) {
        return tryVariant(browser, variant, jobId, selectors.at(variant), url, options);
    };
    QString lastError;
    for (int pass = 1; pass <= kPasses; ++pass) {
        if (pass > 1)
            //: %1 is the pass under way, %2 how many passes there are.
            showStatus(jobId, QCoreApplication::translate("DownloadJob", "Auto retry %1/%2...")
                                  .arg(pass)
                                  .arg(kPasses));
        const AttemptResult result = co_await trySessions<AttemptResult>(
            selectors.size(), AfterOtherFailure::NextBrowser, attempt);
        if (result.succeeded)
            co_return result;
        lastError = result.error;
        co_await pauseBetweenPasses(jobId, m_timings.passPauseUnit * pass);
        throwIfCancelled(jobId);
    }
    JobChanges failed;
    failed.state = JobState::Failed;
    // Whatever the single-file alternatives said, the missing merge is what kept the job back.
    if (m_cannotMerge.contains(jobId))
        lastError = missingFfmpegError();
    failed.error = lastError.isEmpty()
                       ? QStringLiteral(QT_TRANSLATE_NOOP("DownloadJob", "Download failed"))
                       : lastError;
    m_jobs->update(jobId, QStringLiteral(QT_TRANSLATE_NOOP("DownloadJob", "Failed")), failed);
    co_return AttemptResult{};
}

QCoro::Task<AttemptResult> DownloadRunner::tryVariant(BrowserChoice browser, qsizetype variant,
                                                      QString jobId, QString selector, QString url,
                                                      DownloadOptions options) {
    throwIfCancelled(jobId);
    if (m_cannotMerge.contains(jobId)) {
        // Merging cannot work for this job: only the alternatives that give one file are left.
        selector = singleFileSelector(selector);
        if (selector.isEmpty())
            co_return AttemptResult{false, {}, {}, {}, missingFfmpegError()};
    }
    if (browser)
        //: %1 is a web browser's name, such as FIREFOX.
        showStatus(jobId, QCoreApplication::translate("DownloadJob", "Retrying with %1 session...")
                              .arg(browser->browser.toUpper()));
    else if (variant != 0)
        showStatus(jobId, QStringLiteral(QT_TRANSLATE_NOOP("DownloadJob",
                                                           "Retrying with universal format...")));
    AttemptResult result = co_await runAttempt(browser, jobId, selector, url, options);
    // The failure of a cancelled run says nothing about the next variant: none is tried.
    if (!result.succeeded)
        throwIfCancelled(jobId);
    co_return result;
}

QCoro::Task<> DownloadRunner::complete(QString jobId, QString url, AttemptResult result) {
    // The file leaves the working folder under a name no other download has. The finished file
    // stays in the working folder when the chosen folder has gone, so a retry only moves it.
    const QString folder = targetFolder();
    if (!m_targetFolder.isEmpty())
        requireUsable(folder);
    const QString outputFile = freeFilePath(folder, QFileInfo(result.outputFile).fileName());
    if (!moveFinishedFile(result.outputFile, outputFile))
        throw Failure(QStringLiteral("Could not move the finished file into the downloads "
                                     "folder, path = '") +
                          result.outputFile + u'\'',
                      FailureKind::FileSystem);
    // Subtitles follow the file under its new name: "Title (1).en.vtt" beside "Title (1).mp4".
    const QString oldStem = QFileInfo(result.outputFile).completeBaseName();
    const QString newStem = QFileInfo(outputFile).completeBaseName();
    for (const QString &side : std::as_const(result.sideFiles)) {
        const QString name = newStem + QFileInfo(side).fileName().mid(oldStem.size());
        QFile::rename(side, freeFilePath(m_downloadsDir, name));
    }
    QDir(workDir(jobId)).removeRecursively();
    const qint64 size = QFileInfo(outputFile).size();
    const QString title = result.title.value_or(url);
    HistoryEntry entry{jobId, title, result.thumbnail, outputFile, size, Instant::now(), folder};
    // The file is in the downloads folder: the job has completed whether or not the history
    // could be written. An entry that could not be saved stays in memory and goes into the file
    // with the next save that succeeds (HistoryStore tries again by itself).
    QString status =
        result.postprocessingProblem.isEmpty()
            ? QStringLiteral(QT_TRANSLATE_NOOP("DownloadJob", "Completed"))
            //: %1 is the engine's own words for what could not be embedded.
            : QCoreApplication::translate("DownloadJob", "Completed (not embedded: %1)")
                  .arg(result.postprocessingProblem);
    try {
        co_await m_history->add(std::move(entry));
    } catch (...) {
        status = historyNotSavedText(errorText(std::current_exception()));
        emit problem(status);
    }
    JobChanges done;
    done.outputFile = outputFile;
    done.progress = 1.0;
    done.thumbnail = result.thumbnail;
    done.title = title;
    done.state = JobState::Completed;
    m_jobs->update(jobId, status, done);
    m_jobs->removeCompletedLater(jobId, m_timings.removalDelay);
    emit historyChanged();
}

QCoro::Task<AttemptResult> DownloadRunner::runAttempt(BrowserChoice browser, QString jobId,
                                                      QString selector, QString url,
                                                      DownloadOptions options) {
    const QString dir = workDir(jobId);
    if (!QDir().mkpath(dir))
        throw Failure(QStringLiteral("Creation failed, path = '") + dir + u'\'',
                      FailureKind::FileSystem);
    const RunCookies cookies(m_siteCookieFile); // kept until the run has ended
    const QStringList arguments =
        speedLimitArgs(m_speedLimitKiB) +
        commandLine(browser, selector, url, dir, m_ffmpegLocation, cookies.arguments(), options);
    ProcessHandle process = co_await startProcess(m_engineFile, arguments);
    QProcess *child = process.get();
    // A lone attempt (not part of a job's run) has no control and cannot be cancelled.
    RunControl *control = m_running.value(jobId);
    if (control) {
        control->process = child;
        if (control->cancelled)
            stopProcess(child, m_timings.stopGrace);
    }

    AttemptOutput output;
    QElapsedTimer sinceOutput;
    sinceOutput.start();
    bool stalled = false;
    bool missingFfmpegStop = false;
    Gate done;
    QObject context; // disconnects every handler below when the attempt ends
    QTimer watchdog;
    watchdog.setInterval(m_timings.watchdogPeriod);
    const qint64 stallLimit = m_timings.stallLimit.count();
    connect(&watchdog, &QTimer::timeout, &context, [&] {
        if (!stalled && sinceOutput.elapsed() >= stallLimit) {
            stalled = true;
            stopProcess(child, m_timings.stopGrace);
        }
    });
    LineStream *lines = outputLines(child);
    connect(lines, &LineStream::line, &context, [&](const QString &line) {
        if (done.open)
            return;
        const AttemptOutput::Reading reading = output.read(line);
        if (!reading.isOutput)
            return;
        if (output.reportsMissingFfmpeg()) {
            // The formats would only be downloaded to be thrown away. Stopped like any other
            // run: an engine that does not stop on request is killed after the grace period.
            if (!missingFfmpegStop) {
                missingFfmpegStop = true;
                stopProcess(child, m_timings.stopGrace);
            }
            return;
        }
        sinceOutput.restart();
        // A job being cancelled keeps showing that.
        if (reading.status && !(control && control->cancelled)) {
            JobChanges changes;
            changes.progress = reading.progress;
            m_jobs->update(jobId, *reading.status, changes);
        }
    });
    connect(lines, &LineStream::ended, &context, [&] { done.fire(); });
    watchdog.start();
    co_await done.wait();
    watchdog.stop();

    AttemptResult result;
    if (output.reportsMissingFfmpeg()) {
        // Never call half a download complete: the formats were not (or would not be) merged.
        removeFormatParts(dir);
        m_cannotMerge.insert(jobId);
        result.error = missingFfmpegError();
        co_return result;
    }
    if (stalled) {
        result.error = QStringLiteral(QT_TRANSLATE_NOOP(
            "DownloadJob", "Engine had no output for 8 minutes. Retrying with another format..."));
        co_return result;
    }
    const int exitCode = exitCodeOf(child);
    // Embedding is a wish: a file that could not take it (no cover in this container) is still
    // a complete download, as it stands.
    const bool embeddingFailed = exitCode != 0 && options.embedsAnything() &&
                                 output.reportsPostprocessingFailure() &&
                                 newestFinishedFile(dir, options).has_value();
    if (exitCode != 0 && !embeddingFailed) {
        result.error = output.failureText(exitCode);
        co_return result;
    }
    if (embeddingFailed)
        result.postprocessingProblem = output.failureText(exitCode).section(u'\n', -1).remove(
            QStringLiteral("ERROR: Postprocessing: "));
    std::optional<QFileInfo> file = printedFile(output.filePath(), dir);
    if (!file && removeFormatParts(dir)) {
        // Separate formats left instead of the printed file: the merge did not happen.
        m_cannotMerge.insert(jobId);
        result.error = missingFfmpegError();
        co_return result;
    }
    if (!file)
        file = newestFinishedFile(dir, options);
    if (!file) {
        result.error = QStringLiteral(QT_TRANSLATE_NOOP(
            "DownloadJob", "The engine finished without leaving a downloaded file."));
        co_return result;
    }
    result.succeeded = true;
    result.title = output.title();
    result.thumbnail = output.thumbnail();
    result.outputFile = file->filePath();
    if (!result.title && embeddingFailed)
        result.title = file->completeBaseName();
    result.sideFiles = subtitleFiles(dir, file->filePath());
    co_return result;
}

#include "DownloadRunner.moc"
