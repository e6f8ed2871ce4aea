/*
 * Checks how the simulated camera receives model packages: a zip of manifest, model and labels
 * sent as a multipart upload. The upload helper builds and posts the body, and the tests then
 * compare the JSON answer with the model list, the load call and the camera's request log. The
 * acceptInvalidPackages switch decides whether a faulty package is refused or kept as a model that
 * cannot be loaded. Input that is not a package at all is refused whatever the switch says.
 */
#include "sim_client.h"

namespace bralixsim::test {
namespace {

class ModelUpload : public SimFixture {
protected:
    HttpResponse upload(const QByteArray& zip, const QByteArray& part = "package") {
        QByteArray type;
        // multipartBody also fills in the content type that belongs to this body, so it has to run
        // before the request's header is put together.
        const QByteArray body = multipartBody(part, "model_package.zip", zip, &type);
        return request(cam(), "POST", "/ai/models/upload", body, {"Content-Type: " + type});
    }
};

TEST_F(ModelUpload, GoodPackageBecomesAnUploadedModel) {
    QList<ZipFile> files = goodPackageFiles();
    files[2].deflate = false;  // labels stored: the log shows each entry's own method
    const QByteArray zip = makeZip(files);
    const HttpResponse r = upload(zip);
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    const Json model = r.json();
    EXPECT_EQ(model["source"], "uploaded");
    EXPECT_EQ(model["name"], "SSDLite MobileNet v2 detection");
    EXPECT_EQ(model["type"], "detection");
    EXPECT_EQ(model["adapter"], "ssd_mobilenet_v2");
    EXPECT_EQ(model["metadata_type"], "detection");
    EXPECT_EQ(model["can_load"], true);
    EXPECT_EQ(model["loaded"], false);
    EXPECT_TRUE(model["validation_errors"].empty());

    // Listed afterwards and loadable.
    bool listed = false;
    const Json list = get("/ai/models").json();
    // Whole objects are compared, so the list must repeat each field exactly as the upload
    // answered it.
    for (const Json& m : list["models"]) listed = listed || m == model;
    EXPECT_TRUE(listed);
    EXPECT_EQ(post(QByteArray("/ai/models/") + model["id"].get<std::string>().c_str() + "/load").status, 200);

    const RequestRecord logged = cam().requestsFor("POST /ai/models/upload").first();
    ASSERT_EQ(logged.parts.size(), 1);
    EXPECT_EQ(logged.parts[0].name, "package");
    EXPECT_EQ(logged.parts[0].fileName, "model_package.zip");
    EXPECT_EQ(logged.parts[0].contentType, "application/zip");
    EXPECT_EQ(logged.parts[0].data, zip);
    ASSERT_EQ(logged.zipEntries.size(), 3);
    EXPECT_EQ(logged.zipEntries[0].name, "manifest.json");
    EXPECT_EQ(logged.zipEntries[1].name, "model.tflite");
    EXPECT_EQ(logged.zipEntries[2].name, "labels.txt");
    EXPECT_EQ(logged.zipEntries[0].compression, "deflate");
    EXPECT_EQ(logged.zipEntries[2].compression, "store");
    // The mode is written in octal: 0644 means read and write for the owner, read for the rest.
    EXPECT_EQ(logged.zipEntries[1].mode, 0644);
    EXPECT_EQ(logged.zipEntries[1].size, 4096);
    EXPECT_EQ(logged.manifest, manifestJson());

    // A second upload of the same package is a second model.
    const HttpResponse again = upload(zip);
    EXPECT_NE(again.json()["id"], model["id"]);
}

TEST_F(ModelUpload, InvalidPackagesAreRefusedOrStoredAsUnloadable) {
    QList<ZipFile> manifestLast = goodPackageFiles();
    // Moves the manifest from index 0 to 2, giving model, labels, manifest. No file is lost, so
    // the order is the sole fault.
    manifestLast.move(0, 2);
    QList<ZipFile> missingLabels = goodPackageFiles();
    missingLabels.removeLast();
    QList<ZipFile> wrongTarget = goodPackageFiles();
    wrongTarget[0].data = manifestJson({{"target", "imx8"}});
    QList<ZipFile> wrongSchema = goodPackageFiles();
    wrongSchema[0].data = manifestJson({{"schema_version", "2.0"}});
    QList<ZipFile> wrongFormat = goodPackageFiles();
    wrongFormat[0].data = manifestJson({{"format", "onnx"}});
    QList<ZipFile> missingAnchors = goodPackageFiles();
    // The manifest now names an anchors file that the zip does not contain, so the code is the
    // same as for missing labels.
    missingAnchors[0].data = manifestJson({{"anchors", "anchors.txt"}});
    QList<ZipFile> notJson = goodPackageFiles();
    notJson[0].data = "{not json";

    struct Case {
        const char* name;
        QList<ZipFile> files;
        const char* code;
    };
    const QList<Case> cases = {
        {"manifest last", manifestLast, "manifest_not_first"},
        {"labels missing", missingLabels, "missing_file"},
        {"anchors missing", missingAnchors, "missing_file"},
        {"other target", wrongTarget, "unsupported_target"},
        {"other schema", wrongSchema, "unsupported_schema_version"},
        {"other format", wrongFormat, "unsupported_format"},
        {"manifest not JSON", notJson, "invalid_manifest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted afresh for each case, because the accepted upload of the previous case has left
        // one more model behind.
        const qsizetype models = cam().state().models.size();
        cam().state().acceptInvalidPackages = false;
        const HttpResponse refused = upload(makeZip(c.files));
        EXPECT_EQ(refused.status, 400);
        EXPECT_TRUE(refused.json()["error"].is_string());
        EXPECT_EQ(cam().state().models.size(), models);

        cam().state().acceptInvalidPackages = true;
        // The same files go in again with the switch on. Now the upload succeeds, and the fault
        // moves into the model's validation_errors, whose first code must match the case.
        const HttpResponse stored = upload(makeZip(c.files));
        EXPECT_EQ(stored.status, 200);
        const Json model = stored.json();
        EXPECT_EQ(model["source"], "uploaded");
        EXPECT_EQ(model["can_load"], false);
        ASSERT_FALSE(model["validation_errors"].empty());
        EXPECT_EQ(model["validation_errors"][0]["code"], c.code);
        EXPECT_TRUE(model["validation_errors"][0]["message"].is_string());
        // A stored but faulty model can be addressed by its id, yet loading it conflicts with its
        // state and answers 409.
        EXPECT_EQ(post(QByteArray("/ai/models/") + model["id"].get<std::string>().c_str() + "/load").status,
                  409);
    }
}

TEST_F(ModelUpload, WhatIsNoPackageAtAllIsAlwaysRefused) {
    cam().state().acceptInvalidPackages = true;
    // The text starts with the signature of a zip entry but has no archive behind it. The space
    // after \x04 matters: without it the "d" would be read as another hex digit.
    EXPECT_EQ(upload("PK\x03\x04 definitely not a zip").status, 400);
    // A good zip under the part name "file" is refused, since the camera looks for "package".
    EXPECT_EQ(upload(makeZip(goodPackageFiles()), "file").status, 400);
    const HttpResponse notMultipart = post("/ai/models/upload", makeZip(goodPackageFiles()));
    EXPECT_EQ(notMultipart.status, 400);
    EXPECT_TRUE(notMultipart.json()["error"].is_string());
    // The three refused uploads leave the model count at four, even with invalid packages
    // accepted.
    EXPECT_EQ(cam().state().models.size(), 4);
}

}  // namespace
}  // namespace bralixsim::test
