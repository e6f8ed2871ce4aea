// The guided AI model upload and the model controls against the simulated camera on loopback.
#include <memory>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "bralix_model_test_support.h"
#include "bralix_test_support.h"
#include "core/di/provider_container.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "features/bralix/di/bralix_ai_model_providers.h"
#include "features/bralix/di/bralix_model_upload_providers.h"
#include "features/bralix/di/bralix_repository_providers.h"
#include "features/bralix/di/bralix_state_providers.h"
#include "features/bralix/domain/entities/bralix_built_model_package.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "features/bralix/domain/services/bralix_model_package_service.h"
#include "features/bralix/domain/usecases/upload_bralix_model_bundle_usecase.h"
#include "features/bralix/presentation/providers/bralix_load_ai_model_on_streaming_notifier.h"
#include "features/bralix/presentation/providers/bralix_model_upload_notifier.h"
#include "features/bralix/presentation/providers/bralix_notifier.h"
#include "features/bralix/presentation/widgets/bralix_model_controls.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"
#include "sim_camera.h"
#include "support/bralix_camera_rig.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

using T = BralixModelUploadTemplate;

// Looks a required file up by its key in the template's list. An unknown key throws, so a mistyped
// key in a test fails loudly instead of selecting nothing.
const BralixModelUploadRequiredFile& requiredFile(T value, const QString& key) {
    for (const auto& file : bralixModelUploadTemplateInfo(value).requiredFiles) {
        if (file.key == key) return file;
    }
    throw std::logic_error("no such required file");
}

// What the panel asked of the file picker in one call, kept so that a test can check the filter
// and the title behind each button.
struct PickerCall {
    QStringList extensions;
    QString title;
};

// A free coroutine that takes the path by value, so the path lives in the coroutine frame and not
// in the locals of the picker lambda. The lambda stays an ordinary function that records its call
// at once.
QCoro::Task<std::optional<QString>> answerPick(std::optional<QString> path) { co_return path; }

// One simulated camera, selected once, with the real client over loopback.
class BralixModelUploadRoad : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so tests may take a started camera
    // for granted. Both overrides are in place before a test first reads the container, so no test
    // gets the real preference store or a real file dialog.
    void SetUp() override {
        ASSERT_TRUE(rig.start());
        ip = camera->address();
        container.overrideWith<PreferenceStore>(preferenceStoreProvider, store);
        container.overrideWith(bralixModelFilePickerProvider,
                               std::make_shared<BralixModelFilePicker>(BralixModelFilePicker{
                                   [this](QWidget*, QStringList extensions, QString title) {
                                       // Recorded before the answer is looked up, so a call that
                                       // gets no path is still counted.
                                       picks.push_back({extensions, title});
                                       std::optional<QString> path;
                                       // Answers are used up from the front, one for each call:
                                       // the first button clicked gets answers[0]. With none left
                                       // the picker returns nullopt, the same as no file chosen.
                                       if (!answers.empty()) {
                                           path = answers.front();
                                           answers.erase(answers.begin());
                                       }
                                       return answerPick(path);
                                   }}));
    }

    // Announces the camera as a discovered device first, because selection goes by address and
    // needs an entry to find. Tests that dereference device() must call this before they do.
    void selectCamera() {
        bralix().updateDiscoveredDevices({BralixEntity(BralixEntityFields{
            .ip = ip, .deviceName = camera->state().deviceName, .port = camera->httpPort()})});
        await(bralix().selectDeviceByIp(ip));
        ASSERT_TRUE(device());
    }

    BralixNotifier& bralix() { return container.read(bralixProvider); }
    // Looks the entry up again on each call, so a test sees the state after the latest update. An
    // unknown address gives the map's default, empty entry, which selectCamera() checks for.
    BralixDeviceStates::Entry device() { return bralix().state().deviceStates.value(ip); }
    // Sums up each upload the camera logged as its status and its archive entries, for example
    // "200:manifest.json,model.tflite,labels.txt". Comparing the whole list checks the number and
    // order of requests as well as their content.
    QStringList uploadRequests() const {
        QStringList out;
        for (const auto& r : camera->requestsFor(QStringLiteral("POST /ai/models/upload"))) {
            QStringList entries;
            for (const auto& e : r.zipEntries) entries << e.name;
            out << QString::number(r.status) + ":" + entries.join(',');
        }
        return out;
    }
    // Fills both roles of the template that a new notifier starts with. It does not choose a
    // template itself, since that would clear any earlier selection, so the notifier must still be
    // on MobileNet v1.
    void chooseMobileNetFiles(BralixModelUploadNotifier& upload) {
        upload.selectFile(requiredFile(T::mobilenetV1Classification, "model"),
                          temp.writeFile("net.tflite", QByteArray(4096, '\x21')));
        upload.selectFile(requiredFile(T::mobilenetV1Classification, "labels"),
                          temp.writeFile("labels.txt", "cat\n"));
    }

    // Declared first so that TMPDIR is redirected before the other members are built and restored
    // only after they are gone.
    PrivateTempRoot temp;
    test::BralixCameraRig rig;
    // Points into the rig, so it has to be declared after it.
    bralixsim::SimCamera* camera = rig.camera();
    QString ip;
    // Held here as well as in the container so that a test can read back what was saved.
    std::shared_ptr<InMemoryPreferenceStore> store = std::make_shared<InMemoryPreferenceStore>();
    std::vector<PickerCall> picks;
    std::vector<QString> answers;
    // Declared last and so destroyed first, while the camera, the store and the picker's lists,
    // which its overrides reach through this fixture, still exist.
    ProviderContainer container;
};

