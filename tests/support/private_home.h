#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace zv::test {

// Points HOME at a private, empty folder for its life, so that what the code under test keeps under
// HOME (profiles, logs, settings, caches) lands there and never in the real home. HOME is as it was
// afterwards, unset again when it was unset; the folder goes with it.
class PrivateHome {
public:
    PrivateHome() : hadHome_(qEnvironmentVariableIsSet("HOME")), oldHome_(qgetenv("HOME")) {
        qputenv("HOME", dir_.path().toLocal8Bit());
    }
    ~PrivateHome() {
        if (hadHome_) {
            qputenv("HOME", oldHome_);
        } else {
            qunsetenv("HOME");
        }
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    QString path() const { return dir_.path(); }
    // A path under the private home; `relative` has no leading slash.
    QString filePath(const QString& relative) const { return dir_.filePath(relative); }

private:
    QTemporaryDir dir_;
    bool hadHome_;
    QByteArray oldHome_;
};

}  // namespace zv::test
