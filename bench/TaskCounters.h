#pragma once

#include <QDir>
#include <QFile>

#include <QHash>

// Scheduler counters of every thread of a process (Linux): the time spent on a processor and the
// number of times a thread was put on one, which counts its wake-ups. A thread that ends takes
// its counters with it, so a difference is taken thread by thread (since()).
struct TaskCounters {
    double cpuSeconds = 0;
    qint64 wakeUps = 0;
    QHash<QString, std::pair<double, qint64>> threads;

    // What the threads alive now did since `earlier`; threads started since count whole.
    TaskCounters since(const TaskCounters &earlier) const {
        TaskCounters difference;
        for (auto it = threads.cbegin(); it != threads.cend(); ++it) {
            const auto before = earlier.threads.value(it.key(), {0.0, 0});
            difference.cpuSeconds += it.value().first - before.first;
            difference.wakeUps += it.value().second - before.second;
        }
        return difference;
    }
};

inline TaskCounters taskCounters(qint64 pid) {
    TaskCounters counters;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task) + QStringLiteral("/schedstat"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = file.readAll().simplified().split(' ');
        if (fields.size() < 3)
            continue;
        const double cpu = fields[0].toLongLong() / 1e9;
        const qint64 wakeUps = fields[2].toLongLong();
        counters.cpuSeconds += cpu;
        counters.wakeUps += wakeUps;
        counters.threads.insert(task, {cpu, wakeUps});
    }
    return counters;
}
