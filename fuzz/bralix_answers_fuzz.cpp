// A Bralix camera's answers: what the data source reads from the body of a 2xx answer and the
// records the repository makes of that. The first byte picks the request, the rest is the body. A
// body the application cannot use must end in FormatException (logged by the data source, worded
// for the user by the repository), or for a stream address off the camera in BralixStreamException;
// any other exception, a crash or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"
#include "features/bralix/data/datasources/bralix_answer_readers.h"
#include "features/bralix/data/dto/isp_setting_dto.h"
#include "features/bralix/data/dto/isp_setting_range_dto.h"
#include "features/bralix/data/dto/osp_profile_flag_dto.h"
#include "features/bralix/data/repositories/bralix_repository_impl.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "fuzz_support.h"
#include "quiet_log.h"

using zv::BralixAnswers;
namespace records = zv::bralix_records;

namespace {

const QString kRoute = QStringLiteral("GET /fuzz");
const QString kCameraIp = QStringLiteral("127.0.0.1");

void read(uint8_t request, const QByteArray& body) {
    switch (request % 13) {
        case 0:
            records::systemStatusOf(BralixAnswers::object(body, kRoute));
            break;
        case 1:
            records::codecsOf(BralixAnswers::object(body, kRoute));
            break;
        case 2:
            records::formatsOf(BralixAnswers::streamFormats(body, kRoute));
            break;
        case 3:
            records::streamStatusOf(BralixAnswers::object(body, kRoute), kCameraIp);
            break;
        case 4:
            for (const auto& model : BralixAnswers::models(body, kRoute)) records::modelOf(model);
            break;
        case 5:
            records::modelOf(BralixAnswers::loadedModel(body, kRoute));
            break;
        case 6:  // an uploaded package's answer
            records::modelOf(BralixAnswers::object(body, kRoute));
            break;
        case 7:
            BralixAnswers::ignored(body, kRoute);
            break;
        case 8:
            BralixAnswers::integerField(body, kRoute, "current_gain");
            break;
        case 9:
            if (!BralixAnswers::anyValue(body, kRoute).is_object()) __builtin_trap();
            break;
        case 10:
            zv::IspSettingDto::fromJson(BralixAnswers::object(body, kRoute));
            break;
        case 11:
            zv::IspSettingRangeDto::fromJson(BralixAnswers::object(body, kRoute));
            break;
        case 12:
            zv::OspProfileFlagDto::fromJson(BralixAnswers::object(body, kRoute));
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zvfuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t request = zvfuzz::takeByte(data, size);
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        read(request, body);
    } catch (const zv::FormatException&) {
    } catch (const zv::BralixStreamException&) {
    }
    return 0;
}
