/*
 * Checks how driver catalogs and installation resolutions are asked for and read, against a
 * simulated registry on loopback. A call goes from the repository through the API client and the
 * HTTP client to the peer, which records each request and can be told to give a faulty answer. The
 * tests look at both ends: the object or error the caller gets, and the method, target, headers
 * and body that arrived. Counting the recorded requests also shows when nothing was sent or
 * nothing was repeated. The peer has to be started first, because its address goes into the
 * client.
 */
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "core/config/maker_service_settings.h"
#include "core/di/core_providers.h"
#include "core/errors/app_errors.h"
#include "core/services/http_client.h"
#include "features/camera_driver/data/datasources/driver_registry_api_client.h"
#include "features/camera_driver/data/repositories/driver_registry_repository_impl.h"
#include "features/camera_driver/di/camera_driver_providers.h"
#include "features/camera_driver/domain/exceptions/driver_registry_api_exception.h"
#include "features/camera_driver/domain/usecases/driver_registry_usecases.h"
#include "firmware_catalogue_peer.h"
#include "support/test_support.h"

namespace zv {
namespace {

using zv::test::await;

DriverEnvironment nvidiaEnvironment() {
    DriverEnvironment e;
    e.family = OnlineDriverFamily::nvidia;
    e.platformDetected = true;
    // The order of these entries matters, as the request body is compared as text and expects
    // "model" before "architecture". The second one is also expected as the body's own
    // "architecture" field.
    e.rawEnvironment = {{"model", "Jetson AGX Orin"}, {"architecture", "aarch64"}};
    // The empty braces make a JSON null, which is sent as "overlay":null and not left out.
    e.installedDriverSignals = {{"moduleLoaded", false}, {"overlay", {}}};
    return e;
}

// The interface type is left unset on purpose, so that the resolution request shows how a missing
// choice is written.
DriverResolutionSelection nvidiaSelection() {
    DriverResolutionSelection s;
    s.categoryId = QStringLiteral("nvidia_jetson_devkit");
    s.platformModelId = QStringLiteral("jetson-agx-orin-devkit");
    s.driverProfileId = QStringLiteral("agx-orin-kroa-ar0144");
    s.cameraModule = QStringLiteral("KROA-AR0144-C");
    return s;
}

class DriverRegistryClientRoad : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(peer.start(QStringLiteral("127.0.0.1"), 0, &error)) << error.toStdString();
        // The added slash checks that the client joins addresses properly: the targets recorded by
        // the peer must begin with a single "/api", not "//api".
        client = std::make_unique<DriverRegistryApiClient>(http, peer.baseUrl() + QStringLiteral("/"));
        repository = std::make_unique<DriverRegistryRepositoryImpl>(*client);
    }
    // Members are destroyed in reverse order, so the repository goes before the client it was
    // built on, and the client before the HTTP client and the peer. Keep this order when adding
    // members.
    fwpeer::FirmwareCataloguePeer peer;
    HttpClient http;
    std::unique_ptr<DriverRegistryApiClient> client;
    std::unique_ptr<DriverRegistryRepositoryImpl> repository;
};

TEST_F(DriverRegistryClientRoad, LoadsBothCatalogsWithTheThreeHeadersOnly) {
    const DriverCatalog nvidia = await(repository->loadCatalog(OnlineDriverFamily::nvidia));
    EXPECT_EQ(nvidia.catalogRevision, "2026.12-sim");
    ASSERT_EQ(nvidia.family.categories.size(), 2u);
    EXPECT_EQ(nvidia.family.categories[0].models[0].driverOptions[0].label(), "KROA AR0144 - MIPI CSI-2");
    // The default is the second option, so a reader that simply marked the first one would be
    // caught.
    EXPECT_TRUE(nvidia.family.categories[0].models[0].driverOptions[1].isDefault);

    const DriverCatalog pi = await(repository->loadCatalog(OnlineDriverFamily::raspberryPi));
    EXPECT_EQ(pi.family.id, "raspberry-pi");
    EXPECT_EQ(pi.family.categories[0].models[1].id, "pi5");

    ASSERT_EQ(peer.requests().size(), 2);
    // The family is written with a hyphen in the address, although the enum value is raspberryPi.
    EXPECT_EQ(peer.requests()[1].rawTarget, "/api/v1/driver/catalog/raspberry-pi");
    // Both requests are checked in full: nothing may be added as a query, and no credentials or
    // cookies may go along.
    for (const fwpeer::RequestRecord& r : peer.requests()) {
        SCOPED_TRACE(r.rawTarget.toStdString());
        EXPECT_EQ(r.method, "GET");
        EXPECT_FALSE(r.rawTarget.contains('?'));
        EXPECT_EQ(r.header("User-Agent"), "ZantriViewer/1.0");
        EXPECT_EQ(r.header("Accept"), "application/json");
        EXPECT_EQ(r.header("Content-Type"), "application/json");
        EXPECT_TRUE(r.header("Authorization").isEmpty());
        EXPECT_TRUE(r.header("Cookie").isEmpty());
    }
}