TEST(BralixModelUploadStateTest, FileNamesTemplatesAndMissingFiles) {
    struct NameCase {
        QString path;
        std::optional<QString> name;
    };
    // Both kinds of slash count as separators whatever the platform, and the name is what follows
    // the last one: "mixed\\dir/anchors.txt" gives "anchors.txt". A path without any separator is
    // its own name.
    for (const NameCase& c : std::vector<NameCase>{{"C:\\models\\net.tflite", "net.tflite"},
                                                   {"/home/eng/labels.txt", "labels.txt"},
                                                   {"model.tflite", "model.tflite"},
                                                   {"mixed\\dir/anchors.txt", "anchors.txt"}}) {
        BralixModelUploadState state;
        state.selectedFilePaths.insert("model", c.path);
        EXPECT_EQ(state.selectedFileName("model"), c.name) << c.path.toStdString();
        // A role without a path gives no name at all, not an empty one.
        EXPECT_EQ(state.selectedFileName("labels"), std::nullopt);
    }

    // The null collaborators are enough because this test only changes the selection and never
    // uploads. The address need not belong to a camera for the same reason.
    BralixModelUploadNotifier upload("127.0.0.9", nullptr, nullptr);
    EXPECT_EQ(bralixMissingFilesText(upload.state().missingRequiredFiles()),
              "Missing Model .tflite, Labels .txt");
    upload.selectFile(requiredFile(T::mobilenetV1Classification, "model"), "/a/first.tflite");
    // A second choice for the same role replaces the first, so Model stays off the missing list
    // and only Labels remains.
    upload.selectFile(requiredFile(T::mobilenetV1Classification, "model"), "/a/second.tflite");
    EXPECT_EQ(upload.state().selectedFileName("model"), "second.tflite");
    EXPECT_EQ(bralixMissingFilesText(upload.state().missingRequiredFiles()), "Missing Labels .txt");
    // Choosing a template starts over, even the same one.
    upload.selectTemplate(T::mobilenetV1Classification);
    EXPECT_TRUE(upload.state().selectedFilePaths.isEmpty());
    // The list now follows the new template's three files, in the order in which the template
    // requires them.
    upload.selectTemplate(T::mediapipeFaceMeshLandmarks);
    EXPECT_EQ(bralixMissingFilesText(upload.state().missingRequiredFiles()),
              "Missing Face detect .tflite, Face mesh .tflite, Anchors .txt");
}

