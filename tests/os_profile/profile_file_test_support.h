#pragma once

#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "features/local_camera/domain/entities/local_camera.h"
#include "features/os_profile/presentation/providers/profile_file_action_availability.h"
#include "profile_notifier_fixture.h"

namespace zv::test {

// The profile panel's world plus a folder for profile files, a real exported record, and local
// cameras with or without an open session. The File panel actions follow the same main camera.
class ProfileFileFixture : public ProfileNotifierFixture {
protected:
    using Json = nlohmann::ordered_json;

    void SetUp() override {
        ProfileNotifierFixture::SetUp();
        container.overrideWith(profileFileActionAvailabilityProvider,
                               std::make_unique<ProfileFileActionAvailabilityNotifier>(*camera));
        container.overrideWith(profileExportCameraProvider,
                               std::make_unique<ProfileExportCameraNotifier>(*camera));
    }

    // The complete profile "Daylight" of a store in normal form, as a profile file holds it.
    static Json recordFixture() {
        return Json::parse(fixture("normal_store.json").toStdString())["HZC-AR0234-C"]["profiles"][0];
    }
    static QByteArray dump(const Json& json) { return QByteArray::fromStdString(json.dump(2)); }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = files.path() + QLatin1Char('/') + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            ADD_FAILURE() << "cannot write " << path.toStdString();
        f.write(bytes);
        return path;
    }
    static QByteArray readFile(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }
    // The camera's entry in the profiles file as written.
    Json storedEntry(const QString& key) {
        const Json store = Json::parse(home.readStore().toStdString());
        return store.contains(key.toStdString()) ? store[key.toStdString()] : Json::object();
    }

    void selectLocal(const QString& name, bool sessionOpen = true) {
        const QString path = QStringLiteral("/dev/video0");
        MainCameraState s;
        s.status = MainCameraSelectionStatus::selected;
        s.cameraType = CameraType::local;
        s.id = path;
        s.localCamera = std::make_shared<UsbLocalCamera>(
            name, path, ZnCameraInterfaceType::usb,
            QList<LocalCameraFormatEntity>{{0, 0, 1280, 720, 30, ZnImageFormat::nv12}}, 0,
            ZnUsbDeviceSpeed::superSpeed, QStringLiteral("C0FFEE"), QStringLiteral("2560"),
            QStringLiteral("C1D4"), QStringLiteral("1"), QStringLiteral("2"));
        LocalCameraSession session;
        session.id = QStringLiteral("main-") + path;
        session.isOpen = sessionOpen;
        s.session = session;
        camera->setState(s);
    }

    QTemporaryDir files;
};

}  // namespace zv::test
