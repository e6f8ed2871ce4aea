/*
 * Pins the byte format that StandardCodec reads and writes, and the value and map rules that
 * format depends on. Expected messages are typed as hex text and turned into bytes by hex();
 * actual bytes go back through toHex(), so a mismatch prints as readable text. The golden table
 * runs its values in both directions, and later tests cover size forms, method calls, envelopes
 * and refusals. The map tests then check key identity and order, on maps built directly and on
 * maps that came through the decoder.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "embedder/standard_codec.h"

using namespace zv::embedder;

namespace {

using Bytes = std::vector<uint8_t>;

// Spaces are dropped first and the remaining digits are read in pairs, so "03 fe" and "03fe" both
// give {3, 254}.
Bytes hex(const std::string& text) {
    Bytes out;
    std::string digits;
    for (char c : text) {
        if (c != ' ') digits += c;
    }
    // The bound i + 1 < size keeps an empty string out of the loop, where size - 1 would wrap to a
    // huge unsigned value. A lone last digit is dropped: "03f" gives {3}.
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// Uses the same layout as the expected strings, lower case with single spaces between bytes, so
// results compare as plain text. The byte 0xfe gives 'f' from its high four bits and 'e' from its
// low four.
std::string toHex(const Bytes& b) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < b.size(); ++i) {
        if (i) s += ' ';
        s += d[b[i] >> 4];
        s += d[b[i] & 15];
    }
    return s;
}

// bytes serves twice: as the output expected from encoding value and as the input handed to the
// decoder.
struct GoldenCase {
    const char* name;
    EncodableValue value;
    Bytes bytes;
};

}  // namespace

TEST(StandardCodec, EncodesAndDecodesEveryTypeByteForByte) {
    // Padding is counted from the start of the message, not from the value. A lone 1.5 has its
    // type byte at offset 0 and zeros up to offset 8. After "0c 02 07 01 61 06" the offset is 6,
    // so two zeros suffice. After "0d 01 07 01 6b 09 01" it is 7, and an int32 list needs one zero
    // to reach 8.
    const std::vector<GoldenCase> cases = {
        {"null", EncodableValue(), hex("00")},
        {"true", EncodableValue(true), hex("01")},
        {"false", EncodableValue(false), hex("02")},
        {"int32", EncodableValue(int32_t{-2}), hex("03 fe ff ff ff")},
        {"int64 stays int64 when small", EncodableValue(int64_t{1}), hex("04 01 00 00 00 00 00 00 00")},
        {"float64 padded to 8 from the message start", EncodableValue(1.5),
         hex("06 00 00 00 00 00 00 00 00 00 00 00 00 00 f8 3f")},
        {"string utf-8", EncodableValue("h\xC3\xA9"), hex("07 03 68 c3 a9")},
        {"uint8 list", EncodableValue(std::vector<uint8_t>{1, 2, 255}), hex("08 03 01 02 ff")},
        {"int32 list aligned to 4", EncodableValue(std::vector<int32_t>{1, -1}),
         hex("09 02 00 00 01 00 00 00 ff ff ff ff")},
        {"int64 list aligned to 8", EncodableValue(std::vector<int64_t>{2}),
         hex("0a 01 00 00 00 00 00 00 02 00 00 00 00 00 00 00")},
        {"float64 list aligned to 8", EncodableValue(std::vector<double>{1.0}),
         hex("0b 01 00 00 00 00 00 00 00 00 00 00 00 00 f0 3f")},
        {"float32 list aligned to 4", EncodableValue(std::vector<float>{1.0f}),
         hex("0e 01 00 00 00 00 80 3f")},
        {"empty typed list still pads", EncodableValue(std::vector<int64_t>{}),
         hex("0a 00 00 00 00 00 00 00")},
        {"list", EncodableValue(EncodableList{int32_t{1}, "a"}), hex("0c 02 03 01 00 00 00 07 01 61")},
        {"map keeps insertion order", EncodableValue(EncodableMap{{"b", int32_t{1}}, {"a", int32_t{2}}}),
         hex("0d 02 07 01 62 03 01 00 00 00 07 01 61 03 02 00 00 00")},
        {"double inside a list aligned from the message start", EncodableValue(EncodableList{"a", 1.5}),
         hex("0c 02 07 01 61 06 00 00 00 00 00 00 00 00 f8 3f")},
        {"int32 list inside a map aligned from the message start",
         EncodableValue(EncodableMap{{"k", std::vector<int32_t>{7}}}),
         hex("0d 01 07 01 6b 09 01 00 07 00 00 00")},
        {"map with non-string keys",
         EncodableValue(EncodableMap{{int32_t{1}, EncodableValue()}, {true, false}}),
         hex("0d 02 03 01 00 00 00 00 01 02")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toHex(StandardCodec::encodeValue(c.value)), toHex(c.bytes));
        EncodableValue decoded = StandardCodec::decodeValue(c.bytes);
        EXPECT_EQ(decoded, c.value) << debugString(decoded);
        // Pins the alternative held as well as the value: an int64 1 must not come back as an
        // int32 1.
        EXPECT_EQ(decoded.index(), c.value.index());
    }
}

TEST(StandardCodec, SizesUseTheOneThreeAndFiveByteForms) {
    struct SizeCase {
        size_t length;
        Bytes prefix;
    };
    // The first size byte holds lengths up to 253 itself; 254 and 255 are markers for a two-byte
    // or four-byte little-endian length that follows. So 254 already needs the longer form, fe
    // then fe 00, and 0x10000 is the first length to need ff, followed by 00 00 01 00.
    const std::vector<SizeCase> cases = {
        {0, hex("07 00")},
        {253, hex("07 fd")},
        {254, hex("07 fe fe 00")},
        {0xFFFF, hex("07 fe ff ff")},
        {0x10000, hex("07 ff 00 00 01 00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        Bytes encoded = StandardCodec::encodeValue(EncodableValue(text));
        // Must be an ASSERT: the next line forms iterators prefix.size() bytes into the message,
        // which a shorter result would not have. For 0x10000 the total is 6 + 65536 bytes.
        ASSERT_EQ(encoded.size(), c.prefix.size() + c.length);
        EXPECT_EQ(toHex(Bytes(encoded.begin(), encoded.begin() + c.prefix.size())), toHex(c.prefix));
        EXPECT_EQ(StandardCodec::decodeValue(encoded), EncodableValue(text));
    }
    // A list's element count uses the same forms.
    EncodableList many(300, EncodableValue());
    // 300 is 0x012c, so the count is written as fe 2c 01; the 300 nulls after it take one byte
    // apiece.
    Bytes list = StandardCodec::encodeValue(EncodableValue(many));
    EXPECT_EQ(toHex(Bytes(list.begin(), list.begin() + 4)), "0c fe 2c 01");
    EXPECT_EQ(StandardCodec::decodeValue(list), EncodableValue(many));
}

TEST(StandardCodec, DecodesLargeIntegerTextAndKeepsIntegerWidths) {
    // Type byte 05 carries an integer as text and decodes to an ordinary string value, so the
    // caller sees "123" and not a number.
    EXPECT_EQ(StandardCodec::decodeValue(hex("05 03 31 32 33")), EncodableValue("123"));
    EncodableValue i32 = StandardCodec::decodeValue(hex("03 05 00 00 00"));
    EncodableValue i64 = StandardCodec::decodeValue(hex("04 05 00 00 00 00 00 00 00"));
    EXPECT_TRUE(i32.isInt32());
    EXPECT_TRUE(i64.isInt64());
    // Equality respects the width, while integer() gives a common view of both widths. A double
    // has no such view, even when it is whole like 5.0.
    EXPECT_NE(i32, i64);
    EXPECT_EQ(i32.integer(), i64.integer());
    EXPECT_FALSE(EncodableValue(5.0).integer().has_value());
}

TEST(StandardCodec, MethodCallsAndEnvelopes) {
    Bytes call = StandardCodec::encodeMethodCall(MethodCall("m", EncodableMap{{"x", 1.0}}));
    // A call is the name followed by the arguments, both as ordinary values in one message with
    // one alignment origin. The double's type byte is at offset 8, so seven zeros follow it and
    // its data starts at 16.
    EXPECT_EQ(toHex(call), "07 01 6d 0d 01 07 01 78 06 00 00 00 00 00 00 00 00 00 00 00 00 00 f0 3f");
    MethodCall back = StandardCodec::decodeMethodCall(call);
    EXPECT_EQ(back.method_name(), "m");
    ASSERT_NE(back.argumentsMap(), nullptr);
    EXPECT_EQ(*back.argumentsMap()->find("x"), EncodableValue(1.0));

    // Absent arguments are still written, as a null byte, so a call has two values in it either
    // way.
    EXPECT_EQ(toHex(StandardCodec::encodeMethodCall(MethodCall("go"))), "07 02 67 6f 00");

    EXPECT_EQ(toHex(StandardCodec::encodeSuccessEnvelope(EncodableValue(int64_t{5}))),
              "00 04 05 00 00 00 00 00 00 00");
    // An error is the byte 01, then code, message and details in that order. A missing message or
    // missing details keeps its place as a null, as the next check shows.
    EXPECT_EQ(toHex(StandardCodec::encodeErrorEnvelope("E", std::string("msg"), EncodableValue(int32_t{1}))),
              "01 07 01 45 07 03 6d 73 67 03 01 00 00 00");
    EXPECT_EQ(toHex(StandardCodec::encodeErrorEnvelope("E", std::nullopt)), "01 07 01 45 00 00");

    MethodEnvelope ok = StandardCodec::decodeEnvelope(hex("00 07 01 61"));
    EXPECT_EQ(ok.kind, MethodEnvelope::Kind::success);
    EXPECT_EQ(ok.result, EncodableValue("a"));
    MethodEnvelope err = StandardCodec::decodeEnvelope(hex("01 07 01 45 00 0c 00"));
    EXPECT_EQ(err.kind, MethodEnvelope::Kind::error);
    EXPECT_EQ(err.errorCode, "E");
    EXPECT_FALSE(err.errorMessage.has_value());
    EXPECT_EQ(err.errorDetails, EncodableValue(EncodableList{}));
    // A reply of zero bytes is how "not implemented" is told apart from a success holding null,
    // which is 00 00.
    EXPECT_EQ(StandardCodec::decodeEnvelope(Bytes{}).kind, MethodEnvelope::Kind::notImplemented);
}

TEST(StandardCodec, RefusesMalformedMessages) {
    // Every proper prefix of a valid message is truncated.
    Bytes full = StandardCodec::encodeValue(EncodableValue(
        EncodableMap{{"list", EncodableList{1.5, std::vector<int32_t>{1, 2}, "text"}}, {"n", int64_t{9}}}));
    // Starts at n = 0, so an empty message is refused here although decodeEnvelope accepts one.
    // The map ends with an int64, so even the longest prefix cuts into a value.
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_THROW(StandardCodec::decodeValue(full.data(), n), CodecError);
    }
    EXPECT_THROW(StandardCodec::decodeValue(hex("0f")), CodecError);                 // unknown type byte
    EXPECT_THROW(StandardCodec::decodeValue(hex("00 00")), CodecError);              // trailing bytes
    // The count reads as 0x7fffffff with no elements behind it. The decoder has to fail with
    // CodecError, so an allocation failure from trusting the count would not pass.
    EXPECT_THROW(StandardCodec::decodeValue(hex("0c ff ff ff ff 7f")), CodecError);  // impossible count
    // Six header bytes and two of padding reach offset 8, so it is the missing doubles that must
    // be noticed, not missing padding.
    EXPECT_THROW(StandardCodec::decodeValue(hex("0b ff ff ff ff 7f 00 00")), CodecError);
    EXPECT_THROW(StandardCodec::decodeMethodCall(hex("03 01 00 00 00 00")), CodecError);  // name not a string
    EXPECT_THROW(StandardCodec::decodeEnvelope(hex("02 00")), CodecError);                // unknown envelope
    EXPECT_THROW(StandardCodec::decodeEnvelope(hex("01 03 01 00 00 00 00 00")),
                 CodecError);  // code not a string
}

TEST(EncodableMapTest, KeepsOrderAndTellsKeyKindsApart) {
    EncodableMap m;
    m.insert_or_assign("z", 1);
    m.insert_or_assign("a", 2);
    m.insert_or_assign("z", 3);  // replaced in place
    // insert leaves an existing key alone and reports false, so "a" keeps 2; insert_or_assign
    // above replaced the value of "z" but kept its first place.
    EXPECT_FALSE(m.insert("a", 9));
    m[int32_t{1}] = "int32 key";
    m[int64_t{1}] = "int64 key";
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m.entries()[0].first, EncodableValue("z"));
    EXPECT_EQ(m.entries()[0].second, EncodableValue(3));
    EXPECT_EQ(*m.find("a"), EncodableValue(2));
    EXPECT_EQ(*m.find(EncodableValue(int32_t{1})), EncodableValue("int32 key"));
    EXPECT_EQ(*m.find(EncodableValue(int64_t{1})), EncodableValue("int64 key"));
    EXPECT_EQ(m.find("missing"), nullptr);
    // Order is part of equality: the same pairs in another order make a different map.
    EXPECT_NE((EncodableMap{{"a", 1}, {"b", 2}}), (EncodableMap{{"b", 2}, {"a", 1}}));
    EXPECT_TRUE(m.erase("z"));
    EXPECT_EQ(m.entries()[0].first, EncodableValue("a"));
}

// A message may repeat a key: the decoded map is the one insert_or_assign would build (first
// place, last value), with keys of different kinds kept apart and 0.0 and -0.0 one key.
TEST(EncodableMapTest, DecodedRepeatedKeysBehaveAsInsertOrAssign) {
    // Twelve pairs hold seven distinct keys; "a", zero, the list, the double list and the map each
    // occur twice. "a" therefore stays first but ends with 6.
    const std::vector<std::pair<EncodableValue, EncodableValue>> pairs = {{"a", 1},
                                                                          {int32_t{1}, 2},
                                                                          {int64_t{1}, 3},
                                                                          {0.0, 4},
                                                                          {EncodableList{1, "x"}, 5},
                                                                          {"a", 6},
                                                                          {-0.0, 7},
                                                                          {EncodableList{1, "x"}, 8},
                                                                          {std::vector<double>{0.0}, 9},
                                                                          {std::vector<double>{-0.0}, 10},
                                                                          {EncodableMap{{"k", 1}}, 11},
                                                                          {EncodableMap{{"k", 1}}, 12}};
    EncodableMap expected;
    EncodableList flat;
    for (const auto& [k, v] : pairs) {
        expected.insert_or_assign(k, v);
        flat.push_back(k);
        flat.push_back(v);
    }
    // The codec cannot write a repeated key, so the pairs go out as a list whose header is then
    // turned into a map's (both take two bytes, so every later alignment stays the same).
    Bytes message = StandardCodec::encodeValue(EncodableValue(flat));
    // These two checks must pass before the header is overwritten: 24 elements fit the one-byte
    // size form, so byte 1 is the whole count. Afterwards the same 24 values read as 12 key and
    // value pairs.
    ASSERT_EQ(message[0], 12);
    ASSERT_EQ(message[1], pairs.size() * 2);
    message[0] = 13;
    message[1] = static_cast<uint8_t>(pairs.size());
    const EncodableValue decoded = StandardCodec::decodeValue(message);
    ASSERT_TRUE(decoded.isMap());
    EXPECT_EQ(*decoded.getIf<EncodableMap>(), expected);
    EXPECT_EQ(decoded.getIf<EncodableMap>()->size(), 7u);
}

// How fast a large map decodes is a bench figure (codec_bench); here only that nothing is lost.
TEST(EncodableMapTest, LargeMapDecodesWithEveryKeyInOrder) {
    std::vector<EncodableMap::Entry> entries;
    // Keys run downwards from k99999 to k0, so a decoder that sorted them would fail the
    // comparison. The numbers differ, which meets the distinct keys that fromDistinctEntries is
    // named for. 100000 entries also need the five-byte size form.
    for (int i = 0; i < 100000; ++i) entries.emplace_back("k" + std::to_string(99999 - i), i);
    const EncodableMap big = EncodableMap::fromDistinctEntries(entries);
    const EncodableValue decoded =
        StandardCodec::decodeValue(StandardCodec::encodeValue(EncodableValue(big)));
    ASSERT_TRUE(decoded.isMap());
    EXPECT_EQ(*decoded.getIf<EncodableMap>(), big);
}

TEST(EncodableValueTest, AssigningLiteralsKeepsTheirKind) {
    EncodableValue v = std::string("x");
    // A literal 0 is also a null pointer constant, so overload resolution could pick a pointer or
    // string assignment; it has to stay an int32.
    v = 0;
    EXPECT_TRUE(v.isInt32());
    EXPECT_EQ(*v.getIf<int32_t>(), 0);
    // A string literal converts to bool by a built-in conversion, which C++ prefers to a
    // user-defined one to std::string. This guards against the text becoming true.
    v = "text";
    EXPECT_TRUE(v.isString());
    v = int64_t{7};
    EXPECT_TRUE(v.isInt64());
    v = true;
    EXPECT_TRUE(v.isBool());
}
