// Renders the main views offscreen with sample state into PNG files, for looking at the layout:
//   vidlark_snapshots <output folder>
#include "app/Application.h"
#include "app/HomePage.h"
#include "app/Translations.h"
#include "download_manager/DownloadEngine.h"
#include "media_card/PreviewPlayer.h"
#include "page_services/CachingNetworkFactory.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>

// Renders the app's QML window under a throwaway setup and drives its home page through a fixed
// script of states, saving a grab of the window for each one. The setup uses the offscreen
// platform, software rendering and a temporary folder for all XDG data. Sample data comes from the
// helpers in the anonymous namespace: a gradient thumbnail, fake jobs and history pushed in
// through the engine's signals, and media descriptions handed to the download form. Each step runs
// the event loop with settle or settleUntil before grabbing, so bindings and layout can catch up.
// Later shots depend on the page, focus, clipboard and window size left behind by earlier ones, so
// the order of the script matters.
Q_IMPORT_QML_PLUGIN(VidlarkPlugin)

namespace {

// The object of that name: items through the visual tree (views that a Repeater builds are not
// QObject children of the window), everything else through its owner's children.
QObject *findNamed(QQuickWindow *window, const QString &name) {
    // Breadth-first walk from the content item, so when two objects share a name the shallowest
    // one is returned.
    QList<QObject *> pending{window->contentItem()};
    // An object can be reached both as a QObject child and as a child item; the set stops it from
    // being queued and checked twice.
    QSet<QObject *> seen;
    while (!pending.isEmpty()) {
        QObject *next = pending.takeFirst();
        if (seen.contains(next))
            continue;
        seen.insert(next);
        if (next->objectName() == name)
            return next;
        pending << next->children();
        if (auto *visual = qobject_cast<QQuickItem *>(next)) {
            for (QQuickItem *child : visual->childItems())
                pending << child;
        }
    }
    // Returns null when nothing in either tree has the name; callers decide whether that ends the
    // run or only skips a shot.
    return nullptr;
}

// Blocks the caller for ms milliseconds while a local event loop keeps timers, bindings and
// rendering running; the 400 ms default is what each resize waits before a grab.
void settle(int ms = 400) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Draws a 640×360 gradient with a caption and saves it into dir; returns a file URL string, the
// form that thumbnail fields and QML image sources are given.
QString sampleThumbnail(const QString &dir) {
    QImage image(640, 360, QImage::Format_RGB32);
    QLinearGradient gradient(0, 0, 640, 360);
    gradient.setColorAt(0, QColor(0x1f, 0x6f, 0x8b));
    gradient.setColorAt(1, QColor(0x99, 0x3d, 0x6b));
    QPainter painter(&image);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Roboto"), 36, QFont::Bold));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Sample clip"));
    const QString path = dir + QStringLiteral("/thumb.png");
    image.save(path);
    return QUrl::fromLocalFile(path).toString();
}

// Seven jobs with ids 1 to 7, each URL ending in its id; only job 4 gets a title, the rest pass
// nullopt.
JobList sampleJobs() {
    auto make = [](int n, JobState state, double progress, const QString &status,
                   std::optional<QString> error = std::nullopt) {
        return DownloadJob{.id = QString::number(n),
                           .state = state,
                           .url = QStringLiteral("https://example.com/v/") + QString::number(n),
                           .title = n == 4
                                        ? std::optional<QString>(QStringLiteral(
                                              "Mountain timelapse in 4K — sunrise over the ridge"))
                                        : std::nullopt,
                           .progress = progress,
                           .status = status,
                           .error = std::move(error)};
    };
    // Three Running jobs in different phases, plus one each of Failed, Completed, Cancelling and
    // Cancelled; the last two use DownloadJob's own status and error constants.
    return {
        make(1, JobState::Running, 0.42,
             QStringLiteral("[download]  42.0% of 118.32MiB at 4.20MiB/s ETA 00:16")),
        make(2, JobState::Running, 0.0, QStringLiteral("Retrying with CHROME session...")),
        make(3, JobState::Failed, 0.1, QStringLiteral("Failed"),
             QStringLiteral(
                 "ERROR: [generic] Unable to download webpage: HTTP Error 404: Not Found")),
        make(4, JobState::Completed, 1.0, QStringLiteral("Completed")),
        make(5, JobState::Running, 0.87,
             QStringLiteral("[Merger] Merging formats into \"clip.mp4\"")),
        make(6, JobState::Cancelling, 0.3, DownloadJob::cancellingStatus),
        make(7, JobState::Cancelled, 0.3, QStringLiteral("Failed"), DownloadJob::cancelledError)};
}

