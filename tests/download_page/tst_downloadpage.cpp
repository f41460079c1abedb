/*
 * Drives the home page's download form against a fake engine script and checks the status texts
 * and kinds, the link box, the quality card and the arguments each engine call received. PageSetup
 * builds a temporary home with the fake engine placed in its support folder. It then builds the
 * page, waits until the page is no longer busy, and from then on records each change of status
 * text in order. Each test acts on the form, awaits the returned task and reads the fake engine's
 * recorded calls. Those calls are split into analysis calls, which carry --dump-single-json, and
 * download calls. Two tests instead run the real engine, served by a release server, against a
 * loopback media server.
 */
#include "app/HomePage.h"

#include "FakeEngine.h"
#include "Fixtures.h"
#include "base/FormatSize.h"
#include "download_manager/DownloadEngine.h"
#include "page_services/StatusLine.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

// Default body of the fake engine script for these tests. PageSetup uses it unless a test passes
// its own, as retryAndHistoryActionsReport does with a script that exits 1.
extern const QByteArray kPageEngine;

namespace {

// A home page whose engine program is a fake, ready to use.
struct PageSetup {
    // Declared first, so it is built before the page that reads its support folder and destroyed
    // after it.
    TempHome home;
    // A member declared before the page, so the variable is already set when the page is
    // constructed.
    ScopedEnv url{"VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/yt-dlp_linux"};
    std::unique_ptr<HomePage> page;
    // Successive distinct status texts. A text equal to the last entry is not appended, so tests
    // compare the sequence of changes rather than the number of signals.
    QStringList statuses;

    // The engine script must be in place before the page is built, because the page is constructed
    // right after it.
    explicit PageSetup(const QByteArray &engineBody = kPageEngine) {
        placeEngine(home.supportDir(), fakeEngineScript(engineBody));
        page = std::make_unique<HomePage>();
        // The page is the connection's context, so the connection ends when the page member is
        // destroyed, before the rest of the setup.
        QObject::connect(page.get(), &HomePage::statusTextChanged, page.get(), [this] {
            if (statuses.isEmpty() || statuses.last() != page->statusText())
                statuses << page->statusText();
        });
        // Waits up to 60000 ms for the page's startup to finish. It then drops the texts startup
        // produced, so each test sees only its own.
        QTRY_VERIFY_WITH_TIMEOUT(!page->busy(), 60000);
        statuses.clear();
    }
    DownloadForm *form() const { return page->downloadForm(); }
    QString engineFile() const { return page->engine()->engineFile(); }
    QStringList analysedLinks() const {
        QStringList links;
        for (const QStringList &call : fakeEngineCalls(engineFile())) {
            if (call.contains(QStringLiteral("--dump-single-json")))
                links << call.last();
        }
        return links;
    }
    // Every recorded call that is not an analysis, in recorded order.
    QList<QStringList> downloadCalls() const {
        QList<QStringList> calls;
        for (const QStringList &call : fakeEngineCalls(engineFile())) {
            if (!call.contains(QStringLiteral("--dump-single-json")))
                calls << call;
        }
        return calls;
    }
    // Returns the argument that follows -f. For example, {"-f", "18", "url"} gives "18".
    static QString selectorOf(const QStringList &call) {
        return call.value(call.indexOf(QStringLiteral("-f")) + 1);
    }
};

} // namespace

// Each slot builds its own setup, so no state carries over from one test to the next.
class TestDownloadPage : public QObject {
    Q_OBJECT
private slots:
    // The two actions give different prompts on an empty box, and neither leaves its in-progress
    // flag set.
    void emptyBoxAsksForALink() {
        PageSetup setup;
        await(setup.form()->analyseFirstLink());
        QCOMPARE(setup.page->statusText(), QStringLiteral("Paste a link first"));
        await(setup.form()->queueDownloads());
        QCOMPARE(setup.page->statusText(), QStringLiteral("Paste one or more links first"));
        QCOMPARE(setup.statuses,
                 (QStringList{"Paste a link first", "Paste one or more links first"}));
        QVERIFY(!setup.form()->analysing());
        QVERIFY(!setup.form()->queueing());
    }

