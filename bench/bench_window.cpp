// Drives the real window offscreen with long histories and a long queue, and reports what the
// user would feel:
//   bench_window                 runs every scenario, each in a process of its own
//   bench_window history <N>     History page with N entries: time from the click to the first
//                                frame with rows, peak memory growth, scrolling to the end
//   bench_window queue <N>       N jobs in the queue, 100 of them reporting progress: the longest
//                                frame
//   bench_window startup <N>     start-up with a history of N entries: time from loading the
//                                window to "Engine activated"
//   bench_window downloads <N>   N real downloads (yt-dlp on loopback media made with ffmpeg)
//                                started at once: the longest stall of the event loop
//   bench_window links <N>       "Download selected" on N links with an engine that reports
//                                progress and never ends: the longest stall of the event loop
//                                and the memory growth while they are queued and the first run
//   bench_window cursor app|bare 20 s with a focused text field (the link box, or the bare
//                                window's field): CPU, wake-ups and frames a second
//   bench_window historyopen <N> the CPU of opening History with N entries, until it is quiet,
//                                and the longest stall of the event loop while scrolling
//   bench_window drawing <N>     N real downloads at once, speed-limited so that they run for a
//                                while: the window's CPU as a share of the engines' CPU and the
//                                frames drawn a second per running job
// The last three print a "ratio:" line of figures for bench_ratios.
#include "app/Application.h"
#include "app/CursorBlinkTimeout.h"
#include "app/HomePage.h"
#include "controls/SceneRenderer.h"
#include "download_manager/DownloadEngine.h"
#include "history/HistoryScreen.h"
#include "page_services/CachingNetworkFactory.h"
#include "queue/QueueScreen.h"
#include "site_login/SiteWebEngine.h"

#include "BareWindow.h"
#include "LoopbackServer.h"
#include "TaskCounters.h"

#include <QAbstractEventDispatcher>
#include <QBuffer>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>

#include <sys/resource.h>

Q_IMPORT_QML_PLUGIN(VidlarkPlugin)

namespace {

QQuickItem *findItem(QQuickItem *root, const QString &name) {
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Resident and peak resident memory of this process in kB (Linux).
qint64 statusField(const QByteArray &field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}
void resetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until the next frame has been put on screen; returns the wait in ms.
double untilNextFrame(QQuickWindow *window, QElapsedTimer &clock) {
    const qint64 start = clock.nsecsElapsed();
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    window->requestUpdate();
    loop.exec();
    return (clock.nsecsElapsed() - start) / 1e6;
}

// The longest stretch the GUI thread spent without going back to wait for events: how long the
// window could not react.
class BlockMeter {
public:
    BlockMeter() {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher,
                         [this] { m_awake = m_clock.nsecsElapsed(); });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [this] {
            if (m_awake >= 0)
                m_longest = std::max(m_longest, m_clock.nsecsElapsed() - m_awake);
            m_awake = -1;
        });
        m_clock.start();
    }
    void reset() { m_longest = 0; }
    double longestMs() const { return m_longest / 1e6; }

private:
    QElapsedTimer m_clock;
    qint64 m_awake = -1;
    qint64 m_longest = 0;
};

// The longest the event loop was late for a 5 ms timer: what the user would feel, whether the
// GUI thread was busy or waited for a processor.
class TickMeter {
public:
    TickMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kTickMs);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 late = now - m_last - kTickMs * 1'000'000LL;
            if (late > m_longest) {
                m_longest = late;
                m_longestAt = now;
            }
            m_last = now;
        });
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double longestLateMs() const { return m_longest / 1e6; }
    // When the longest lateness ended, in seconds since the meter started.
    double longestAtSeconds() const { return m_longestAt / 1e9; }

private:
    static constexpr int kTickMs = 5;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_longestAt = 0;
};

QByteArray thumbnailPng() {
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(QColor(0x1f, 0x6f, 0x8b));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

struct Window {
    QQmlApplicationEngine qml;
    QQuickWindow *window = nullptr;
    HomePage *page = nullptr;
};

bool openWindow(Window &w, CachingNetworkFactory &factory) {
    w.qml.setNetworkAccessManagerFactory(&factory);
    w.qml.load(QUrl(QStringLiteral("qrc:/Vidlark/DownloaderApp.qml")));
    w.window = qobject_cast<QQuickWindow *>(w.qml.rootObjects().value(0));
    if (!w.window)
        return false;
    w.window->resize(1280, 800);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30'000) {
        if (QQuickItem *home = findItem(w.window->contentItem(), QStringLiteral("homeView"))) {
            w.page = home->property("page").value<HomePage *>();
            if (w.page && !w.page->busy())
                break;
        }
        spin(50);
    }
    spin(500);
    return w.page && !w.page->busy();
}

