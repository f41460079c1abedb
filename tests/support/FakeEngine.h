#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A stand-in engine program for what the real one cannot do on cue. It logs every call's
// arguments next to itself, finds the browser of "--cookies-from-browser" (empty when none) in
// $browser, and runs the given bash body.
QByteArray fakeEngineScript(const QByteArray &body);
// The argument lists of every call so far, in order.
QList<QStringList> fakeEngineCalls(const QString &engineFile);
// The browser of each call ("" for none).
QStringList fakeEngineBrowsers(const QString &engineFile);