    // The status line says what kind of message it shows (its icon and colour follow the kind),
    // and a link the engine cannot open is named as such.
    void statusKindFollowsTheOutcome_data() {
        // An empty text column means the text is not compared, and only the kind is checked.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QByteArray>("analysisError");
        QTest::addColumn<QString>("text");
        QTest::addColumn<StatusLine::Kind>("kind");
        // A null box takes the same path as an empty one and is a Problem, not an Error.
        QTest::addRow("empty box")
            << QString() << QByteArray() << "Paste a link first" << StatusLine::Kind::Problem;
        QTest::addRow("ftp link") << "ftp://127.0.0.1/clip.mp4" << QByteArray()
                                  << "Only web links (http:// or https://) can be analyzed"
                                  << StatusLine::Kind::Problem;
        // The default fake engine offers two qualities, so a successful analysis reports "2
        // quality choices ready" as Done.
        QTest::addRow("analysed") << "https://a.example.com/1" << QByteArray()
                                  << "2 quality choices ready" << StatusLine::Kind::Done;
        // The text of an access failure is not pinned down; only its Error kind and the sign-in
        // offer are checked.
        QTest::addRow("blocked") << "https://a.example.com/1"
                                 << QByteArray("ERROR: [generic] HTTP Error 403: Forbidden")
                                 << QString() << StatusLine::Kind::Error;
    }
    // The kind and the sign-in offer are checked in every row. Sign-in is expected exactly when
    // the row injects an analysis error.
    void statusKindFollowsTheOutcome() {
        QFETCH(QString, box);
        QFETCH(QByteArray, analysisError);
        QFETCH(QString, text);
        QFETCH(StatusLine::Kind, kind);
        PageSetup setup;
        // Set after the page is ready, so only the analysis below runs under it.
        ScopedEnv error("VIDLARK_TEST_ANALYSIS_ERROR", analysisError);
        setup.form()->setLinkText(box);
        await(setup.form()->analyseFirstLink());
        if (!text.isEmpty())
            QCOMPARE(setup.page->statusText(), text);
        QCOMPARE(setup.page->statusKind(), kind);
        // A site that refused access offers Site Login beside the status line.
        QCOMPARE(setup.form()->signInOffered(), !analysisError.isEmpty());
    }

    // The box holds prose around a link with a query. After the analysis it holds only the page
    // address the analysis reported.
    void analysisOfTheOnlyLinkFillsTheCardAndTheBox() {
        PageSetup setup;
        setup.form()->setLinkText(
            QStringLiteral("look: https://page.example.com/watch?v=1&feature=share"));
        // The task is kept unawaited, so the in-progress state can be checked while it runs.
        auto analysis = setup.form()->analyseFirstLink();
        QVERIFY(setup.form()->analysing());
        QVERIFY(!setup.form()->analyzeEnabled());
        QVERIFY(!setup.form()->downloadSelectedEnabled());
        await(std::move(analysis));
        QCOMPARE(setup.statuses, (QStringList{"Detecting link and checking available quality...",
                                              "2 quality choices ready"}));
        QVERIFY(!setup.form()->analysing());
        QCOMPARE(setup.form()->mediaTitle(), QStringLiteral("Clip"));
        QCOMPARE(setup.form()->mediaUploader(), QStringLiteral("Ann"));
        // A fresh analysis selects row 0, which is the "Best video + audio" choice.
        QCOMPARE(setup.form()->qualities()->selectedRow(), 0);
        QCOMPARE(setup.form()->selectedQuality()->label, QStringLiteral("Best video + audio"));
        QCOMPARE(setup.form()->linkText(), QStringLiteral("https://page.example.com/watch"));
        // A row's subtitle is its extension in capitals, a bullet and the formatted size.
        QCOMPARE(
            setup.form()->qualities()->index(1).data(QualityListModel::SubtitleRole).toString(),
            QStringLiteral("MP4 \u2022 1.5 KB"));
    }