// Four entries with ids 10 to 13; only the first carries the thumbnail and the last has size 0.
HistoryList sampleHistory(const QString &thumbnail) {
    HistoryList history;
    const char *titles[] = {"Mountain timelapse in 4K — sunrise over the ridge",
                            "Lecture 12: Distributed systems", "Podcast episode 88 (audio)",
                            "Short clip"};
    const char *files[] = {"Mountain timelapse in 4K.mp4", "Lecture 12 Distributed systems.webm",
                           "Podcast episode 88.m4a", "Short clip.mp4"};
    // The three arrays are indexed by the same loop, so each must keep at least four elements.
    const qint64 sizes[] = {734003200, 48234496, 30408704, 0};
    for (int i = 0; i < 4; ++i)
        history << HistoryEntry{QString::number(10 + i),
                                QString::fromUtf8(titles[i]),
                                i == 0 ? thumbnail : QString(),
                                QStringLiteral("/tmp/downloads/") + QString::fromUtf8(files[i]),
                                sizes[i],
                                Instant::now()};
    return history;
}

// A short clip to play in the preview, made with ffmpeg; empty when ffmpeg is missing.
QString sampleClip(const QString &dir) {
    // Asks ffmpeg for 20 seconds of its testsrc2 pattern at 640×360 and 25 fps, encoded as H.264
    // in yuv420p, and writes it into dir.
    const QString path = dir + QStringLiteral("/clip.mp4");
    const QStringList arguments{QStringLiteral("-hide_banner"),
                                QStringLiteral("-loglevel"),
                                QStringLiteral("error"),
                                QStringLiteral("-f"),
                                QStringLiteral("lavfi"),
                                QStringLiteral("-i"),
                                QStringLiteral("testsrc2=size=640x360:rate=25"),
                                QStringLiteral("-t"),
                                QStringLiteral("20"),
                                QStringLiteral("-c:v"),
                                QStringLiteral("libx264"),
                                QStringLiteral("-preset"),
                                QStringLiteral("ultrafast"),
                                QStringLiteral("-pix_fmt"),
                                QStringLiteral("yuv420p"),
                                path};
    // QProcess::execute gives -2 when ffmpeg cannot be started, -1 when it crashes, otherwise its
    // exit code; anything but 0 yields the empty string.
    if (QProcess::execute(QStringLiteral("ffmpeg"), arguments) != 0)
        return QString();
    return QUrl::fromLocalFile(path).toString();
}

// Waits until the condition holds, for at most ms.
template <typename Condition> void settleUntil(Condition condition, int ms = 20'000) {
    // The condition is checked before the first wait and then every 100 ms; on timeout it returns
    // with nothing reported, and the next shot shows whatever state was reached.
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        settle(100);
}

