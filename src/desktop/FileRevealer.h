#pragma once

#include <QCoroTask>
#include <QString>

// Hands files and folders to the desktop: opens a file with its application, opens a folder,
// and shows a file picked out in its folder. Opening goes through the system's opener
// (xdg-open on Linux, open on macOS). Showing asks the file manager over the session bus
// (org.freedesktop.FileManager1) on Linux and opens the folder with xdg-open when none answers;
// on macOS it is "open -R".
//
// Each request ends with what went wrong, in words for the status line ("Could not open
// clip.mp4: the file is no longer there."), or with an empty text when the desktop took it.
// The functions keep nothing between calls.
class FileRevealer {
public:
    // Nothing happens for an empty path.
    static QCoro::Task<QString> openFile(QString path);
    static QCoro::Task<QString> openFolder(QString path);
    static QCoro::Task<QString> showFile(QString path);
};

// The path as the user reads it: the home folder shortened to "~".
QString displayPath(const QString &path);