    // Newlines and spaces both separate links. Only the first link is analysed, and the box is
    // left as typed because it holds more than one link.
    void severalLinksAnalyseTheFirstAndQueueAll() {
        PageSetup setup;
        const QString text = QStringLiteral(
            "https://a.example.com/1\nhttps://b.example.com/2 https://c.example.com/3");
        setup.form()->setLinkText(text);
        await(setup.form()->analyseFirstLink());
        QCOMPARE(setup.analysedLinks(), QStringList{"https://a.example.com/1"});
        QCOMPARE(setup.form()->linkText(), text);

        setup.statuses.clear();
        await(setup.form()->queueDownloads());
        QCOMPARE(setup.statuses,
                 (QStringList{"Preparing download queue...", "Queued 3 download(s)"}));
        // All three links become jobs, and the job list starts with the last link queued.
        QCOMPARE(setup.page->engine()->jobs().size(), 3);
        QCOMPARE(setup.page->engine()->jobs().first().url,
                 QStringLiteral("https://c.example.com/3"));
        QVERIFY(!setup.form()->queueing());
    }

    void selectorsFollowTheChoice() {
        PageSetup setup;
        setup.form()->setLinkText(QStringLiteral("https://a.example.com/1"));
        // Nothing analysed yet: the small default.
        await(setup.form()->queueDownloads());
        // Download calls are recorded only once the engine process runs, so the count is polled
        // rather than read at once.
        QTRY_COMPARE(setup.downloadCalls().size(), 1);
        QCOMPARE(PageSetup::selectorOf(setup.downloadCalls().at(0)),
                 QStringLiteral("best[height<=360]/best"));

        // A row's download uses its selector; with "Audio only" on, the audio selector instead,
        // while the row still becomes the selected one.
        await(setup.form()->analyseFirstLink());
        await(setup.form()->downloadWithOption(setup.form()->mediaInfo()->options.at(1)));
        QTRY_COMPARE(setup.downloadCalls().size(), 2);
        QCOMPARE(PageSetup::selectorOf(setup.downloadCalls().at(1)), QStringLiteral("18"));
        // The analysed link in the box: the analysed page address is queued.
        QCOMPARE(setup.downloadCalls().at(1).last(),
                 QStringLiteral("https://page.example.com/watch"));
        // Typing the first link again, rather than keeping the reported address, still counts as
        // the analysed link.
        setup.form()->setLinkText(QStringLiteral("https://a.example.com/1"));
        await(setup.form()->queueDownloads());
        QTRY_COMPARE(setup.downloadCalls().size(), 3);
        QCOMPARE(setup.downloadCalls().at(2).last(),
                 QStringLiteral("https://page.example.com/watch"));
        // Another link pasted after the analysis is queued as it stands.
        setup.form()->setLinkText(QStringLiteral("https://other.example.com/elsewhere"));
        setup.form()->setAudioOnly(true);
        await(setup.form()->downloadWithOption(setup.form()->mediaInfo()->options.at(0)));
        // Even with audio only on, row 0 becomes the selected row, although its selector is not
        // used.
        QCOMPARE(setup.form()->qualities()->selectedRow(), 0);
        QTRY_COMPARE(setup.downloadCalls().size(), 4);
        QCOMPARE(PageSetup::selectorOf(setup.downloadCalls().at(3)),
                 QStringLiteral("bestaudio/best"));
        QCOMPARE(setup.downloadCalls().at(3).last(),
                 QStringLiteral("https://other.example.com/elsewhere"));
    }

