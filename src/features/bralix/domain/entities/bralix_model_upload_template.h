#pragma once

#include <QList>
#include <QString>

namespace zv {

// The model kinds a package can be built for, in the order the template list shows them; the
// first is the default.
enum class BralixModelUploadTemplate {
    mobilenetV1Classification,
    ssdliteMobilenetV2Detection,
    yoloDetection,
    ultrafaceDetection,
    mediapipeBlazefaceDetection,
    mediapipeFaceMeshLandmarks,
    mediapipeIrisLandmarks,
};

// One file a template needs from the user.
struct BralixModelUploadRequiredFile {
    // Where the chosen path is kept in the upload state; unique within a template.
    QString key;
    // The file's button, the picker title "Select <label>" and the missing-file texts.
    QString label;
    // The one extension the picker offers, without the dot.
    QString extension;
    // "labels", "detector", "box_priors", "anchors", or "model" (adds nothing to the manifest).
    QString role;
    // The entry name inside the archive, also written under the role in the manifest.
    QString archiveName;

    friend bool operator==(const BralixModelUploadRequiredFile&,
                           const BralixModelUploadRequiredFile&) = default;
};

// The constants of one template.
struct BralixModelUploadTemplateInfo {
    BralixModelUploadTemplate value;
    // The archive is named id + ".zip".
    QString id;
    // Shown in the template list and written as the manifest's "name".
    QString title;
    // The manifest's "task": "classification", "detection" or "landmarks".
    QString task;
    // The camera-side result adapter for this model kind.
    QString adapter;
    QList<BralixModelUploadRequiredFile> requiredFiles;
};

// Every template, in enumeration order.
const QList<BralixModelUploadTemplateInfo>& bralixModelUploadTemplates();
const BralixModelUploadTemplateInfo& bralixModelUploadTemplateInfo(BralixModelUploadTemplate value);

}  // namespace zv
