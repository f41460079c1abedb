#include "engine/ProcessRunner.h"
#include "engine/SignalWait.h"

#include "TestSupport.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <csignal>
#include <unistd.h>

namespace {

// Whether a process of that id is still there (a zombie that nobody has reaped counts as gone).
bool isAlive(const QString &pid) {
    const QByteArray stat = readFile(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    const qsizetype nameEnd = stat.lastIndexOf(')');
    return nameEnd > 0 && stat.mid(nameEnd + 2, 1) != "Z";
}

struct Collected {
    QStringList lines;
    bool ended = false;
};

void collect(LineStream *stream, Collected &into) {
    QObject::connect(stream, &LineStream::line, stream,
                     [&into](const QString &l) { into.lines << l; });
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
    // A timed wait is resumed exactly once, by whichever comes first, and nothing reaches it
    // after its caller has gone on: not a signal that comes later, and not a signal and a
    // time-out that meet in one turn of the event loop (a queued call for the signal could then
    // arrive after the time-out has resumed the caller).
    void timedWaitEndsOnceWhicheverComesFirst_data() {
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<QString>("signal"); // "now", "timer" (the same turn as the limit), ""
        QTest::addColumn<bool>("destroySender");
        QTest::addColumn<bool>("expected");
        QTest::addRow("signal before the limit") << 60'000 << "now" << false << true;
        QTest::addRow("limit passes, signal later") << 0 << "" << false << false;
        QTest::addRow("signal and limit in one turn") << 0 << "timer" << false << true;
        QTest::addRow("sender goes away") << 60'000 << "" << true << true;
    }
    void timedWaitEndsOnceWhicheverComesFirst() {
        QFETCH(int, limitMs);
        QFETCH(QString, signal);
        QFETCH(bool, destroySender);
        QFETCH(bool, expected);
        auto sender = std::make_unique<QObject>();
        // A timer that expires with the limit's, just before it: both fire in one turn.
        QTimer emitter;
        emitter.setSingleShot(true);
        connect(&emitter, &QTimer::timeout, sender.get(),
                [&] { sender->setObjectName(QStringLiteral("in the same turn")); });
        if (signal == u"timer")
            emitter.start(0);
        int resumed = 0;
        bool result = !expected;
        auto wait = [&]() -> QCoro::Task<> {
            result = co_await signalOrTimeout(sender.get(), &QObject::objectNameChanged,
                                              std::chrono::milliseconds(limitMs));
            ++resumed;
        };
        auto task = wait();
        if (signal == u"now")
            sender->setObjectName(QStringLiteral("now"));
        if (destroySender)
            sender.reset();
        QTRY_COMPARE(resumed, 1);
        QCOMPARE(result, expected);
        if (sender)
            sender->setObjectName(QStringLiteral("later"));
        QTest::qWait(50);
        QCOMPARE(resumed, 1);
    }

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
        // A byte that starts no character reads as U+FFFD, and the output goes on.
        const QString bad = QStringLiteral("\uFFFD");
        QTest::addRow("invalid bytes replaced")
            << QList<QByteArray>{"ok\nbad \xff\xfe\n", "caf\xc3\xa9\n"}
            << QStringList{"ok", "bad " + bad + bad, QStringLiteral("caf\u00e9")};
        QTest::addRow("malformed sequence split between chunks")
            << QList<QByteArray>{"a\xe2\x82", "b\n"} << QStringList{"a" + bad + bad + "b"};
        QTest::addRow("cut character at the end")
            << QList<QByteArray>{"end\xe2\x82"} << QStringList{"end" + bad};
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
    }

    // A line past the cap is cut there, however it comes, and the lines after it are whole.
    void longLinesAreCut_data() {
        QTest::addColumn<qsizetype>("chunk");
        QTest::addRow("in one piece") << qsizetype(8 * 1024 * 1024);
        QTest::addRow("in pieces") << qsizetype(64 * 1024);
    }
    void longLinesAreCut() {
        QFETCH(qsizetype, chunk);
        ChannelLines splitter(nullptr, QProcess::StandardOutput, nullptr);
        Collected collected;
        collect(&splitter, collected);
        const QByteArray output =
            QByteArray(3 * kMaxLineLength, 'x') + "\nnext\n" + QByteArray(kMaxLineLength + 1, 'y');
        for (qsizetype at = 0; at < output.size(); at += chunk)
            splitter.feed(QByteArrayView(output).sliced(at, std::min(chunk, output.size() - at)));
        splitter.close();
        QCOMPARE(collected.lines.size(), 3);
        QCOMPARE(collected.lines.at(0), QString(kMaxLineLength, u'x'));
        QCOMPARE(collected.lines.at(1), QStringLiteral("next"));
        QCOMPARE(collected.lines.at(2), QString(kMaxLineLength, u'y'));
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

    void childWritingInvalidUtf8GoesOn() {
        const Collected collected =
            await(readAll(QStringLiteral("bash"),
                          {QStringLiteral("-c"), QStringLiteral("echo fine; printf 'x\\xff\\n'; "
                                                                "echo after")}));
        QCOMPARE(collected.lines, (QStringList{"fine", QStringLiteral("x\uFFFD"), "after"}));
    }

    // What a program says past a stream's cap is read and dropped; the program runs to its end.
    void runToCompletionKeepsEachStreamUpToItsCap() {
        OutputCaps caps;
        caps.stdoutBytes = 1000;
        caps.stderrBytes = 100;
        const ProcessOutcome outcome = await(runToCompletion(
            QStringLiteral("bash"),
            {QStringLiteral("-c"), QStringLiteral("head -c 3000000 /dev/zero | tr '\\0' o; "
                                                  "head -c 200000 /dev/zero | tr '\\0' e >&2; "
                                                  "printf 'x\\xff'; exit 3")},
            ChildPriority::Background, caps));
        QCOMPARE(outcome.exitCode, 3);
        QCOMPARE(outcome.stdoutText, QString(1000, u'o'));
        QCOMPARE(outcome.stderrText, QString(100, u'e'));
        QVERIFY(outcome.stdoutTruncated);
        QVERIFY(outcome.stderrTruncated);
        const ProcessOutcome small = await(runToCompletion(
            QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("printf 'x\\xff'")}));
        QCOMPARE(small.stdoutText, QStringLiteral("x\uFFFD"));
        QVERIFY(!small.stdoutTruncated);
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
    // when the child or what it started ignores SIGTERM.
    void stopReachesWhatTheChildStarted_data() {
        QTest::addColumn<QString>("script"); // starts a program, prints its id and waits
        QTest::addColumn<int>("exitCode");
        QTest::addRow("stops on SIGTERM") << QStringLiteral("sleep 600 & echo $!; wait") << -15;
        // The grandchild ignores SIGTERM as its parent does.
        QTest::addRow("ignores SIGTERM")
            << QStringLiteral("trap '' TERM; sleep 600 & echo $!; wait") << -9;
        QTest::addRow("what it started ignores SIGTERM")
            << QStringLiteral("(trap '' TERM; exec sleep 600) & echo $!; wait") << -15;
    }
    void stopReachesWhatTheChildStarted() {
        QFETCH(QString, script);
        QFETCH(int, exitCode);
        ProcessHandle process =
            await(startProcess(QStringLiteral("bash"), {QStringLiteral("-c"), script}));
        Collected collected;
        collect(outputLines(process.get()), collected);
        QTRY_COMPARE(collected.lines.size(), 1);
        const QString grandchild = collected.lines.first();
        QVERIFY(isAlive(grandchild));
        QSignalSpy finished(process.get(), &QProcess::finished);
        stopProcess(process.get(), std::chrono::milliseconds(200));
        QVERIFY(finished.wait(60000));
        QCOMPARE(exitCodeOf(process.get()), exitCode);
        QTRY_VERIFY(!isAlive(grandchild));
    }

    // A child that ends by itself takes what it started with it, even a program that ignores
    // SIGTERM.
    void whatAChildStartedEndsWithIt() {
        const ProcessOutcome outcome = await(runToCompletion(
            QStringLiteral("bash"),
            {QStringLiteral("-c"), QStringLiteral("(trap '' TERM; exec sleep 600) & echo $!")}));
        QCOMPARE(outcome.exitCode, 0);
        const QString grandchild = outcome.stdoutText.trimmed();
        QVERIFY(!grandchild.isEmpty());
        QTRY_VERIFY(!isAlive(grandchild));
    }

    // An app that ends takes its background children with it, when it quits (with what they
    // started) and when it crashes (the child itself; what the child started is the child's).
    // The app is this program started again in the part of an app (holdEngine below); its
    // engine ignores SIGTERM and notes its own id and then that of the program it starts.
    void backgroundChildrenEndWithTheApp_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("stopped");
        QTest::addRow("app quits") << QStringLiteral("quit") << 2;
        QTest::addRow("app crashes") << QStringLiteral("crash") << 1;
    }
    void backgroundChildrenEndWithTheApp() {
        QFETCH(QString, end);
        QFETCH(int, stopped);
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pids"));
        QProcess app;
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--hold-engine"), end, pidFile});
        QVERIFY(app.waitForFinished(120000));
        const QStringList pids =
            QString::fromUtf8(readFile(pidFile)).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(pids.size(), 2);
        for (const QString &pid : pids.first(stopped))
            QTRY_VERIFY2(!isAlive(pid), qPrintable(pid));
        for (const QString &pid : pids)
            ::kill(static_cast<pid_t>(pid.toLongLong()), SIGKILL); // what may be left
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

    // A handle dropped while its child runs (a run that ended on a failure) stops the child:
    // politely first, by force when the child ignores SIGTERM.
    void droppedHandleStopsItsChild_data() {
        QTest::addColumn<QString>("script");
        QTest::addRow("stops on SIGTERM") << QStringLiteral("echo started; exec sleep 600");
        QTest::addRow("ignores SIGTERM")
            << QStringLiteral("trap '' TERM; echo started; exec sleep 600");
    }
    void droppedHandleStopsItsChild() {
        QFETCH(QString, script);
        ProcessHandle process =
            await(startProcess(QStringLiteral("bash"), {QStringLiteral("-c"), script}));
        Collected collected;
        collect(outputLines(process.get()), collected);
        QTRY_COMPARE(collected.lines.size(), 1);
        const QPointer<QProcess> child = process.get();
        process.reset();
        QVERIFY(child);
        // The QProcess object goes once its child has exited.
        QTRY_VERIFY_WITH_TIMEOUT(!child, 60000);
    }
};

// The part of the app in backgroundChildrenEndWithTheApp: starts an engine that notes its ids in
// pidFile, and once the engine has said it is ready, quits (returning from main, with the
// engine's handle left as a flow that never resumes leaves it) or crashes.
int holdEngine(int argc, char *argv[], const QString &end, const QString &pidFile) {
    QCoreApplication app(argc, argv);
    const QString script = QStringLiteral("trap '' TERM; echo $$ > \"$1\"; "
                                          "sleep 600 & echo $! >> \"$1\"; echo ready; wait");
    ProcessHandle engine = await(startProcess(
        QStringLiteral("bash"), {QStringLiteral("-c"), script, QStringLiteral("bash"), pidFile}));
    LineStream *lines = outputLines(engine.get());
    QObject::connect(lines, &LineStream::line, &app, [&app, end] {
        if (end == u"crash")
            ::kill(::getpid(), SIGKILL);
        app.quit();
    });
    const int code = app.exec();
    // Kept as a flow that never resumes keeps it: reachable, and never stopped.
    static QProcess *const held = engine.release();
    Q_UNUSED(held);
    return code;
}

int main(int argc, char *argv[]) {
    if (argc == 4 && qstrcmp(argv[1], "--hold-engine") == 0)
        return holdEngine(1, argv, QString::fromLocal8Bit(argv[2]),
                          QString::fromLocal8Bit(argv[3]));
    QCoreApplication app(argc, argv);
    TestProcessRunner test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_processrunner.moc"
