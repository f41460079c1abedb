/*
 * Tests for the on-disk history file (its writer and the store built on it) and for the in-memory
 * job board. Each slot works in its own temporary folder. The coroutine tasks returned by writes,
 * adds and removals are driven to the end with await, and failureOf turns a failing task into the
 * text of its failure, which begins with the failure's kind. The helpers in the anonymous
 * namespace build entries and jobs from an id alone, so the same call gives the same value and can
 * serve as the expected value in a comparison.
 */
#include "base/Failure.h"
#include "download_manager/HistoryStore.h"
#include "download_manager/HistoryWriter.h"
#include "download_manager/JobBoard.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <unistd.h>

#include <vector>

namespace {

// The title is built from the id and the timestamp is a fixed, valid string, so the dereferenced
// parse always holds a value and two calls with the same arguments compare equal.
HistoryEntry entry(const QString &jobId, const QString &outputFile = {}) {
    return HistoryEntry{
        jobId,     QStringLiteral("Title ") + jobId,
        QString(), outputFile,
        1,         *Instant::parseIso(QStringLiteral("2024-05-01T14:03:09.512731"))};
}

// Fields not set here keep their defaults, so a test can build its expected job with this same
// helper and change only the fields it cares about.
DownloadJob job(const QString &id, JobState state = JobState::Running) {
    return DownloadJob{.id = id,
                       .state = state,
                       .url = QStringLiteral("https://a.com/") + id,
                       .status = QStringLiteral("Starting engine...")};
}

// Collecting the ids in board order lets the tests check order as a plain string list.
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
    // All six writes are started before any is awaited, each 100000 copies of its own digit. Only
    // the last one submitted may remain, so the file must hold 100000 '5's. Exactly one file,
    // hidden ones included, may stay in the folder.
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

    // The "missing" folder is never created, so the write cannot open its file and must fail with
    // a FileSystemException.
    void failedWriteIsReportedToItsCaller() {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/missing/history.json");
        HistoryWriter writer;
        const QString error = failureOf(writer.write(path, "[]"));
        QVERIFY2(error.startsWith(QStringLiteral("FileSystemException: ")), qPrintable(error));
    }

    // Writes that end at once (a failing one, then one finishing while nobody waits yet) each
    // report their own batch's outcome, and every caller is resumed exactly once.
    void writesFinishingBackToBackReportTheirOwnOutcome() {
        QTemporaryDir dir;
        const QString good = dir.path() + QStringLiteral("/history.json");
        const QString bad = dir.path() + QStringLiteral("/missing/history.json");
        HistoryWriter writer;
        // Three rounds show that a batch mixing a failure with successes leaves the writer able to
        // report later writes correctly.
        for (int round = 0; round < 3; ++round) {
            QCoro::Task<> failing = writer.write(bad, "[1]");
            QCoro::Task<> first = writer.write(good, "[2]");
            QCoro::Task<> second = writer.write(good, "[3]");
            // Let every write finish before anyone waits.
            QTRY_COMPARE(readFile(good), QByteArray("[3]"));
            // A zero wait runs pending events, so the completions arrive before any task is
            // awaited.
            QTest::qWait(0);
            // The later task is awaited first, so each task must resume on its own and not in
            // submit order.
            await(std::move(second));
            await(std::move(first));
            QVERIFY(
                failureOf(std::move(failing)).startsWith(QStringLiteral("FileSystemException")));
            // After a failed batch, a new failing write must still report its own failure, and the
            // good write after it must still land.
            QVERIFY(failureOf(writer.write(bad, "[4]"))
                        .startsWith(QStringLiteral("FileSystemException")));
            await(writer.write(good, "[5]"));
            QCOMPARE(readFile(good), QByteArray("[5]"));
        }
    }