// Every template's package, built from files named anything on disk, is one the camera takes, and
// the stored model's inference results follow the template's task.
TEST_F(BralixModelUploadRoad, EveryTemplateBuildsAPackageTheCameraAccepts) {
    // The use case gets the address and port directly, so no camera has to be selected and the
    // stored record comes back as the return value.
    auto& upload = container.read(uploadBralixModelBundleUseCaseProvider);
    for (const BralixModelUploadTemplateInfo& info : bralixModelUploadTemplates()) {
        SCOPED_TRACE(info.id.toStdString());
        QMap<QString, QString> files;
        // The contents are only the key's own text, so the model file is called
        // chosen-model.tflite and holds the five bytes "model". What is tested is the package
        // around them, not a working network.
        for (const auto& file : info.requiredFiles) {
            files.insert(file.key,
                         temp.writeFile("chosen-" + file.key + "." + file.extension, file.key.toUtf8()));
        }
        const BralixModelRecord stored = await(upload(ip, camera->httpPort(), files, info.value));
        EXPECT_EQ(stored.name, info.title);
        EXPECT_EQ(stored.type, info.task);
        EXPECT_EQ(stored.adapter, info.adapter);
        EXPECT_EQ(stored.metadataType, info.task);
        EXPECT_TRUE(stored.canLoad);
        EXPECT_TRUE(stored.validationErrors.isEmpty());
        // Checked after each upload, as the use case itself has to remove the package folder once
        // the camera has taken it.
        EXPECT_TRUE(temp.packageFolders().isEmpty());
    }
    // One request for each template, so nothing was sent twice on the way.
    EXPECT_EQ(camera->requestsFor(QStringLiteral("POST /ai/models/upload")).size(),
              bralixModelUploadTemplates().size());
}

// Through the panel in developer mode: files through the picker, Upload, the new model chosen.
TEST_F(BralixModelUploadRoad, AnAcceptedUploadIsRegisteredSelectedAndRemembered) {
    selectCamera();
    // Switched on before the panel is built, because the upload section is shown only in developer
    // mode.
    container.read(bralixModelControlsDeveloperModeProvider).setEnabled(true);
    QWidget window;
    // The window is the parent and deletes the panel, so the raw pointer needs no delete.
    auto* controls = new BralixModelControls(container, device(), {}, &window);
    window.show();
    // Plays the part of the panel's owner and hands it each new device entry. The message and
    // dropdown checks after the upload look at the entry it was last given.
    bralix().listen(controls, [&](const auto&, const auto&) { controls->setDeviceState(device()); });

    ASSERT_EQ(controls->fileButtons().size(), 2);
    EXPECT_FALSE(controls->uploadButton()->isEnabled());
    EXPECT_EQ(controls->missingLabel()->text(), "Missing Model .tflite, Labels .txt");
    // The order matches the clicks below: the first path answers the model button, the second the
    // labels button.
    answers = {temp.writeFile("net.tflite", QByteArray(4096, '\x21')),
               temp.writeFile("imagenet.txt", "cat\n")};
    controls->fileButtons()[0]->click();
    controls->fileButtons()[1]->click();
    settle();
    ASSERT_EQ(picks.size(), 2u);
    EXPECT_EQ(picks[0].extensions, QStringList{"tflite"});
    EXPECT_EQ(picks[0].title, "Select Model .tflite");
    EXPECT_EQ(picks[1].extensions, QStringList{"txt"});
    EXPECT_EQ(picks[1].title, "Select Labels .txt");
    EXPECT_EQ(controls->fileButtons()[1]->text(), "imagenet.txt");
    EXPECT_FALSE(controls->missingLabel()->isVisible());
    ASSERT_TRUE(controls->uploadButton()->isEnabled());

    controls->uploadButton()->click();
    // Read straight after the click, before the test waits for anything, so the notifier has to
    // enter its uploading state at once. That also locks the file buttons, so the selection cannot
    // change under a running upload.
    EXPECT_EQ(controls->uploadButton()->text(), "Uploading...");
    EXPECT_FALSE(controls->fileButtons()[0]->isEnabled());
    // The click only starts the upload, so its end is seen by polling the notifier.
    ASSERT_TRUE(waitUntil([&] { return !controls->uploadNotifier().state().isUploading; }));

    EXPECT_EQ(uploadRequests(), QStringList{"200:manifest.json,model.tflite,labels.txt"});
    const auto entry = device();
    const auto selected = entry->selectedAiModel();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->source, BralixModelSource::uploaded);
    EXPECT_EQ(selected->name, "MobileNet v1 classification");
    EXPECT_EQ(selected->metadataType, "classification");
    EXPECT_EQ(entry->aiModelMessage, "Uploaded MobileNet v1 classification");
    EXPECT_EQ(controls->messageLabel()->text(), "Uploaded MobileNet v1 classification");
    EXPECT_EQ(controls->modelDropdown()->config().selectedText(), "[Uploaded] MobileNet v1 classification");
    // Success empties the selection, whereas a refused upload keeps it for another try.
    EXPECT_TRUE(controls->uploadNotifier().state().selectedFilePaths.isEmpty());
    EXPECT_EQ(controls->uploadButton()->text(), "Upload");
    // Saving the choice may finish after the upload does, so it is polled and not read once. The
    // key ends in the camera's address, so each camera has a remembered model of its own.
    EXPECT_TRUE(waitUntil([&] {
        return store->getString("bralix_selected_ai_model_id." + ip) == std::optional(selected->id);
    }));
    EXPECT_TRUE(temp.packageFolders().isEmpty());
}

