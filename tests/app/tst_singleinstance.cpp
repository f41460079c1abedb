// One running instance per user, between real processes: the app itself, a small holder program
// and this test.
#include "app/SingleInstance.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int patienceMs = 60'000; // only a broken guard ever waits this long

// A holder process that owns, or tries to own, the instance in `folder`.
class Holder {
public:
    explicit Holder(const QString &folder) {
        m_process.start(QStringLiteral(INSTANCE_HOLDER), {folder});
    }
    ~Holder() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(-1);
        }
    }
    // Waits until the holder has printed `line`; false when it ends first.
    bool said(const QByteArray &line) {
        return QTest::qWaitFor(
                   [&] {
                       m_output += m_process.readAllStandardOutput();
                       return m_output.split('\n').contains(line) ||
                              m_process.state() == QProcess::NotRunning;
                   },
                   patienceMs) &&
               m_output.split('\n').contains(line);
    }
    // Waits for the holder to end and returns its exit code, or -1 when it crashed.
    int exitCode() {
        if (!QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, patienceMs))
            return -2;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    // Ends the holder the way a crash does: no clean-up of its lock or socket.
    void crash() {
        m_process.kill();
        m_process.waitForFinished(-1);
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> runtime;

private slots:
    void init() {
        runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(runtime->isValid());
    }

    void secondLaunchOfTheAppRaisesTheFirstAndQuits() {
        SingleInstance first(runtime->path());
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        QVERIFY(first.claim());

        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime->path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime->filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), runtime->filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("VIDLARK_ENGINE_RELEASE_URL"),
                   QStringLiteral("http://127.0.0.1:9/yt-dlp_linux"));
        env.insert(QStringLiteral("VIDLARK_JS_RUNTIME"), QStringLiteral("off"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(VIDLARK_APP), {});
        // A guard that lets the second launch through leaves the app running: the wait fails.
        QVERIFY(QTest::qWaitFor([&] { return app.state() == QProcess::NotRunning; }, patienceMs));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, patienceMs);
    }

    void claimFailsWhileAnotherProcessOwnsTheInstance() {
        Holder owner(runtime->path());
        QVERIFY(owner.said("first"));
        SingleInstance second(runtime->path());
        QVERIFY(!second.claim());
        QVERIFY(owner.said("raise"));
    }

    void staleLockIsTakenOver_data() {
        QTest::addColumn<bool>("ownerCrashes");
        QTest::addRow("owner killed while running") << true;
        QTest::addRow("empty lock file left by a crash while locking") << false;
    }
    void staleLockIsTakenOver() {
        QFETCH(bool, ownerCrashes);
        const QString lockPath = runtime->filePath(QStringLiteral("app.vidlark.Vidlark.lock"));
        if (ownerCrashes) {
            Holder owner(runtime->path());
            QVERIFY(owner.said("first"));
            owner.crash();
        } else {
            QFile lock(lockPath);
            QVERIFY(lock.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFile::exists(lockPath));

        SingleInstance next(runtime->path());
        QSignalSpy raised(&next, &SingleInstance::raiseRequested);
        QVERIFY(next.claim());
        // The new owner answers later launches.
        Holder later(runtime->path());
        QCOMPARE(later.exitCode(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, patienceMs);
    }

    void ownerLeavingFreesTheInstance() {
        {
            SingleInstance first(runtime->path());
            QVERIFY(first.claim());
        }
        Holder next(runtime->path());
        QVERIFY(next.said("first"));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
