#include "platform/qt/QtLauncher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

bool QtLauncher::launch(const std::string& program, const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& argument : arguments) {
        list << QString::fromStdString(argument);
    }
    return QProcess::startDetached(QString::fromStdString(program), list);
}

bool QtLauncher::openFolder(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool QtLauncher::openFile(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool QtLauncher::openTextFile(const std::string& path) {
#ifdef _WIN32
    // The program's text files open in Notepad on Windows, as they always have, whatever program
    // the user has made the default for ".txt".
    return launch("notepad.exe", {path});
#else
    return openFile(path);
#endif
}

bool QtLauncher::openUrl(const std::string& url) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}
