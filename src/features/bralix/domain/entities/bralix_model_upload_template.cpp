/*
 * Holds the constant table that says, for each model kind, which files the user must supply and
 * which names go with them. Small helpers make the file entries, makeTemplate joins them with a
 * kind's texts, and the table is built on first use and then shared by all callers. A kind is
 * looked up by its position, so the table and the enumeration must keep the same order.
 */
#include "features/bralix/domain/entities/bralix_model_upload_template.h"

namespace zv {

namespace {

// The one table of what each model kind asks for. The simulated camera's README lists the same.
BralixModelUploadRequiredFile modelFile(const QString& label = QStringLiteral("Model .tflite")) {
    // Only the label varies, so a template with two .tflite files can name this one more exactly;
    // key and archive name stay fixed.
    return {QStringLiteral("model"), label, QStringLiteral("tflite"), QStringLiteral("model"),
            QStringLiteral("model.tflite")};
}

BralixModelUploadRequiredFile labelsFile() {
    return {QStringLiteral("labels"), QStringLiteral("Labels .txt"), QStringLiteral("txt"),
            QStringLiteral("labels"), QStringLiteral("labels.txt")};
}

BralixModelUploadRequiredFile boxPriorsFile() {
    return {QStringLiteral("box_priors"), QStringLiteral("Box priors .txt"), QStringLiteral("txt"),
            QStringLiteral("box_priors"), QStringLiteral("box_priors.txt")};
}

BralixModelUploadRequiredFile anchorsFile() {
    return {QStringLiteral("anchors"), QStringLiteral("Anchors .txt"), QStringLiteral("txt"),
            QStringLiteral("anchors"), QStringLiteral("anchors.txt")};
}

// Its key differs from that of modelFile, so a template can ask for both .tflite files and still
// keep two separate chosen paths.
BralixModelUploadRequiredFile faceDetectFile() {
    return {QStringLiteral("detector"), QStringLiteral("Face detect .tflite"), QStringLiteral("tflite"),
            QStringLiteral("detector"), QStringLiteral("face_detection.tflite")};
}

BralixModelUploadTemplateInfo makeTemplate(BralixModelUploadTemplate value, const char* id, const char* title,
                                           const char* task, QList<BralixModelUploadRequiredFile> files) {
    const QString idText = QString::fromLatin1(id);
    QString adapter = idText;
    // The adapter name follows from the id: "yolo-detection" gives "yolo_detection". Renaming an
    // id therefore renames the adapter too.
    adapter.replace(QLatin1Char('-'), QLatin1Char('_'));
    return {value, idText, QString::fromLatin1(title), QString::fromLatin1(task), adapter, std::move(files)};
}

QList<BralixModelUploadTemplateInfo> buildTemplateTable() {
    using T = BralixModelUploadTemplate;
    // Row n must hold the enumerator whose value is n: yoloDetection is 2 and stands third. A new
    // kind goes in at the same place here and in the enumeration.
    return {
        makeTemplate(T::mobilenetV1Classification, "mobilenet-v1-classification",
                     "MobileNet v1 classification", "classification", {modelFile(), labelsFile()}),
        makeTemplate(T::ssdliteMobilenetV2Detection, "ssdlite-mobilenet-v2-detection",
                     "SSDLite MobileNet v2 detection", "detection",
                     {modelFile(), labelsFile(), boxPriorsFile()}),
        makeTemplate(T::yoloDetection, "yolo-detection", "YOLO detection", "detection",
                     {modelFile(), labelsFile()}),
        makeTemplate(T::ultrafaceDetection, "ultraface-detection", "UltraFace detection", "detection",
                     {modelFile()}),
        makeTemplate(T::mediapipeBlazefaceDetection, "mediapipe-blazeface-detection",
                     "MediaPipe BlazeFace Short Range", "detection", {modelFile(), anchorsFile()}),
        makeTemplate(T::mediapipeFaceMeshLandmarks, "mediapipe-face-mesh-cascade", "MediaPipe Face Mesh",
                     "landmarks",
                     {faceDetectFile(), modelFile(QStringLiteral("Face mesh .tflite")), anchorsFile()}),
        makeTemplate(T::mediapipeIrisLandmarks, "mediapipe-iris-landmarks", "MediaPipe Iris", "landmarks",
                     {modelFile(), faceDetectFile()}),
    };
}

}  // namespace

const QList<BralixModelUploadTemplateInfo>& bralixModelUploadTemplates() {
    static const QList<BralixModelUploadTemplateInfo> table = buildTemplateTable();
    return table;
}

// The value becomes a list index, so it must be one of the enumerators. The reference points into
// the shared table and needs no copy.
const BralixModelUploadTemplateInfo& bralixModelUploadTemplateInfo(BralixModelUploadTemplate value) {
    return bralixModelUploadTemplates().at(static_cast<int>(value));
}

}  // namespace zv