// Each call builds a fresh MediaInfo, so callers can change the copy they get without affecting
// later calls.
MediaInfo sampleMedia(const QString &thumbnail) {
    MediaInfo info;
    info.url = QStringLiteral("https://example.com/watch?v=1");
    info.title = QStringLiteral("Mountain timelapse in 4K — sunrise over the ridge");
    info.uploader = QStringLiteral("Outdoor Films");
    info.thumbnail = thumbnail;
    // Four explicit qualities sit between the built-in best-video-and-audio and audio-only
    // options; the audio entry has no height and passes an extra true.
    info.options = {
        bestVideoAudioOption(),
        QualityOption{QStringLiteral("3840x2160 WEBM 30fps VP9 + audio 17800k"),
                      QStringLiteral("313+140"), QStringLiteral("webm"), 2160, 734003200},
        QualityOption{QStringLiteral("1920x1080 MP4 30fps H264 + audio 4400k"),
                      QStringLiteral("137+140"), QStringLiteral("mp4"), 1080, 183500800},
        QualityOption{QStringLiteral("640x360 MP4 30fps H264 500k"), QStringLiteral("18"),
                      QStringLiteral("mp4"), 360, 20971520},
        QualityOption{QStringLiteral("Audio M4A AAC 130k"), QStringLiteral("140"),
                      QStringLiteral("m4a"), std::nullopt, 5452595, true},
        audioOnlyOption()};
    return info;
}

} // namespace