    void historyFileIsOwnerOnly() {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/history.json");
        writeFile(path, "[]");
        // The file starts with extra group and other read bits, so the check below proves the
        // write removes them.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadOther | QFileDevice::ReadGroup);
        // An empty string from writeWhole means the write succeeded.
        QVERIFY(HistoryWriter::writeWhole(path, "[1]").isEmpty());
        // Only the owner may read or write it (the user bits mirror the owner bits).
        QCOMPARE(QFile::permissions(path) & 0x0FFF, QFileDevice::ReadUser | QFileDevice::WriteUser);
    }

    // A full disk: the write fails, says why, and the old history stays whole.
    void fullDiskKeepsTheOldFileAndFails_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("room"); // left free on the disk
        // Smaller than the file buffer, so the error shows only when the buffer is flushed.
        QTest::addRow("within the buffer, no room") << 10000 << 0;
        // Larger than the room left: the write stops short without an error of its own.
        QTest::addRow("past the room left") << 300000 << 65536;
    }
    void fullDiskKeepsTheOldFileAndFails() {
        QFETCH(int, size);
        QFETCH(int, room);
        // Mounting a file system is allowed only for the effective root user, so other runs skip
        // this test.
        if (geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        QTemporaryDir dir;
        const QByteArray mountPoint = QFile::encodeName(dir.path());
        // A 256k tmpfs is mounted over the temporary folder, so the disk can be filled quickly
        // without touching the real one.
        if (mount("vidlark-test", mountPoint.constData(), "tmpfs", 0, "size=256k") != 0)
            QSKIP("cannot mount a tmpfs here");
        // The guard unmounts on every exit, including a failed QVERIFY that returns early.
        const auto unmount = qScopeGuard([&] { umount(mountPoint.constData()); });
        const QString path = dir.path() + QStringLiteral("/history.json");
        const QByteArray old = QByteArray("[\"old\"]");
        writeFile(path, old);
        {
            QFile filler(dir.path() + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            // Unbuffered 4096-byte writes go on until one comes back short, which means the tmpfs
            // is full.
            while (filler.write(QByteArray(4096, 'x')) == 4096) {
            }
            // Shrinking the filler frees exactly "room" bytes. With room 65536 and a 300000-byte
            // content, the write cannot fit.
            QVERIFY(filler.resize(filler.size() - room));
        }
        const QByteArray content(size, ' ');
        // The synchronous path reports the system's error text followed by the path, while the old
        // file stays as it was.
        const QString error = HistoryWriter::writeWhole(path, content);
        QVERIFY2(error.startsWith(QStringLiteral("No space left on device, path = '")),
                 qPrintable(error));
        QCOMPARE(readFile(path), old);

        HistoryWriter writer;
        // The coroutine writer reports the same failure in exception form.
        const QString failure = failureOf(writer.write(path, content));
        QVERIFY2(failure.startsWith(QStringLiteral("FileSystemException: ")), qPrintable(failure));
        QCOMPARE(readFile(path), old);
        // Only the filler and the untouched history remain, so a failed write leaves no partial or
        // temporary file behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"filler", "history.json"}));
    }

    void storeSavesEveryChangeAndReadsItBack() {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/history.json");
        HistoryStore store;
        store.setFile(file);
        // With no file yet, load succeeds and the list stays empty.
        await(store.load()); // no file yet: nothing to load
        QVERIFY(store.entries().isEmpty());
        await(store.add(entry(QStringLiteral("1"))));
        await(store.add(entry(QStringLiteral("2"))));

        HistoryStore reread;
        reread.setFile(file);
        await(reread.load());
        // A second store reads the file back newest first: entry 2, then entry 1.
        QCOMPARE(reread.entries(),
                 (HistoryList{entry(QStringLiteral("2")), entry(QStringLiteral("1"))}));
    }

    void failedSaveKeepsTheListInMemory() {
        QTemporaryDir dir;
        HistoryStore store;
        store.setFile(dir.path() + QStringLiteral("/missing/history.json"));
        await(store.load());
        // The save fails, but the entry stays in memory.
        const QString error = failureOf(store.add(entry(QStringLiteral("1"))));
        QVERIFY2(error.startsWith(QStringLiteral("FileSystemException: ")), qPrintable(error));
        QCOMPARE(store.entries().size(), 1);
        // A removal also changes the list in memory although its save fails.
        QVERIFY(failureOf(store.remove(QStringLiteral("1")))
                    .startsWith(QStringLiteral("FileSystemException: ")));
        QVERIFY(store.entries().isEmpty());
    }

    // A file that did not load is never written: not by an added entry, not by a removal.
    void brokenFileIsNeverOverwritten() {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/history.json");
        writeFile(file, "[{broken");
        HistoryStore store;
        store.setFile(file);
        // Load throws Failure on malformed JSON. From then on, an add fails with a FormatException
        // and a removal fails too, and the file stays byte for byte the same.
        QVERIFY_THROWS_EXCEPTION(Failure, await(store.load()));
        const QString error = failureOf(store.add(entry(QStringLiteral("1"))));
        QVERIFY2(error.startsWith(QStringLiteral("FormatException")), qPrintable(error));
        QVERIFY(!failureOf(store.remove(QStringLiteral("1"))).isEmpty());
        QCOMPARE(readFile(file), QByteArray("[{broken"));

        // After a good load, the store writes again.
        writeFile(file, "[]");
        await(store.load());
        await(store.add(entry(QStringLiteral("2"))));
        QVERIFY(readFile(file).contains("\"2\""));
    }

    void removeTakesEveryEntryOfTheJobAndReturnsTheFirst() {
        QTemporaryDir dir;
        HistoryStore store;
        store.setFile(dir.path() + QStringLiteral("/history.json"));
        await(store.load());
        // Adds go on top, so the list reads 9 "/first", then 8, then 9 "/second". The removal
        // returns the first of these and drops both entries of job 9.
        await(store.add(entry(QStringLiteral("9"), QStringLiteral("/second"))));
        await(store.add(entry(QStringLiteral("8"))));
        await(store.add(entry(QStringLiteral("9"), QStringLiteral("/first"))));
        const std::optional<HistoryEntry> removed = await(store.remove(QStringLiteral("9")));
        QVERIFY(removed);
        QCOMPARE(removed->outputFile, QStringLiteral("/first"));
        QCOMPARE(store.entries(), HistoryList{entry(QStringLiteral("8"))});
        // An id with no entries gives an empty optional.
        QCOMPARE(await(store.remove(QStringLiteral("nobody"))), std::optional<HistoryEntry>());
    }

    void deletingTheDownloadedFile_data() {
        QTest::addColumn<QString>("recorded"); // relative to the temporary folder
        QTest::addColumn<bool>("listedElsewhere");
        QTest::addColumn<bool>("deleted");
        QTest::addRow("file in the downloads folder") << "downloads/clip.mp4" << false << true;
        QTest::addRow("file another entry lists") << "downloads/clip.mp4" << true << false;
        QTest::addRow("folder") << "downloads/folder" << false << false;
        QTest::addRow("sibling folder") << "downloads-x/clip.mp4" << false << false;
        QTest::addRow("climbing out") << "downloads/../outside.mp4" << false << false;
        QTest::addRow("nothing recorded") << "" << false << false;
    }
    void deletingTheDownloadedFile() {
        QFETCH(QString, recorded);
        QFETCH(bool, listedElsewhere);
        QFETCH(bool, deleted);
        QTemporaryDir dir;
        const QString downloads = dir.path() + QStringLiteral("/downloads");
        QDir().mkpath(downloads + QStringLiteral("/folder"));
        QDir().mkpath(dir.path() + QStringLiteral("/downloads-x"));
        for (const char *name : {"/downloads/clip.mp4", "/downloads-x/clip.mp4", "/outside.mp4"})
            writeFile(dir.path() + QString::fromUtf8(name), "x");
        // A row with nothing recorded gives an empty path, so the entry names no file.
        const QString path = recorded.isEmpty() ? QString() : dir.path() + u'/' + recorded;

        HistoryStore store;
        store.setFile(dir.path() + QStringLiteral("/history.json"));
        await(store.load());
        // The path runs through "folder/.." and so names the same clip. Because another entry
        // still lists it, the clip must stay.
        if (listedElsewhere) // the same file under another spelling
            await(store.add(
                entry(QStringLiteral("2"), downloads + QStringLiteral("/folder/../clip.mp4"))));
        store.deleteDownloadedFile(entry(QStringLiteral("1"), path), downloads);
        // An empty path counts as nothing deleted, which matches the "nothing recorded" row.
        QCOMPARE(!path.isEmpty() && !QFileInfo::exists(path), deleted);
        // Whatever the row, the folder, the sibling folder's file and the file outside must all
        // survive.
        QVERIFY(QFileInfo(downloads + QStringLiteral("/folder")).isDir());
        QVERIFY(QFileInfo::exists(dir.path() + QStringLiteral("/downloads-x/clip.mp4")));
        QVERIFY(QFileInfo::exists(dir.path() + QStringLiteral("/outside.mp4")));
    }

    // Two download folders: the built-in one and one the user chose. Each entry deletes only
    // inside the folder it was downloaded into; an entry that names none belongs to the built-in
    // one, however the chosen folder lies.
    void deleteStaysInsideTheEntrysOwnFolder_data() {
        QTest::addColumn<QString>("folder");   // the entry's folder, relative; "-" for none
        QTest::addColumn<QString>("recorded"); // the entry's file, relative
        QTest::addColumn<bool>("deleted");
        QTest::addRow("no folder, file in the built-in one") << "-"
                                                             << "downloads/a.mp4" << true;
        QTest::addRow("no folder, file in the chosen one") << "-"
                                                           << "chosen/b.mp4" << false;
        QTest::addRow("chosen folder, file in it") << "chosen"
                                                   << "chosen/b.mp4" << true;
        QTest::addRow("chosen folder, file in the built-in one") << "chosen"
                                                                 << "downloads/a.mp4" << false;
        QTest::addRow("chosen folder, climbing out of it") << "chosen"
                                                           << "chosen/../downloads/a.mp4" << false;
        QTest::addRow("chosen folder, link in it to a file outside") << "chosen"
                                                                     << "chosen/link.mp4" << false;
        QTest::addRow("chosen folder spelled with a climb") << "chosen/../chosen"
                                                            << "chosen/b.mp4" << true;
        QTest::addRow("folder spelled as a climb to the top") << "chosen/../../../../../../.."
                                                              << "outside.mp4" << false;
        QTest::addRow("chosen folder's sibling with the same start") << "chosen"
                                                                     << "chosen-x/c.mp4" << false;
    }
    void deleteStaysInsideTheEntrysOwnFolder() {
        QFETCH(QString, folder);
        QFETCH(QString, recorded);
        QFETCH(bool, deleted);
        QTemporaryDir dir;
        for (const char *name : {"downloads", "chosen", "chosen-x"})
            QDir().mkpath(dir.filePath(QString::fromUtf8(name)));
        for (const char *name :
             {"downloads/a.mp4", "chosen/b.mp4", "chosen-x/c.mp4", "outside.mp4"})
            writeFile(dir.filePath(QString::fromUtf8(name)), "x");
        // chosen/link.mp4 is a symbolic link to outside.mp4, which lies outside every download
        // folder.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside.mp4")),
                            dir.filePath(QStringLiteral("chosen/link.mp4"))));
        const QStringList all{"downloads/a.mp4", "chosen/b.mp4", "chosen-x/c.mp4", "outside.mp4"};

        // Only the file the entry names may go, and only when it is inside the entry's folder.
        const QString target = QFileInfo(dir.path() + u'/' + recorded).canonicalFilePath();
        HistoryStore store;
        store.setFile(dir.filePath(QStringLiteral("history.json")));
        await(store.load());
        HistoryEntry removed = entry(QStringLiteral("1"), dir.path() + u'/' + recorded);
        if (folder != u"-")
            removed.folder = dir.path() + u'/' + folder;
        // The built-in downloads folder is passed in; it applies when the entry names no folder of
        // its own.
        store.deleteDownloadedFile(removed, dir.filePath(QStringLiteral("downloads")));

        for (const QString &name : all) {
            // At most one file may go: the one matching the target, and only in rows that expect a
            // deletion.
            const bool gone = deleted && dir.filePath(name) == target;
            QVERIFY2(QFileInfo::exists(dir.filePath(name)) == !gone, qPrintable(name));
        }
        // A link is never followed to delete what it points at.
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("outside.mp4"))));
    }

    // Entries written before a folder could be chosen have no "folder"; newer ones keep theirs.
    void entryFolderRoundTripsAndMayBeMissing() {
        HistoryEntry chosen = entry(QStringLiteral("1"), QStringLiteral("/media/v/a.mp4"));
        chosen.folder = QStringLiteral("/media/v");
        const HistoryEntry old = entry(QStringLiteral("2"), QStringLiteral("/d/b.mp4"));
        // An entry without a folder writes no "folder" key. The round trip must still give back
        // both entries unchanged.
        QVERIFY(!old.toJson().contains("folder"));
        QCOMPARE(decodeHistory(encodeHistory({chosen, old})), (HistoryList{chosen, old}));
    }

    void boardPutsNewJobsOnTopAndReplacesInPlace() {
        JobBoard board;
        QSignalSpy changed(&board, &JobBoard::changed);
        // A new id goes on top, so after a, b and c the order is c, b, a.
        board.put(job(QStringLiteral("a")));
        board.put(job(QStringLiteral("b")));
        board.put(job(QStringLiteral("c")));
        DownloadJob again = job(QStringLiteral("b"));
        again.status = QStringLiteral("Retrying download...");
        // Putting an existing id replaces the job where it stands: b keeps its middle place and
        // takes the new status.
        board.put(again);
        QCOMPARE(ids(board.jobs()), (QStringList{"c", "b", "a"}));
        QCOMPARE(board.find(QStringLiteral("b"))->status, QStringLiteral("Retrying download..."));
        // Each of the four puts, the replacement included, emits changed once.
        QCOMPARE(changed.size(), 4);
    }

    void boardUpdatesOnlyWhatIsGiven() {
        JobBoard board;
        board.put(job(QStringLiteral("a")));
        JobChanges changes;
        changes.progress = 0.5;
        // Only the fields set in changes apply; here that is progress 0.5 beside the status line.
        board.update(QStringLiteral("a"), QStringLiteral("[download] 50%"), changes);
        // Without changes, only the status is replaced and progress stays 0.5.
        board.update(QStringLiteral("a"), QStringLiteral("Merging formats"));
        // The spy starts after the two real updates, so it counts only the update for an unknown
        // id, which must emit nothing.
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
        board.put(job(QStringLiteral("done"), JobState::Completed));
        board.put(job(QStringLiteral("failed"), JobState::Failed));
        QSignalSpy changed(&board, &JobBoard::changed);
        // With a zero delay, removal still happens later and not during the call.
        board.removeCompletedLater(QStringLiteral("failed"), std::chrono::milliseconds(0));
        board.removeCompletedLater(QStringLiteral("done"), std::chrono::milliseconds(0));
        QCOMPARE(board.jobs().size(), 2); // not at once
        // The test waits until two changes have been counted. After that, only the completed job
        // has gone and the failed one remains.
        QTRY_COMPARE(changed.size(), 2);
        QCOMPARE(ids(board.jobs()), QStringList{"failed"});
    }
};

// The test runs on a core application without a GUI; its event loop drives the coroutine writes
// and the delayed removals.
QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
