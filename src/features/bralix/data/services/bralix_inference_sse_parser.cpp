/*
 * Assembles the lines of a server-sent event stream into inference frames. addLine gathers data
 * lines and the event name until an empty line, then flush joins the data, clears the pending
 * state and has the DTO and the mapper turn the JSON into a frame. Both methods share that state,
 * so lines must arrive in stream order.
 */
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
    if (line.startsWith(QLatin1Char(':'))) return std::nullopt;
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    const QString field = colon < 0 ? line : line.left(colon);
    if (field == QLatin1String("data")) {
        qsizetype start = colon < 0 ? line.size() : colon + 1;
        while (start < line.size() && line.at(start).isSpace()) ++start;
        // The line feeds that will join the data lines count too.
        const qsizetype size = dataSize_ + (line.size() - start) + (dataLines_.isEmpty() ? 0 : 1);
        if (size > maxEventData_) {
            // Past the limit the stream itself is refused, not one event: nothing here catches it.
            dataLines_.clear();
            dataSize_ = 0;
            throw FormatException(
                QStringLiteral("Inference SSE event larger than %1 characters").arg(maxEventData_));
        }
        // Data lines "ab" and "cd" give 2, then 2 + 2 + 1 = 5, the length of the text flush joins.
        dataSize_ = size;
        dataLines_.append(line.mid(start));
        return std::nullopt;
    }
    try {
        // A payload that cannot be parsed throws here and is caught below, so it costs one event
        // and not the connection.
        if (line.isEmpty()) return flush();
        if (field == QLatin1String("event")) {
            qsizetype start = colon < 0 ? line.size() : colon + 1;
            while (start < line.size() && line.at(start).isSpace()) ++start;
            eventName_ = line.mid(start);
        }
    } catch (const std::exception& e) {
        devLogError(QStringLiteral("Failed to parse inference SSE payload"), kSseParserTag, errorText(e));
    }
    return std::nullopt;
}

std::optional<BralixInferenceFrame> BralixInferenceSseParser::flush() {
    const QString data = dataLines_.join(QLatin1Char('\n'));
    // Name and data are cleared before parsing, so a payload that throws leaves nothing behind for
    // the next event.
    const std::optional<QString> name = std::exchange(eventName_, std::nullopt);
    dataLines_.clear();
    dataSize_ = 0;
    // An event that had no name compares unequal too and is skipped.
    if (data.isEmpty() || name != QLatin1String("inference")) return std::nullopt;
    const BralixInferenceFrameDto dto = BralixInferenceFrameDto::fromJsonString(data);
    return BralixInferenceFrameMapper::toEntity(dto);
}

}  // namespace zv