bool writeHistory(int entries, const QString &home, LoopbackServer &images) {
    HistoryList history;
    for (int n = 0; n < entries; ++n)
        history << HistoryEntry{QString::number(n),
                                QStringLiteral("Recorded talk number %1 with a fairly long title "
                                               "that needs two lines in the row")
                                    .arg(n),
                                images.url(QStringLiteral("/thumb/%1.png").arg(n)),
                                home + QStringLiteral("/files/%1.mp4").arg(n),
                                1'234'567 * qint64(n % 500),
                                Instant::now()};
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(support);
    QFile file(support + QStringLiteral("/history.json"));
    return file.open(QIODevice::WriteOnly) && file.write(encodeHistory(history)) >= 0;
}

int historyScenario(int entries, const QString &home, LoopbackServer &images) {
    if (!writeHistory(entries, home, images))
        return 3;
    CachingNetworkFactory factory;
    Window w;
    if (!openWindow(w, factory))
        return 4;
    if (w.page->history()->model()->rowCount() != entries)
        return 5;

    QElapsedTimer clock;
    clock.start();
    const qint64 before = statusField("VmRSS:");
    resetPeakMemory();
    QQuickItem *list = nullptr;
    const qint64 clicked = clock.nsecsElapsed();
    w.page->setCurrentPage(HomePage::Page::History);
    double firstFrame = -1;
    while (firstFrame < 0 && clock.elapsed() < 120'000) {
        untilNextFrame(w.window, clock);
        list = findItem(w.window->contentItem(), QStringLiteral("historyRows"));
        if (list && findItem(list, QStringLiteral("historyRow")))
            firstFrame = (clock.nsecsElapsed() - clicked) / 1e6;
    }
    if (!list)
        return 6;
    spin(500); // the thumbnails in sight arrive

    // Scroll to the end a page at a time, one frame per page.
    const double page = list->height();
    const double end = list->property("contentHeight").toDouble() - page;
    double longestStep = 0;
    int steps = 0;
    BlockMeter blocked;
    const qint64 scrollStart = clock.nsecsElapsed();
    for (double y = 0; y < end && clock.elapsed() < 600'000; ++steps) {
        y = std::min(y + page, end);
        const qint64 start = clock.nsecsElapsed();
        list->setProperty("contentY", y);
        untilNextFrame(w.window, clock);
        longestStep = std::max(longestStep, (clock.nsecsElapsed() - start) / 1e6);
    }
    const double scrollMs = (clock.nsecsElapsed() - scrollStart) / 1e6;
    const double longestBlock = blocked.longestMs();
    spin(500);
    const qint64 peak = statusField("VmHWM:");

    // A search typed into the filter, then cleared: from the change to the frame showing it.
    const auto filterToFrame = [&](const QString &text) {
        const qint64 start = clock.nsecsElapsed();
        w.page->history()->setFilterText(text);
        untilNextFrame(w.window, clock);
        return (clock.nsecsElapsed() - start) / 1e6;
    };
    const double filterMs = filterToFrame(QStringLiteral("number 77"));
    const int matches = w.page->history()->model()->rowCount();
    const double clearMs = filterToFrame(QString());
    int delegates = 0;
    for (QQuickItem *child : list->property("contentItem").value<QQuickItem *>()->childItems())
        delegates += child->objectName() == u"historyRow";

    std::printf("history N=%-6d first frame with rows %7.1f ms | peak memory growth %6.1f MB | "
                "scroll to end %7.0f ms in %d pages, longest page %5.1f ms, event loop blocked at "
                "most %5.1f ms | %d row items | filter to frame %5.1f ms (%d rows), cleared %5.1f "
                "ms\n",
                entries, firstFrame, (peak - before) / 1024.0, scrollMs, steps, longestStep,
                longestBlock, delegates, filterMs, matches, clearMs);
    return 0;
}

