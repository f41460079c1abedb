#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QString>
#include <QTemporaryDir>

#include <exception>
#include <optional>
#include <stdexcept>

namespace detail {
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T> &value, std::exception_ptr &error,
                      bool &done) {
    try {
        value = co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}

inline QCoro::Task<> captureVoid(QCoro::Task<> task, std::exception_ptr &error, bool &done) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}

inline void spin(const bool &done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done) {
        if (deadline.hasExpired())
            throw std::runtime_error("the awaited task did not finish in time");
        QEventLoop loop;
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
    }
}
} // namespace detail

// Runs a task to its end on the event loop and returns its value; rethrows its failure.
template <typename T> T await(QCoro::Task<T> task, int timeoutMs = 120'000) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::capture(std::move(task), value, error, done);
    detail::spin(done, timeoutMs);
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void await(QCoro::Task<> task, int timeoutMs = 120'000) {
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::captureVoid(std::move(task), error, done);
    detail::spin(done, timeoutMs);
    if (error)
        std::rethrow_exception(error);
}

// The text form of the failure a task ends with, or empty when it succeeds.
template <typename Task> QString failureOf(Task task, int timeoutMs = 120'000);

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    QByteArray m_name;
    std::optional<QByteArray> m_old;
};

// A home folder holding the profile folder of every browser whose session the engine may borrow
// here, so that each is tried.
class BrowserProfiles {
public:
    BrowserProfiles();

private:
    QTemporaryDir m_dir;
    ScopedEnv m_home;
    ScopedEnv m_config;
};

// A fresh home for the app: application data and preferences under a temporary folder. The app
// leaves the JavaScript runtime alone there unless a test turns it on again (RuntimeServer).
class TempHome {
public:
    TempHome();
    QString path() const { return m_dir.path(); }
    // Where the engine keeps its files (the application-support folder).
    QString supportDir() const;

private:
    QTemporaryDir m_dir;
    ScopedEnv m_data;
    ScopedEnv m_config;
    ScopedEnv m_runtime;
};

// Writes an executable bash script.
void writeScript(const QString &path, const QByteArray &body);
QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &content);
// Runs a command to its end (for fixtures such as ffmpeg); throws when it fails.
void runCommand(const QString &program, const QStringList &arguments, int timeoutMs = 120'000);
// A test picture with a tone, made with ffmpeg: H.264 and AAC in an MP4 that starts with its
// index, or VP9 and Opus in WebM.
struct TestClip {
    QString size = QStringLiteral("320x180");
    int rate = 25;
    int seconds = 3;
    int toneHz = 440;
    int sampleRate = 44100;
    int keyframeInterval = 0; // ffmpeg's own when 0
    bool webm = false;
};
// Writes the clip to `file` and returns its bytes.
QByteArray makeTestClip(const QString &file, const TestClip &clip = {});
// A PNG image of one colour, for thumbnails served on loopback.
QByteArray pngImage(int width = 64, int height = 36);
// Spins the event loop for a while.
void spinFor(int ms);
// Path of the system's yt-dlp (the Debian package), or empty.
QString systemEngine();

#include "TestSupport.inl"
