/*
 * Puts a test's bytes into the bed's temporary folder and returns the path, even if opening fails.
 */
#include "settings_test_fixture.h"

#include <QFile>

namespace zv::test {

QString SettingsTestBed::file(const QString& name, const QByteArray& bytes) const {
    const QString path = files.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return path;
}

}  // namespace zv::test