int queueScenario(int jobs) {
    CachingNetworkFactory factory;
    Window w;
    if (!openWindow(w, factory))
        return 4;
    JobList list;
    for (int n = 0; n < jobs; ++n)
        list << DownloadJob{.id = QString::number(n),
                            .url = QStringLiteral("https://example.com/v/%1").arg(n),
                            .status = QStringLiteral("Starting engine...")};
    DownloadEngine *engine = w.page->engine();
    emit engine->jobsPublished(list);
    QElapsedTimer clock;
    clock.start();
    untilNextFrame(w.window, clock);
    spin(300);

    // For five seconds, 100 jobs each report a progress line per frame; the engine publishes the
    // whole list after each line.
    double longest = 0;
    int frames = 0;
    qint64 lastFrame = clock.nsecsElapsed();
    QObject::connect(w.window, &QQuickWindow::frameSwapped, w.window, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, (now - lastFrame) / 1e6);
        lastFrame = now;
        ++frames;
    });
    int round = 0;
    BlockMeter blocked;
    const qint64 start = clock.nsecsElapsed();
    while (clock.nsecsElapsed() - start < 5'000'000'000LL) {
        const qint64 roundStart = clock.nsecsElapsed();
        lastFrame = roundStart;
        for (int n = 0; n < 100; ++n) {
            DownloadJob &job = list[n];
            job.progress = std::fmod(job.progress + 0.001 * (1 + n % 7), 1.0);
            job.status = QStringLiteral("[download] %1% of 118.32MiB at 4.20MiB/s ETA 00:16")
                             .arg(job.progress * 100, 0, 'f', 1);
            emit engine->jobsPublished(list);
        }
        untilNextFrame(w.window, clock);
        ++round;
    }
    std::printf("queue N=%d, 100 reporting: %d rounds of 100 lines, %d frames, longest frame "
                "%5.1f ms, event loop blocked at most %5.1f ms\n",
                jobs, round, frames, longest, blocked.longestMs());
    return 0;
}

// CPU time of the calling thread, in ms: what a stretch cost regardless of the machine's load.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

