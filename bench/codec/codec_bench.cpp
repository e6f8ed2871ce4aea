// Decode and encode times of large messages of the standard method codec: maps of text keys and
// of integer keys (the answer shapes of the SDK), and a flat list for comparison.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "embedder/standard_codec.h"

using namespace zv::embedder;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsOf(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Best of a few runs: the figure is the codec's, not the machine's other load.
template <class F>
double bestMs(F&& f, int runs = 5) {
    // A sentinel above any real time, so the first run replaces it. If runs is zero or less, the
    // loop is skipped and 1e300 itself is returned.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        f();
        const double ms = millisecondsOf(Clock::now() - start);
        if (ms < best) best = ms;
    }
    return best;
}

// Encoding is timed first because its output is the input of the decode runs. Each encode run
// overwrites bytes, and decoding reads what the fifth run left there.
void report(const char* name, const EncodableValue& value) {
    StandardCodec::Bytes bytes;
    const double encodeMs = bestMs([&] { bytes = StandardCodec::encodeValue(value); });
    std::size_t entries = 0;
    const double decodeMs = bestMs([&] {
        // The decoded value dies at the end of the lambda, so the decode time includes freeing the
        // whole tree as well as building it.
        const EncodableValue back = StandardCodec::decodeValue(bytes);
        if (const auto* m = back.getIf<EncodableMap>()) entries = m->size();
        if (const auto* l = back.getIf<EncodableList>()) entries = l->size();
    });
    std::printf("%-28s %8zu entries %9zu bytes   decode %8.2f ms   encode %7.2f ms\n", name, entries,
                bytes.size(), decodeMs, encodeMs);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(
                "usage: codec_bench\n"
                "Prints how long the standard method codec takes to decode and encode maps of 1000,\n"
                "10000 and 100000 entries (text keys, integer keys) and flat lists; best of five runs.\n",
                stdout);
            return 0;
        }
    }
    // The sizes grow tenfold, so a cost that is linear in the entries shows as roughly ten times
    // the milliseconds from one size to the next.
    for (const int n : {1000, 10000, 100000}) {
        std::vector<EncodableMap::Entry> textKeys;
        std::vector<EncodableMap::Entry> intKeys;
        EncodableList list;
        for (int i = 0; i < n; ++i) {
            textKeys.emplace_back("key_" + std::to_string(i), i);
            // The braces fix the key's type as int32, so this map differs from the first one in
            // its key type and not only in its values.
            intKeys.emplace_back(int32_t{i}, std::string("v"));
            list.emplace_back(i);
        }
        const std::string suffix = " (" + std::to_string(n) + ")";
        // The joined label is a temporary that lives until the whole call ends, so the pointer
        // from c_str() stays valid inside report. The keys come from a running index, so they are
        // distinct, as fromDistinctEntries asks by name. Building the value happens before any
        // timing starts.
        report(("map, text keys" + suffix).c_str(),
               EncodableValue(EncodableMap::fromDistinctEntries(textKeys)));
        report(("map, int32 keys" + suffix).c_str(),
               EncodableValue(EncodableMap::fromDistinctEntries(intKeys)));
        report(("list of int32" + suffix).c_str(), EncodableValue(list));
    }
    return 0;
}
