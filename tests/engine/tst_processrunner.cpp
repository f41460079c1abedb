#include "engine/ProcessRunner.h"

#include "TestSupport.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include <unistd.h>

namespace {

struct Collected {
    QStringList lines;
    QStringList errors;
    bool ended = false;
};

void collect(LineStream *stream, Collected &into) {
    QObject::connect(stream, &LineStream::line, stream,
                     [&into](const QString &l) { into.lines << l; });
    QObject::connect(stream, &LineStream::error, stream,
                     [&into](const QString &e) { into.errors << e; });
    QObject::connect(stream, &LineStream::ended, stream, [&into] { into.ended = true; });
}

QCoro::Task<Collected> readAll(QString program, QStringList arguments) {
    ProcessHandle process = co_await startProcess(program, arguments);
    Collected collected;
    collect(outputLines(process.get()), collected);
    while (!collected.ended)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return collected;
}

} // namespace

class TestProcessRunner : public QObject {
    Q_OBJECT
private slots:
    void splitsLinesAcrossChunks_data() {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("lines");
        QTest::addRow("lf, cr, crlf, unterminated")
            << QList<QByteArray>{"a\r\nb\rc"} << QStringList{"a", "b", "c"};
        QTest::addRow("crlf split between chunks")
            << QList<QByteArray>{"a\r", "\nb\n"} << QStringList{"a", "b"};
        QTest::addRow("cr then text in next chunk")
            << QList<QByteArray>{"a\r", "b\r", "\r\n"} << QStringList{"a", "b", ""};
        QTest::addRow("line built from pieces")
            << QList<QByteArray>{"ab", "c", "d\n", "e"} << QStringList{"abcd", "e"};
        QTest::addRow("utf-8 split inside a character")
            << QList<QByteArray>{"caf\xc3", "\xa9\n"} << QStringList{QStringLiteral("café")};
        QTest::addRow("empty lines kept") << QList<QByteArray>{"\n\n"} << QStringList{"", ""};
    }
    void splitsLinesAcrossChunks() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, lines);
        ChannelLines splitter(nullptr, QProcess::StandardOutput, nullptr);
        Collected collected;
        collect(&splitter, collected);
        for (const QByteArray &chunk : chunks)
            splitter.feed(chunk);
        splitter.close();
        QCOMPARE(collected.lines, lines);
        QVERIFY(collected.ended);
        QVERIFY(collected.errors.isEmpty());
    }

    void invalidUtf8IsAnErrorOnTheStream() {
        ChannelLines splitter(nullptr, QProcess::StandardOutput, nullptr);
        Collected collected;
        collect(&splitter, collected);
        splitter.feed("ok\nbad \xff\xfe\n");
        splitter.close();
        QCOMPARE(collected.errors.size(), 1);
        QVERIFY(collected.ended);
    }

    void stripAnsi_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addRow("colours") << QStringLiteral("  \x1b[0;31mERROR:\x1b[0m bad thing  ")
                                 << QStringLiteral("ERROR: bad thing");
        QTest::addRow("cursor moves")
            << QStringLiteral("\x1b[2K\x1b[1G[download] 5%") << QStringLiteral("[download] 5%");
        QTest::addRow("incomplete sequence kept")
            << QStringLiteral("a\x1b[12") << QStringLiteral("a\x1b[12");
        QTest::addRow("plain") << QStringLiteral("plain") << QStringLiteral("plain");
    }
    void stripAnsi() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(::stripAnsi(input), expected);
    }

    void runToCompletionCollectsBothStreamsAndExitCode() {
        const ProcessOutcome outcome = await(runToCompletion(
            QStringLiteral("bash"),
            {QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2; exit 1")}));
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.stdoutText, QStringLiteral("out\n"));
        QCOMPARE(outcome.stderrText, QStringLiteral("err\n"));
    }

    void argumentsReachTheProgramUnchanged() {
        const QStringList arguments{QStringLiteral("-c"),  QStringLiteral("printf '%s|' \"$@\""),
                                    QStringLiteral("x"),   QStringLiteral("$HOME"),
                                    QStringLiteral("a b"), QStringLiteral("'q'")};
        const ProcessOutcome outcome = await(runToCompletion(QStringLiteral("bash"), arguments));
        QCOMPARE(outcome.stdoutText, QStringLiteral("$HOME|a b|'q'|"));
    }

    // The engine finds the JavaScript runtime beside itself, whatever PATH the app has.
    void programsBesideTheOneStartedComeFirstOnItsPath() {
        QTemporaryDir dir;
        writeScript(dir.filePath(QStringLiteral("helper")), "#!/bin/sh\necho beside\n");
        writeScript(dir.filePath(QStringLiteral("main")), "#!/bin/sh\nexec helper\n");
        ScopedEnv path("PATH", "/usr/bin:/bin");
        const ProcessOutcome outcome =
            await(runToCompletion(dir.filePath(QStringLiteral("main")), {}));
        QCOMPARE(outcome.stdoutText, QStringLiteral("beside\n"));
        QCOMPARE(outcome.exitCode, 0);
    }

    void missingProgramFailsAtOnce() {
        QElapsedTimer timer;
        timer.start();
        const QString error = failureOf(
            runToCompletion(QStringLiteral("/nonexistent/program"), {QStringLiteral("x")}));
        QVERIFY2(error.startsWith(QStringLiteral("ProcessException: ")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("/nonexistent/program")), qPrintable(error));
        QVERIFY(timer.elapsed() < 10000);
        QVERIFY(!failureOf(startProcess(QStringLiteral("/nonexistent/program"), {})).isEmpty());
    }

    void outputLinesMergesStdoutAndStderr() {
        const Collected collected = await(readAll(
            QStringLiteral("bash"),
            {QStringLiteral("-c"),
             QStringLiteral("printf 'a\\r\\nb\\rc'; echo e1 >&2; sleep 0.1; echo e2 >&2")}));
        QVERIFY(collected.lines.contains(QStringLiteral("e1")));
        QVERIFY(collected.lines.contains(QStringLiteral("e2")));
        QStringList stdoutLines = collected.lines;
        stdoutLines.removeAll(QStringLiteral("e1"));
        stdoutLines.removeAll(QStringLiteral("e2"));
        QCOMPARE(stdoutLines, (QStringList{"a", "b", "c"}));
        QVERIFY(collected.lines.indexOf(QStringLiteral("e1")) <
                collected.lines.indexOf(QStringLiteral("e2")));
    }

    void outputReadBeforeTheReaderExistsStillArrives() {
        // The child writes a line and waits; the app has already taken the bytes in when the
        // reader is made, so no further ready signal will come for them.
        ProcessHandle process = await(
            startProcess(QStringLiteral("sh"),
                         {QStringLiteral("-c"), QStringLiteral("echo early; exec sleep 600")}));
        QTRY_VERIFY_WITH_TIMEOUT(process->bytesAvailable() > 0, 60000);
        Collected collected;
        collect(outputLines(process.get()), collected);
        QTRY_COMPARE(collected.lines, QStringList{QStringLiteral("early")});
        stopProcess(process.get(), std::chrono::milliseconds(200));
        QVERIFY(process->state() == QProcess::NotRunning || process->waitForFinished(60000));
    }

    void childWritingInvalidUtf8GivesAnError() {
        const Collected collected =
            await(readAll(QStringLiteral("bash"),
                          {QStringLiteral("-c"), QStringLiteral("echo fine; printf 'x\\xff\\n'")}));
        QCOMPARE(collected.lines.value(0), QStringLiteral("fine"));
        QCOMPARE(collected.errors.size(), 1);
    }

    void terminateStopsALongChild() {
        ProcessHandle process =
            await(startProcess(QStringLiteral("sleep"), {QStringLiteral("600")}));
        QSignalSpy finished(process.get(), &QProcess::finished);
        QVERIFY(terminate(process.get()));
        QVERIFY(finished.wait(10000));
        QCOMPARE(exitCodeOf(process.get()), -15);
        QVERIFY(!terminate(process.get()));
    }

    // Stopping a child stops what it started too: politely, or by force after the grace period
    // when the child ignores SIGTERM.
    void stopReachesWhatTheChildStarted_data() {
        QTest::addColumn<QString>("trap");
        QTest::addColumn<int>("exitCode");
        QTest::addRow("stops on SIGTERM") << QString() << -15;
        QTest::addRow("ignores SIGTERM") << QStringLiteral("trap '' TERM;") << -9;
    }
    void stopReachesWhatTheChildStarted() {
        QFETCH(QString, trap);
        QFETCH(int, exitCode);
        // The grandchild ignores SIGTERM as its parent does; it reports its id and waits.
        const QString script = trap + QStringLiteral(" sleep 600 & echo $!; wait");
        ProcessHandle process =
            await(startProcess(QStringLiteral("bash"), {QStringLiteral("-c"), script}));
        Collected collected;
        collect(outputLines(process.get()), collected);
        QTRY_COMPARE(collected.lines.size(), 1);
        const QString grandchild = QStringLiteral("/proc/") + collected.lines.first();
        QVERIFY(QFileInfo::exists(grandchild));
        QSignalSpy finished(process.get(), &QProcess::finished);
        stopProcess(process.get(), std::chrono::milliseconds(200));
        QVERIFY(finished.wait(60000));
        QCOMPARE(exitCodeOf(process.get()), exitCode);
        // Gone, or a zombie that nobody has reaped yet.
        QTRY_VERIFY(!QFileInfo::exists(grandchild) ||
                    readFile(grandchild + QStringLiteral("/stat")).contains(") Z "));
    }

    void childrenRunNicerThanTheApp_data() {
        QTest::addColumn<ChildPriority>("priority");
        QTest::addColumn<int>("steps");
        QTest::addRow("background") << ChildPriority::Background << backgroundNiceness;
        QTest::addRow("normal") << ChildPriority::Normal << 0;
    }
    void childrenRunNicerThanTheApp() {
        QFETCH(ChildPriority, priority);
        QFETCH(int, steps);
        const int own = ::nice(0);
        // The child reports its own niceness.
        const ProcessOutcome outcome = await(runToCompletion(
            QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec nice")}, priority));
        QCOMPARE(outcome.stdoutText.trimmed().toInt(), std::min(own + steps, 19));
    }

    // A handle dropped while its child runs (a run that ended on a read error) stops the child:
    // politely first, by force when the child ignores SIGTERM.
    void droppedHandleStopsItsChild_data() {
        QTest::addColumn<QString>("script");
        QTest::addRow("stops on SIGTERM") << QStringLiteral("printf 'x\\xff\\n'; exec sleep 600");
        QTest::addRow("ignores SIGTERM")
            << QStringLiteral("trap '' TERM; printf 'x\\xff\\n'; exec sleep 600");
    }
    void droppedHandleStopsItsChild() {
        QFETCH(QString, script);
        ProcessHandle process =
            await(startProcess(QStringLiteral("bash"), {QStringLiteral("-c"), script}));
        Collected collected;
        collect(outputLines(process.get()), collected);
        QTRY_COMPARE(collected.errors.size(), 1);
        const QPointer<QProcess> child = process.get();
        process.reset();
        QVERIFY(child);
        // The QProcess object goes once its child has exited.
        QTRY_VERIFY_WITH_TIMEOUT(!child, 60000);
    }
};

QTEST_GUILESS_MAIN(TestProcessRunner)
#include "tst_processrunner.moc"
