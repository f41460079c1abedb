/*
 * Tests the download manager's record types: history entries and their JSON form, the Instant time
 * type and its ISO texts, the whole-history encoder and decoder with their failure messages, and
 * download jobs with their state names. Most tests build a value, turn it into JSON or text and
 * compare the exact output, so key order, escaping and number formats are pinned down. Data-driven
 * cases pair an _data method that fills named columns with the method of the same name that reads
 * each row through QFETCH.
 */
#include "base/Failure.h"
#include "download_manager/Records.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThread>

// Registers JobState with Qt's meta-type system so it can serve as a QTest data column in
// jobStatesKeepTheirTextsInJson_data.
Q_DECLARE_METATYPE(JobState)

class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void historyEntryJsonIsOrderedCompactAndUnescaped() {
        // The empty thumbnail must still be written, as an empty string, not dropped or turned
        // into null.
        const HistoryEntry entry{QStringLiteral("17"),
                                 QStringLiteral("Café \"live\" \\ ü\n"),
                                 QString(),
                                 QStringLiteral("/d/a.mp4"),
                                 1234,
                                 *Instant::parseIso(QStringLiteral("2024-05-01T14:03:09.512"))};
        QCOMPARE(entry.toJson(),
                 QByteArray("{\"jobId\":\"17\",\"title\":\"Caf\xc3\xa9 \\\"live\\\" \\\\ "
                            "\xc3\xbc\\n\",\"thumbnail\":\"\",\"outputFile\":\"/d/a.mp4\","
                            "\"filesize\":1234,\"completedAt\":\"2024-05-01T14:03:09.512\"}"));
    }

    // Each row pairs an input parseIso accepts with the text toIsoString writes back for it.
    void instantIsoForms_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("written");
        QTest::addRow("milliseconds") << QStringLiteral("2024-05-01T14:03:09.512")
                                      << QStringLiteral("2024-05-01T14:03:09.512");
        // All six fractional digits survive the round trip, so Instant keeps microseconds.
        QTest::addRow("microseconds") << QStringLiteral("2024-05-01T14:03:09.512731")
                                      << QStringLiteral("2024-05-01T14:03:09.512731");
        // A missing fraction is padded to three digits: milliseconds are the shortest fraction
        // written.
        QTest::addRow("no fraction")
            << QStringLiteral("2024-05-01T14:03:09") << QStringLiteral("2024-05-01T14:03:09.000");
        // A one-digit fraction ".5" comes back as ".500", and the trailing Z is kept as the UTC
        // marker.
        QTest::addRow("utc") << QStringLiteral("2024-05-01T14:03:09.5Z")
                             << QStringLiteral("2024-05-01T14:03:09.500Z");
        // An offset is folded into UTC: 16:03 at +02:00 becomes 14:03Z, and the single microsecond
        // stays.
        QTest::addRow("offset to utc") << QStringLiteral("2024-05-01T16:03:09.000001+02:00")
                                       << QStringLiteral("2024-05-01T14:03:09.000001Z");
        // A space between date and time is accepted, while the written form always uses T.
        QTest::addRow("space separator") << QStringLiteral("2024-05-01 14:03:09.250")
                                         << QStringLiteral("2024-05-01T14:03:09.250");
    }
    void instantIsoForms() {
        QFETCH(QString, input);
        QFETCH(QString, written);
        // An input that does not parse fails QVERIFY before the dereference on the next line.
        const auto parsed = Instant::parseIso(input);
        QVERIFY(parsed);
        QCOMPARE(parsed->toIsoString(), written);
    }

    // Local times go through the system's zone, summer time included, both ways. Each thread
    // reads the zone once, so the zone is set before a new thread first uses one.
    void localTimesFollowTheZonesSummerTime() {
        // Without the zone's data file the zone cannot be resolved and the expected offsets would
        // not hold, so the test is skipped.
        if (!QFileInfo::exists(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin")))
            QSKIP("no zone data");
        // Saved so it can be put back afterwards, including the case where TZ was unset, which
        // gives a null QByteArray.
        const QByteArray before = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        QList<std::pair<QString, QString>> seen; // written back, in UTC
        // Parsing runs on a fresh thread because of the per-thread zone read: the main thread may
        // have read its zone before TZ was changed here.
        QThread *thread = QThread::create([&seen] {
            for (const char *text : {"2024-07-01T12:00:00.000", "2024-01-15T12:00:00.000"}) {
                const auto parsed = Instant::parseIso(QString::fromLatin1(text));
                // Re-wrapping the parsed microsecond count with the flag set to true makes
                // toIsoString write it in UTC with a Z, which exposes the offset applied while
                // parsing.
                const Instant utc{parsed ? parsed->microsSinceEpoch : 0, true};
                // A failed parse gives an empty string and the epoch, so the comparison below
                // fails with visible values instead of crashing.
                seen.append({parsed ? parsed->toIsoString() : QString(), utc.toIsoString()});
            }
        });
        thread->start();
        // Waiting before delete is needed because a running QThread must not be destroyed, and it
        // keeps the thread from seeing the restored TZ.
        thread->wait();
        delete thread;
        if (before.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", before);
        // July is summer time in that zone (UTC+2), so local noon is 10:00Z; January is winter
        // time (UTC+1), so it is 11:00Z. The local text itself comes back unchanged, without a Z.
        QCOMPARE(seen, (QList<std::pair<QString, QString>>{
                           {"2024-07-01T12:00:00.000", "2024-07-01T10:00:00.000Z"},
                           {"2024-01-15T12:00:00.000", "2024-01-15T11:00:00.000Z"}}));
    }

    // fromJson accepts snake_case keys, a numeric job id, a filesize written as a floating number
    // and missing fields, and fills defaults for the rest.
    void fromJsonFallbacks() {
        // Taken before parsing, so a defaulted completion time can be checked to be no earlier
        // than this.
        const auto before = Instant::now().microsSinceEpoch;
        const QJsonObject snake =
            QJsonDocument::fromJson(
                R"({"job_id":5,"output_file":"/x.mp4","completed_at":"2023-01-02T03:04:05.006","filesize":1234.0})")
                .object();
        const HistoryEntry entry = HistoryEntry::fromJson(snake);
        // The number 5 is read into the string id "5".
        QCOMPARE(entry.jobId, QStringLiteral("5"));
        QCOMPARE(entry.title, QStringLiteral("Untitled"));
        QCOMPARE(entry.outputFile, QStringLiteral("/x.mp4"));
        // 1234.0 in the JSON is accepted as the integer 1234.
        QCOMPARE(entry.filesize, 1234);
        QCOMPARE(entry.completedAt.toIsoString(), QStringLiteral("2023-01-02T03:04:05.006"));
        // Written back with camel-case keys.
        QVERIFY(entry.toJson().contains("\"jobId\":\"5\""));
        QVERIFY(entry.toJson().contains("\"outputFile\":\"/x.mp4\""));

        // A null title and an unparsable time both fall back: the title to "Untitled", the time to
        // the moment of loading.
        const HistoryEntry undated = HistoryEntry::fromJson(
            QJsonDocument::fromJson(R"({"title":null,"completedAt":"yesterday"})").object());
        QCOMPARE(undated.title, QStringLiteral("Untitled"));
        QVERIFY(undated.completedAt.microsSinceEpoch >= before);
    }

    // Numbers that do not fit are read as unknown, never written back wrapped around.
    void outOfRangeNumbers_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("filesize");
        QTest::addColumn<bool>("dated");
        // 1e20 is beyond qint64's maximum of about 9.22e18, so the size is read as 0 and not as a
        // wrapped value.
        QTest::addRow("huge size") << QByteArray(R"({"filesize":1e20})") << qint64(0) << false;
        QTest::addRow("huge negative size")
            << QByteArray(R"({"filesize":-1e20})") << qint64(0) << false;
        // 9e18 still fits below that maximum and is kept exactly; qint64(9e18) converts the same
        // double on this side.
        QTest::addRow("largest size")
            << QByteArray(R"({"filesize":9e18})") << qint64(9e18) << false;
        // Year 300000 is outside the range Instant accepts, so the entry is undated and takes the
        // loading time.
        QTest::addRow("far future")
            << QByteArray(R"({"completedAt":"+300000-01-01T00:00:00"})") << qint64(0) << false;
        QTest::addRow("far past") << QByteArray(R"({"completedAt":"-300000-01-01T00:00:00Z"})")
                                  << qint64(0) << false;
        // Year -1000 is inside the range, so it is read as a real date long before now.
        QTest::addRow("year -1000")
            << QByteArray(R"({"completedAt":"-001000-01-01T00:00:00Z"})") << qint64(0) << true;
    }
    void outOfRangeNumbers() {
        QFETCH(QByteArray, json);
        QFETCH(qint64, filesize);
        QFETCH(bool, dated);
        const auto before = Instant::now().microsSinceEpoch;
        const HistoryEntry entry = HistoryEntry::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(entry.filesize, filesize);
        // An undated entry is stamped with the current time, at or after before; a dated one from
        // the past is earlier.
        QCOMPARE(entry.completedAt.microsSinceEpoch < before, dated); // else the time of loading
        // Writing the entry out and reading it back must give the same size, so a 0 written for an
        // unknown size stays 0.
        QCOMPARE(HistoryEntry::fromJson(QJsonDocument::fromJson(entry.toJson()).object()).filesize,
                 filesize);
    }

    // The list order survives encodeHistory then decodeHistory, along with the first entry's six
    // fractional digits and false flag; the second entry covers an empty thumbnail, empty output
    // path, zero size and the true flag.
    void roundTripKeepsOrderAndMicroseconds() {
        HistoryList list{
            HistoryEntry{QStringLiteral("2"), QStringLiteral("B"), QStringLiteral("http://t/b.jpg"),
                         QStringLiteral("/b.mp4"), 20, Instant{1714572189512731, false}},
            HistoryEntry{QStringLiteral("1"), QStringLiteral("A"), QString(), QString(), 0,
                         Instant{1714572189000000, true}},
        };
        QCOMPARE(decodeHistory(encodeHistory(list)), list);
    }

    // Each row gives content decodeHistory must reject with a Failure whose text contains the
    // given word.
    void badHistoryContent_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("mentions");
        // An empty file is rejected as invalid JSON, not read as an empty history.
        QTest::addRow("empty file") << QByteArray() << QStringLiteral("not valid JSON");
        QTest::addRow("not json") << QByteArray("[{") << QStringLiteral("not valid JSON");
        QTest::addRow("not an array") << QByteArray("{}") << QStringLiteral("array");
        QTest::addRow("element not object") << QByteArray("[1]") << QStringLiteral("not an object");
        // In the whole-file decoder a filesize given as a string is an error that names the field.
        QTest::addRow("string filesize")
            << QByteArray(R"([{"jobId":"1","filesize":"12"}])") << QStringLiteral("filesize");
    }
    void badHistoryContent() {
        QFETCH(QByteArray, content);
        QFETCH(QString, mentions);
        // If decodeHistory returns instead of throwing, QFAIL ends the test; an exception that is
        // not a Failure propagates out of the test.
        try {
            decodeHistory(content);
            QFAIL("bad content was accepted");
        } catch (const Failure &failure) {
            // The failure's text is shown when it lacks the expected word.
            QVERIFY2(failure.text().contains(mentions), qPrintable(failure.text()));
        }
    }

    // withChanges given a new status and an empty second argument replaces only the status;
    // progress and state keep their values.
    void withChangesKeepsWhatIsNotGiven() {
        // The fields go in the order id, state, url, title, thumbnail, progress, status, output
        // file and error, matching the key order of the JSON below.
        const DownloadJob job{QStringLiteral("1"), JobState::Running,
                              QStringLiteral("u"), QStringLiteral("Preparing..."),
                              QString(),           0.4,
                              QStringLiteral("s"), std::nullopt,
                              std::nullopt};
        const DownloadJob changed = job.withChanges(QStringLiteral("new"), {});
        QCOMPARE(changed.status, QStringLiteral("new"));
        QCOMPARE(changed.progress, 0.4);
        QCOMPARE(changed.state, job.state);
        // The job's JSON keeps field order, writes the empty thumbnail as "", progress as 0.4 and
        // both absent optionals as null.
        QCOMPARE(
            job.toJson(),
            QByteArray(
                R"({"id":"1","state":"running","url":"u","title":"Preparing...",)"
                R"("thumbnail":"","progress":0.4,"status":"s","outputFile":null,"error":null})"));
    }

    // Each row pairs a state with the lower-case name it must have in the job's JSON.
    void jobStatesKeepTheirTextsInJson_data() {
        QTest::addColumn<JobState>("state");
        QTest::addColumn<QByteArray>("json");
        QTest::addRow("running") << JobState::Running << QByteArray(R"("state":"running")");
        QTest::addRow("completed") << JobState::Completed << QByteArray(R"("state":"completed")");
        QTest::addRow("failed") << JobState::Failed << QByteArray(R"("state":"failed")");
        QTest::addRow("waiting") << JobState::Waiting << QByteArray(R"("state":"waiting")");
        QTest::addRow("paused") << JobState::Paused << QByteArray(R"("state":"paused")");
        QTest::addRow("cancelling")
            << JobState::Cancelling << QByteArray(R"("state":"cancelling")");
        QTest::addRow("cancelled") << JobState::Cancelled << QByteArray(R"("state":"cancelled")");
    }
    void jobStatesKeepTheirTextsInJson() {
        QFETCH(JobState, state);
        QFETCH(QByteArray, json);
        // A default job is enough, since only its state is under test.
        DownloadJob job;
        job.state = state;
        // The whole JSON is shown when the state text is missing from it.
        QVERIFY2(job.toJson().contains(json), job.toJson().constData());
        // The queue file reads back the state it wrote.
        QCOMPARE(jobStateFromText(jobStateText(state)), std::optional<JobState>(state));
    }
};

// Runs the test class without creating a GUI application object.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