TEST_F(DriverRegistryClientRoad, ResolvesWithTheDocumentedBody) {
    const DriverResolution r = await(repository->resolveInstallation(nvidiaEnvironment(), nvidiaSelection()));
    EXPECT_TRUE(r.canInstall());
    EXPECT_EQ(r.supportLevelType(), DriverSupportLevel::supported);
    ASSERT_TRUE(r.artifacts.driverPackage);
    EXPECT_EQ(r.artifacts.driverPackage->url, peer.baseUrl() + "/driver-packages/zv_camera_driver.tar.gz");
    // The size in the answer is compared with the bytes the peer really serves, so the two cannot
    // drift apart.
    EXPECT_EQ(r.artifacts.driverPackage->sizeBytes,
              peer.driverRegistry().packageBytes(QStringLiteral("zv_camera_driver.tar.gz"))->size());
    EXPECT_EQ(r.installer->packageScriptPath, "install.sh");
    EXPECT_EQ(r.resolvedEnvironment.compactText(), R"({"model":"Jetson AGX Orin","architecture":"aarch64"})");

    ASSERT_EQ(peer.requests().size(), 1);
    const fwpeer::RequestRecord& sent = peer.requests()[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.rawTarget, "/api/v1/driver/resolutions/nvidia");
    EXPECT_EQ(sent.header("User-Agent"), "ZantriViewer/1.0");
    EXPECT_TRUE(sent.header("Authorization").isEmpty());
    // The whole body is compared as text, which fixes the order of the keys as well as their
    // values. A new or reordered field in the request fails here even if a JSON parser would see
    // no difference.
    EXPECT_EQ(sent.body, R"({"schemaVersion":"1.0","categoryId":"nvidia_jetson_devkit",)"
                         R"("platformModelId":"jetson-agx-orin-devkit","architecture":"aarch64",)"
                         R"("selection":{"driverProfileId":"agx-orin-kroa-ar0144","interfaceType":null,)"
                         R"("cameraModule":"KROA-AR0144-C"},)"
                         R"("rawEnvironment":{"model":"Jetson AGX Orin","architecture":"aarch64"},)"
                         R"("installedDriverSignals":{"moduleLoaded":false,"overlay":null}})");

    // This environment is almost empty, which shows two treatments of missing values. The
    // category, platform model and architecture are left out of the body, while the interface type
    // and camera module stay in it as null. The adapter appears only in this family's request.
    DriverEnvironment pi;
    pi.family = OnlineDriverFamily::raspberryPi;
    DriverResolutionSelection piSelection;
    piSelection.family = OnlineDriverFamily::raspberryPi;
    piSelection.driverProfileId = QStringLiteral("zv-test-release-unavailable");
    piSelection.adapter = QStringLiteral("rpi15");
    // A refusal by the registry is an ordinary answer: the call returns a resolution whose support
    // level gives the reason, and only canInstall() says no. Callers must ask it and not rely on
    // an exception.
    const DriverResolution refused = await(repository->resolveInstallation(pi, piSelection));
    EXPECT_EQ(refused.supportLevelType(), DriverSupportLevel::releaseUnavailable);
    EXPECT_FALSE(refused.canInstall());
    EXPECT_EQ(peer.requests().back().rawTarget, "/api/v1/driver/resolutions/raspberry-pi");
    EXPECT_EQ(peer.requests().back().body,
              R"({"schemaVersion":"1.0","selection":{"driverProfileId":"zv-test-release-unavailable",)"
              R"("interfaceType":null,"cameraModule":null,"adapter":"rpi15"},"rawEnvironment":{},)"
              R"("installedDriverSignals":{}})");
}

