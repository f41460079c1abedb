// The engine's output lines of one download attempt, as the job's row and result read them.
#include "download_manager/AttemptOutput.h"
#include "download_manager/Records.h"

#include <QTest>

// Each row reads a single line with a fresh AttemptOutput and checks both what that line yields
// and what the output has gathered from it.
class TestAttemptOutput : public QObject {
    Q_OBJECT
private slots:
    void outputLines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("isOutput");
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("progress"); // -1: none
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("thumbnail");
        QTest::addColumn<QString>("file");
        // The title a job shows until a title line is read; rows without a title line expect it.
        const QString preparing = DownloadJob::preparingTitle;
        const QString typical =
            QStringLiteral("[download]  45.3% of  120.00MiB at  2.50MiB/s ETA 00:27");
        // Progress lines keep the whole line as status and give their percentage as a fraction:
        // "45.3%" gives 0.453.
        QTest::addRow("typical progress") << typical << true << typical << 0.453 << preparing << ""
                                          << "";
        // Colour escape codes and trailing spaces are removed from the status, and 100% gives 1.0.
        QTest::addRow("coloured progress")
            << QStringLiteral("\x1b[0;94m[download]\x1b[0m 100% of 120.00MiB  ") << true
            << QStringLiteral("[download] 100% of 120.00MiB") << 1.0 << preparing << ""
            << "";
        // Percentages above 100 are clamped, so 250% gives 1.0.
        QTest::addRow("clamped") << "[download] 250% weird" << true << "[download] 250% weird"
                                 << 1.0 << preparing << ""
                                 << "";
        // An unprefixed line starting with a percentage counts as progress and does not set the
        // title.
        QTest::addRow("title starting with a percentage")
            << "100% Real Title" << true << "100% Real Title" << 1.0 << preparing << ""
            << "";
        // Only the number just before "%" is read: "v1.2.3%" gives 2.3%, i.e. 0.023.
        QTest::addRow("dotted digits")
            << "v1.2.3% x" << true << "v1.2.3% x" << 0.023 << preparing << ""
            << "";
        // Engine lines without a percentage still become the status but give no progress.
        QTest::addRow("destination")
            << "[download] Destination: /d/clip.mp4" << true
            << "[download] Destination: /d/clip.mp4" << -1.0 << preparing << ""
            << "";
        QTest::addRow("merging") << "[Merger] Merging formats into x" << true
                                 << "[Merger] Merging formats into x" << -1.0 << preparing << ""
                                 << "";
        // Prefixed lines give no status; the file prefix sets the file path to the text after it.
        QTest::addRow("file path") << "VIDLARK_FILE:/downloads/.parts/j/clip.mp4" << true
                                   << QString() << -1.0 << preparing << ""
                                   << "/downloads/.parts/j/clip.mp4";
        // A path without the prefix is ignored.
        QTest::addRow("bare path")
            << "/downloads/clip.mp4" << true << QString() << -1.0 << preparing << ""
            << "";
        QTest::addRow("thumbnail") << "VIDLARK_THUMBNAIL:https://img.example/t.jpg" << true
                                   << QString() << -1.0 << preparing << "https://img.example/t.jpg"
                                   << "";
        // The value NA leaves the thumbnail empty.
        QTest::addRow("no thumbnail")
            << "VIDLARK_THUMBNAIL:NA" << true << QString() << -1.0 << preparing << ""
            << "";
        QTest::addRow("bare address")
            << "https://img.example/t.jpg" << true << QString() << -1.0 << preparing << ""
            << "";
        QTest::addRow("title") << "VIDLARK_TITLE:A fine title" << true << QString() << -1.0
                               << "A fine title"
                               << ""
                               << "";
        QTest::addRow("title with a percentage")
            << "VIDLARK_TITLE:100% Real Title" << true << QString() << -1.0 << "100% Real Title"
            << ""
            << "";
        // Warnings, other engine lines and bare text count as output but change nothing shown.
        QTest::addRow("warning")
            << "WARNING: [generic] Falling back on generic information extractor" << true
            << QString() << -1.0 << preparing << ""
            << "";
        QTest::addRow("bare line") << "A fine title" << true << QString() << -1.0 << preparing << ""
                                   << "";
        QTest::addRow("other engine line")
            << "[info] something" << true << QString() << -1.0 << preparing << ""
            << "";
        // A two-character title is rejected, and the preparing title stays.
        QTest::addRow("too short for a title")
            << "VIDLARK_TITLE:ab" << true << QString() << -1.0 << preparing << ""
            << "";
        // A line of only whitespace and escape codes is not output at all.
        QTest::addRow("blank") << QStringLiteral(" \x1b[0m ") << false << QString() << -1.0
                               << preparing << ""
                               << "";
    }
    void outputLines() {
        QFETCH(QString, line);
        QFETCH(bool, isOutput);
        QFETCH(QString, status);
        QFETCH(double, progress);
        QFETCH(QString, title);
        QFETCH(QString, thumbnail);
        QFETCH(QString, file);
        AttemptOutput output;
        const AttemptOutput::Reading reading = output.read(line);
        QCOMPARE(reading.isOutput, isOutput);
        QCOMPARE(reading.status.value_or(QString()), status);
        // A progress of -1 in the data means no progress is expected.
        QCOMPARE(reading.progress.has_value(), progress >= 0);
        if (reading.progress)
            QVERIFY(qAbs(*reading.progress - progress) < 1e-9);
        // Falls back to the preparing title when no title was read, to match the data column.
        QCOMPARE(output.title().value_or(DownloadJob::preparingTitle), title);
        QCOMPARE(output.thumbnail(), thumbnail);
        QCOMPARE(output.filePath(), file);
    }
};

QTEST_GUILESS_MAIN(TestAttemptOutput)
#include "tst_attemptoutput.moc"
