/*
 * Builds the state a simulated camera starts with and gives name and id lookups over the lists in
 * that state. defaultCameraState puts it together from the image setting table and the demo
 * models, and selects one of the formats and codecs it has just listed. The lookups return
 * pointers into the state's own lists, with nullptr for no match, so a result must not be kept
 * across a change to the list it came from.
 */
#include "http_connection.h"
#include "sim_camera.h"
#include "sim_types.h"

namespace bralixsim {

// Linear search where the first match wins. The pointer lets the caller edit the setting in place,
// and appending to settings may move the elements and leave it dangling.
ImageSetting* CameraState::setting(const QString& name) {
    for (ImageSetting& s : settings) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

const ImageSetting* CameraState::setting(const QString& name) const {
    // The cast selects the non-const overload; without it this call would resolve to itself and
    // recurse without end.
    return const_cast<CameraState*>(this)->setting(name);
}

const ModelRecord* CameraState::model(const QString& id) const {
    for (const ModelRecord& m : models) {
        if (m.id == id) return &m;
    }
    return nullptr;
}

// Nothing here enforces a single loaded model: if several are marked, the earliest in the list is
// returned.
const ModelRecord* CameraState::loadedModel() const {
    for (const ModelRecord& m : models) {
        if (m.loaded) return &m;
    }
    return nullptr;
}

QByteArray RequestRecord::header(const QByteArray& name) const { return headerValue(headers, name); }

QList<ImageSetting> defaultImageSettings() {
    struct Row {
        const char* name;
        int min, max, step, def;
    };
    // In the camera's id order; the last six are not available on this model.
    static const Row rows[] = {
        {"brightness", -64, 64, 1, 0},
        {"contrast", 0, 100, 1, 50},
        {"saturation", 0, 100, 1, 50},
        {"whitebalance_mode", 0, 1, 1, 1},
        {"whitebalance_temperature", 2800, 6500, 50, 5000},
        {"exposure_mode", 0, 2, 1, 1},
        {"exposure_time", 10, 33333, 1, 10000},
        {"exposure_min_time", 10, 33333, 1, 100},
        {"exposure_max_time", 10, 33333, 1, 33333},
        {"exposure_gain", 100, 1600, 1, 100},
        {"gamma", 100, 300, 1, 220},
        {"sharpness", 0, 100, 1, 50},
        {"backlight_compensation", 0, 10, 1, 0},
        {"special_effect_mode", 0, 4, 1, 0},
        {"denoise", 0, 100, 1, 30},
        {"flip_mode", 0, 3, 1, 0},
        {"pan", -180, 180, 1, 0},
        {"tilt", -180, 180, 1, 0},
        {"zoom", 100, 800, 1, 100},
        {"flick_mode", 0, 3, 1, 3},
        {"jpeg_quality", 1, 100, 1, 85},
    };
    QList<ImageSetting> list;
    int id = 0;
    // Ids follow table position, from 0 for brightness to 20 for jpeg_quality, so inserting or
    // reordering rows renumbers everything after them. The default is passed twice because the
    // current value starts equal to it.
    for (const Row& r : rows) list.append({id++, r.name, true, r.min, r.max, r.step, r.def, r.def});
    for (const char* name : {"trigger_mode", "ehdr_mode", "ehdr_exposure_min_number",
                             "ehdr_exposure_max_number", "ehdr_ratio_min", "ehdr_ratio_max"}) {
        // The numbering continues at 21 for trigger_mode and ends at 26. Range, default and value
        // keep the struct's zeros.
        ImageSetting s;
        s.id = id++;
        s.name = name;
        s.supported = false;
        list.append(s);
    }
    return list;
}

QList<ModelRecord> demoModels() {
    ModelRecord ssd;
    ssd.id = "demo-ssdlite-mobilenet-v2";
    ssd.name = "SSDLite MobileNet v2 COCO";
    ssd.type = "detection";
    ssd.adapter = "ssd_mobilenet_v2_coco";
    ssd.metadataType = "detection";
    ssd.loaded = true;

    ModelRecord mobilenet;
    mobilenet.id = "demo-mobilenet-v1";
    mobilenet.name = "MobileNet v1 ImageNet";
    mobilenet.type = "classification";
    mobilenet.adapter = "mobilenet_v1_classification";
    mobilenet.metadataType = "classification";

    ModelRecord faceMesh;
    faceMesh.id = "demo-face-mesh";
    faceMesh.name = "MediaPipe Face Mesh";
    faceMesh.type = "landmarks";
    faceMesh.adapter = "mediapipe_face_mesh";
    faceMesh.metadataType = "landmarks";

    // The counterpart to the three usable models: it cannot be loaded and carries a validation
    // error, and its adapter and metadata type stay unset.
    ModelRecord yolo;
    yolo.id = "demo-yolov8-int16";
    yolo.name = "YOLOv8 int16";
    yolo.type = "detection";
    yolo.status = "unsupported";
    yolo.supportLevel = "unsupported";
    yolo.canLoad = false;
    yolo.pipelineSupported = false;
    yolo.metadataSupported = false;
    yolo.validationErrors = {{"E_QUANT", "int16 quantisation is not supported by the accelerator"}};

    return {ssd, mobilenet, faceMesh, yolo};
}

CameraState defaultCameraState(int number) {
    CameraState s;
    s.deviceName = QString("Bralix Sim %1").arg(number);
    s.formats = {{"NV12", 1920, 1080, 30}, {"NV12", 1920, 1080, 60}, {"NV12", 1280, 720, 30}};
    s.codecs = {
        {"h264", "H.264 / AVC", true}, {"mjpeg", "Motion JPEG", true}, {"h265", "H.265 / HEVC", false}};
    // first() needs a non-empty list, so the formats have to be filled in before this line.
    s.selectedFormat = s.formats.first();
    s.selectedCodec = "h264";
    s.settings = defaultImageSettings();
    s.models = demoModels();
    return s;
}

}  // namespace bralixsim