TEST_F(BralixModelUploadRoad, ARefusedUploadKeepsTheFilesAndARetrySucceeds) {
    selectCamera();
    // With times set to 1 only the first upload gets the 500, and the retry meets the camera's
    // normal handling.
    camera->setFault(QStringLiteral("POST /ai/models/upload"), [] {
        bralixsim::HttpFault fault;
        fault.status = 500;
        fault.times = 1;
        return fault;
    }());
    auto upload = bralixModelUploadProvider.watch(container, ip);
    chooseMobileNetFiles(*upload);
    // Kept from before the upload to show that the failure leaves each path as it was.
    const auto chosen = upload->state().selectedFilePaths;

    // upload() reports a failure as an empty result and a message in the state, not as an
    // exception, so a plain await is enough.
    EXPECT_EQ(await(upload->upload()), std::nullopt);
    EXPECT_EQ(upload->state().message, "Upload package failed: Failed to upload Bralix AI model package");
    EXPECT_EQ(upload->state().selectedFilePaths, chosen);
    EXPECT_FALSE(upload->state().isUploading);
    EXPECT_TRUE(temp.packageFolders().isEmpty());

    // Uses the same notifier and selects nothing again, so this passes only if the kept paths are
    // enough to build a second package.
    const auto stored = await(upload->upload());
    ASSERT_TRUE(stored);
    EXPECT_EQ(device()->selectedAiModelId, stored->id);
    // The refused request is not read by the camera, so it logs no entries.
    EXPECT_EQ(uploadRequests(), QStringList({"500:", "200:manifest.json,model.tflite,labels.txt"}));
    EXPECT_TRUE(temp.packageFolders().isEmpty());
}

// The camera's own refusal of a package too large is told as such, with what it said.
TEST_F(BralixModelUploadRoad, ACamerasRefusalAsTooLargeIsShownWithItsText) {
    selectCamera();
    bralixsim::HttpFault tooLarge;
    tooLarge.status = 413;
    tooLarge.body = R"({"error":"Package larger than 256 MiB"})";
    camera->setFault(QStringLiteral("POST /ai/models/upload"), tooLarge);
    auto upload = bralixModelUploadProvider.watch(container, ip);
    chooseMobileNetFiles(*upload);
    EXPECT_EQ(await(upload->upload()), std::nullopt);
    // The text is built up from the general prefix, the reason, the status with the request's URL,
    // and the camera's body word for word. The 500 in the test before gives only a general reason.
    EXPECT_EQ(upload->state().message,
              "Upload package failed: The camera refused the model package as too large: HTTP 413 for " +
                  camera->baseUrl() + "/ai/models/upload: {\"error\":\"Package larger than 256 MiB\"}");
}

