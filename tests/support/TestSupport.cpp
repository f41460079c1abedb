/*
 * Shared test helpers: environment variables set and restored by scope, temporary homes that
 * redirect the app's data and configuration folders, file and process helpers, ffmpeg-made clips,
 * PNG thumbnails, and a way to run the event loop for a fixed time. The home classes rely on their
 * QTemporaryDir being declared before their ScopedEnv members, so the folder exists before its
 * path goes into the environment.
 */
#include "TestSupport.h"

#include <QBuffer>
#include <QImage>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

ScopedEnv::ScopedEnv(const char *name, const QByteArray &value)
    : m_name(name) {
    // The old value is saved only when the variable was set, so a variable that was unset before
    // is unset again, rather than left empty, by the destructor.
    if (qEnvironmentVariableIsSet(name))
        m_old = qgetenv(name);
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv() {
    if (m_old)
        qputenv(m_name.constData(), *m_old);
    else
        qunsetenv(m_name.constData());
}

BrowserProfiles::BrowserProfiles()
    : m_home("HOME", m_dir.path().toUtf8())
    , m_config("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/.config")).toUtf8()) {
    // Each browser's profile folder exists under the temporary HOME, so a probe of any of them
    // finds one.
    for (const char *folder :
         {".config/google-chrome", ".mozilla/firefox", ".config/BraveSoftware/Brave-Browser",
          ".config/vivaldi", ".config/opera"})
        QDir().mkpath(m_dir.path() + u'/' + QString::fromLatin1(folder));
}

TempHome::TempHome()
    : m_data("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toUtf8())
    , m_config("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toUtf8())
    , m_runtime("VIDLARK_JS_RUNTIME", "off") {}

QString TempHome::supportDir() const {
    // AppDataLocation follows XDG_DATA_HOME on Linux, so this resolves inside the temporary "data"
    // folder only while m_data is alive.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void writeScript(const QString &path, const QByteArray &body) {
    // writeFile does not create folders, so the parent is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFile(path, body);
    // Execute bits are added to the permissions the file already has.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner |
                                    QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    // An unreadable file yields the same empty array as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    // A short write is treated as a failure, the same as a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size())
        throw std::runtime_error("cannot write a fixture file");
}

void runCommand(const QString &program, const QStringList &arguments, int timeoutMs) {
    QProcess process;
    // Merged channels put both ffmpeg's standard output and its errors into the message of the
    // exception.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A timeout, a crash or any non-zero exit all throw.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw std::runtime_error(QString(QStringLiteral("command failed: ") + program + u' ' +
                                         arguments.join(u' ') + u'\n' +
                                         QString::fromUtf8(process.readAll()))
                                     .toStdString());
}

QByteArray makeTestClip(const QString &file, const TestClip &clip) {
    // Both lavfi sources never end on their own, so "-t" sets the clip's length.
    QStringList arguments{
        QStringLiteral("-hide_banner"),
        QStringLiteral("-loglevel"),
        QStringLiteral("error"),
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("testsrc=size=%1:rate=%2").arg(clip.size).arg(clip.rate),
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("sine=frequency=%1:sample_rate=%2").arg(clip.toneHz).arg(clip.sampleRate),
        QStringLiteral("-t"),
        QString::number(clip.seconds)};
    if (clip.webm)
        arguments << QStringLiteral("-c:v") << QStringLiteral("libvpx-vp9")
                  << QStringLiteral("-deadline") << QStringLiteral("realtime")
                  << QStringLiteral("-cpu-used") << QStringLiteral("8") << QStringLiteral("-c:a")
                  << QStringLiteral("libopus");
    else
        arguments << QStringLiteral("-c:v") << QStringLiteral("libx264")
                  << QStringLiteral("-preset") << QStringLiteral("ultrafast")
                  << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
                  << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-movflags")
                  << QStringLiteral("+faststart");
    // ffmpeg chooses the keyframe spacing itself unless an interval is given.
    if (clip.keyframeInterval > 0)
        arguments << QStringLiteral("-g") << QString::number(clip.keyframeInterval);
    arguments << file;
    runCommand(QStringLiteral("ffmpeg"), arguments);
    return readFile(file);
}

QByteArray pngImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void spinFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QEventLoop loop;
        // Each pass blocks until an event or the deadline; the floor of 1 ms keeps the last pass a
        // short wait rather than a zero timeout.
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents,
                           static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
}

QString systemEngine() {
    // Searches PATH; empty when no yt-dlp is found.
    return QStandardPaths::findExecutable(QStringLiteral("yt-dlp"));
}
