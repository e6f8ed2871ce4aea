#pragma once

#include <QString>

namespace zv {

// What is needed to open a discovered camera.
struct LocalCameraDescriptor {
    // Display name; the fallback when the SDK's device name is blank.
    QString name;
    QString devicePath;
    // Discovery index handed to initDevice.
    int index = 0;
    // The discovery text.
    QString rawName;

    friend bool operator==(const LocalCameraDescriptor&, const LocalCameraDescriptor&) = default;
};

}  // namespace zv
