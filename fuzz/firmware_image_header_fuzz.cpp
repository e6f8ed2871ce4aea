// The header line of a firmware image given to the simulated SDK's flash methods: any file the
// user picks. A header it takes names a kind and a version; anything else is no header. A crash or
// undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "simulated_sdk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zvfuzz::InputFile file("image.bin");
    const zantrisim::FirmwareImageHeader header = zantrisim::readImageHeader(file.write(data, size));
    if (header.valid && (header.kind.empty() || header.version.empty())) __builtin_trap();
    return 0;
}
