#!/usr/bin/env python3
"""Reports includes against the layers and the feature order.

A file includes nothing of a layer above its own (core < presentation < features < app; packages
and the embedder below features), and a feature's file includes no feature listed after its own in
ZV_FEATURE_ORDER (cmake/ZvLayers.cmake), which must list every feature.

Usage: scripts/layer_includes.py [--root DIR] (--all | FILE...)
FILE is relative to the root (the repository unless given). Exit status 1 on a finding.
"""
import argparse
import os
import re
import subprocess
import sys

# Folder -> include prefixes it must not use.
LAYER_RULES = [
    ("src/core/", ("app", "presentation", "features", "embedder")),
    ("src/presentation/", ("app", "features")),
    ("src/features/", ("app",)),
    ("packages/", ("app", "presentation", "features")),
    ("platform/embedder/", ("app", "presentation", "features")),
]
INCLUDE = re.compile(r'^#include "([^"]+)"')


def feature_order(root):
    text = open(os.path.join(root, "cmake", "ZvLayers.cmake")).read()
    start = text.find("set(ZV_FEATURE_ORDER")
    if start < 0:
        raise SystemExit("cmake/ZvLayers.cmake sets no ZV_FEATURE_ORDER")
    names = []
    for line in text[start + len("set(ZV_FEATURE_ORDER"):].splitlines():
        code = line.split("#", 1)[0]
        closed = ")" in code
        names += code.split(")", 1)[0].split()
        if closed:
            return names
    raise SystemExit("ZV_FEATURE_ORDER in cmake/ZvLayers.cmake is not closed")


def feature_of(path, order=()):
    """The first folder below features/, or folder/sub when the order lists that sub-folder."""
    nested = re.match(r"(?:src/)?features/([^/]+/[^/]+)/", path)
    if nested and nested.group(1) in order:
        return nested.group(1)
    match = re.match(r"(?:src/)?features/([^/]+)/", path)
    return match.group(1) if match else None


def check(root, files, order):
    rank = {name: i for i, name in enumerate(order)}
    findings = []
    for f in files:
        try:
            lines = open(os.path.join(root, f), encoding="utf-8", errors="replace").read().splitlines()
        except FileNotFoundError:
            continue
        forbidden = next((prefixes for folder, prefixes in LAYER_RULES if f.startswith(folder)), ())
        own = feature_of(f, rank) if f.startswith("src/features/") else None
        if own is not None and own not in rank:
            findings.append(f"{f}: the feature {own} has no place in ZV_FEATURE_ORDER")
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            where = f"{f}:{number}: {line.strip()}"
            if target.split("/", 1)[0] in forbidden:
                findings.append(f"{where}  <- includes a layer above its own")
                continue
            other = feature_of(target, rank)
            if own is None or other is None or other == own or own not in rank:
                continue
            if other not in rank:
                findings.append(f"{where}  <- includes the feature {other}, which ZV_FEATURE_ORDER does not list")
            elif rank[other] > rank[own]:
                findings.append(f"{where}  <- includes the feature {other}, above {own} in ZV_FEATURE_ORDER")
    return findings


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--all", action="store_true")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    files = args.files
    if args.all:
        listed = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=root, capture_output=True, text=True)
        if listed.returncode == 0:
            files = listed.stdout.split()
        else:
            files = [os.path.relpath(os.path.join(d, n), root) for d, _, names in os.walk(root) for n in names
                     if n.endswith((".cpp", ".h"))]
    findings = check(root, sorted(files), feature_order(root))
    for finding in findings:
        print(finding)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
