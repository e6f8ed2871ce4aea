#pragma once

#include <utility>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "features/firmware_management/domain/entities/firmware_local_camera_context.h"
#include "features/firmware_management/domain/entities/firmware_records.h"
#include "features/firmware_management/domain/entities/firmware_update.h"

namespace zv {

// The cameras a firmware image is being written to right now, whoever writes it (the single-camera
// update, the batch). A write that has begun must not be cut: a camera left half-written can become
// unusable, so the window's close asks first while there is one. Simulated (test-mode) updates write
// nothing and are never listed. UI thread only; lives for the run.
class FirmwareWritesInProgress : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // writer: whoever writes, compared by address, until its end(); a second begin() under the same
    // writer names its camera anew.
    void begin(const void* writer, const QString& cameraName) {
        for (auto& write : writes_) {
            if (write.first == writer) {
                if (write.second == cameraName) return;
                write.second = cameraName;
                emit changed();
                return;
            }
        }
        writes_.append({writer, cameraName});
        emit changed();
    }
    void end(const void* writer) {
        if (writes_.removeIf([writer](const auto& write) { return write.first == writer; }) > 0)
            emit changed();
    }
    bool isEmpty() const { return writes_.isEmpty(); }
    // In the order the writes began.
    QStringList cameraNames() const {
        QStringList names;
        for (const auto& write : writes_) names << write.second;
        return names;
    }

signals:
    // A write began or ended, or a writer named another camera. Emitted from inside the writer's own
    // step (a coroutine, a destructor): a listener that does more than read queues its work.
    void changed();

private:
    QList<std::pair<const void*, QString>> writes_;
};

// Whether this news of a real update means its image is now being written to the camera: a UVC
// update's first flash progress, a sensor update's clean-up of the old image (or the bridge reset
// that follows the write).
bool firmwareWriteBegins(const FirmwareUpdateEvent& event, FirmwareKind kind);

// How a write names its camera: the camera's name, else its device name, else its device path.
QString firmwareWriteCameraName(const FirmwareLocalCameraContext& camera);

}  // namespace zv