TEST_F(DriverRegistryClientRoad, AnswersThatCannotBeUsedFailWithTheirOwnErrors) {
    // The four faults reach the caller as three kinds of error: an HTTP status as HttpException, a
    // body that is not JSON as FormatException, and valid JSON of the wrong shape as
    // DriverRegistryApiException.
    fwpeer::Fault unavailable{QStringLiteral("/api/v1/driver/*"), 1};
    unavailable.status = 503;
    fwpeer::Fault notJson{QStringLiteral("/api/v1/driver/*"), 1};
    notJson.rawBody = QByteArray("<html>busy</html>");
    fwpeer::Fault null{QStringLiteral("/api/v1/driver/*"), 1};
    null.jsonNull = true;
    fwpeer::Fault list{QStringLiteral("/api/v1/driver/*"), 1};
    list.jsonList = true;

    peer.setFaults({unavailable});
    try {
        await(repository->loadCatalog(OnlineDriverFamily::nvidia));
        ADD_FAILURE() << "503 accepted";
    } catch (const HttpException& e) {
        EXPECT_EQ(e.statusCode(), 503);
    }
    peer.setFaults({notJson});
    EXPECT_THROW(await(repository->resolveInstallation(nvidiaEnvironment(), nvidiaSelection())),
                 FormatException);
    // Null and a list both pass the JSON parser, so only the check for an object can stop them.
    for (const fwpeer::Fault& f : {null, list}) {
        peer.setFaults({f});
        try {
            await(repository->loadCatalog(OnlineDriverFamily::raspberryPi));
            ADD_FAILURE() << "not an object accepted";
        } catch (const DriverRegistryApiException& e) {
            EXPECT_EQ(errorText(e), "Driver registry API response was not a JSON object.");
        }
    }
    // One request for the 503, one for the broken body and two from the loop make four, so no
    // failed request was sent again.
    EXPECT_EQ(peer.requests().size(), 4);
}

