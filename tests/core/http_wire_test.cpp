/*
 * Checks the readers that take an HTTP/1 answer off a byte stream: one for the head, one for a
 * chunked body. Two helpers drive them, feeding the bytes piece by piece into a fresh reader and
 * adding up what each feed took, until the state leaves needMore. The tests compare that outcome
 * across different cuts, so a result that depends on where a read happened to end shows up.
 * Counting the bytes taken matters as much as the parsed values, since whatever follows has to
 * stay with the caller.
 */
#include "core/services/http_wire.h"

#include <gtest/gtest.h>

using namespace zv;

namespace {

struct HeadReading {
    HttpAnswerHeadReader::State state = HttpAnswerHeadReader::State::needMore;
    qsizetype taken = 0;
    HttpAnswerHead head;
};

// Feeds the bytes in two pieces cut at `cut` (the whole at once when cut is past the end).
HeadReading readHead(const QByteArray& bytes, qsizetype cut, qsizetype limit = kMaxHttpAnswerHeadBytes) {
    HttpAnswerHeadReader reader(limit);
    HeadReading out;
    qsizetype at = 0;
    // The two ends the feeds run up to. A cut of 0 makes the first feed an empty one, which has to
    // leave the reader waiting; a cut at the full size leaves nothing for the second.
    for (const qsizetype end : {std::min(cut, bytes.size()), bytes.size()}) {
        qsizetype taken = 0;
        out.state = reader.feed(bytes.constData() + at, end - at, &taken);
        // Each feed reports only its own bytes, so the sum is the offset in the whole input where
        // the reader stopped.
        out.taken += taken;
        at = end;
        // A verdict ends the reading: the rest is not offered to a reader that has already
        // finished or refused.
        if (out.state != HttpAnswerHeadReader::State::needMore) break;
    }
    // Any other state leaves the default head in place, so the head means something only together
    // with complete.
    if (out.state == HttpAnswerHeadReader::State::complete) out.head = reader.head();
    return out;
}

using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

}  // namespace

// However the bytes are cut, the head reads the same, and the body's first byte is not taken.
TEST(HttpWire, AHeadReadsTheSameWhereverItsBytesAreCut) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int status;
        QByteArray reason;
        Headers headers;
        qsizetype headLength;
    };
    const QByteArray plain = "HTTP/1.1 200 OK\r\nContent-Type: a/b\r\nX-Spaced:   v w  \r\n\r\n";
    // The 100 answer's 25 bytes count as taken, but its status and reason are dropped: the reader
    // goes straight on to the 404 head.
    const QByteArray interim = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nA: 1\r\n\r\n";
    // The indented line continues the value of A, and its line end and blanks shrink to one space,
    // giving "x y".
    const QByteArray folded = "HTTP/1.0 200 OK\nA: x\n  y\n\n";
    const Case cases[] = {
        {"plain", plain + "BODY", 200, "OK", {{"Content-Type", "a/b"}, {"X-Spaced", "v w"}}, plain.size()},
        {"an interim answer first", interim + "{}", 404, "Not Found", {{"A", "1"}}, interim.size()},
        {"bare line feeds and a folded line", folded, 200, "OK", {{"A", "x y"}}, folded.size()},
        {"no reason", "HTTP/1.1 204\r\n\r\n", 204, "", {}, 16},
    };
    for (const Case& c : cases) {
        // Runs up to and including the full size, so the uncut input is covered along with cuts
        // inside a CRLF pair.
        for (qsizetype cut = 0; cut <= c.bytes.size(); ++cut) {
            SCOPED_TRACE(std::string(c.name) + ", cut at " + std::to_string(cut));
            const HeadReading r = readHead(c.bytes, cut);
            ASSERT_EQ(r.state, HttpAnswerHeadReader::State::complete);
            EXPECT_EQ(r.taken, c.headLength);
            EXPECT_EQ(r.head.statusCode, c.status);
            EXPECT_EQ(r.head.reason, c.reason);
            EXPECT_EQ(r.head.headers, c.headers);
        }
    }
}

