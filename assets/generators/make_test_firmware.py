#!/usr/bin/env python3
"""Writes the built-in recondition test firmware below assets/firmware and its SHA256SUMS.

Each image starts with the line the simulated camera SDK checks,
"ZVFW1 kind=<uvc|sensor|fx3boot> version=<v> mcu=<TI|NXP|none> product=<name>",
followed by a padding pattern derived from that line. Standard library only; the output is
deterministic so it can be committed next to this script.
Usage: make_test_firmware.py [assets/firmware folder]
"""
import hashlib
import os
import sys

SIZE = 1024

# (path below assets/firmware, kind, version, mcu, product)
IMAGES = [
    ("uvc_firmware/stable/HZC_uvc_3.0.0.img", "uvc", "3.0.0", "none", "HZC"),
    ("uvc_kroa_firmware/stable/KROA_uvc_3.0.0.img", "uvc", "3.0.0", "none", "HZA"),
    ("uvc_pda_firmware/stable/PDA3_uvc_3.0.0.img", "uvc", "3.0.0", "none", "UVC-PDA3"),
    ("uvc_pda_gm2_firmware/stable/PDA_GM2_uvc_3.0.0.img", "uvc", "3.0.0", "none", "UVC-PDA-GM2"),
    ("isp_firmware/KROA-AR0144/stable/TI/KROA-AR0144_TI_2.0.0.bin", "sensor", "2.0.0", "TI", "KROA-AR0144"),
    ("isp_firmware/KROA-AR0144/stable/NXP/KROA-AR0144_NXP_2.0.0.bin", "sensor", "2.0.0", "NXP", "KROA-AR0144"),
    ("isp_firmware/KROB-AR0144/stable/KROB-AR0144_2.0.0.bin", "sensor", "2.0.0", "none", "KROB-AR0144"),
    ("isp_firmware/HZA-AR0144/stable/HZA-AR0144_2.0.0.bin", "sensor", "2.0.0", "none", "HZA-AR0144"),
    ("isp_firmware/HZC-AR0234/stable/HZC-AR0234_2.0.0.bin", "sensor", "2.0.0", "none", "HZC-AR0234"),
    # The FX3 programmer the boot loader runs from RAM before the bridge's SPI flash is written.
    ("driver/CyBootProgrammer.img", "fx3boot", "1.0.0", "none", "CyBootProgrammer"),
]


def image(kind, version, mcu, product):
    header = f"ZVFW1 kind={kind} version={version} mcu={mcu} product={product}\n".encode()
    seed = hashlib.sha256(header).digest()
    body = bytearray()
    counter = 0
    while len(header) + len(body) < SIZE:
        body += hashlib.sha256(seed + counter.to_bytes(4, "little")).digest()
        counter += 1
    return header + bytes(body[: SIZE - len(header)])


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "firmware")
    sums = []
    for rel, kind, version, mcu, product in IMAGES:
        data = image(kind, version, mcu, product)
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        sums.append(f"{hashlib.sha256(data).hexdigest()}  {rel}\n")
    with open(os.path.join(root, "SHA256SUMS"), "w") as f:
        f.writelines(sorted(sums, key=lambda line: line.split("  ", 1)[1]))


if __name__ == "__main__":
    main()
