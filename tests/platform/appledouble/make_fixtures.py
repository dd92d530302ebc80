#!/usr/bin/env python3
"""Writes the sidecar and resource fork fixtures: one file per fault in malformed/, and a few
sound inputs in sound/ (also the fuzzer's seeds). Run from anywhere; the files are committed."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def fork(resources, data_offset=256, tweak=None):
    """resources: list of (type, [(id, name or None, bytes)]). tweak(header, data, map) may
    change the pieces before they are joined."""
    data = b""
    names = b""
    types = b""
    refs = b""
    type_list_size = 2 + 8 * len(resources)
    ref_offset = type_list_size
    for rtype, items in resources:
        types += rtype + struct.pack(">HH", len(items) - 1, ref_offset)
        for rid, name, payload in items:
            name_offset = 0xFFFF
            if name is not None:
                name_offset = len(names)
                names += bytes([len(name)]) + name
            refs += struct.pack(">hHB", rid, name_offset, 0) + struct.pack(">I", len(data))[1:]
            refs += b"\0\0\0\0"
            data += struct.pack(">I", len(payload)) + payload
            ref_offset += 12
    name_list_offset = 28 + type_list_size + len(refs)
    body = struct.pack(">HHH", 0, 28, name_list_offset)
    type_list = struct.pack(">H", (len(resources) - 1) & 0xFFFF) + types
    rmap = bytearray(bytes(22) + body + type_list + refs + names)
    header = bytearray(struct.pack(">IIII", data_offset, data_offset + len(data), len(data), len(rmap)))
    rmap[0:16] = header
    pieces = {"header": header, "data": bytearray(data), "map": rmap}
    if tweak:
        tweak(pieces)
    out = pieces["header"] + bytes(data_offset - len(pieces["header"])) + pieces["data"] + pieces["map"]
    return bytes(out)


def sidecar(entries, filler=b"Mac OS X        ", tweak=None):
    """entries: list of (id, bytes), laid out in order after the table."""
    table_end = 26 + 12 * len(entries)
    table = b""
    body = b""
    for eid, payload in entries:
        table += struct.pack(">III", eid, table_end + len(body), len(payload))
        body += payload
    out = bytearray(struct.pack(">II", 0x00051607, 0x00020000) + filler +
                    struct.pack(">H", len(entries)) + table + body)
    if tweak:
        tweak(out)
    return bytes(out)


def put32(buf, at, value):
    buf[at:at + 4] = struct.pack(">I", value)


def put16(buf, at, value):
    buf[at:at + 2] = struct.pack(">H", value)


ICNS = b"icns" + struct.pack(">I", 8)
SOUND_FORK = fork([(b"icns", [(-16455, None, ICNS)]), (b"TEXT", [(128, b"Icon", b"hello")])])
FINDER_INFO = b"TEXTttxt" + struct.pack(">H", 0x0400) + bytes(22)


def write(folder, name, data):
    with open(os.path.join(HERE, folder, name), "wb") as f:
        f.write(data)


def map_at(pieces, offset, value, width=2):
    (put16 if width == 2 else put32)(pieces["map"], offset, value)


forks = {
    "fork-header-cut-short.rsrc": SOUND_FORK[:10],
    "fork-data-offset-in-header.rsrc": fork([(b"TEXT", [(1, None, b"x")])],
                                            tweak=lambda p: put32(p["header"], 0, 8)),
    "fork-data-past-end.rsrc": fork([(b"TEXT", [(1, None, b"x")])],
                                    tweak=lambda p: put32(p["header"], 8, 0x1000)),
    "fork-map-past-end.rsrc": fork([(b"TEXT", [(1, None, b"x")])],
                                   tweak=lambda p: put32(p["header"], 12, 0x1000)),
    "fork-map-offset-wraps.rsrc": fork([(b"TEXT", [(1, None, b"x")])],
                                       tweak=lambda p: put32(p["header"], 4, 0xFFFFFFF0)),
    "fork-map-shorter-than-its-header.rsrc": fork([], tweak=lambda p: put32(p["header"], 12, 20)),
    "fork-data-overlaps-map.rsrc": fork([(b"TEXT", [(1, None, b"x")])],
                                        tweak=lambda p: put32(p["header"], 8, 40)),
    "fork-type-list-past-map.rsrc": fork([(b"TEXT", [(1, None, b"x")])],
                                         tweak=lambda p: map_at(p, 24, 0x2000)),
    "fork-type-list-in-map-header.rsrc": fork([(b"TEXT", [(1, None, b"x")])],
                                              tweak=lambda p: map_at(p, 24, 4)),
    "fork-65535-types.rsrc": fork([(b"TEXT", [(1, None, b"x")])],
                                  tweak=lambda p: map_at(p, 28, 0xFFFE)),
    "fork-reference-list-past-map.rsrc": fork([(b"TEXT", [(1, None, b"x")])],
                                              tweak=lambda p: map_at(p, 28 + 2 + 6, 0x4000)),
    "fork-65536-references.rsrc": fork([(b"TEXT", [(1, None, b"x")])],
                                       tweak=lambda p: map_at(p, 28 + 2 + 4, 0xFFFF)),
    "fork-resource-offset-past-data.rsrc": fork([(b"TEXT", [(1, None, b"x")])],
                                                tweak=lambda p: p["map"].__setitem__(slice(28 + 10 + 5, 28 + 10 + 8), b"\0\1\0")),
    "fork-resource-length-past-data.rsrc": fork([(b"TEXT", [(1, None, b"x")])],
                                                tweak=lambda p: put32(p["data"], 0, 100)),
    "fork-resource-length-wraps.rsrc": fork([(b"TEXT", [(1, None, b"x")])],
                                            tweak=lambda p: put32(p["data"], 0, 0xFFFFFFFE)),
    "fork-name-past-map.rsrc": fork([(b"TEXT", [(1, b"Icon", b"x")])],
                                    tweak=lambda p: map_at(p, 28 + 10 + 2, 0x3000)),
    "fork-name-runs-past-map.rsrc": fork([(b"TEXT", [(1, b"Icon", b"x")])],
                                         tweak=lambda p: p["map"].__setitem__(-5, 200)),
    "fork-same-type-twice.rsrc": fork([(b"TEXT", [(1, None, b"x")]), (b"TEXT", [(2, None, b"y")])]),
    "fork-same-id-twice.rsrc": fork([(b"TEXT", [(1, None, b"x"), (1, None, b"y")])]),
}

sidecars = {
    "sidecar-header-cut-short.bin": sidecar([(9, FINDER_INFO)])[:20],
    "sidecar-wrong-magic.bin": sidecar([(9, FINDER_INFO)], tweak=lambda b: put32(b, 0, 0x00051600)),
    "sidecar-wrong-version.bin": sidecar([(9, FINDER_INFO)], tweak=lambda b: put32(b, 4, 0x00030000)),
    "sidecar-entry-table-past-end.bin": sidecar([(9, FINDER_INFO)], tweak=lambda b: put16(b, 24, 40)),
    "sidecar-entry-past-end.bin": sidecar([(9, FINDER_INFO), (2, SOUND_FORK)],
                                          tweak=lambda b: put32(b, 26 + 12 + 8, len(SOUND_FORK) + 1)),
    "sidecar-entries-overlap.bin": sidecar([(9, FINDER_INFO), (2, SOUND_FORK)],
                                           tweak=lambda b: put32(b, 26 + 8, 40)),
    "sidecar-entry-inside-table.bin": sidecar([(9, FINDER_INFO), (2, SOUND_FORK)],
                                              tweak=lambda b: put32(b, 26 + 4, 30)),
    "sidecar-entry-offset-wraps.bin": sidecar([(9, FINDER_INFO), (2, SOUND_FORK)],
                                              tweak=lambda b: (put32(b, 26 + 12 + 4, 0xFFFFFFF0), put32(b, 26 + 12 + 8, 0x20))),
    "sidecar-same-id-twice.bin": sidecar([(9, FINDER_INFO), (9, FINDER_INFO)]),
}

for name, data in forks.items():
    write("malformed", name, data)
for name, data in sidecars.items():
    write("malformed", name, data)

def platform_layout(rsrc):
    """The platform's own layout: Finder information at 0x32 (0xEB0 bytes) holding, from 0x54,
    an extended-attribute block with one attribute; the fork last at 0xEE2."""
    out = bytearray(0xEE2)
    out[0:26] = struct.pack(">II", 0x00051607, 0x00020000) + b"Mac OS X        " + struct.pack(">H", 2)
    out[26:50] = struct.pack(">III", 9, 0x32, 0xEB0) + struct.pack(">III", 2, 0xEE2, len(rsrc))
    out[0x32:0x32 + 32] = FINDER_INFO
    name, value = b"org.example.note\0", b"kept across rewrites"
    entry = struct.pack(">IIHB", 0, len(value), 0, len(name)) + name
    entry += bytes(-len(entry) % 4)
    data_start = 0x78 + len(entry)
    entry = struct.pack(">II", data_start, len(value)) + entry[8:]
    out[0x54:0x78] = b"ATTR" + struct.pack(">IIIIIIIHH", 0, 0xEE2, data_start, len(value), 0, 0, 0, 0, 1)
    out[0x78:0x78 + len(entry)] = entry
    out[data_start:data_start + len(value)] = value
    return bytes(out) + rsrc


# Sound inputs: a fork alone, and sidecars around it in the compact and the platform's layout.
write("sound", "custom-icon.rsrc", SOUND_FORK)
write("sound", "compact-layout.bin", sidecar([(9, FINDER_INFO), (2, SOUND_FORK)]))
write("sound", "compact-empty-fork.bin", sidecar([(9, FINDER_INFO), (2, b"")]))
write("sound", "platform-layout-with-attribute.bin", platform_layout(SOUND_FORK))
