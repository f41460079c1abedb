/*
 * Records each call of a fake engine script and reads those records back. The generated bash
 * script appends its arguments, one per line and ended by "--end--", to calls.log beside itself,
 * then runs the test's body. The readers split that log at the markers, so each call's arguments
 * come back as one list.
 */
#include "FakeEngine.h"

#include "TestSupport.h"

#include <QFileInfo>

// In the body, $calls holds the number of end markers in the log, which counts the current call
// too. For example, it is 1 on the first run, so a body can act differently on later calls.
QByteArray fakeEngineScript(const QByteArray &body) {
    return "#!/bin/bash\n"
           "here=\"$(dirname \"$0\")\"\n"
           "{ printf '%s\\n' \"$@\"; echo '--end--'; } >> \"$here/calls.log\"\n"
           "browser=''\n"
           "prev=''\n"
           "for a in \"$@\"; do [ \"$prev\" = --cookies-from-browser ] && browser=\"$a\"; "
           "prev=\"$a\"; done\n"
           "calls=$(grep -c -- '^--end--$' \"$here/calls.log\")\n" +
           body + "\n";
}

QList<QStringList> fakeEngineCalls(const QString &engineFile) {
    QList<QStringList> calls;
    QStringList current;
    const QString log = QString::fromUtf8(
        readFile(QFileInfo(engineFile).absolutePath() + QStringLiteral("/calls.log")));
    for (const QString &line : log.split(u'\n')) {
        if (line == u"--end--") {
            calls.append(current);
            current.clear();
        } else {
            current.append(line);
        }
    }
    return calls;
}

// The result has one entry per call, in order, with an empty string where a call had no such
// option or had it as its last argument.
QStringList fakeEngineBrowsers(const QString &engineFile) {
    QStringList browsers;
    for (const QStringList &call : fakeEngineCalls(engineFile)) {
        const qsizetype at = call.indexOf(QStringLiteral("--cookies-from-browser"));
        browsers << (at >= 0 ? call.value(at + 1) : QString());
    }
    return browsers;
}
