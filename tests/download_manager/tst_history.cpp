#include "download_manager/HistoryStore.h"
#include "download_manager/HistoryWriter.h"
#include "download_manager/JobBoard.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace {

HistoryEntry entry(const QString &jobId, const QString &outputFile = {}) {
    return HistoryEntry{
        jobId,     QStringLiteral("Title ") + jobId,
        QString(), outputFile,
        1,         *Instant::parseIso(QStringLiteral("2024-05-01T14:03:09.512731"))};
}

DownloadJob job(const QString &id, const QString &state = QStringLiteral("running")) {
    return DownloadJob{
        id,          state, QStringLiteral("https://a.com/") + id, QStringLiteral("Preparing..."),
        {},          0.0,   QStringLiteral("Starting engine..."),  std::nullopt,
        std::nullopt};
}

QStringList ids(const JobList &jobs) {
    QStringList list;
    for (const DownloadJob &j : jobs)
        list << j.id;
    return list;
}

} // namespace

// The history file and the job list: the two lists the engine keeps.
class TestHistory : public QObject {
    Q_OBJECT
private slots:
    void overlappingWritesEndWithTheNewestContent() {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/history.json");
        HistoryWriter writer;
        std::vector<QCoro::Task<>> writes;
        for (int i = 0; i < 6; ++i)
            writes.push_back(writer.write(path, QByteArray::number(i).repeated(100000)));
        for (QCoro::Task<> &task : writes)
            await(std::move(task));
        QCOMPARE(readFile(path), QByteArray("5").repeated(100000));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void failedWriteIsReportedToItsCaller() {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/missing/history.json");
        HistoryWriter writer;
        const QString error = failureOf(writer.write(path, "[]"));
        QVERIFY2(error.startsWith(QStringLiteral("FileSystemException: ")), qPrintable(error));
    }

    void storeSavesEveryChangeAndReadsItBack() {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/history.json");
        HistoryStore store;
        store.setFile(file);
        store.load(); // no file yet: nothing to load
        QVERIFY(store.entries().isEmpty());
        await(store.add(entry(QStringLiteral("1"))));
        await(store.add(entry(QStringLiteral("2"))));

        HistoryStore reread;
        reread.setFile(file);
        reread.load();
        QCOMPARE(reread.entries(),
                 (HistoryList{entry(QStringLiteral("2")), entry(QStringLiteral("1"))}));
    }

    void failedSaveKeepsTheListInMemory() {
        QTemporaryDir dir;
        HistoryStore store;
        store.setFile(dir.path()); // a folder where the file should be
        const QString error = failureOf(store.add(entry(QStringLiteral("1"))));
        QVERIFY2(error.startsWith(QStringLiteral("FileSystemException: ")), qPrintable(error));
        QCOMPARE(store.entries().size(), 1);
        QVERIFY(failureOf(store.remove(QStringLiteral("1")))
                    .startsWith(QStringLiteral("FileSystemException: ")));
        QVERIFY(store.entries().isEmpty());
    }

    void removeTakesEveryEntryOfTheJobAndReturnsTheFirst() {
        QTemporaryDir dir;
        HistoryStore store;
        store.setFile(dir.path() + QStringLiteral("/history.json"));
        await(store.add(entry(QStringLiteral("9"), QStringLiteral("/second"))));
        await(store.add(entry(QStringLiteral("8"))));
        await(store.add(entry(QStringLiteral("9"), QStringLiteral("/first"))));
        const std::optional<HistoryEntry> removed = await(store.remove(QStringLiteral("9")));
        QVERIFY(removed);
        QCOMPARE(removed->outputFile, QStringLiteral("/first"));
        QCOMPARE(store.entries(), HistoryList{entry(QStringLiteral("8"))});
        QCOMPARE(await(store.remove(QStringLiteral("nobody"))), std::optional<HistoryEntry>());
    }

    void deletingTheDownloadedFileTouchesOnlyFiles() {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/clip.mp4");
        const QString folder = dir.path() + QStringLiteral("/folder");
        writeFile(file, "x");
        QDir().mkpath(folder);
        HistoryStore::deleteDownloadedFile(entry(QStringLiteral("1"), file));
        HistoryStore::deleteDownloadedFile(entry(QStringLiteral("2"), folder));
        HistoryStore::deleteDownloadedFile(entry(QStringLiteral("3"))); // no file recorded
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(QFileInfo(folder).isDir());
    }

    void boardPutsNewJobsOnTopAndReplacesInPlace() {
        JobBoard board;
        QSignalSpy changed(&board, &JobBoard::changed);
        board.put(job(QStringLiteral("a")));
        board.put(job(QStringLiteral("b")));
        board.put(job(QStringLiteral("c")));
        DownloadJob again = job(QStringLiteral("b"));
        again.status = QStringLiteral("Retrying download...");
        board.put(again);
        QCOMPARE(ids(board.jobs()), (QStringList{"c", "b", "a"}));
        QCOMPARE(board.find(QStringLiteral("b"))->status, QStringLiteral("Retrying download..."));
        QCOMPARE(changed.size(), 4);
    }

    void boardUpdatesOnlyWhatIsGiven() {
        JobBoard board;
        board.put(job(QStringLiteral("a")));
        JobChanges changes;
        changes.progress = 0.5;
        board.update(QStringLiteral("a"), QStringLiteral("[download] 50%"), changes);
        board.update(QStringLiteral("a"), QStringLiteral("Merging formats"));
        QSignalSpy changed(&board, &JobBoard::changed);
        board.update(QStringLiteral("gone"), QStringLiteral("ignored"));
        QCOMPARE(changed.size(), 0);
        DownloadJob expected = job(QStringLiteral("a"));
        expected.progress = 0.5;
        expected.status = QStringLiteral("Merging formats");
        QCOMPARE(board.jobs(), JobList{expected});
    }

    void boardRemovesOnlyCompletedJobsLater() {
        JobBoard board;
        board.put(job(QStringLiteral("done"), QStringLiteral("completed")));
        board.put(job(QStringLiteral("failed"), QStringLiteral("failed")));
        QSignalSpy changed(&board, &JobBoard::changed);
        board.removeCompletedLater(QStringLiteral("failed"), std::chrono::milliseconds(0));
        board.removeCompletedLater(QStringLiteral("done"), std::chrono::milliseconds(0));
        QCOMPARE(board.jobs().size(), 2); // not at once
        QTRY_COMPARE(changed.size(), 2);
        QCOMPARE(ids(board.jobs()), QStringList{"failed"});
    }
};

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
