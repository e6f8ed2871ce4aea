#pragma once

#include <functional>
#include <map>
#include <memory>
#include <ostream>

#include <QObject>
#include <QStringList>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "support/local_camera_gateway_stub.h"

// Readable QString values in failure messages of this test program.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zv::test {

// Opens once per release; every call waiting on it then goes on.
class I2CGate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// Scripts the six register calls; every other gateway call fails as in GatewayStub.
class I2CFakeGateway final : public GatewayStub {
public:
    // "ap1302I2CRead(7, 4096)": method, handle and arguments of every register call, in order.
    QStringList calls;
    // Method name -> message; the call fails with PlatformException("I2C_ERROR", message).
    std::map<QString, QString> failures;
    QList<int> genericBytes;
    int registerValue = 0;
    // Runs inside every register call before it answers (for example to swap the main camera).
    std::function<void()> onCall;
    // While held, every register call waits until release().
    bool held = false;

    void release() {
        held = false;
        emit gate_.opened();
    }

    QCoro::Task<QList<int>> genericI2CRead(ZnCameraHandle h, int slv, int regLen, int reg, int len) override {
        const QList<int> args{slv, regLen, reg, len};
        auto stepped = step(QStringLiteral("genericI2CRead"), h, args);
        co_await std::move(stepped);
        co_return genericBytes;
    }
    QCoro::Task<> genericI2CWrite(ZnCameraHandle h, int slv, int regLen, int reg, int len,
                                  QList<int> data) override {
        QStringList bytes;
        for (int b : data) bytes.append(QString::number(b));
        const QList<int> args{slv, regLen, reg, len};
        auto stepped = step(QStringLiteral("genericI2CWrite"), h, args,
                            QStringLiteral(", [") + bytes.join(QStringLiteral(", ")) + QLatin1Char(']'));
        co_await std::move(stepped);
    }
    QCoro::Task<int> sensorRegisterRead(ZnCameraHandle h, int sid, int addr) override {
        const QList<int> args{sid, addr};
        auto stepped = step(QStringLiteral("sensorRegisterRead"), h, args);
        co_await std::move(stepped);
        co_return registerValue;
    }
    QCoro::Task<> sensorRegisterWrite(ZnCameraHandle h, int sid, int addr, int value) override {
        const QList<int> args{sid, addr, value};
        auto stepped = step(QStringLiteral("sensorRegisterWrite"), h, args);
        co_await std::move(stepped);
    }
    QCoro::Task<int> ap1302I2CRead(ZnCameraHandle h, int addr) override {
        const QList<int> args{addr};
        auto stepped = step(QStringLiteral("ap1302I2CRead"), h, args);
        co_await std::move(stepped);
        co_return registerValue;
    }
    QCoro::Task<> ap1302I2CWrite(ZnCameraHandle h, int addr, int value) override {
        const QList<int> args{addr, value};
        auto stepped = step(QStringLiteral("ap1302I2CWrite"), h, args);
        co_await std::move(stepped);
    }

private:
    QCoro::Task<> step(QString method, ZnCameraHandle h, QList<int> args, QString tail = {}) {
        QStringList parts;
        parts.append(QString::number(h.value));
        for (int a : args) parts.append(QString::number(a));
        calls.append(method + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + tail + QLatin1Char(')'));
        if (onCall) onCall();
        if (held) co_await qCoro(&gate_, &I2CGate::opened);
        const auto f = failures.find(method);
        if (f != failures.end()) throw PlatformException(QStringLiteral("I2C_ERROR"), f->second);
    }

    I2CGate gate_;
};

// A main session on a MIPI camera at devicePath with the given handle.
inline MainLocalCameraSession mipiSession(const QString& devicePath, int handle) {
    auto camera = std::make_shared<MipiLocalCamera>(
        QStringLiteral("AP1302-AR0830-C"), devicePath, ZnCameraInterfaceType::mipiCsi2,
        QList<LocalCameraFormatEntity>{}, std::nullopt, QStringLiteral("FF00"), QStringLiteral("1.0"));
    LocalCameraSession session;
    session.id = QStringLiteral("main-") + devicePath;
    session.descriptor = {camera->name(), devicePath, 0,
                          camera->name() + QStringLiteral(" (") + devicePath + ')'};
    session.interfaceType = ZnCameraInterfaceType::mipiCsi2;
    session.handle = ZnCameraHandle{handle};
    session.isOpen = true;
    return MainLocalCameraSession(camera, session);
}

// A container whose gateway is the fake; the main session store starts empty.
struct I2CFixtureParts {
    std::shared_ptr<I2CFakeGateway> gateway = std::make_shared<I2CFakeGateway>();
    ProviderContainer container;

    I2CFixtureParts() {
        container.overrideWith<QuorbelDeviceDatasource>(quorbelDeviceDatasourceProvider, gateway);
    }
    LocalCameraMainSessionStore& store() { return container.read(localCameraMainSessionStoreProvider); }
    void selectCamera(const QString& devicePath = QStringLiteral("/dev/video2"), int handle = 7) {
        store().mainLocalSession = mipiSession(devicePath, handle);
    }
};

}  // namespace zv::test