int linksScenario(int count) {
    CachingNetworkFactory factory;
    Window w;
    if (!openWindow(w, factory))
        return 4;
    DownloadEngine *engine = w.page->engine();
    QStringList links;
    for (int n = 0; n < count; ++n)
        links << QStringLiteral("https://example.com/v/%1").arg(n);
    QElapsedTimer clock;
    clock.start();
    untilNextFrame(w.window, clock);
    spin(300);
    const qint64 before = statusField("VmRSS:");
    resetPeakMemory();

    // Everything from the click on: queueing, the first engines starting and reporting, the
    // window drawing (a frame asked for every 16 ms), for ten seconds. How late a 5 ms timer
    // fires at worst is the longest stall the user could feel. The click is handled in the
    // event loop, as the window's would be.
    TickMeter late;
    QTimer redraw;
    QObject::connect(&redraw, &QTimer::timeout, w.window, [&w] { w.window->requestUpdate(); });
    redraw.start(16);
    double enqueueMs = 0;
    double enqueueCpuMs = 0;
    QTimer::singleShot(0, engine, [&] {
        const qint64 start = clock.nsecsElapsed();
        const double cpuStart = threadCpuMs();
        auto queued =
            engine->enqueueDownloads(DownloadOptions{.selector = QStringLiteral("best")}, links);
        enqueueMs = (clock.nsecsElapsed() - start) / 1e6;
        enqueueCpuMs = threadCpuMs() - cpuStart;
    });
    spin(10'000);
    redraw.stop();
    const double longestLate = late.longestLateMs();
    const qint64 peak = statusField("VmHWM:");
    int running = 0;
    for (const DownloadJob &job : engine->jobs())
        running += job.state == JobState::Running;
    const qsizetype shown = w.page->queue()->model()->rowCount();

    // The engines stop as on quit, so that none outlives the benchmark.
    bool stopped = false;
    auto stopping = [](DownloadEngine *engine, bool *stopped) -> QCoro::Task<> {
        co_await engine->shutdown();
        *stopped = true;
    }(engine, &stopped);
    QElapsedTimer wait;
    wait.start();
    while (!stopped && wait.elapsed() < 30'000)
        spin(20);
    std::printf("links N=%d: queued in %6.1f ms (%5.1f ms CPU) | event loop late at most %6.1f ms "
                "over 10 s | "
                "peak memory growth %6.1f MB | %d running, %lld rows shown\n",
                count, enqueueMs, enqueueCpuMs, longestLate, (peak - before) / 1024.0, running,
                static_cast<long long>(shown));
    return stopped ? 0 : 7;
}

int startupScenario(int entries, const QString &home, LoopbackServer &images) {
    if (!writeHistory(entries, home, images))
        return 3;
    CachingNetworkFactory factory;
    QQmlApplicationEngine qml;
    qml.setNetworkAccessManagerFactory(&factory);
    QElapsedTimer clock;
    clock.start();
    qml.load(QUrl(QStringLiteral("qrc:/Vidlark/DownloaderApp.qml")));
    auto *window = qobject_cast<QQuickWindow *>(qml.rootObjects().value(0));
    // The home page comes once the services have started, after the window's first frame.
    QQuickItem *homeView = nullptr;
    while (window && !homeView && clock.elapsed() < 60'000) {
        spin(5);
        homeView = findItem(window->contentItem(), QStringLiteral("homeView"));
    }
    HomePage *page = homeView ? homeView->property("page").value<HomePage *>() : nullptr;
    if (!page)
        return 4;
    // The ffmpeg notice may follow on the same line.
    auto activated = [page] {
        return page->statusText().startsWith(QStringLiteral("Engine activated"));
    };
    if (!activated()) {
        QEventLoop loop;
        QObject::connect(page, &HomePage::statusTextChanged, &loop, [&] {
            if (activated())
                loop.quit();
        });
        QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double activatedMs = clock.nsecsElapsed() / 1e6;
    if (!activated())
        return 5;
    std::printf("startup N=%-6d \"Engine activated\" %7.1f ms after loading the window | %d "
                "history rows\n",
                entries, activatedMs, page->history()->model()->rowCount());
    return 0;
}

// Makes a 10-second clip and serves it from a process of its own, so that serving does not load
// the window; returns the port, or -1.
int serveClip(const QString &work, QProcess &server) {
    const QString media = work + QStringLiteral("/media.mp4");
    const int made = QProcess::execute(QStringLiteral("ffmpeg"), {"-hide_banner",
                                                                  "-loglevel",
                                                                  "error",
                                                                  "-f",
                                                                  "lavfi",
                                                                  "-i",
                                                                  "testsrc=size=640x360:rate=25",
                                                                  "-f",
                                                                  "lavfi",
                                                                  "-i",
                                                                  "sine=frequency=440",
                                                                  "-t",
                                                                  "10",
                                                                  "-c:v",
                                                                  "libx264",
                                                                  "-preset",
                                                                  "ultrafast",
                                                                  "-pix_fmt",
                                                                  "yuv420p",
                                                                  "-c:a",
                                                                  "aac",
                                                                  "-shortest",
                                                                  "-y",
                                                                  media});
    if (made != 0)
        return -1;
    server.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_media_server"),
                 {media});
    if (!server.waitForReadyRead(10'000))
        return -1;
    return server.readLine().trimmed().toInt();
}

// The served clip, the window, and a link of its own for each of N downloads.
struct ClipDownloads {
    QProcess server;
    CachingNetworkFactory factory;
    Window w;
    QStringList links;

    // 0, or the scenario's exit code.
    int open(int count, const QString &work) {
        const int port = serveClip(work, server);
        if (port < 0)
            return 3;
        if (!openWindow(w, factory))
            return 4;
        for (int n = 0; n < count; ++n)
            links << QStringLiteral("http://127.0.0.1:%1/clip-%2.mp4").arg(port).arg(n);
        return 0;
    }
};

int downloadsScenario(int count, const QString &work) {
    ClipDownloads setup;
    if (const int failedToOpen = setup.open(count, work))
        return failedToOpen;
    QProcess &server = setup.server;
    const QStringList &links = setup.links;
    DownloadEngine *engine = setup.w.page->engine();
    int failed = 0;
    int finished = 0;
    QEventLoop done;
    QObject::connect(engine, &DownloadEngine::historyPublished, &done,
                     [&](const HistoryList &history) {
                         finished = int(history.size());
                         if (finished + failed >= count)
                             done.quit();
                     });
    QObject::connect(engine, &DownloadEngine::jobsPublished, &done, [&](const JobList &jobs) {
        failed = int(std::count_if(jobs.cbegin(), jobs.cend(), [](const DownloadJob &job) {
            return job.state == JobState::Failed;
        }));
        if (finished + failed >= count)
            done.quit();
    });
    QTimer::singleShot(600'000, &done, &QEventLoop::quit);

    TickMeter late;
    QElapsedTimer clock;
    clock.start();
    auto started =
        engine->enqueueDownloads(DownloadOptions{.selector = QStringLiteral("best")}, links);
    done.exec();
    const double wallMs = clock.nsecsElapsed() / 1e6;
    server.kill();
    server.waitForFinished();
    std::printf("downloads N=%d started at once: %d completed, %d failed in %.1f s | event loop "
                "late at most %5.1f ms (%.1f s after the start)\n",
                count, finished, failed, wallMs / 1000, late.longestLateMs(),
                late.longestAtSeconds());
    return failed == 0 && finished == count ? 0 : 6;
}

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int cursorScenario(bool app) {
    CachingNetworkFactory factory;
    Window w;
    QQmlApplicationEngine bareQml;
    QQuickWindow *window = nullptr;
    // The app's cursors stop blinking 10 s after the last input, as main() sets them up; the
    // bare window's blink for ever.
    std::optional<CursorBlinkTimeout> blinkTimeout;
    if (app) {
        blinkTimeout.emplace();
        if (!openWindow(w, factory))
            return 4;
        window = w.window;
        QQuickItem *box = findItem(window->contentItem(), QStringLiteral("linkBox"));
        if (!box)
            return 5;
        box->forceActiveFocus();
    } else {
        bareQml.setInitialProperties({{QStringLiteral("focusedField"), true}});
        bareQml.loadData(kBareWindowQml);
        window = qobject_cast<QQuickWindow *>(bareQml.rootObjects().value(0));
        if (!window)
            return 4;
    }
    window->requestActivate();
    spin(3000);
    std::atomic<int> frames = 0;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; }, Qt::DirectConnection);
    const TaskCounters before = taskCounters(QCoreApplication::applicationPid());
    constexpr double kSeconds = 20;
    spin(int(kSeconds * 1000));
    const TaskCounters spent = taskCounters(QCoreApplication::applicationPid()).since(before);
    const double cpu = spent.cpuSeconds / kSeconds * 100;
    const double wakeUps = spent.wakeUps / kSeconds;
    std::printf("cursor %s: CPU %.3f %% | %.2f wake-ups a second | %.2f frames a second | %s\n",
                app ? "app" : "bare", cpu, wakeUps, frames / kSeconds,
                window->activeFocusItem() ? "field focused" : "NO FOCUS");
    std::printf("ratio: cpu_percent=%f wakeups=%f frames=%f\n", cpu, wakeUps, frames / kSeconds);
    return 0;
}

int historyOpenScenario(int entries, const QString &home, LoopbackServer &images) {
    if (!writeHistory(entries, home, images))
        return 3;
    CachingNetworkFactory factory;
    Window w;
    if (!openWindow(w, factory))
        return 4;
    spin(2000);
    QElapsedTimer clock;
    clock.start();
    std::atomic<int> frames = 0;
    QObject::connect(
        w.window, &QQuickWindow::frameSwapped, w.window, [&frames] { ++frames; },
        Qt::DirectConnection);
    const double before = cpuSeconds(RUSAGE_SELF);
    w.page->setCurrentPage(HomePage::Page::History);
    QQuickItem *list = nullptr;
    while (clock.elapsed() < 60'000) {
        untilNextFrame(w.window, clock);
        list = findItem(w.window->contentItem(), QStringLiteral("historyRows"));
        if (list && (entries == 0 || findItem(list, QStringLiteral("historyRow"))))
            break;
    }
    // Until the thumbnails in sight have come and been drawn.
    spin(3000);
    const double cpuMs = (cpuSeconds(RUSAGE_SELF) - before) * 1000;
    const int framesOpening = frames;
    double blocked = 0;
    if (list && entries > 0) {
        const double page = list->height();
        const double end = list->property("contentHeight").toDouble() - page;
        BlockMeter meter;
        for (double y = 0; y < end && y < 200 * page;) {
            y = std::min(y + page, end);
            list->setProperty("contentY", y);
            untilNextFrame(w.window, clock);
        }
        blocked = meter.longestMs();
    }
    std::printf("historyopen N=%-6d CPU %.1f ms from the switch until quiet (%d frames) | event "
                "loop blocked at most %.1f ms scrolling 200 pages\n",
                entries, cpuMs, framesOpening, blocked);
    std::printf("ratio: cpu_ms=%f scroll_blocked_ms=%f\n", cpuMs, blocked);
    return list ? 0 : 6;
}

int drawingScenario(int count, const QString &work) {
    ClipDownloads setup;
    if (const int failedToOpen = setup.open(count, work))
        return failedToOpen;
    QProcess &server = setup.server;
    const QStringList &links = setup.links;
    Window &w = setup.w;
    DownloadEngine *engine = w.page->engine();
    int ended = 0;
    QEventLoop done;
    QObject::connect(engine, &DownloadEngine::jobsPublished, &done, [&](const JobList &jobs) {
        ended = int(std::count_if(jobs.cbegin(), jobs.cend(), [](const DownloadJob &job) {
            return job.state == JobState::Completed || job.state == JobState::Failed;
        }));
        if (ended >= count)
            done.quit();
    });
    QObject::connect(engine, &DownloadEngine::historyPublished, &done,
                     [&](const HistoryList &history) {
                         if (int(history.size()) >= count)
                             done.quit();
                     });
    QTimer::singleShot(600'000, &done, &QEventLoop::quit);
    // Job-seconds of running engines, sampled twice a second.
    double jobSeconds = 0;
    QTimer sample;
    sample.setInterval(500);
    QObject::connect(&sample, &QTimer::timeout, &sample, [&] {
        const JobList jobs = engine->jobs();
        jobSeconds +=
            0.5 * double(std::count_if(jobs.cbegin(), jobs.cend(), [](const DownloadJob &job) {
                return job.state == JobState::Running;
            }));
    });
    std::atomic<int> frames = 0;
    QObject::connect(
        w.window, &QQuickWindow::frameSwapped, w.window, [&frames] { ++frames; },
        Qt::DirectConnection);
    const double appBefore = cpuSeconds(RUSAGE_SELF);
    const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    sample.start();
    auto started =
        engine->enqueueDownloads(DownloadOptions{.selector = QStringLiteral("best")}, links);
    done.exec();
    sample.stop();
    // Every engine has been reaped; the media server is still running, so not counted.
    spin(1000);
    const double app = cpuSeconds(RUSAGE_SELF) - appBefore;
    const double engines = cpuSeconds(RUSAGE_CHILDREN) - childrenBefore;
    const double wall = clock.nsecsElapsed() / 1e9;
    server.kill();
    server.waitForFinished();
    const int completed = int(engine->history().size());
    const double share = engines > 0 ? app / engines * 100 : -1;
    const double perJob = jobSeconds > 0 ? frames / jobSeconds : -1;
    std::printf(
        "drawing N=%d: %d completed in %.1f s | window CPU %.2f s, engines %.2f s (%.2f %%) "
        "| %d frames, %.2f a second per running job\n",
        count, completed, wall, app, engines, share, int(frames), perJob);
    std::printf("ratio: app_share_percent=%f frames_per_job_second=%f\n", share, perJob);
    return completed == count ? 0 : 6;
}
} // namespace

int main(int argc, char *argv[]) {
    if (argc < 3) {
        // Every scenario in a fresh process, so that memory and caches start alike.
        QCoreApplication app(argc, argv);
        int failures = 0;
        const QList<QStringList> scenarios{{QStringLiteral("history"), QStringLiteral("1000")},
                                           {QStringLiteral("history"), QStringLiteral("10000")},
                                           {QStringLiteral("queue"), QStringLiteral("500")},
                                           {QStringLiteral("startup"), QStringLiteral("0")},
                                           {QStringLiteral("startup"), QStringLiteral("10000")},
                                           {QStringLiteral("downloads"), QStringLiteral("50")},
                                           {QStringLiteral("links"), QStringLiteral("10000")}};
        for (const QStringList &scenario : scenarios) {
            const int code = QProcess::execute(app.applicationFilePath(), scenario);
            if (code != 0) {
                std::fprintf(stderr, "%s %s failed (%d)\n", qPrintable(scenario[0]),
                             qPrintable(scenario[1]), code);
                ++failures;
            }
        }
        return failures;
    }
    const bool ratioScenario = qstrcmp(argv[1], "cursor") == 0 ||
                               qstrcmp(argv[1], "historyopen") == 0 ||
                               qstrcmp(argv[1], "drawing") == 0;
    // The ratio scenarios draw on the display as bench_ratios' whole-process runs do.
    if (!ratioScenario || qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qstrcmp(argv[1], "drawing") == 0) {
        // Speed-limited, so that the downloads run long enough to watch them being drawn.
        qputenv("VIDLARK_SPEED_LIMIT_KIB", "100");
        qputenv("VIDLARK_MAX_PARALLEL_DOWNLOADS", argv[2]);
    }
    QTemporaryDir home;
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.path().toUtf8());
    qputenv("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/yt-dlp_linux");
    qputenv("VIDLARK_JS_RUNTIME", "off");
    // Set up as main() sets up the app, the renderer chosen the same way.
    SiteWebEngine::prepareApplication();
    QGuiApplication app(argc, argv);
    // The bare window draws as Qt Quick chooses, as in its own program.
    const bool bare = qstrcmp(argv[1], "cursor") == 0 && qstrcmp(argv[2], "app") != 0;
    if (!bare)
        SceneRenderer::chooseForMachine();
    setUpApplication();
    // On a shared display, the pointer is put in the screen's corner, off the window where it
    // can be: a control under it would show its hover state and draw while the figures are
    // taken.
    if (ratioScenario && QGuiApplication::primaryScreen())
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());

    // An engine program that is already there, so that start-up installs nothing.
    const QString bin =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/bin");
    QDir().mkpath(bin);
    QFile engine(bin + QStringLiteral("/yt-dlp"));
    if (!engine.open(QIODevice::WriteOnly))
        return 2;
    const bool realDownloads =
        qstrcmp(argv[1], "downloads") == 0 || qstrcmp(argv[1], "drawing") == 0;
    if (qstrcmp(argv[1], "links") == 0) {
        // Reports progress every 200 ms until it is stopped.
        engine.write("#!/bin/sh\ntrap 'exit 143' TERM\ni=0\nwhile :; do i=$((i + 1)); "
                     "echo \"[download]  $((i % 100)).0% of 1.00MiB at 20.00KiB/s ETA 00:50\"; "
                     "sleep 0.2 & wait; done\n");
    } else if (realDownloads) {
        const QString ytDlp = QStandardPaths::findExecutable(QStringLiteral("yt-dlp"));
        if (ytDlp.isEmpty())
            return 2;
        engine.write("#!/bin/sh\nexec " + QFile::encodeName(ytDlp) + " \"$@\"\n");
    } else {
        engine.write("#!/bin/sh\nexit 0\n");
    }
    engine.close();
    engine.setPermissions(engine.permissions() | QFileDevice::ExeOwner);

    const QByteArray png = thumbnailPng();
    LoopbackServer images([png](const HttpRequest &) {
        HttpReply reply;
        reply.headers = {{"Content-Type", "image/png"}, {"Cache-Control", "max-age=86400"}};
        reply.body = png;
        return reply;
    });

    const int n = QByteArray(argv[2]).toInt();
    if (qstrcmp(argv[1], "history") == 0)
        return historyScenario(n, home.path(), images);
    if (qstrcmp(argv[1], "queue") == 0)
        return queueScenario(n);
    if (qstrcmp(argv[1], "startup") == 0)
        return startupScenario(n, home.path(), images);
    if (qstrcmp(argv[1], "cursor") == 0)
        return cursorScenario(qstrcmp(argv[2], "app") == 0);
    if (qstrcmp(argv[1], "historyopen") == 0)
        return historyOpenScenario(n, home.path(), images);
    if (qstrcmp(argv[1], "drawing") == 0)
        return drawingScenario(n, home.path());
    if (realDownloads)
        return downloadsScenario(n, home.path());
    if (qstrcmp(argv[1], "links") == 0)
        return linksScenario(n);
    return 1;
}