int main(int argc, char *argv[]) {
    // Must be set before QGuiApplication is constructed, because the platform plugin and Quick
    // backend are chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    // All three XDG folders point into this temporary directory, so the run reads and writes no
    // user data; the directory is removed when main returns.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("XDG_CACHE_HOME", home.path().toUtf8());
    qputenv("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/yt-dlp_linux");
    qputenv("VIDLARK_JS_RUNTIME", "off");
    QGuiApplication app(argc, argv);
    // VIDLARK_LANGUAGE=de renders the views in German.
    Translations::install();
    setUpApplication();
    // Without an argument the PNGs go to a "snapshots" folder relative to the working directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("snapshots");
    // The narrow window's width: 600 unless VIDLARK_SNAPSHOT_WIDTH says otherwise (480 is the
    // narrowest the views are made for).
    const int narrow = qEnvironmentVariableIsSet("VIDLARK_SNAPSHOT_WIDTH")
                           ? qEnvironmentVariableIntValue("VIDLARK_SNAPSHOT_WIDTH")
                           : 600;
    QDir().mkpath(out);
    const QString thumbnail = sampleThumbnail(home.path());

    CachingNetworkFactory networkFactory;
    QQmlApplicationEngine engine;
    // QML network requests go through the caching factory, which must outlive the engine; it is
    // declared first, so it is destroyed last.
    engine.setNetworkAccessManagerFactory(&networkFactory);
    engine.load(QUrl(QStringLiteral("qrc:/Vidlark/DownloaderApp.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    // Exit code 1 means the root object is missing or is not a window.
    if (!window)
        return 1;
    // The home page comes once the services have started, after the window's first frame.
    QQuickItem *homeView = nullptr;
    // Polls for up to 60 seconds in 100 ms steps; exit code 2 means the home view never appeared.
    for (int waited = 0; !homeView && waited < 60'000; waited += 100) {
        settle(100);
        homeView = qobject_cast<QQuickItem *>(findNamed(window, QStringLiteral("homeView")));
    }
    if (!homeView)
        return 2;
    // Extra time for the first full layout before anything is read from the page.
    settle(800);
    auto *page = homeView->property("page").value<HomePage *>();

    // Each call writes two files named name-WIDTHxHEIGHT.png, for example
    // download-empty-1280x800.png and download-empty-600x900.png, and leaves the window at the
    // narrow size.
    auto shoot = [&](const QString &name) {
        for (const QSize size : {QSize(1280, 800), QSize(narrow, 900)}) {
            window->resize(size);
            settle();
            window->grabWindow().save(
                out +
                QStringLiteral("/%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height()));
        }
    };
    // The Settings page, at a phone-like width too; with a refused folder choice.
    auto shootSettings = [&] {
        // Choosing a folder that does not exist puts the refused-choice state on the page for the
        // grab.
        page->setCurrentPage(HomePage::Page::Settings);
        page->settingsScreen()->chooseFolder(
            QString(home.path() + QStringLiteral("/no-such-folder")));
        // This narrow size is fixed at 480 and does not follow VIDLARK_SNAPSHOT_WIDTH.
        for (const QSize size : {QSize(1280, 800), QSize(480, 900)}) {
            window->resize(size);
            settle();
            window->grabWindow().save(
                out + QStringLiteral("/settings-%1x%2.png").arg(size.width()).arg(size.height()));
        }
        page->setCurrentPage(HomePage::Page::Download);
    };
    // "<folder> settings" renders only the Settings page.
    if (argc > 2 && qstrcmp(argv[2], "settings") == 0) {
        // Only the settings PNGs are written in this mode.
        shootSettings();
        return 0;
    }
    shoot(QStringLiteral("download-empty"));
    // Links on the clipboard when the window becomes active, and the keyboard on the paste
    // button.
    QGuiApplication::clipboard()->setText(
        QStringLiteral("https://example.com/watch?v=1 and https://example.org/clip/77"));
    {
        // Activating a second window and hiding it again makes the main window become active anew,
        // which is when the clipboard links are picked up.
        QWindow other;
        other.resize(100, 100);
        other.show();
        other.requestActivate();
        settle();
        other.hide();
        window->requestActivate();
        settle();
    }
    // A Tab focus reason lets Qt Quick Controls show the focus frame; without a paste button the
    // shot is still taken.
    if (auto *paste = qobject_cast<QQuickItem *>(findNamed(window, QStringLiteral("pasteButton"))))
        paste->forceActiveFocus(Qt::TabFocusReason);
    shoot(QStringLiteral("clipboard-suggestion"));
    // Dismissed so the suggestion does not show up in later shots.
    page->linkIntake()->dismissSuggestion();
    // Links dragged over the window.
    {
        // The mime data lives on the stack for the whole drag, which the events only point to.
        QMimeData data;
        data.setUrls({QUrl(QStringLiteral("https://example.com/watch?v=1"))});
        const QPoint at(200, 200);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        // The grab is taken between move and leave, while the drag still counts as over the
        // window.
        shoot(QStringLiteral("drop-hint"));
        QDragLeaveEvent leave;
        // The leave event clears the drop hint before the next step.
        QCoreApplication::sendEvent(window, &leave);
        settle();
    }
    // Moves focus away from the paste button so its focus frame is gone from later shots.
    window->contentItem()->forceActiveFocus();
    // Pasted text that wraps to several lines.
    page->downloadForm()->setLinkText(
        QStringLiteral("Have a look at these: https://example.com/watch?v=1&list=abcdefghijklmnop"
                       "qrstuvwxyz0123456789 and https://example.org/clip/77?start=30&t=120&"
                       "feature=shared_from_the_app_on_a_phone_with_a_long_name"));
    shoot(QStringLiteral("link-box-wrapped"));

    page->downloadForm()->setLinkText(
        QStringLiteral("https://example.com/watch?v=1\nhttps://example.org/clip/77"));
    page->downloadForm()->showMedia(sampleMedia(thumbnail));
    // Emitting the engine's signals directly feeds the page sample jobs and history without
    // running any download.
    emit page->engine()->jobsPublished(sampleJobs());
    emit page->engine()->historyPublished(sampleHistory(thumbnail));
    shoot(QStringLiteral("download-busy"));
    // The media card sits below the queue: scroll down to it.
    auto shootCard = [&](const QString &name) {
        auto *scroller = homeView->findChild<QQuickItem *>(QStringLiteral("pageScroller"));
        auto *flickable =
            scroller ? scroller->property("contentItem").value<QQuickItem *>() : nullptr;
        if (!flickable)
            return;
        // Without a card the scroll target falls back to 820.
        auto *card = qobject_cast<QQuickItem *>(findNamed(window, QStringLiteral("mediaCard")));
        for (const QSize size : {QSize(1280, 800), QSize(narrow, 900)}) {
            window->resize(size);
            settle();
            // The page scrolled so that the card's top is in sight, however long the queue is.
            const qreal top =
                card ? card->mapToItem(flickable->property("contentItem").value<QQuickItem *>(),
                                       QPointF(0, 0))
                           .y()
                     : 820;
            // The largest valid scroll offset; it is negative when the content is shorter than the
            // view.
            const qreal bottom =
                flickable->property("contentHeight").toReal() - flickable->height();
            // Aims 24 px above the card's top, within the valid range; max keeps the upper bound
            // at or above 0, as std::clamp needs. Example: top 900, contentHeight 1500, height 800
            // gives bottom 700 and contentY clamp(876, 0, 700) = 700.
            flickable->setProperty("contentY", std::clamp(top - 24, 0.0, std::max(0.0, bottom)));
            settle();
            window->grabWindow().save(
                out +
                QStringLiteral("/%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height()));
            // Scrolled back to the top so the next size, and later shots, start from the same
            // place.
            flickable->setProperty("contentY", 0);
        }
    };
    shootCard(QStringLiteral("media-card"));
    // The queue's rows further down: cancelling and failed jobs.
    auto shootQueue = [&](const QString &name) {
        // Skipped entirely when no jobRows item is found.
        auto *rows = qobject_cast<QQuickItem *>(findNamed(window, QStringLiteral("jobRows")));
        if (!rows)
            return;
        for (const QSize size : {QSize(1280, 800), QSize(narrow, 900)}) {
            window->resize(size);
            settle();
            // Moves the job list's own view to its last row before the page itself is scrolled.
            QMetaObject::invokeMethod(rows, "positionViewAtEnd");
            // The page scrolled so that the card's end is in sight.
            auto *scroller = homeView->findChild<QQuickItem *>(QStringLiteral("pageScroller"));
            auto *flickable =
                scroller ? scroller->property("contentItem").value<QQuickItem *>() : nullptr;
            if (flickable) {
                const QPointF end =
                    rows->mapToItem(flickable->property("contentItem").value<QQuickItem *>(),
                                    QPointF(0, rows->height()));
                // Puts the list's bottom edge 24 px above the bottom of the view. Example: end at
                // 1400 and a view 900 high give contentY 524; if the result would be negative it
                // stays at 0.
                flickable->setProperty("contentY",
                                       std::max(0.0, end.y() + 24 - flickable->height()));
            }
            settle();
            window->grabWindow().save(
                out +
                QStringLiteral("/%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height()));
            // Both the inner list and the page are reset after each grab.
            QMetaObject::invokeMethod(rows, "positionViewAtBeginning");
            if (flickable)
                flickable->setProperty("contentY", 0);
        }
    };
    shootQueue(QStringLiteral("queue-end"));

    // The preview in each of its states. Showing new addresses for the same page resets it.
    DownloadForm *form = page->downloadForm();
    MediaInfo media = sampleMedia(thumbnail);
    // Listening with no port given picks a free one; the preview URL below uses it.
    QTcpServer silent; // accepts the stream's request and never answers: the preview keeps starting
    silent.listen(QHostAddress::LocalHost);
    media.previewUrl = QStringLiteral("http://127.0.0.1:%1/clip.mp4").arg(silent.serverPort());
    form->showMedia(media);
    shootCard(QStringLiteral("preview-idle"));
    // Play is shot at once, while the request is still unanswered.
    form->preview()->play();
    shootCard(QStringLiteral("preview-starting"));

    // With no preview address, play is expected to end in an error; the wait lasts until
    // previewError is set, or 20 seconds at most.
    media.previewUrl.clear();
    form->showMedia(media);
    form->preview()->play();
    settleUntil([&] { return !form->preview()->previewError().isEmpty(); });
    shootCard(QStringLiteral("preview-failed"));

    // When ffmpeg is missing, sampleClip returns an empty address, so this round ends like the
    // failed one and the wait for video can run its full 20 seconds.
    media.previewUrl = sampleClip(home.path());
    form->showMedia(media);
    form->preview()->play();
    settleUntil([&] { return form->preview()->showingVideo(); });
    // One more second of playback so the frame shown is not the first one.
    settle(1000);
    shootCard(QStringLiteral("preview-playing"));
    // Back to plain sample media, so the preview states do not carry into the next shots.
    form->showMedia(sampleMedia(thumbnail));

    // A video with subtitles, one of them chosen; then a list page with its entries.
    MediaInfo subtitled = sampleMedia(thumbnail);
    // The third track has an empty name and a true flag.
    subtitled.subtitles = {{QStringLiteral("en"), QStringLiteral("English"), false},
                           {QStringLiteral("de"), QStringLiteral("Deutsch"), false},
                           {QStringLiteral("fr"), QString(), true}};
    form->showMedia(subtitled);
    form->subtitles()->setChosen(0, true);
    shootCard(QStringLiteral("media-subtitles"));
    MediaInfo list;
    list.isPlaylist = true;
    list.url = QStringLiteral("https://example.com/playlist?list=PL1");
    list.title = QStringLiteral("Morning walks");
    list.uploader = QStringLiteral("Outdoor Films");
    list.options = {bestVideoAudioOption()};
    // Forty entries; the third field grows by 61 for each entry, and every third entry (3, 6, 9,
    // ...) has no thumbnail.
    for (int i = 1; i <= 40; ++i)
        list.entries.append(PlaylistEntry{i, QStringLiteral("Walk number ") + QString::number(i),
                                          61.0 * i, i % 3 ? thumbnail : QString()});
    form->showMedia(list);
    // Clears the choice on the entry at index 1.
    form->entries()->setChosen(1, false);
    shootCard(QStringLiteral("media-list"));
    form->showMedia(sampleMedia(thumbnail));
    form->setAudioOnly(true);
    form->choices()->setAudioFormat(QStringLiteral("mp3"));
    shoot(QStringLiteral("download-audio-choices"));
    // Audio-only mode and the audio format are reset so later shots show the default form.
    form->setAudioOnly(false);
    form->choices()->setAudioFormat(QString());

    page->setCurrentPage(HomePage::Page::History);
    shoot(QStringLiteral("history"));
    page->setCurrentPage(HomePage::Page::About);
    shoot(QStringLiteral("about"));
    // shootSettings switches back to the Download page by itself when it finishes.
    shootSettings();
    page->setCurrentPage(HomePage::Page::Download);

    // Popups are opened and closed through their QML methods by name; a popup that is not found is
    // skipped with no shot.
    auto openPopup = [&](const char *name, const QString &shot) {
        QObject *popup = findNamed(window, QString::fromLatin1(name));
        if (!popup)
            return;
        QMetaObject::invokeMethod(popup, "open");
        shoot(shot);
        QMetaObject::invokeMethod(popup, "close");
        // Waits after closing so the closing transition finishes before the next popup opens.
        settle();
    };
    openPopup("menuDrawer", QStringLiteral("menu"));
    openPopup("bridgeSheet", QStringLiteral("bridge-sheet"));
    openPopup("folderSheet", QStringLiteral("folder-sheet"));
    openPopup("quitDialog", QStringLiteral("quit-dialog"));
    page->setCurrentPage(HomePage::Page::History);
    // The title is set on the dialog before it opens, so the grab shows it.
    if (QObject *dialog = findNamed(window, QStringLiteral("deleteDialog")))
        dialog->setProperty("entryTitle", QStringLiteral("Sunset over the bay (4K)"));
    openPopup("deleteDialog", QStringLiteral("history-delete"));
    page->setCurrentPage(HomePage::Page::Download);
    // Ends with 0 even when some popups or views were not found and their shots were skipped.
    return 0;
}
