#include "features/bralix/data/services/bralix_inference_sse_parser.h"

#include <exception>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/bralix/data/dto/bralix_inference_frame_dto.h"
#include "features/bralix/data/mappers/bralix_inference_frame_mapper.h"

namespace zv {

namespace {
const QString kSseParserTag = QStringLiteral("BralixInferenceStreamService");
}

std::optional<BralixInferenceFrame> BralixInferenceSseParser::addLine(const QString& line) {
    try {
        if (line.isEmpty()) return flush();
        if (line.startsWith(QLatin1Char(':'))) return std::nullopt;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        const QString field = colon < 0 ? line : line.left(colon);
        QString value;
        if (colon >= 0) {
            qsizetype start = colon + 1;
            while (start < line.size() && line.at(start).isSpace()) ++start;
            value = line.mid(start);
        }
        if (field == QLatin1String("event")) {
            eventName_ = value;
        } else if (field == QLatin1String("data") && !dropping_) {
            // The line feeds that will join the data lines count too.
            dataSize_ += value.size() + (dataLines_.isEmpty() ? 0 : 1);
            if (dataSize_ > maxEventData_) {
                dropEvent();
            } else {
                dataLines_.append(value);
            }
        }
    } catch (const std::exception& e) {
        devLogError(QStringLiteral("Failed to parse inference SSE payload"), kSseParserTag, errorText(e));
    }
    return std::nullopt;
}

std::optional<BralixInferenceFrame> BralixInferenceSseParser::flush() {
    const QString data = dataLines_.join(QLatin1Char('\n'));
    const std::optional<QString> name = std::exchange(eventName_, std::nullopt);
    dataLines_.clear();
    dataSize_ = 0;
    dropping_ = false;
    if (data.isEmpty() || name != QLatin1String("inference")) return std::nullopt;
    const BralixInferenceFrameDto dto = BralixInferenceFrameDto::fromJsonString(data);
    return BralixInferenceFrameMapper::toEntity(dto);
}

void BralixInferenceSseParser::dropOverlongLine() {
    if (!dropping_) dropEvent();
}

void BralixInferenceSseParser::dropEvent() {
    // Logged once per event; its data lines up to the blank line are skipped.
    devLogError(QStringLiteral("Inference SSE event larger than %1 characters dropped").arg(maxEventData_),
                kSseParserTag);
    dropping_ = true;
    dataLines_.clear();
    dataSize_ = 0;
}

}  // namespace zv