    // The choices of the page reach the engine: the audio format with its bitrate, the
    // chosen subtitle languages (as listed by the analysis) and what is embedded. A new
    // analysis keeps the choice of a language it offers again.
    void choicesReachTheDownload() {
        // Row 0 of the subtitle list is "Deutsch (de)". Choosing it makes "de" the value of
        // --sub-langs below.
        PageSetup setup;
        setup.form()->setLinkText(QStringLiteral("https://a.example.com/1"));
        await(setup.form()->analyseFirstLink());
        SubtitleListModel *subtitles = setup.form()->subtitles();
        QCOMPARE(subtitles->rowCount(), 2);
        QCOMPARE(subtitles->index(0).data(SubtitleListModel::LabelRole).toString(),
                 QStringLiteral("Deutsch (de)"));
        subtitles->setChosen(0, true);
        setup.form()->setAudioOnly(true);
        DownloadChoices *choices = setup.form()->choices();
        choices->setAudioFormat(QStringLiteral("mp3"));
        choices->setAudioQuality(256);
        choices->setEmbedThumbnail(true);
        // The second analysis offers "de" again, so the choice survives it.
        await(setup.form()->analyseFirstLink());
        await(setup.form()->queueDownloads());
        QTRY_COMPARE(setup.downloadCalls().size(), 1);
        const QStringList call = setup.downloadCalls().first();
        // The ten arguments just before -f are compared as one block, so their order is fixed:
        // audio extraction, format, quality, subtitles, embedding. The quality is the 256 set
        // above with a K added, giving "256K".
        const qsizetype selectorAt = call.indexOf(QStringLiteral("-f"));
        QCOMPARE(call.mid(selectorAt - 10, 10),
                 (QStringList{"--extract-audio", "--audio-format", "mp3", "--audio-quality", "256K",
                              "--write-subs", "--write-auto-subs", "--sub-langs", "de",
                              "--embed-thumbnail"}));
    }

