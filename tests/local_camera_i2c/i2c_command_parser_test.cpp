/*
 * Checks the parser that turns one typed line into a command with named parameters. One table
 * holds accepted lines with their parameters as text, a second holds refused lines with the log
 * entry they leave, and a third holds the reason handed back to the caller. Together they fix the
 * stages of a parse: the line is trimmed and upper-cased, split at commas, checked for its number
 * of parts, and its parts are read as numbers. A log capture stands ready before the parse in the
 * first two, because the entries are part of what is checked.
 */
#include "features/local_camera/domain/services/i2c_command_parser.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace zv {
namespace {

// An accepted line together with the command it must give.
struct ValidLine {
    const char* line;
    I2CCommandType type;
    const char* parameters;  // text form: names in order and values
};

// Numbers may be decimal or hexadecimal with either case of x, and may carry a sign, but the
// expected text shows them in decimal: 0x48 is 72 and +0XaBc is 2748.
class I2CCommandParserValidTest : public ::testing::TestWithParam<ValidLine> {};

TEST_P(I2CCommandParserValidTest, ParsesTypeParametersInOrderAndKeepsTheLineAsHandedIn) {
    const ValidLine& c = GetParam();
    // Has to exist before the parse, or the entries would be missed.
    test::LogCapture log;
    const QString line = QString::fromUtf8(c.line);
    const auto command = I2CCommandParser::parseCommand(line);
    ASSERT_TRUE(command.has_value()) << c.line;
    // Comparing the text forms makes a mismatch print the type's name.
    EXPECT_EQ(toString(command->type), toString(c.type));
    // One comparison covers the names, their order and the values.
    EXPECT_EQ(command->parameters.toString(), QString::fromUtf8(c.parameters));
    // Trimming and upper-casing serve the matching alone; the original keeps its blanks and its
    // case.
    EXPECT_EQ(command->original, line);
    EXPECT_EQ(log.withTag(QStringLiteral("I2CCommandParser")).size(), 1u)
        << "only the parsing line is logged";
}

// The two long AR rows are the ends of the signed 64-bit range. In GW, a single data value is
// packed: 0x1020 with dataLen 2 becomes 16, 32, and with dataLen 4 it gains two leading zero
// bytes. Several values are taken one by one, may be separated by blanks as well as commas, and an
// empty part between them is skipped. A semicolon at the end of a part is dropped in GW, while the
// other commands refuse it, as the next table shows.
INSTANTIATE_TEST_SUITE_P(
    Lines, I2CCommandParserValidTest,
    ::testing::Values(
        ValidLine{"gr, 0x48, 1, 0x00, 2", I2CCommandType::genericRead,
                  "{slvAddr: 72, regLen: 1, regAddr: 0, dataLen: 2}"},
        ValidLine{"  GR , 0X1f ,2,  0x3000 , 4  ", I2CCommandType::genericRead,
                  "{slvAddr: 31, regLen: 2, regAddr: 12288, dataLen: 4}"},
        ValidLine{"SR, 1, 0x1000", I2CCommandType::sensorRegisterRead, "{sid: 1, addr: 4096}"},
        ValidLine{"sw, 1, 0x1000, 0x1234", I2CCommandType::sensorRegisterWrite,
                  "{sid: 1, addr: 4096, data: 4660}"},
        ValidLine{"AR, 0x1000", I2CCommandType::ap1302Read, "{regAddr: 4096}"},
        ValidLine{"ar, +0XaBc", I2CCommandType::ap1302Read, "{regAddr: 2748}"},
        ValidLine{"AW, 0x1000, -5", I2CCommandType::ap1302Write, "{regAddr: 4096, data: -5}"},
        ValidLine{"AR, -0x10", I2CCommandType::ap1302Read, "{regAddr: -16}"},
        ValidLine{"AR, 9223372036854775807", I2CCommandType::ap1302Read, "{regAddr: 9223372036854775807}"},
        ValidLine{"AR, -0x8000000000000000", I2CCommandType::ap1302Read, "{regAddr: -9223372036854775808}"},
        ValidLine{"GW, 0x48, 1, 0x00, 2, 0x10, 0x20", I2CCommandType::genericWrite,
                  "{slvAddr: 72, regLen: 1, regAddr: 0, dataLen: 2, data: [16, 32]}"},
        // One packed value spreads over dataLen bytes, most significant first.
        ValidLine{"GW, 0x48, 1, 0x00, 2, 0x1020", I2CCommandType::genericWrite,
                  "{slvAddr: 72, regLen: 1, regAddr: 0, dataLen: 2, data: [16, 32]}"},
        ValidLine{"GW, 0x48, 1, 0x00, 4, 0x1020", I2CCommandType::genericWrite,
                  "{slvAddr: 72, regLen: 1, regAddr: 0, dataLen: 4, data: [0, 0, 16, 32]}"},
        ValidLine{"GW, 0x48, 1, 0x00, 3, 0xFFFFFF", I2CCommandType::genericWrite,
                  "{slvAddr: 72, regLen: 1, regAddr: 0, dataLen: 3, data: [255, 255, 255]}"},
        ValidLine{"GW, 0x48, 1, 0x00, 9, 0x0102030405060708", I2CCommandType::genericWrite,
                  "{slvAddr: 72, regLen: 1, regAddr: 0, dataLen: 9, data: [0, 1, 2, 3, 4, 5, 6, 7, 8]}"},
        // With dataLen 1 the value is taken unchanged, without a range check.
        ValidLine{"GW, 0x48, 1, 0x00, 1, 0x1234", I2CCommandType::genericWrite,
                  "{slvAddr: 72, regLen: 1, regAddr: 0, dataLen: 1, data: [4660]}"},
        ValidLine{"GW, 0x48, 1, 0x00, 0, ", I2CCommandType::genericWrite,
                  "{slvAddr: 72, regLen: 1, regAddr: 0, dataLen: 0, data: []}"},
        ValidLine{"GW, 0x48, 1, 0x00, 2, 0x10 0x20", I2CCommandType::genericWrite,
                  "{slvAddr: 72, regLen: 1, regAddr: 0, dataLen: 2, data: [16, 32]}"},
        ValidLine{"GW, 0x48, 1, 0x00, 2, 0x10, , 0x20", I2CCommandType::genericWrite,
                  "{slvAddr: 72, regLen: 1, regAddr: 0, dataLen: 2, data: [16, 32]}"},
        ValidLine{"GW, 0x48;, 1;, 0x00;, 2;, 0x10;, 0x20;", I2CCommandType::genericWrite,
                  "{slvAddr: 72, regLen: 1, regAddr: 0, dataLen: 2, data: [16, 32]}"}));

// A refused line with the level and text of the entry that explains it.
struct RejectedLine {
    const char* line;
    LogLevel level;
    const char* message;
    bool exact;  // false: the message starts with this text (the rest is the number error's text)
};

// These lines must give no command at all, not a partly filled one.
class I2CCommandParserRejectedTest : public ::testing::TestWithParam<RejectedLine> {};

TEST_P(I2CCommandParserRejectedTest, GivesNothingAndLogsTheReason) {
    const RejectedLine& c = GetParam();
    test::LogCapture log;
    EXPECT_FALSE(I2CCommandParser::parseCommand(QString::fromUtf8(c.line)).has_value()) << c.line;

    const auto entries = log.withTag(QStringLiteral("I2CCommandParser"));
    // ASSERT, because the checks below index both entries.
    ASSERT_EQ(entries.size(), 2u) << "the parsing line, then the reason";
    EXPECT_EQ(entries[0].level, LogLevel::info);
    // The first entry shows the line as the parser matches it: "ar 0x1000" is logged as "AR
    // 0X1000".
    EXPECT_EQ(entries[0].message,
              QStringLiteral("Parsing I2C command: ") + QString::fromUtf8(c.line).trimmed().toUpper());
    EXPECT_EQ(entries[1].level, c.level) << entries[1].message.toStdString();
    const QString expected = QString::fromUtf8(c.message);
    // The parser's own messages are compared whole. Where a number error is appended, the fixed
    // beginning is compared and something must follow it.
    if (c.exact) {
        EXPECT_EQ(entries[1].message, expected);
    } else {
        EXPECT_TRUE(entries[1].message.startsWith(expected)) << entries[1].message.toStdString();
        EXPECT_GT(entries[1].message.size(), expected.size()) << "the number error's text follows";
    }
}

// Wrong shape is a warning: an unknown command, a wrong count of parts, or data that does not fit
// its length. A part that cannot be read as a 64-bit number is an error.
constexpr LogLevel W = LogLevel::warning;
constexpr LogLevel E = LogLevel::error;

// A trailing comma counts as one more part, so "AR, 0x1000," has 3. Packed data must fit its
// length: 2 bytes hold at most 65535, so 65536 is refused, and so is -1. The value 5 would fit
// into 70000 bytes, so that row shows that the length itself has a limit. With several data values
// their count must equal dataLen. The 64-bit rows lie one step outside the range:
// 0x8000000000000000 fails here, while the same digits with a minus sign are accepted above.
INSTANTIATE_TEST_SUITE_P(
    Lines, I2CCommandParserRejectedTest,
    ::testing::Values(
        RejectedLine{"", W, "Unknown I2C command type: ", true},
        RejectedLine{"XX, 1", W, "Unknown I2C command type: XX", true},
        RejectedLine{"ar 0x1000", W, "Unknown I2C command type: AR 0X1000", true},
        RejectedLine{"AR, 0x1000,", W, "Invalid AR command format. Expected 2 parts, got 3", true},
        RejectedLine{"AR", W, "Invalid AR command format. Expected 2 parts, got 1", true},
        RejectedLine{"GR, 1, 2, 3", W, "Invalid GR command format. Expected 5 parts, got 4", true},
        RejectedLine{"SR, 1", W, "Invalid SR command format. Expected 3 parts, got 2", true},
        RejectedLine{"SW, 0x3100, 0x1234", W, "Invalid SW command format. Expected 4 parts, got 3", true},
        RejectedLine{"AW, 1", W, "Invalid AW command format. Expected 3 parts, got 2", true},
        RejectedLine{"GW, 1, 2, 3, 4", W, "Invalid GW command format. Expected at least 6 parts, got 5",
                     true},
        RejectedLine{"GW, 0x48, 1, 0x00, 2, 0x10000", W, "Invalid packed GW data. value=65536, dataLen=2",
                     true},
        RejectedLine{"GW, 0x48, 1, 0x00, 2, -1", W, "Invalid packed GW data. value=-1, dataLen=2", true},
        RejectedLine{"GW, 0x48, 1, 0x00, 70000, 5", W, "Invalid packed GW data. value=5, dataLen=70000",
                     true},
        RejectedLine{"GW, 0x48, 1, 0x00, 3, 0x10, 0x20", W, "GW data length mismatch. dataLen=3, actual=2",
                     true},
        RejectedLine{"GW, 0x48, 1, 0x00, 2, 1, 2, 3", W, "GW data length mismatch. dataLen=2, actual=3",
                     true},
        RejectedLine{"GW, 0x48, 1, 0x00, 2, 0x10;0x20", E, "Error parsing GW command parameters: ", false},
        RejectedLine{"GW, 0x48, 1, 0x00, 2, 0x10, zz", E, "Error parsing GW command parameters: ", false},
        RejectedLine{"GW, , 1, 0x00, 1, 1", E, "Error parsing GW command parameters: ", false},
        RejectedLine{"AR, 0x10;", E, "Error parsing AR command parameters: ", false},
        RejectedLine{"AR, 0b101", E, "Error parsing AR command parameters: ", false},
        RejectedLine{"AR, 1_000", E, "Error parsing AR command parameters: ", false},
        RejectedLine{"AR, 0x", E, "Error parsing AR command parameters: ", false},
        RejectedLine{"AR, -", E, "Error parsing AR command parameters: ", false},
        RejectedLine{"AR, 1 2", E, "Error parsing AR command parameters: ", false},
        RejectedLine{"AR, ", E, "Error parsing AR command parameters: ", false},
        RejectedLine{"AR, 9223372036854775808", E, "Error parsing AR command parameters: ", false},
        RejectedLine{"AR, 0x8000000000000000", E, "Error parsing AR command parameters: ", false},
        RejectedLine{"AR, -9223372036854775809", E, "Error parsing AR command parameters: ", false},
        RejectedLine{"GR, 1, 2, x, 4", E, "Error parsing GR command parameters: ", false},
        RejectedLine{"SR, 1, 0x1000;", E, "Error parsing SR command parameters: ", false},
        RejectedLine{"SW, 1, 2, 3.5", E, "Error parsing SW command parameters: ", false},
        RejectedLine{"AW, 0x10, 0x1G", E, "Error parsing AW command parameters: ", false}));

TEST(I2CCommandParserTest, ParameterValuesKeepTheirKindAndTheRecordHasItsTextForm) {
    // The leading blank is deliberate: it returns in the text form below as the second space after
    // "original:".
    const auto command = I2CCommandParser::parseCommand(QStringLiteral(" GW, 0x48, 1, 0x00, 2, 0x10, 0x20"));
    ASSERT_TRUE(command.has_value());
    // The keys keep the order of the parts in the line, which the text form relies on.
    EXPECT_EQ(command->parameters.keys(), (QStringList{"slvAddr", "regLen", "regAddr", "dataLen", "data"}));
    EXPECT_EQ(command->parameters.integer(QStringLiteral("dataLen")), 2);
    EXPECT_EQ(command->parameters.list(QStringLiteral("data")), (QList<qint64>{0x10, 0x20}));
    // Asking for a list where a single number is held throws; it does not give a list of one.
    EXPECT_THROW(command->parameters.list(QStringLiteral("slvAddr")), std::exception);
    EXPECT_EQ(command->toString(),
              QStringLiteral(
                  "I2CCommand(type: I2CCommandType.genericWrite, parameters: {slvAddr: 72, regLen: 1, "
                  "regAddr: 0, dataLen: 2, data: [16, 32]}, original:  GW, 0x48, 1, 0x00, 2, 0x10, 0x20)"));
    EXPECT_EQ(toString(I2CCommandType::ap1302Write), QStringLiteral("I2CCommandType.ap1302Write"));
}

// What the Developer Tool says of a refused line: what is wrong with it, in the typist's terms.
TEST(I2CCommandParserReasons, ARefusedLineSaysWhatIsWrongWithIt) {
    // The messages count the command word as a part, so SR with sid and addr takes 3. They quote
    // the upper-cased line or part, hence 0XZZ for 0xZZ. The last row is a good line with an empty
    // reason.
    const struct {
        const char* line;
        const char* whyNot;
    } cases[] = {
        {"XX 1 2",
         "Unknown command \"XX 1 2\": a line starts with GR, GW, SR, SW, AR or AW, and its parts are "
         "separated by commas"},
        {"ar 0x1000",
         "Unknown command \"AR 0X1000\": a line starts with GR, GW, SR, SW, AR or AW, and its parts are "
         "separated by commas"},
        {"SR, 1", "SR takes 3 parts (SR, sid, addr), got 2"},
        {"GR, 1, 2, 3", "GR takes 5 parts (GR, slvaddr, reglen, regaddr, datalen), got 4"},
        {"AR, 0x1000,", "AR takes 2 parts (AR, regaddr), got 3"},
        {"AR, 0xZZ", "AR: Invalid number: 0XZZ"},
        {"SR, 1, 0x1000;", "SR: Invalid number: 0X1000;"},
        {"AR, 0x8000000000000000", "AR: Number out of 64-bit range: 0X8000000000000000"},
        {"GW, 1, 2, 3, 4", "GW takes at least 6 parts (GW, slvaddr, reglen, regaddr, datalen, data), got 5"},
        {"GW, 0x48, 1, 0x00, 2, 0x10000", "GW: the data value 65536 does not fit in 2 bytes (datalen)"},
        {"GW, 0x48, 1, 0x00, 3, 0x10, 0x20", "GW: datalen is 3 but 2 data value(s) follow"},
        {"GW, 0x48, 1, 0x00, 2, 0x10, zz", "GW: Invalid number: ZZ"},
        {"AR, 0x1000", ""},
    };
    for (const auto& c : cases) {
        // Adds the line to failure messages within this pass of the loop, which would otherwise
        // not say which row failed.
        SCOPED_TRACE(c.line);
        // Starts non-empty so that the good row proves the parser clears the text, and does not
        // just leave it alone.
        QString whyNot = QStringLiteral("not set");
        const auto command = I2CCommandParser::parseCommand(QString::fromUtf8(c.line), &whyNot);
        // An empty reason in the table marks a line that must parse.
        EXPECT_EQ(command.has_value(), QByteArray(c.whyNot).isEmpty());
        EXPECT_EQ(whyNot, QString::fromUtf8(c.whyNot));
    }
}

}  // namespace
}  // namespace zv
