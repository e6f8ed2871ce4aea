// A plug-in whose interface record the build chooses, to see the host refuse it before registering.
//   ZVTEST_ENTRY          the registration function's name
//   ZVTEST_ABI_SIZE       struct_size of the record
//   ZVTEST_ABI_VERSION    version of the record
//   ZVTEST_ABI_COUNTER    the exported counter of registrations the tests read
#include "embedder/plugin_api.h"

ZV_PLUGIN_ABI_LINKAGE const ZvPluginAbi zv_plugin_abi = {ZVTEST_ABI_SIZE, ZVTEST_ABI_VERSION};

namespace {
int g_registrations = 0;
}

extern "C" __attribute__((visibility("default"))) void ZVTEST_ENTRY(ZvPluginRegistrarRef) {
    ++g_registrations;
}
extern "C" __attribute__((visibility("default"))) int ZVTEST_ABI_COUNTER() { return g_registrations; }