    // A feed of 50 entries analysed with the real engine: the card lists them all chosen;
    // "None" and ten check boxes later, "Download selected" queues those ten, each under its
    // entry's title. (That an entry's job downloads that entry is the downloads test's.)
    void chosenEntriesOfAListAreQueued() {
        // Uses the real engine, served by a release server, against the loopback media server's
        // feed of 50 entries.
        TempHome home;
        ReleaseServer release;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        HomePage page;
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 30000);
        DownloadForm *form = page.downloadForm();
        form->setLinkText(MediaServer::instance().feedUrl(50));
        await(form->analyseFirstLink());
        QCOMPARE(page.statusText(), QStringLiteral("50 entries listed"));
        QVERIFY(form->isPlaylist());
        QCOMPARE(form->mediaTitle(), QStringLiteral("Feed"));
        PlaylistEntryModel *entries = form->entries();
        QCOMPARE(entries->chosenCount(), 50);
        QCOMPARE(entries->index(49).data(PlaylistEntryModel::DurationRole).toString(),
                 QStringLiteral("0:02"));
        entries->chooseNone();
        // Chooses rows 5, 10, …, 45, which is nine rows; row 0 makes ten. Rows count from zero, so
        // row 5 is "Episode 6".
        for (int row = 5; row < 50; row += 5)
            entries->setChosen(row, true);
        entries->setChosen(0, true);
        QCOMPARE(entries->chosenCount(), 10);
        await(form->queueDownloads());
        QCOMPARE(page.statusText(), QStringLiteral("Queued 10 download(s)"));
        // The expected titles are in string order, not numeric order. That is why "Episode 6"
        // sorts after "Episode 46".
        const QStringList chosen{"Episode 1",  "Episode 11", "Episode 16", "Episode 21",
                                 "Episode 26", "Episode 31", "Episode 36", "Episode 41",
                                 "Episode 46", "Episode 6"};
        QStringList titles;
        // A job's title is optional, and a job without one contributes an empty string.
        for (const DownloadJob &job : page.engine()->jobs())
            titles << job.title.value_or(QString());
        titles.sort();
        QCOMPARE(titles, chosen);
    }

    void downloadWhileAnalysingIsRefused() {
        // Set before the setup, so the page's engine runs under it from the start. The analysis is
        // still running when the download is tried.
        ScopedEnv delay("VIDLARK_TEST_ANALYSIS_DELAY", "1");
        PageSetup setup;
        setup.form()->setLinkText(QStringLiteral("https://a.example.com/1"));
        auto analysis = setup.form()->analyseFirstLink();
        const QualityOption option{QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("mp4"),
                                   360, 0};
        await(setup.form()->downloadWithOption(option));
        QCOMPARE(setup.page->statusText(), QStringLiteral("Please wait for analysis to finish"));
        // The refused option still becomes the selected quality.
        QCOMPARE(setup.form()->selectedQuality()->label, QStringLiteral("x"));
        await(std::move(analysis));
        // Even after the analysis finishes, the refused download never reaches the engine.
        QVERIFY(setup.downloadCalls().isEmpty());
    }

    // The first analysis succeeds, so a card is already filled when the second one fails.
    void failedAnalysisKeepsThePreviousMedia() {
        PageSetup setup;
        setup.form()->setLinkText(
            QStringLiteral("https://a.example.com/1 https://b.example.com/2"));
        await(setup.form()->analyseFirstLink());
        // The engine's unsupported-URL message is turned into advice rather than shown raw.
        ScopedEnv error("VIDLARK_TEST_ANALYSIS_ERROR",
                        "ERROR: Unsupported URL: https://a.example.com/1");
        await(setup.form()->analyseFirstLink());
        QCOMPARE(setup.page->statusText(),
                 QStringLiteral(
                     "This link is not directly supported. If it is a private/login page, use "
                     "Menu > Site Login first; otherwise try the direct video/HLS link."));
        // The failed analysis leaves the previous media's title on the card.
        QCOMPARE(setup.form()->mediaTitle(), QStringLiteral("Clip"));
        QVERIFY(!setup.form()->analysing());
    }

    void shortLinkIsExpandedBeforeAnalysis() {
        // Redirects /s to /watch?v=9 and answers every other path with a plain page.
        LoopbackServer shortener([](const HttpRequest &request) {
            if (request.path == "/s")
                return HttpReply::redirect("/watch?v=9");
            return HttpReply::text(200, "the page");
        });
        // Treats the loopback host as a link shortener, so the page follows the redirect before
        // analysing.
        ScopedEnv hosts("VIDLARK_SHORT_LINK_HOSTS", "127.0.0.1");
        PageSetup setup;
        setup.form()->setLinkText(shortener.url(QStringLiteral("/s")));
        await(setup.form()->analyseFirstLink());
        QCOMPARE(setup.statuses, (QStringList{"Detecting link and checking available quality...",
                                              "Short link expanded. Checking quality...",
                                              "2 quality choices ready"}));
        // The engine is given the expanded address, not the short one.
        QCOMPARE(setup.analysedLinks(), QStringList{shortener.url(QStringLiteral("/watch?v=9"))});

        // The same short link pasted again leads to the analysed page: its address is queued.
        setup.form()->setLinkText(shortener.url(QStringLiteral("/s")));
        // The pasted short link leads to the analysed page, so the queued address is the page
        // address the analysis reported.
        await(setup.form()->queueDownloads());
        QTRY_COMPARE(setup.downloadCalls().size(), 1);
        QCOMPARE(setup.downloadCalls().at(0).last(),
                 QStringLiteral("https://page.example.com/watch"));
    }

    void retryAndHistoryActionsReport() {
        // The engine exits 1, so the queued download fails.
        PageSetup setup("exit 1");
        setup.form()->setLinkText(QStringLiteral("https://a.example.com/1"));
        await(setup.form()->queueDownloads());
        // Retrying an unknown job id still reports the retry.
        await(setup.page->queue()->retryJob(QStringLiteral("no such job")));
        QCOMPARE(setup.page->statusText(), QStringLiteral("Retrying download..."));
        // An empty file path still reports the open.
        await(setup.page->history()->openFile(QString()));
        QCOMPARE(setup.page->statusText(), QStringLiteral("Opening with system player"));
        // On this platform, choosing a folder only reports that the picker is unavailable.
        setup.page->settings()->chooseFolder();
        QCOMPARE(setup.page->statusText(),
                 QStringLiteral("Download folder picker is Android only"));
    }

    void historyThatCannotBeWrittenIsReported() {
        TempHome home;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/yt-dlp_linux");
        // A script that does nothing is enough to get past startup.
        placeEngine(home.supportDir(), "#!/bin/sh\n");
        const QString historyFile = home.supportDir() + QStringLiteral("/history.json");
        // Seeds the history with one entry, so there is a row to delete.
        writeFile(historyFile,
                  R"([{"jobId":"1","title":"Clip","thumbnail":"",)"
                  R"("outputFile":"","filesize":0,"completedAt":"2024-05-01T10:00:00Z"}])");
        HomePage page;
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 20000);
        QCOMPARE(page.history()->model()->rowCount(), 1);
        // A folder where history.json belongs: the history cannot be written.
        QVERIFY(QFile::remove(historyFile));
        // A directory now takes the file's place, so the next save cannot write history.json.
        QVERIFY(QDir().mkpath(historyFile));

        // Deleting the row makes the history save. The failure appears in the status text as the
        // exception name plus the path.
        page.history()->deleteRow(0, QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(page.statusText().startsWith(u"FileSystemException"), 20000);
        QVERIFY2(page.statusText().contains(u"history.json"), qPrintable(page.statusText()));
    }

    void endToEndWithTheRealEngine() {
        TempHome home;
        ReleaseServer release;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        HomePage page;
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 30000);
        QVERIFY(page.engineReady());
        EngineTimings timings;
        // A short removal delay lets the finished job leave the queue within the test's wait.
        timings.removalDelay = std::chrono::milliseconds(300);
        page.engine()->setTimings(timings);

        // The link is wrapped in prose and punctuation. The analysis leaves only the bare media
        // address in the box.
        page.downloadForm()->setLinkText(QStringLiteral("Watch this: ") +
                                         MediaServer::instance().plainMp4Url() +
                                         QStringLiteral(" !"));
        await(page.downloadForm()->analyseFirstLink());
        QCOMPARE(page.statusText(), QStringLiteral("1 quality choices ready"));
        QCOMPARE(page.downloadForm()->linkText(), MediaServer::instance().plainMp4Url());

        await(page.downloadForm()->downloadWithOption(
            page.downloadForm()->mediaInfo()->options.first()));
        QCOMPARE(page.statusText(), QStringLiteral("Queued 1 download(s)"));
        // The job list reaches the queue at the end of the event loop's turn.
        QTRY_COMPARE(page.queue()->model()->rowCount(), 1);
        // Waits up to 60000 ms for the real download to finish and be recorded.
        QTRY_VERIFY_WITH_TIMEOUT(page.history()->model()->rowCount() == 1, 60000);
        // The finished job then leaves the queue after the removal delay.
        QTRY_COMPARE(page.queue()->model()->rowCount(), 0);
        const QModelIndex row = page.history()->model()->index(0);
        QCOMPARE(row.data(HistoryListModel::TitleRole).toString(), QStringLiteral("plain"));
        const QString file = row.data(HistoryListModel::OutputFileRole).toString();
        // The size text matches the file's real size, formatted the same way.
        QCOMPARE(row.data(HistoryListModel::SizeTextRole).toString(),
                 formatSize(QFileInfo(file).size()));
        QVERIFY(QFileInfo::exists(file));

        // Deleting the entry also removes the downloaded file from disk.
        await(page.history()->deleteEntry(page.history()->model()->entryAt(0).jobId));
        QCOMPARE(page.statusText(), QStringLiteral("Removed from history"));
        QCOMPARE(page.history()->model()->rowCount(), 0);
        QVERIFY(!QFileInfo::exists(file));
    }
};

// Runs without a GUI application.
QTEST_GUILESS_MAIN(TestDownloadPage)
#include "tst_downloadpage.moc"
