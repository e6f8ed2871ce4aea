/* The plug-in interface between the host and every plug-in shared library.
 *
 * A plug-in is lib<name>_plugin.so exporting, with C linkage,
 *     void <Name>PluginRegisterWithRegistrar(ZvPluginRegistrarRef registrar);
 * which the host calls once after loading it, and the record of the interface it was built for,
 *     ZV_PLUGIN_DEFINE_ABI();
 * placed once in the same file. The host reads that record first and refuses a plug-in built for a
 * newer interface than its own or whose record is shorter than the host's. Everything else the plug-in needs
 * is reached through the function table carried by every handle (handle->api), so a plug-in never links the
 * host.
 *
 * Messages cross only as codec-encoded bytes; textures cross as int64 ids.
 * Threads: incoming messages are delivered on the host's UI thread. Responses, sends and texture
 * calls may be made from any thread; the host posts them to the UI thread in order.
 */
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZV_PLUGIN_API_VERSION 2

typedef struct ZvHostApi ZvHostApi;

/* Every handle starts with the host's function table. The rest of the object is the host's. */
typedef struct ZvPluginRegistrar {
    const ZvHostApi* api;
} ZvPluginRegistrar;
typedef struct ZvMessenger {
    const ZvHostApi* api;
} ZvMessenger;
typedef struct ZvTextureRegistrar {
    const ZvHostApi* api;
} ZvTextureRegistrar;

typedef ZvPluginRegistrar* ZvPluginRegistrarRef;
typedef ZvMessenger* ZvMessengerRef;
typedef ZvTextureRegistrar* ZvTextureRegistrarRef;

/* Answers one incoming message. Must be passed to messenger_send_response exactly once. */
typedef struct ZvMessageResponseHandle ZvMessageResponseHandle;

typedef struct ZvPlatformMessage {
    size_t struct_size;
    const char* channel;
    const uint8_t* message;
    size_t message_size;
    const ZvMessageResponseHandle* response_handle;
} ZvPlatformMessage;

/* An incoming message on a channel (UI thread). The bytes are valid during the call only. */
typedef void (*ZvMessageCallback)(ZvMessengerRef messenger, const ZvPlatformMessage* message,
                                  void* user_data);
/* The reply to a message the plug-in sent (UI thread). size 0 means no handler / not implemented. */
typedef void (*ZvBinaryReply)(const uint8_t* data, size_t data_size, void* user_data);

typedef void (*ZvVoidCallback)(void* user_data);

/* Byte orders of a pixel buffer. BGRX8 is opaque B, G, R, 0xFF, which a raster painter draws
 * without converting each pixel. */
#define ZV_PIXEL_ORDER_RGBA8 0u
#define ZV_PIXEL_ORDER_BGRX8 1u

/* An RGBA8 image (or the order in pixel_order), rows top first, width * 4 bytes per row, handed
 * out by a copy callback. With release_callback set, the host draws straight from the bytes, which
 * must stay valid and unchanged until it calls release_callback(release_context) (later, from any
 * thread); without it, the host copies them during the callback. */
typedef struct ZvPixelBuffer {
    const uint8_t* buffer;
    size_t width;
    size_t height;
    void (*release_callback)(void* release_context);
    void* release_context;
    uint32_t pixel_order; /* ZV_PIXEL_ORDER_*; 0 (RGBA8) when zero-initialised */
} ZvPixelBuffer;

/* Asked for the newest image when the texture is drawn, on the drawing thread; width/height are the
 * device-pixel size it is drawn at (0 when unknown), which later images may take. Answers NULL
 * when there is nothing new to show. */
typedef const ZvPixelBuffer* (*ZvPixelBufferCopyCallback)(size_t width, size_t height, void* user_data);

/* Called when the host destroys a registrar (shutdown), after it stopped delivering messages to the
 * registrar's channels. The plug-in destroys its objects here. */
typedef void (*ZvRegistrarDestroyedCallback)(ZvPluginRegistrarRef registrar, void* user_data);

struct ZvHostApi {
    size_t struct_size;
    uint32_t version; /* ZV_PLUGIN_API_VERSION */

    /* Registrar */
    ZvMessengerRef (*registrar_get_messenger)(ZvPluginRegistrarRef registrar);
    ZvTextureRegistrarRef (*registrar_get_texture_registrar)(ZvPluginRegistrarRef registrar);
    void (*registrar_set_destruction_handler)(ZvPluginRegistrarRef registrar,
                                              ZvRegistrarDestroyedCallback callback, void* user_data);

    /* Messenger */
    /* Installs (callback != NULL) or removes the handler of a channel. */
    void (*messenger_set_callback)(ZvMessengerRef messenger, const char* channel, ZvMessageCallback callback,
                                   void* user_data);
    /* Sends to the application's handler of the channel; reply (may be NULL) comes on the UI thread. */
    bool (*messenger_send_with_reply)(ZvMessengerRef messenger, const char* channel, const uint8_t* message,
                                      size_t message_size, ZvBinaryReply reply, void* user_data);
    /* Answers an incoming message; data_size 0 is the not-implemented answer. Any thread. */
    bool (*messenger_send_response)(ZvMessengerRef messenger, const ZvMessageResponseHandle* handle,
                                    const uint8_t* data, size_t data_size);

    /* Textures (any thread) */
    int64_t (*texture_registrar_register_pixel_buffer)(ZvTextureRegistrarRef registrar,
                                                       ZvPixelBufferCopyCallback copy, void* user_data);
    /* Coalesced; never waits for the drawing side. false for an unknown id. */
    bool (*texture_registrar_mark_frame_available)(ZvTextureRegistrarRef registrar, int64_t texture_id);
    /* No image is handed out after this call; callback (may be NULL) runs once every image handed
     * out was released. */
    void (*texture_registrar_unregister)(ZvTextureRegistrarRef registrar, int64_t texture_id,
                                         ZvVoidCallback callback, void* user_data);
};

typedef void (*ZvPluginRegisterFunction)(ZvPluginRegistrarRef registrar);

/* The interface a plug-in was built for, exported under the name ZV_PLUGIN_ABI_SYMBOL. */
typedef struct ZvPluginAbi {
    size_t struct_size; /* sizeof(ZvPluginAbi) as the plug-in was built */
    uint32_t version;   /* ZV_PLUGIN_API_VERSION as the plug-in was built */
} ZvPluginAbi;

#define ZV_PLUGIN_ABI_SYMBOL "zv_plugin_abi"

#ifdef __cplusplus
}
#define ZV_PLUGIN_ABI_LINKAGE extern "C" __attribute__((visibility("default")))
#else
#define ZV_PLUGIN_ABI_LINKAGE __attribute__((visibility("default")))
#endif

#define ZV_PLUGIN_DEFINE_ABI() \
    ZV_PLUGIN_ABI_LINKAGE const ZvPluginAbi zv_plugin_abi = {sizeof(ZvPluginAbi), ZV_PLUGIN_API_VERSION}
