/*
 * Checks the two stages that turn the bytes of an event stream into inference frames. The line
 * splitter cuts arbitrary chunks into lines, a decoder makes text of them, and the parser collects
 * the fields of an event until an empty line closes it, then decodes the joined data as a frame.
 * Both stages keep state between calls and have an upper limit on what they hold. At the end of a
 * body the splitter's rest and the parser's flush give out what no line end or empty line has
 * completed.
 */
#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "features/bralix/data/services/bralix_inference_sse_parser.h"
#include "features/bralix/data/services/bralix_sse_line_splitter.h"
#include "support/log_capture.h"

namespace zv::test {
namespace {

// The smallest frame that decodes, with an empty object list. Only the id varies, so the ids alone
// tell which events came through.
QString frame(int id) {
    return QStringLiteral(R"({"type":"detection","result":{"objects":[]},"stream":{"width":4,"height":3},)"
                          R"("schema_version":"1.0","frame_id":%1,"timestamp_us":5})")
        .arg(id);
}

// The frame ids the parser yields for the lines, then for a last flush.
QList<qint64> idsOf(BralixInferenceSseParser& parser, const QStringList& lines) {
    QList<qint64> ids;
    for (const QString& line : lines) {
        // A line yields a frame only when it closes an event; the lines before that just add to
        // the parser's state.
        if (auto f = parser.addLine(line)) ids << f->frameId;
    }
    if (auto f = parser.flush()) ids << f->frameId;
    return ids;
}

TEST(BralixInferenceSseParser, EventsFieldsAndDataLines) {
    const QString f1 = frame(1);
    // The cut falls right after a comma between two JSON members. The line feed that joins the
    // data lines then counts as blank space in the JSON; inside a string it would make the text
    // invalid.
    const qsizetype cut = f1.indexOf(QStringLiteral(",\"stream\"")) + 1;
    struct Case {
        const char* name;
        QStringList lines;
        QList<qint64> ids;
        int failuresLogged = 0;
    };
    // An event without the name "inference" is passed over without a log entry, while a named one
    // whose data cannot be decoded logs one failure and costs only itself. With several blanks
    // after the colon, those left in the value are harmless since JSON ignores leading blank
    // space.
    const std::vector<Case> cases{
        {"one event", {"event: inference", "data: " + f1, ""}, {1}},
        {"no event name", {"data: " + f1, ""}, {}},
        {"another event name", {"event: status", "data: " + f1, ""}, {}},
        {"the last name wins", {"event: status", "event: inference", "data: " + f1, ""}, {1}},
        {"a name with a blank after it is another name", {"event: inference ", "data: " + f1, ""}, {}},
        {"two data lines joined with a line feed",
         {"event: inference", "data: " + f1.left(cut), "data: " + f1.mid(cut), ""},
         {1}},
        {"no blank and several blanks after the colon",
         {"event:inference", "data:" + f1, "", "event:inference", "data:    " + frame(2), ""},
         {1, 2}},
        {"comments, id, retry and unknown fields",
         {": hello", "id: 7", "event: inference", ":inside", "retry: 10", "colour: red", "data: " + f1, ""},
         {1}},
        {"a field without colon has an empty value", {"event: inference", "data", ""}, {}},
        {"name and data end with the event",
         {"event: inference", "data: " + f1, "", "data: " + frame(2), ""},
         {1}},
        {"an empty event yields nothing", {"event: inference", ""}, {}},
        {"a trailing event without blank line", {"event: inference", "data: " + f1}, {1}},
        {"malformed JSON is skipped, the next event decodes",
         {"event: inference", "data: {\"type\":", "", "event: inference", "data: " + frame(2), ""},
         {2},
         1},
        {"a frame id written 12.0 is skipped",
         {"event: inference", "data: " + QString(frame(12)).replace("\"frame_id\":12", "\"frame_id\":12.0"),
          "", "event: inference", "data: " + frame(13), ""},
         {13},
         1},
    };
    for (const Case& c : cases) {
        // The capture and the parser are new for each case, so neither entries nor a half-read
        // event carry over.
        LogCapture log;
        BralixInferenceSseParser parser;
        EXPECT_EQ(idsOf(parser, c.lines), c.ids) << c.name;
        const auto failures = log.withMessage(QStringLiteral("Failed to parse inference SSE payload"));
        EXPECT_EQ(int(failures.size()), c.failuresLogged) << c.name;
        for (const auto& e : failures) {
            EXPECT_EQ(e.tag, "BralixInferenceStreamService");
            EXPECT_EQ(e.level, LogLevel::error);
            EXPECT_TRUE(e.error && e.error->startsWith("FormatException: ")) << c.name;
        }
    }
    // Beyond the prefix checked in the loop, this pins the whole error text, so the log names the
    // field at fault.
    LogCapture log;
    BralixInferenceSseParser parser;
    parser.addLine(QStringLiteral("event: inference"));
    parser.addLine("data: " + QString(frame(12)).replace("\"frame_id\":12", "\"frame_id\":12.0"));
    parser.addLine(QString());
    EXPECT_EQ(log.find(QStringLiteral("Failed to parse inference SSE payload"))->error,
              QStringLiteral(R"(FormatException: Field "frame_id" must be an int)"));
}

// A camera that sends an event past the limit is not followed further: the parser refuses the
// stream (its connection is dropped), keeping nothing of the event.
TEST(BralixInferenceSseParser, AnEventPastTheDataLimitRefusesTheStream) {
    // This frame has 129 characters, so the limit is 139 and the event fits.
    const QString f = frame(4);
    BralixInferenceSseParser parser(f.size() + 10);
    EXPECT_EQ(idsOf(parser, {"event: inference", "data: " + f, ""}), QList<qint64>{4}) << "within the limit";
    parser.addLine(QStringLiteral("event: inference"));
    bool refused = false;
    // Each line adds 8 characters, so fifty lines would make 400, and the limit of 139 is passed
    // long before the loop runs out. The bound on the loop only keeps a parser without a limit
    // from running on.
    for (int i = 0; i < 50 && !refused; ++i) {
        try {
            parser.addLine("data: " + QString(8, 'x'));
        } catch (const FormatException& e) {
            refused = true;
            EXPECT_EQ(e.toText(),
                      QStringLiteral("FormatException: Inference SSE event larger than %1 characters")
                          .arg(f.size() + 10));
        }
    }
    EXPECT_TRUE(refused);
    // The refusal must also release what was collected, not just report it.
    EXPECT_EQ(parser.pendingDataSize(), 0);
}

// CR, LF and CR LF each end one line. A CR at the end of a chunk gives its line out at once, so
// the splitter must remember it and swallow an LF that opens the next chunk, or an extra empty
// line would appear.
TEST(BralixSseLineSplitter, LineEndsInAnyChunking) {
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        QList<QByteArray> lines;
        // No value means that nothing followed the last line end.
        std::optional<QByteArray> rest;
    };
    const std::vector<Case> cases{
        {"LF", {"a\nb\n\n"}, {"a", "b", ""}, std::nullopt},
        {"CR", {"a\rb\r\r"}, {"a", "b", ""}, std::nullopt},
        {"CR LF", {"a\r\nb\r\n\r\n"}, {"a", "b", ""}, std::nullopt},
        {"a CR ending one chunk, its LF starting the next", {"a\r", "\nb\r", "\n"}, {"a", "b"}, std::nullopt},
        {"a CR ending one chunk, a CR starting the next", {"a\r", "\rb"}, {"a", ""}, QByteArray("b")},
        {"a CR ending one chunk, text starting the next", {"a\r", "b\n"}, {"a", "b"}, std::nullopt},
        {"a line over three chunks", {"ab", "c", "d\n"}, {"abcd"}, std::nullopt},
        {"one byte at a time", {"x", "\r", "\n", "\n", "y"}, {"x", ""}, QByteArray("y")},
        {"mixed ends", {"a\n\rb\r\n\nc"}, {"a", "", "b", ""}, QByteArray("c")},
        {"nothing after the last end", {"a\n"}, {"a"}, std::nullopt},
    };
    for (const Case& c : cases) {
        // The limit is far above the test data, so a call of the overlong handler is an error
        // here.
        BralixSseLineSplitter splitter(1024);
        QList<QByteArray> lines;
        for (const QByteArray& chunk : c.chunks)
            splitter.feed(
                chunk, [&](const QByteArray& l) { lines << l; }, [] { FAIL() << "overlong"; });
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(splitter.takeRest(), c.rest) << c.name;
    }
}

// An overlong line is reported once, when it passes the limit, and its remaining bytes are dropped
// as they arrive.
TEST(BralixSseLineSplitter, ALineThatNeverEndsKeepsNoMoreThanTheLimit) {
    BralixSseLineSplitter splitter(64);
    QList<QByteArray> lines;
    int overlong = 0;
    qsizetype mostBuffered = 0;
    auto feed = [&](const QByteArray& chunk) {
        splitter.feed(
            chunk, [&](const QByteArray& l) { lines << l; }, [&] { ++overlong; });
        // The fill level is read after every chunk, so growth that is released later is still
        // seen.
        mostBuffered = std::max(mostBuffered, splitter.bufferedBytes());
    };
    feed("data: ");
    // The 6 bytes of "data: " are already held, so the first 1024 bytes pass the limit of 64. The
    // other 4095 chunks must not raise the count again.
    for (int i = 0; i < 4096; ++i) feed(QByteArray(1024, 'y'));  // 4 MiB without a line end
    EXPECT_EQ(overlong, 1);
    EXPECT_LE(mostBuffered, 64);
    EXPECT_EQ(splitter.takeRest(), std::nullopt);  // the cut line is not handed over at the end either

    feed(QByteArray(100, 'z') + "\r");  // a second long line, ended
    // The opening LF belongs to the CR that ended the dropped line. If that CR were forgotten, an
    // empty line would stand before "next".
    feed("\nnext\n");
    EXPECT_EQ(overlong, 2);
    EXPECT_EQ(lines, QList<QByteArray>{"next"});
    EXPECT_LE(mostBuffered, 64);
}

// One byte-order mark at the very start of the body is no part of the first line, however the
// bytes are split; anywhere else it is kept (and a lone first byte of one is a line of its own).
TEST(BralixSseLineSplitter, OneLeadingByteOrderMarkIsDropped) {
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        QList<QByteArray> lines;
        std::optional<QByteArray> rest;
    };
    // The literals are split because a hex escape takes in all hex digits that follow: "\xBF"
    // written together with "event" would swallow the e. In the "almost one" case two matching
    // bytes are held back and must be returned once the third differs.
    const std::vector<Case> cases{
        {"whole",
         {"\xEF\xBB\xBF"
          "event: a\n"},
         {"event: a"},
         std::nullopt},
        {"one byte at a time", {"\xEF", "\xBB", "\xBF", "x\n"}, {"x"}, std::nullopt},
        {"only the first",
         {"\xEF\xBB\xBF\xEF\xBB\xBF"
          "x\n"},
         {"\xEF\xBB\xBF"
          "x"},
         std::nullopt},
        {"not at the start",
         {"x\n\xEF\xBB\xBF"
          "y\n"},
         {"x",
          "\xEF\xBB\xBF"
          "y"},
         std::nullopt},
        {"almost one",
         {"\xEF\xBB", "x\n"},
         {"\xEF\xBB"
          "x"},
         std::nullopt},
        {"a body of its first byte", {"\xEF"}, {}, QByteArray("\xEF")},
    };
    for (const Case& c : cases) {
        BralixSseLineSplitter splitter(1024);
        QList<QByteArray> lines;
        for (const QByteArray& chunk : c.chunks)
            splitter.feed(
                chunk, [&](const QByteArray& l) { lines << l; }, [] { FAIL() << "overlong"; });
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(splitter.takeRest(), c.rest) << c.name;
    }
}

TEST(BralixSseLineSplitter, LinesAreDecodedAsUtf8OrRefused) {
    EXPECT_EQ(decodeSseLine("data: caf\xc3\xa9"), QStringLiteral("data: café"));
    // The three inputs are a byte that UTF-8 does not use, a lead byte with nothing after it, and
    // an encoded surrogate. Each must be refused and not replaced by a substitute character.
    for (const QByteArray& bad : {QByteArray("caf\xff"), QByteArray("caf\xc3"), QByteArray("\xed\xa0\x80")}) {
        EXPECT_THROW(decodeSseLine(bad), FormatException) << bad.toHex().toStdString();
    }
}

}  // namespace
}  // namespace zv::test