// A package past the camera's limit is refused before anything is sent.
TEST_F(BralixModelUploadRoad, APackageOverTheLimitIsNotSent) {
    // Stands in for the builder: it ignores the files and the template and returns a package whose
    // cleanup only sets a flag. The size rule can then be tested without input of that size.
    struct SparsePackages : BralixModelPackageService {
        QTemporaryDir dir;
        bool cleaned = false;
        QCoro::Task<BralixBuiltModelPackage> build(QMap<QString, QString>,
                                                   BralixModelUploadTemplate) override {
            const QString path = dir.filePath(QStringLiteral("package.zip"));
            QFile f(path);
            // One byte over the limit is the smallest size that must be refused. Resizing sets the
            // length without writing the data.
            if (f.open(QIODevice::WriteOnly)) f.resize(kBralixMaxModelPackageBytes + 1);  // sparse
            // The cleanup captures this, which stays valid because the test holds the service
            // until its end.
            co_return BralixBuiltModelPackage{path, [this] { cleaned = true; }};
        }
    };
    auto packages = std::make_shared<SparsePackages>();
    // Put together by hand around the real repository, so a request sent by mistake would reach
    // the simulated camera and show up in its log.
    UploadBralixModelBundleUseCase upload(container.readShared(bralixRepositoryProvider), packages);
    const auto failure = failureOf([&] {
        await(upload(ip, camera->httpPort(), {}, BralixModelUploadTemplate::mobilenetV1Classification));
    });
    ASSERT_TRUE(as<BralixAiModelException>(failure));
    EXPECT_EQ(as<BralixAiModelException>(failure)->message(),
              "Model package is larger than the camera's limit of 256 MiB");
    // Gives a stray request the chance to arrive before the log is checked for being empty.
    settle();
    EXPECT_TRUE(uploadRequests().isEmpty());
    // The refusal must release the package too, although it was never sent.
    EXPECT_TRUE(packages->cleaned);
}

TEST_F(BralixModelUploadRoad, NothingIsSentWithoutACameraOrWithMissingFiles) {
    selectCamera();
    struct Case {
        const char* name;
        QString ip;
        T value;
        QMap<QString, QString> files;
        QString message;
    };
    const QString model = temp.writeFile("net.tflite", "x");
    // The first row has both files, so only the unknown address can stop it. It reuses the model's
    // path for the labels, as the contents do not matter here.
    const std::vector<Case> cases{
        {"unknown camera",
         "127.0.0.9",
         T::mobilenetV1Classification,
         {{"model", model}, {"labels", model}},
         "No Bralix device selected"},
        {"nothing chosen", ip, T::mobilenetV1Classification, {}, "Missing Model .tflite, Labels .txt"},
        {"priors missing",
         ip,
         T::ssdliteMobilenetV2Detection,
         {{"model", model}},
         "Missing Labels .txt, Box priors .txt"},
        // A blank path counts as chosen here; the builder refuses it.
        {"blank labels",
         ip,
         T::mobilenetV1Classification,
         {{"model", model}, {"labels", "   "}},
         "Upload package failed: Bad state: Labels .txt is required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handle lasts for one pass only. Once it is dropped the notifier ends, so rows with
        // the same address do not inherit each other's state.
        auto upload = bralixModelUploadProvider.watch(container, c.ip);
        // Has to come before the files, because choosing a template clears the selection.
        upload->selectTemplate(c.value);
        for (auto it = c.files.begin(); it != c.files.end(); ++it)
            upload->selectFile(requiredFile(c.value, it.key()), *it);
        EXPECT_EQ(await(upload->upload()), std::nullopt);
        EXPECT_EQ(upload->state().message, c.message);
        // A refused attempt must not leave the notifier marked as busy, whether it stopped at the
        // checks or in the builder.
        EXPECT_FALSE(upload->state().isUploading);
    }
    EXPECT_TRUE(uploadRequests().isEmpty());
    EXPECT_TRUE(temp.packageFolders().isEmpty());
}

// The model is on the camera even when the panel that asked for it has closed.
TEST_F(BralixModelUploadRoad, AnUploadFinishingAfterThePanelClosedIsStillListed) {
    selectCamera();
    // The delay holds the answer back for 300 ms, which leaves time to drop the notifier while the
    // request is under way.
    camera->setFault(QStringLiteral("POST /ai/models/upload"), [] {
        bralixsim::HttpFault fault;
        fault.delayMs = 300;
        return fault;
    }());
    auto upload = bralixModelUploadProvider.watch(container, ip);
    chooseMobileNetFiles(*upload);
    // The task is already running when the call returns, as the state check below shows. It is
    // kept in a variable so that it can outlive the handle.
    QCoro::Task<std::optional<BralixModelRecord>> running = upload->upload();
    ASSERT_TRUE(upload->state().isUploading);
    // Drops the only handle, as closing the panel would, and the notifier goes with it.
    upload.reset();
    EXPECT_FALSE(bralixModelUploadProvider.isAlive(container, ip));

    // The result is empty although the camera stored the model, so success has to be read from the
    // device entry, which belongs to the camera and not to the closed panel.
    EXPECT_EQ(await(std::move(running)), std::nullopt);
    const auto selected = device()->selectedAiModel();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->source, BralixModelSource::uploaded);
    EXPECT_EQ(device()->aiModelMessage, "Uploaded MobileNet v1 classification");
    EXPECT_TRUE(temp.packageFolders().isEmpty());
    // A panel opened afterwards starts with a fresh state.
    EXPECT_TRUE(bralixModelUploadProvider.watch(container, ip)->state().selectedFilePaths.isEmpty());
}