// A catalog answer whose faults leave nothing to choose would read as an empty catalog ("No options
// available"): it is refused as unusable, naming its first fault. Faults beside a choice that
// remains are skipped, and a sound answer that offers nothing still reads.
TEST_F(DriverRegistryClientRoad, OnlyACatalogWhoseFaultsLeaveNothingToChooseIsUnusable) {
    // Each body is paired with either the fault to be named or the number of options to be read.
    // In the second body both categories are faulty, but only the number at index 0 is named. In
    // the fourth a null stands beside a usable option, so the null is skipped and one option
    // remains.
    const struct {
        const char* body;
        const char* problem;  // none: it reads
        int options;          // driver options read, when it reads
    } cases[] = {
        {R"({"family": "nvidia"})", "family is a text, not an object", 0},
        {R"({"family": {"categories": [7, {"models": "pi5"}]}})",
         "family.categories[0] is a number, not an object", 0},
        {R"({"family": {"categories": [{"models": [{"driverOptions": [null]}]}]}})",
         "family.categories[0].models[0].driverOptions[0] is null, not an object", 0},
        {R"({"family": {"categories": [{"models": [{"driverOptions": [null, {"driverProfileId": "p"}]}]}]}})",
         nullptr, 1},
        {R"({})", nullptr, 0},
        {R"({"family": {"categories": [{"models": [{"id": "m"}]}]}})", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        fwpeer::Fault answer{QStringLiteral("/api/v1/driver/*"), 1};
        answer.rawBody = QByteArray(c.body);
        peer.setFaults({answer});
        try {
            const DriverCatalog catalog = await(repository->loadCatalog(OnlineDriverFamily::nvidia));
            // Getting this far means the answer was read, which is right only for the rows without
            // a problem text.
            EXPECT_EQ(c.problem, nullptr) << "accepted";
            // Options are counted over all categories and models, so the total does not depend on
            // where in the tree a usable one sits.
            int options = 0;
            for (const auto& category : catalog.family.categories) {
                for (const auto& model : category.models) options += int(model.driverOptions.size());
            }
            EXPECT_EQ(options, c.options);
        } catch (const DriverRegistryApiException& e) {
            // This must stop the test rather than just note the failure, since the next check
            // builds its text from the problem and cannot do so from a null pointer.
            ASSERT_NE(c.problem, nullptr) << errorText(e).toStdString();
            EXPECT_EQ(errorText(e), QStringLiteral("The driver registry's catalog answer was unusable: ") +
                                        c.problem + ".");
        }
    }
}

TEST_F(DriverRegistryClientRoad, NothingIsSentForARefusedAddressOrSelection) {
    struct Case {
        QString base;
        const char* text;
    };
    // The rows are plain http to an address outside loopback, plain http to a host name, a scheme
    // other than http, and text that is no address. Each error repeats the address as it was
    // given.
    const Case cases[] = {
        {QStringLiteral("http://192.0.2.1:8080"),
         "Bad state: Refusing driver registry address: http://192.0.2.1:8080"},
        {QStringLiteral("http://services.example"),
         "Bad state: Refusing driver registry address: http://services.example"},
        {QStringLiteral("file:///etc"), "Bad state: Refusing driver registry address: file:///etc"},
        {QStringLiteral("not an address"), "Bad state: Refusing driver registry address: not an address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base.toStdString());
        // Building a client with such an address does not fail; the refusal comes with the first
        // fetch, so it is the awaited call that has to be guarded.
        DriverRegistryApiClient refused(http, c.base);
        try {
            await(refused.fetchCatalog(OnlineDriverFamily::nvidia));
            ADD_FAILURE() << "address accepted";
        } catch (const StateError& e) {
            EXPECT_EQ(e.toText(), c.text);
        }
    }
    // Loopback names pass over plain http; https is never refused.
    EXPECT_NO_THROW(await(DriverRegistryApiClient(http, "http://localhost:" + QString::number(peer.port()))
                              .fetchCatalog(OnlineDriverFamily::nvidia)));

    DriverResolutionSelection noAdapter;
    noAdapter.family = OnlineDriverFamily::raspberryPi;
    EXPECT_THROW(await(repository->resolveInstallation(nvidiaEnvironment(), noAdapter)), ArgumentError);
    // The call above mixes an nvidia environment with a Raspberry Pi selection. With this
    // environment the families agree, so what is refused now is the incomplete selection itself.
    DriverEnvironment pi;
    pi.family = OnlineDriverFamily::raspberryPi;
    EXPECT_THROW(await(repository->resolveInstallation(pi, noAdapter)), ArgumentError);
    // Starts from the complete selection and takes away one value, so the missing platform model
    // is the only possible cause of the refusal.
    DriverResolutionSelection noModel = nvidiaSelection();
    noModel.platformModelId.reset();
    EXPECT_THROW(await(repository->resolveInstallation(nvidiaEnvironment(), noModel)), ArgumentError);
    // The single request is the catalog fetched through "localhost" above. None of the refused
    // addresses or selections got as far as the peer.
    ASSERT_EQ(peer.requests().size(), 1);
    EXPECT_EQ(peer.requests()[0].rawTarget, "/api/v1/driver/catalog/nvidia");
}

TEST_F(DriverRegistryClientRoad, ProvidersReachTheRegistryAtTheMakerServiceAddress) {
    ProviderContainer container;
    // The address is replaced before anything is read from the container, so that the client and
    // the use cases built from it start out with the peer's address.
    container.overrideWith<const QString>(makerServiceBaseUrlProvider,
                                          std::make_unique<const QString>(peer.baseUrl()));
    const LoadDriverCatalog& load = container.read(loadDriverCatalogProvider);
    const ResolveDriverInstallation& resolve = container.read(resolveDriverInstallationProvider);
    EXPECT_EQ(await(load(OnlineDriverFamily::raspberryPi)).family.label, "Raspberry Pi");
    EXPECT_TRUE(await(resolve(nvidiaEnvironment(), nvidiaSelection())).canInstall());
    EXPECT_EQ(container.read(driverRegistryApiClientProvider).baseUrl(), peer.baseUrl());
    // One catalog and one resolution make two requests, which shows that both use cases reached
    // this peer and that reading the providers sends nothing by itself.
    EXPECT_EQ(peer.requests().size(), 2);
}

}  // namespace
}  // namespace zv
