/*
 * Supplies the default firmware catalogue as JSON text built into the program. Each product holds
 * its images, "uvc" or "sensor" or both, with lists of versions by channel, and the series list
 * groups products by name. The two halves refer to each other through series_key and the product
 * names, so a product added to a listed series belongs in both. A series also names the series its
 * sensor images are mapped to: HZA and the two UVC-PDA bridges point to KROA, HZB and the two
 * UVC-PDB bridges to KROB, and HZC to itself.
 */
#include "firmware_catalogue_peer.h"

namespace fwpeer {

// Newer stable and beta versions for the simulated SDK's cameras, a product with one sensor image
// per MCU variant, the recondition series with their bridge products, and the pre-flash seeds.
// Lists are newest first: the first entry of a channel (for the asked MCU) is its latest.
QByteArray FirmwareCataloguePeer::builtInFixture() {
    // The raw string ends at its JSON delimiter, so quotes and brackets need no escapes, but the
    // text must stay strict JSON without comments or trailing commas. In products with
    // has_multi_mcu, sensor entries carry an mcu_type and uvc entries do not. The stable sensor
    // list of HZB-AR0822-C starts with 3.1.0 for TI, yet the latest for NXP is 3.1.1, the first
    // entry with that type; a new version therefore goes above the older ones of its MCU. A
    // channel may be empty, like the HZB beta uvc list, or absent, as beta is in KROB-AR0144-M.
    return R"JSON({
  "products": [
    {"product": "HZC-AR0234-C", "interface": "USB", "firmware_family": "HZC", "has_multi_mcu": false,
     "series": {"name": "HZC", "series_key": "HZC"},
     "uvc": {
       "stable": [
         {"version": "2.2.0", "date": "2024-03-05", "notes": ["Faster start of streaming after a format change.", "Fixes a rare exposure jump in low light."]},
         {"version": "2.1.4", "date": "2023-11-20", "notes": ["Initial public release."]}
       ],
       "beta": [
         {"version": "2.3.0-beta.1", "date": "2024-05-10", "notes": ["Preview: 90 fps at 1280x720."]}
       ]},
     "sensor": {
       "stable": [
         {"version": "1.1.0", "date": "2024-02-14", "notes": ["Better colour in mixed light."]},
         {"version": "1.0.9", "date": "2023-10-02", "notes": ["Initial public release."]}
       ],
       "beta": [
         {"version": "1.2.0-beta", "date": "2024-06-01", "notes": ["Preview of the new noise filter."]}
       ]}},
    {"product": "AP1302-AR0830-C", "interface": "MIPI_CSI2", "firmware_family": "AP1302", "has_multi_mcu": false,
     "series": {"name": "AP1302", "series_key": "AP1302"},
     "sensor": {
       "stable": [
         {"version": "0.9.14", "date": "2024-04-18", "notes": ["Lens shading tables for the M12 lens."]},
         {"version": "0.9.12", "date": "2023-12-12", "notes": ["Initial public release."]}
       ],
       "beta": [
         {"version": "1.0.0-rc1", "date": "2024-06-20", "notes": ["Release candidate."]}
       ]}},
    {"product": "GM2-AR0233-C", "interface": "MIPI_CSI2", "firmware_family": "GM2", "has_multi_mcu": false,
     "series": {"name": "GM2", "series_key": "GM2"},
     "sensor": {
       "stable": [
         {"version": "1.2.0", "date": "2024-01-30", "notes": ["Current release."]}
       ],
       "beta": [
         {"version": "1.3.0-beta", "date": "2024-05-28", "notes": ["Longer GMSL cables."]}
       ]}},
    {"product": "HZB-AR0822-C", "interface": "USB", "firmware_family": "HZB", "has_multi_mcu": true,
     "series": {"name": "HZB", "series_key": "HZB"},
     "uvc": {
       "stable": [
         {"version": "2.4.0", "date": "2024-03-22", "notes": ["eHDR frame pacing."]},
         {"version": "2.3.0", "date": "2023-12-01", "notes": ["Initial public release."]}
       ],
       "beta": []},
     "sensor": {
       "stable": [
         {"version": "3.1.0", "mcu_type": "TI", "date": "2024-04-02", "notes": ["TI board: eHDR ratio limits."]},
         {"version": "3.1.1", "mcu_type": "NXP", "date": "2024-04-09", "notes": ["NXP board: eHDR ratio limits."]},
         {"version": "3.0.2", "mcu_type": "TI", "date": "2023-12-01", "notes": ["Initial public release."]},
         {"version": "3.0.2", "mcu_type": "NXP", "date": "2023-12-01", "notes": ["Initial public release."]}
       ],
       "beta": [
         {"version": "3.2.0-beta", "mcu_type": "NXP", "date": "2024-06-11", "notes": ["NXP board preview."]},
         {"version": "3.2.0-beta", "mcu_type": "TI", "date": "2024-06-11", "notes": ["TI board preview."]}
       ]}},
    {"product": "KROB-AR0144-M", "interface": "USB", "firmware_family": "KROB", "has_multi_mcu": false,
     "series": {"name": "HZB", "series_key": "HZB"},
     "uvc": {"stable": [{"version": "1.5.0", "date": "2024-02-02", "notes": ["IMU sample timestamps."]},
                        {"version": "1.4.2", "date": "2023-09-09", "notes": []}]},
     "sensor": {"stable": [{"version": "1.1.7", "date": "2023-09-09", "notes": ["Current release."]}]}},
    {"product": "HZA-AR0144-C", "interface": "USB", "firmware_family": "HZA", "has_multi_mcu": true,
     "series": {"name": "HZA", "series_key": "HZA"},
     "uvc": {"stable": [{"version": "4.0.1", "date": "2024-01-15", "notes": ["Bridge image for the HZA series."]}],
             "beta": [{"version": "4.1.0-beta", "date": "2024-05-15", "notes": ["Bridge preview."]}]},
     "sensor": {"stable": [{"version": "2.0.3", "mcu_type": "TI", "date": "2024-01-15", "notes": []},
                           {"version": "2.0.3", "mcu_type": "NXP", "date": "2024-01-15", "notes": []}]}},
    {"product": "UVC-PDA3", "interface": "USB", "firmware_family": "UVC-PDA3", "has_multi_mcu": false,
     "series": {"name": "UVC-PDA-FPD3 / UVC-PDA3", "series_key": "UVC-PDA3"},
     "uvc": {"stable": [{"version": "5.2.0", "date": "2024-02-20", "notes": ["FPD-Link III bridge."]}],
             "beta": [{"version": "5.3.0-beta", "date": "2024-06-02", "notes": []}]}},
    {"product": "UVC-PDB3", "interface": "USB", "firmware_family": "UVC-PDB3", "has_multi_mcu": false,
     "series": {"name": "UVC-PDB-FPD3 / UVC-PDB3", "series_key": "UVC-PDB3"},
     "uvc": {"stable": [{"version": "5.2.0", "date": "2024-02-20", "notes": ["FPD-Link III bridge."]}],
             "beta": [{"version": "5.3.0-beta", "date": "2024-06-02", "notes": []}]}},
    {"product": "UVC-PDA-GM2", "interface": "USB", "firmware_family": "UVC-PDA-GM2", "has_multi_mcu": false,
     "series": {"name": "UVC-PDA-GM2-1CAM / UVC-PDA-GM2", "series_key": "UVC-PDA-GM2"},
     "uvc": {"stable": [{"version": "6.0.4", "date": "2024-03-11", "notes": ["GMSL2 bridge."]}],
             "beta": [{"version": "6.1.0-beta", "date": "2024-06-05", "notes": []}]}},
    {"product": "UVC-PDB-GM2", "interface": "USB", "firmware_family": "UVC-PDB-GM2", "has_multi_mcu": false,
     "series": {"name": "UVC-PDB-GM2-1CAM / UVC-PDB-GM2", "series_key": "UVC-PDB-GM2"},
     "uvc": {"stable": [{"version": "6.0.4", "date": "2024-03-11", "notes": ["GMSL2 bridge."]}],
             "beta": [{"version": "6.1.0-beta", "date": "2024-06-05", "notes": []}]}},
    {"product": "KROA-AR0144-C", "interface": "USB", "firmware_family": "KROA", "has_multi_mcu": true,
     "series": {"name": "KROA", "series_key": "KROA"},
     "sensor": {"stable": [{"version": "1.0.0-preflash", "mcu_type": "TI", "date": "2023-08-01", "notes": ["Pre-flash image."]},
                           {"version": "1.0.0-preflash", "mcu_type": "NXP", "date": "2023-08-01", "notes": ["Pre-flash image."]}],
                "beta": [{"version": "1.0.1-preflash", "mcu_type": "TI", "date": "2024-06-01", "notes": []},
                         {"version": "1.0.1-preflash", "mcu_type": "NXP", "date": "2024-06-01", "notes": []}]}},
    {"product": "KROB-AR0144-C", "interface": "USB", "firmware_family": "KROB", "has_multi_mcu": false,
     "series": {"name": "KROB", "series_key": "KROB"},
     "sensor": {"stable": [{"version": "1.0.0-preflash", "date": "2023-08-01", "notes": ["Pre-flash image."]}],
                "beta": [{"version": "1.0.1-preflash", "date": "2024-06-01", "notes": []}]}}
  ],
  "series": [
    {"name": "HZC", "series_key": "HZC", "interface": "USB", "firmware_family": "HZC", "sensor_mapping_series": "HZC", "products": ["HZC-AR0234-C"]},
    {"name": "HZA", "series_key": "HZA", "interface": "USB", "firmware_family": "HZA", "sensor_mapping_series": "KROA", "products": ["HZA-AR0144-C"]},
    {"name": "HZB", "series_key": "HZB", "interface": "USB", "firmware_family": "HZB", "sensor_mapping_series": "KROB", "products": ["HZB-AR0822-C", "KROB-AR0144-M"]},
    {"name": "UVC-PDA-FPD3 / UVC-PDA3", "series_key": "UVC-PDA3", "interface": "USB", "firmware_family": "UVC-PDA3", "sensor_mapping_series": "KROA", "products": ["UVC-PDA3"]},
    {"name": "UVC-PDB-FPD3 / UVC-PDB3", "series_key": "UVC-PDB3", "interface": "USB", "firmware_family": "UVC-PDB3", "sensor_mapping_series": "KROB", "products": ["UVC-PDB3"]},
    {"name": "UVC-PDA-GM2-1CAM / UVC-PDA-GM2", "series_key": "UVC-PDA-GM2", "interface": "USB", "firmware_family": "UVC-PDA-GM2", "sensor_mapping_series": "KROA", "products": ["UVC-PDA-GM2"]},
    {"name": "UVC-PDB-GM2-1CAM / UVC-PDB-GM2", "series_key": "UVC-PDB-GM2", "interface": "USB", "firmware_family": "UVC-PDB-GM2", "sensor_mapping_series": "KROB", "products": ["UVC-PDB-GM2"]}
  ]
})JSON";
}

}  // namespace fwpeer
