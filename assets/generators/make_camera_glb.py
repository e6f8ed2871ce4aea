#!/usr/bin/env python3
"""Writes assets/3d_models/camera.glb: a simple camera body with a lens, as binary glTF 2.0.

Standard library only; the output is deterministic so it can be committed next to this script.
Usage: make_camera_glb.py [output path]
"""
import json
import math
import os
import struct
import sys


def box(cx, cy, cz, sx, sy, sz):
    """Axis-aligned box with flat faces: 24 vertices, per-face normals."""
    hx, hy, hz = sx / 2, sy / 2, sz / 2
    faces = [
        ((1, 0, 0), [(1, -1, -1), (1, 1, -1), (1, 1, 1), (1, -1, 1)]),
        ((-1, 0, 0), [(-1, -1, 1), (-1, 1, 1), (-1, 1, -1), (-1, -1, -1)]),
        ((0, 1, 0), [(-1, 1, -1), (-1, 1, 1), (1, 1, 1), (1, 1, -1)]),
        ((0, -1, 0), [(-1, -1, 1), (-1, -1, -1), (1, -1, -1), (1, -1, 1)]),
        ((0, 0, 1), [(-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)]),
        ((0, 0, -1), [(1, -1, -1), (-1, -1, -1), (-1, 1, -1), (1, 1, -1)]),
    ]
    pos, nrm, idx = [], [], []
    for normal, corners in faces:
        base = len(pos)
        for x, y, z in corners:
            pos.append((cx + x * hx, cy + y * hy, cz + z * hz))
            nrm.append(normal)
        idx += [base, base + 1, base + 2, base, base + 2, base + 3]
    return pos, nrm, idx


def cylinder(cx, cy, z0, z1, radius, segments=32):
    """Cylinder along +Z from z0 to z1, with a front cap at z1."""
    pos, nrm, idx = [], [], []
    for i in range(segments + 1):
        a = 2 * math.pi * i / segments
        c, s = math.cos(a), math.sin(a)
        pos += [(cx + radius * c, cy + radius * s, z0), (cx + radius * c, cy + radius * s, z1)]
        nrm += [(c, s, 0.0), (c, s, 0.0)]
    for i in range(segments):
        a, b = 2 * i, 2 * i + 2
        idx += [a, b, a + 1, a + 1, b, b + 1]
    centre = len(pos)
    pos.append((cx, cy, z1))
    nrm.append((0.0, 0.0, 1.0))
    first = len(pos)
    for i in range(segments + 1):
        a = 2 * math.pi * i / segments
        pos.append((cx + radius * math.cos(a), cy + radius * math.sin(a), z1))
        nrm.append((0.0, 0.0, 1.0))
    for i in range(segments):
        idx += [centre, first + i, first + i + 1]
    return pos, nrm, idx


PARTS = [
    ("Body", box(0.0, 0.0, 0.0, 1.6, 1.0, 0.7), (0.42, 0.45, 0.5, 1.0)),
    ("Grip", box(-0.62, -0.05, 0.42, 0.3, 0.85, 0.16), (0.08, 0.08, 0.09, 1.0)),
    ("Viewfinder", box(0.0, 0.6, -0.05, 0.5, 0.22, 0.45), (0.42, 0.45, 0.5, 1.0)),
    ("LensBarrel", cylinder(0.15, 0.0, 0.35, 0.85, 0.36), (0.05, 0.05, 0.06, 1.0)),
    ("LensRing", cylinder(0.15, 0.0, 0.85, 0.9, 0.38), (0.85, 0.55, 0.1, 1.0)),
    ("LensGlass", cylinder(0.15, 0.0, 0.9, 0.93, 0.27), (0.25, 0.45, 0.85, 1.0)),
    ("Shutter", cylinder(0.55, 0.5, -0.1, 0.1, 0.08, 16), (0.75, 0.1, 0.1, 1.0)),
]


def build():
    blob = bytearray()
    views, accessors, meshes, materials = [], [], [], []

    def add_view(data, target):
        while len(blob) % 4:
            blob.append(0)
        views.append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(data), "target": target})
        blob.extend(data)
        return len(views) - 1

    for name, (pos, nrm, idx), colour in PARTS:
        # The shutter cylinder stands upright: swap y and z.
        if name == "Shutter":
            pos = [(x, z, y) for x, y, z in pos]
            nrm = [(x, z, y) for x, y, z in nrm]
        p = add_view(b"".join(struct.pack("<3f", *v) for v in pos), 34962)
        n = add_view(b"".join(struct.pack("<3f", *v) for v in nrm), 34962)
        i = add_view(b"".join(struct.pack("<H", v) for v in idx), 34963)
        lo = [min(v[k] for v in pos) for k in range(3)]
        hi = [max(v[k] for v in pos) for k in range(3)]
        accessors += [
            {"bufferView": p, "componentType": 5126, "count": len(pos), "type": "VEC3",
             "min": [round(x, 6) for x in lo], "max": [round(x, 6) for x in hi]},
            {"bufferView": n, "componentType": 5126, "count": len(nrm), "type": "VEC3"},
            {"bufferView": i, "componentType": 5123, "count": len(idx), "type": "SCALAR"},
        ]
        a = len(accessors) - 3
        materials.append({"name": name + "Material",
                          "pbrMetallicRoughness": {"baseColorFactor": list(colour), "metallicFactor": 0.1,
                                                   "roughnessFactor": 0.7}})
        meshes.append({"name": name, "primitives": [
            {"attributes": {"POSITION": a, "NORMAL": a + 1}, "indices": a + 2, "material": len(materials) - 1}]})

    while len(blob) % 4:
        blob.append(0)
    doc = {
        "asset": {"version": "2.0", "generator": "make_camera_glb.py"},
        "scene": 0,
        "scenes": [{"nodes": list(range(len(meshes)))}],
        "nodes": [{"mesh": k, "name": m["name"]} for k, m in enumerate(meshes)],
        "meshes": meshes,
        "materials": materials,
        "accessors": accessors,
        "bufferViews": views,
        "buffers": [{"byteLength": len(blob)}],
    }
    text = json.dumps(doc, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 4)
    total = 12 + 8 + len(text) + 8 + len(blob)
    return (struct.pack("<4sII", b"glTF", 2, total) + struct.pack("<I4s", len(text), b"JSON") + text +
            struct.pack("<I4s", len(blob), b"BIN\0") + bytes(blob))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "3d_models", "camera.glb")
    data = build()
    with open(out, "wb") as f:
        f.write(data)
    print(f"wrote {out} ({len(data)} bytes)")


if __name__ == "__main__":
    main()