TEST(HttpWire, AHeadThatIsNoHttpAnswerIsRefused) {
    // The last case starts with a continuation line directly after the status line, where there is
    // no header yet for it to extend.
    const std::pair<const char*, QByteArray> cases[] = {
        {"another protocol", "ICY 200 OK\r\n\r\n"},
        {"a status of four digits", "HTTP/1.1 2000 OK\r\n\r\n"},
        {"HTTP/2 text", "HTTP/2 200 OK\r\n\r\n"},
        {"a line without a colon", "HTTP/1.1 200 OK\r\nno colon here\r\n\r\n"},
        {"a name with a blank", "HTTP/1.1 200 OK\r\nBad Name: x\r\n\r\n"},
        {"a continuation first", "HTTP/1.1 200 OK\r\n continued\r\n\r\n"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        HttpAnswerHeadReader reader;
        qsizetype taken = 0;
        EXPECT_EQ(reader.feed(bytes.constData(), bytes.size(), &taken),
                  HttpAnswerHeadReader::State::malformed);
        EXPECT_FALSE(reader.error().isEmpty());
    }
}

// The bound counts every byte of every head, a line that never ends as it grows: a head of exactly
// the bound is read, one byte more is refused however it comes.
TEST(HttpWire, TheHeadsBoundHoldsForLinesThatNeverEndAndLinesWithoutEnd) {
    constexpr qsizetype kLimit = 1000;
    const QByteArray status = "HTTP/1.1 200 OK\r\n";
    // The filler leaves room for "X: " (3 bytes) and the two closing line ends (4): 17 + 3 + 976 +
    // 4 = 1000.
    QByteArray exact = status + "X: " + QByteArray(kLimit - status.size() - 3 - 4, 'a') + "\r\n\r\n";
    ASSERT_EQ(exact.size(), kLimit);
    EXPECT_EQ(readHead(exact + "body", 500, kLimit).state, HttpAnswerHeadReader::State::complete);

    QByteArray oneMore = exact;
    // The extra byte goes into the value, which pushes the final line feed to byte 1001, just past
    // the bound.
    oneMore.insert(status.size() + 3, 'a');
    QByteArray endlessLine = status + "X: " + QByteArray(4 * kLimit, 'a');
    QByteArray endlessLines = status;
    while (endlessLines.size() < 4 * kLimit) endlessLines += "X: aaaaaaa\r\n";
    // Each interim head is 25 bytes, so 40 of them end exactly at the bound without a final
    // answer. A count that started again with each head would never refuse this input.
    QByteArray interims;
    while (interims.size() < 4 * kLimit) interims += "HTTP/1.1 100 Continue\r\n\r\n";
    for (const auto& [name, bytes] :
         {std::pair{"one byte more", oneMore}, std::pair{"one endless line", endlessLine},
          std::pair{"endless lines", endlessLines}, std::pair{"endless interim answers", interims}}) {
        // The cuts put the bound inside the second piece (1 and 500), at the end of the first
        // (1000) and inside the first (1001).
        for (const qsizetype cut : {qsizetype(1), qsizetype(kLimit / 2), kLimit, kLimit + 1}) {
            SCOPED_TRACE(std::string(name) + ", cut at " + std::to_string(cut));
            const HeadReading r = readHead(bytes, cut, kLimit);
            EXPECT_EQ(r.state, HttpAnswerHeadReader::State::tooLarge);
            // The reader stops at the bound itself, whichever feed reaches it, and leaves the
            // excess untaken.
            EXPECT_EQ(r.taken, kLimit);
        }
    }
}

namespace {

struct ChunkReading {
    HttpChunkedBodyReader::State state = HttpChunkedBodyReader::State::needMore;
    qsizetype taken = 0;
    QByteArray body;
    QString error;
};

// Feeds pieces of the given size, the last one possibly shorter, until the reader decides.
// Stepping by the whole piece relies on the reader taking all it is given while it needs more. The
// decoded bytes of all feeds gather in one body.
ChunkReading readChunks(const QByteArray& bytes, qsizetype piece, qsizetype lineLimit = 64) {
    HttpChunkedBodyReader reader(lineLimit);
    ChunkReading out;
    for (qsizetype at = 0; at < bytes.size() && out.state == HttpChunkedBodyReader::State::needMore;
         at += piece) {
        qsizetype taken = 0;
        out.state =
            reader.feed(bytes.constData() + at, std::min(piece, bytes.size() - at), &taken, &out.body);
        out.taken += taken;
    }
    out.error = reader.error();
    return out;
}

}  // namespace

TEST(HttpWire, AChunkedBodyReadsTheSameInAnyPiecesUpToItsEnd) {
    // Holds the looser forms too: an extension after the size, a blank after the size, a bare line
    // feed after the second chunk's data, and a trailer. None of them may reach the decoded body.
    const QByteArray body = "5;name=value\r\nhello\r\n6 \r\n world\n0\r\nX-Trailer: t\r\n\r\n";
    // The largest piece covers the body and the 4 bytes of "next" at once, so the end is also
    // found in the middle of a feed.
    for (qsizetype piece = 1; piece <= body.size() + 4; ++piece) {
        SCOPED_TRACE(piece);
        const ChunkReading r = readChunks(body + "next", piece);
        EXPECT_EQ(r.state, HttpChunkedBodyReader::State::complete);
        EXPECT_EQ(r.body, "hello world");
        EXPECT_EQ(r.taken, body.size()) << "what follows the body is not taken";
    }
}

TEST(HttpWire, AChunkedBodyThatCannotBeReadSaysWhy) {
    // The limit is the default 64 bytes. The 16-digit size is 2^60, refused although a 64-bit
    // integer could hold it. In the last case each trailer line fits alone, and their text is only
    // 60 bytes; with the line ends it comes to 30 + 2 + 30 + 2 + 2 = 66, so trailers are bounded
    // together and not line by line.
    const std::pair<QByteArray, const char*> cases[] = {
        {"zz\r\n{}\r\n0\r\n\r\n", "a chunk size is not a hexadecimal number"},
        {"\r\n", "a chunk size is not a hexadecimal number"},
        {"5\r\nhelloX0\r\n\r\n", "a chunk is not followed by a line end"},
        {"1000000000000000\r\n", "a chunk size is too large"},
        {"5\rx", "a chunk-size line does not end after its carriage return"},
        {"5;" + QByteArray(100, 'e') + "\r\nhello\r\n0\r\n\r\n", "a chunk-size line is longer than"},
        {"0\r\n" + QByteArray(100, 't') + "\r\n\r\n", "its trailers are larger than"},
        {"0\r\n" + QByteArray(30, 't') + "\r\n" + QByteArray(30, 't') + "\r\n\r\n",
         "its trailers are larger than"},
    };
    for (const auto& [bytes, why] : cases) {
        SCOPED_TRACE(bytes.left(40).toStdString());
        const ChunkReading r = readChunks(bytes, 7);
        EXPECT_EQ(r.state, HttpChunkedBodyReader::State::malformed);
        // Only the start is compared, because messages such as "is longer than" go on past the
        // words in the table.
        EXPECT_TRUE(r.error.startsWith(QString::fromLatin1(why))) << r.error.toStdString();
    }
}