TEST_F(BralixModelUploadRoad, TheModelRowListsEveryModelAndOnlyTheDeveloperSeesTheUpload) {
    // Edits a copy and puts it back before the camera is selected, so that the list the app loads
    // already has these values. At least two models are needed: the first is marked as loaded, the
    // second becomes loadable later.
    auto models = camera->state().models;
    ASSERT_GE(models.size(), 2);
    for (auto& m : models) m.canLoad = false;
    models[0].loaded = true;
    camera->state().models = models;
    selectCamera();
    QWidget window;
    std::vector<QString> applied;
    auto* controls = new BralixModelControls(
        container, device(),
        [&applied](QString at) -> QCoro::Task<void> {
            // Only notes the address, so the test can tell whether the panel asked for the model
            // to be applied and for which camera.
            applied.push_back(at);
            co_return;
        },
        &window);
    window.show();

    const DropdownConfig& row = controls->modelDropdown()->config();
    ASSERT_EQ(row.items.size(), models.size());
    for (int i = 0; i < row.items.size(); ++i) {
        EXPECT_TRUE(row.isItemDisabled(i)) << row.items[i].toStdString();
        EXPECT_TRUE(row.items[i].startsWith("[Demo] ")) << row.items[i].toStdString();
        EXPECT_TRUE(row.items[i].endsWith(" - unsupported")) << row.items[i].toStdString();
    }
    // Only models[0] was marked as loaded, and its note comes before the unsupported one.
    EXPECT_EQ(row.items.filter(" - loaded - unsupported").size(), 1);
    EXPECT_FALSE(controls->uploadSection()->isVisible());
    EXPECT_TRUE(controls->modelDropdown()->isVisible());
    container.read(bralixModelControlsDeveloperModeProvider).setEnabled(true);
    EXPECT_TRUE(controls->uploadSection()->isVisible());
    container.read(bralixModelControlsDeveloperModeProvider).setEnabled(false);
    EXPECT_FALSE(controls->uploadSection()->isVisible());

    // A loadable model is chosen and, with load on streaming, applied to its camera.
    camera->state().models[1].canLoad = true;
    // The camera's state was changed behind the app's back, so the list must be fetched again.
    // This test has no listener, so the new entry is then handed to the panel by hand.
    await(bralix().refreshAiModels(ip));
    controls->setDeviceState(device());
    // The position is found by looking for the one row that is not disabled, rather than taken
    // from the camera's list.
    std::optional<int> free;
    for (int i = 0; i < controls->modelDropdown()->config().items.size(); ++i) {
        if (!controls->modelDropdown()->config().isItemDisabled(i)) free = i;
    }
    ASSERT_TRUE(free);
    // In the second pass the model is already selected, so choosing it again must still apply it
    // now that the setting is on.
    for (const bool flag : {false, true}) {
        await(container.read(bralixLoadAiModelOnStreamingProvider).setEnabled(flag));
        // Starts each pass from an empty list, so a call from the pass before cannot satisfy the
        // check.
        applied.clear();
        controls->modelDropdown()->toggleDropdown();
        auto items = controls->modelDropdown()->menuItems();
        ASSERT_GT(items.size(), *free);
        // The item reacts to the release of the button. sendEvent() delivers at once and does not
        // take ownership, so an event on the stack is fine.
        QMouseEvent press(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(items[*free], &press);
        settle();
        EXPECT_EQ(device()->selectedAiModelId, camera->state().models[1].id);
        // The selection changes in both passes, but the apply callback may run only when loading
        // on streaming is enabled, and then once.
        EXPECT_EQ(applied, flag ? std::vector<QString>{ip} : std::vector<QString>{});
    }
}

}  // namespace
}  // namespace zv::test
