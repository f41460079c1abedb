#pragma once

#include <QString>

// The folder finished downloads go into, as the user may choose it: it comes from outside the
// app, so it is checked before it is taken and again before each download uses it.
namespace DownloadFolder {

// Why finished downloads cannot go into the folder, in plain words; empty when they can. The
// folder must be given by its full path, exist, and take a new file (one is made and removed).
QString problem(const QString &path);

// Why the chosen folder cannot be used by a download now (it has gone or can no longer be
// written), as the job's error; empty when it can.
QString unusableReason(const QString &path);

} // namespace DownloadFolder
