#!/usr/bin/env python3
"""Writes the small seed inputs of Corpus/ (run from anywhere; the files are committed, so this only needs to
run again when a format changes). The library index seed is written by the plugin itself: run the replay test
FuzzReplay.LibraryIndexSeedIsWhatTheWriterWrites with OXTARRA_WRITE_FUZZ_SEEDS=1."""
import ctypes
import ctypes.util
import io
import json
import os
import shutil
import struct
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def out(target, name, data):
    folder = os.path.join(HERE, "Corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def png(width, height, rows, color_type=6, bit_depth=8, extra=b""):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def entry(**fields):
    record = {"formatVersion": 1, "id": "0f4c2a9e81b34f7d9a1c55e2d8b0c3aa", "displayName": "Chair", "category": "Props",
              "tags": ["wood"], "description": "", "primaryPackage": "/Game/Props/SM_Chair",
              "primaryObjectPath": "/Game/Props/SM_Chair.SM_Chair", "primaryClass": "StaticMesh",
              "engineVersion": "5.3.2-29314046+++UE5+Release-5.3", "createdUtc": "2026-01-02T03:04:05Z",
              "updatedUtc": "", "totalSizeBytes": 4, "thumbnailFile": "Thumbnails/0f4c2a9e81b34f7d9a1c55e2d8b0c3aa.png",
              "bThumbnailIsPlaceholder": False, "bFavorite": False, "lODTriangleCounts": [12, 6],
              "files": [{"packageName": "/Game/Props/SM_Chair", "className": "StaticMesh",
                         "relativePath": "Game/Props/SM_Chair.uasset", "sizeBytes": 4, "fileNameInEntry": "SM_Chair.uasset"}]}
    record.update(fields)
    return json.dumps(record, indent="\t", ensure_ascii=False)


OLDER_FILES = [{"packageName": "/Game/Props/Chair", "className": "StaticMesh", "relativePath": "Game/Props/Chair.uasset",
                "sizeBytes": 4}]


def entries():
    for target in ("EntryJson", "BundleRecord"):
        out(target, "current.json", entry())
        out(target, "older-layout.json", entry(id="", files=OLDER_FILES, primaryPackage="/Game/Props/Chair"))
        out(target, "chinese.json", entry(displayName="椅子", category="家具/椅子", tags=["木头", "室内"]))
        out(target, "minimal.json", "{}")


def settings():
    out("Settings", "current.json", json.dumps({
        "Libraries": [{"Name": "Default", "Path": "/tmp/Library", "ReadOnly": False},
                      {"Name": "Shared", "Path": "/tmp/Shared", "ReadOnly": True}],
        "ActiveLibrary": "Shared", "IncludeEngineContent": False, "IncludePluginContent": True,
        "AutoUpgradeOnImport": False, "AskAutoUpgrade": True, "SelfContainedOnSave": False, "OneEntryPerAsset": True,
        "DefaultCategory": "未分类", "DefaultTags": ["mine"], "GenerateThumbnail": True, "ShallowDependencies": False,
        "bAutoTags": False, "ShowSavePreview": True, "AutoRepairThumbnailsAfterImport": True, "ThumbnailSize": 256,
        "CopyWorkerCount": 4, "PromptMissingDependencies": True, "ImportConflictPolicy": "Backup",
        "SyncContentBrowser": True}, indent="\t", ensure_ascii=False))
    out("Settings", "older.json", json.dumps({"LibraryRoot": "/tmp/OldLibrary", "OverwriteOnImport": True,
                                              "OverwriteWithBackup": True}, indent="\t"))


def bundle_zip(members, compression=zipfile.ZIP_STORED):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression) as archive:
        for name, data in members:
            archive.writestr(zipfile.ZipInfo(name, (2026, 1, 2, 3, 4, 6)), data, compress_type=compression)
    return buffer.getvalue()


def zips():
    thumb = png(1, 1, [b"\xff\x00\x00\xff"])
    members = [("Chair/entry.json", entry()), ("Chair/SM_Chair.uasset", b"mesh"), ("Chair/thumbnail.png", thumb),
               ("Chair/Dependencies/", b""), ("Chair/Dependencies/T_Wood.uasset", b"texture")]
    out("ZipReader", "bundle.zip", bundle_zip(members))
    out("ZipReader", "deflated.zip", bundle_zip(members[:2], zipfile.ZIP_DEFLATED))
    out("ZipReader", "parent-name.zip", bundle_zip([("Chair/../../evil.txt", b"x")]))
    out("ZipReader", "absolute-name.zip", bundle_zip([("/tmp/evil.txt", b"x")]))
    out("ZipReader", "backslash-name.zip", bundle_zip([("Chair\\sub\\file.txt", b"x")]))
    out("ZipReader", "empty.zip", bundle_zip([]))


def packages():
    content = os.path.join(ROOT, "Samples", "DemoProject", "Content")
    for folder, _, files in os.walk(content):
        for name in sorted(files):
            if os.path.getsize(os.path.join(folder, name)) <= 6000 and name.endswith((".uasset", ".umap")):
                shutil.copyfile(os.path.join(folder, name), os.path.join(HERE, "Corpus", "PackageReader", name))


def images():
    resources = os.path.join(ROOT, "Plugins", "Oxtarra", "Resources")
    for name in sorted(os.listdir(resources))[:3]:
        shutil.copyfile(os.path.join(resources, name), os.path.join(HERE, "Corpus", "PngImage", name))
    out("PngImage", "gray-alpha-16bit.png", png(2, 2, [b"\x00\x10\xff\xff" * 2] * 2, color_type=4, bit_depth=16))
    palette = struct.pack(">I", 6) + b"PLTE" + b"\xff\x00\x00\x00\xff\x00"
    palette += struct.pack(">I", zlib.crc32(b"PLTE\xff\x00\x00\x00\xff\x00") & 0xFFFFFFFF)
    out("PngImage", "palette.png", png(4, 1, [b"\x01\x23"], color_type=3, bit_depth=4, extra=palette))
    out("PngImage", "blank-white.png", png(8, 8, [b"\xff" * 32] * 8))


def jpegs():
    library = ctypes.CDLL(ctypes.util.find_library("turbojpeg") or "libturbojpeg.so.0")
    library.tjInitCompress.restype = ctypes.c_void_p
    handle = ctypes.c_void_p(library.tjInitCompress())
    tjpf_rgba, tjsamp_420, tjsamp_gray, progressive = 7, 2, 3, 16384
    for name, width, height, samp, flags in (("baseline.jpg", 16, 8, tjsamp_420, 0),
                                             ("gray.jpg", 8, 8, tjsamp_gray, 0),
                                             ("progressive.jpg", 24, 16, tjsamp_420, progressive)):
        pixels = bytes((x * 10 + y * 3 + c * 50) & 0xFF for y in range(height) for x in range(width) for c in range(4))
        buffer = ctypes.POINTER(ctypes.c_ubyte)()
        size = ctypes.c_ulong(0)
        source = (ctypes.c_ubyte * len(pixels)).from_buffer_copy(pixels)
        if library.tjCompress2(handle, source, width, 0, height, tjpf_rgba, ctypes.byref(buffer), ctypes.byref(size),
                               samp, 80, flags) != 0:
            raise SystemExit("turbojpeg could not compress " + name)
        out("JpegImage", name, ctypes.string_at(buffer, size.value))
        library.tjFree(buffer)


def dumps():
    out("ExternalDump", "dump.tsv", "PROJECT\tOther\t/work/Other/Other.uproject\r\n"
        "/Script/Engine.StaticMesh\t/Game/Props/SM_Chair\t/Game/Props/SM_Chair.SM_Chair\t1234\r\n"
        "/Script/Engine.Texture2D\t/Game/Props/Textures/T_Wood\t/Game/Props/Textures/T_Wood.T_Wood\t99\r\n"
        "/Script/Engine.Blueprint\t/Game/椅子\t/Game/椅子.\t7\r\n"
        "DONE\t3\r\n")
    out("ExternalDump", "map.tsv", "/Game/Props/SM_Chair\t/cache/Other-thumbs-v2-1234abcd/1a2b3c4d.png\r\n"
        "/Game/Fuzz/Other\t/cache/Other-thumbs-v2-1234abcd/5e6f7a8b.png\r\nDONE\t2\r\n")
    out("ExternalDump", "not-ready.tsv", "PROJECT\tOther\t/work/Other/Other.uproject\n/Script/Engine.StaticMesh\t/Game/A")


def import_journals():
    # ${PROJECT}, ${OUTSIDE} and ${MARK} stand for the sandbox's project, a folder outside it and the writer's mark
    # (the target puts them in); the project holds Content/Props/Chair.uasset (7 bytes) without its .uexp.
    props = "${PROJECT}/Content/Props/"
    whole = ("entry=Chair\n"
             "temporary=" + props + "Chair.ubulk${MARK}.copytmp\n"
             "temporary=" + props + "Chair.uexp${MARK}.copytmp\n"
             "package=/Game/Props/Chair\n"
             "placed=7 " + props + "Chair.uasset\n"
             "placed=7 " + props + "Chair.uexp\n"
             "package=/Game/Props/Table\n"
             "had=" + props + "Table.uasset\n"
             "placed=7 " + props + "Table.uexp\n")
    out("ImportJournal", "whole.txt", whole + "end\n")
    out("ImportJournal", "cut-off.txt", whole)
    out("ImportJournal", "crlf.txt", (whole + "end\n").replace("\n", "\r\n"))
    out("ImportJournal", "outside.txt", "entry=Chair\ntemporary=${OUTSIDE}/Props/Chair.ubulk${MARK}.copytmp\n"
        "package=/Game/Props/Chair\nplaced=7 ${OUTSIDE}/Props/Chair.uasset\nend\n")
    out("ImportJournal", "parent.txt", "entry=Chair\npackage=/Game/Props/Chair\n"
        "placed=7 " + props + "../../../Props/Chair.uasset\nplaced=7 " + props + "Missing.uexp\nend\n")
    out("ImportJournal", "another-process.txt", "entry=Chair\ntemporary=" + props + "Other.uasset.oxtarra@host@1@0.copytmp\nend\n")
    out("ImportJournal", "bad-size.txt", "entry=椅子\npackage=/Game/Props/Chair\nplaced=x7 " + props + "Chair.uasset\nend\n")
    out("ImportJournal", "empty.txt", "")


def change_notes():
    out("ChangeNotes", "notes.log", "e\t0f4c2a9e81b34f7d9a1c55e2d8b0c3aa\tAssets/Props/SM_Chair__0f4c2a9e/entry.json\n"
        "i\t40960\t639058650240000000\n"
        "e\tlamp-1\tAssets/家具/椅子/椅子__lamp-1/entry.json\n")
    out("ChangeNotes", "unfinished.log", "e\t0f4c2a9e81b34f7d9a1c55e2d8b0c3aa\tAssets/Props/SM_Chair__0f4c2a9e/entry.json\ni\t4096")
    out("ChangeNotes", "refused.log", "e\tx\t../Library/Assets/entry.json\ne\tx\tAssets/Props/A/ENTRY.JSON\ni\t100\n"
        "i\t-1\t5\ne\tx\tAssets\\Props\\entry.json\n\n")


def swap_marks():
    # "$LIB" stands for the library's folder; the target puts it in.
    unpacked = "$LIB/_import_zip_tmp/1A2B3C4D5E6F708192A3B4C5D6E7F809/Chair__0f4c2a9e"
    place = "$LIB/Assets/Props/Chair__0f4c2a9e"
    trash = "trash_0F4C2A9E81B34F7D9A1C55E2D8B0C3AA"
    out("SwapMark", "cut-short.json", json.dumps({"incoming": unpacked, "target": place, "aside": [{"place": place, "trash": trash}]}))
    out("SwapMark", "older-version.json", json.dumps({"incoming": unpacked, "aside": [{"place": place, "trash": trash}]}))
    out("SwapMark", "committed.json", json.dumps({"incoming": "$LIB/_import_zip_tmp/00000000000000000000000000000000/Chair__0f4c2a9e",
                                                  "target": "$LIB/Assets/Props/Lamp__5e6f7a8b", "aside": [{"place": place, "trash": trash}]}))
    out("SwapMark", "place-taken.json", json.dumps({"incoming": unpacked, "target": place,
                                                    "aside": [{"place": "$LIB/Assets/Props/Lamp__5e6f7a8b", "trash": trash}]}))
    out("SwapMark", "outside.json", json.dumps({"incoming": unpacked, "target": "$LIB/../Outside",
                                                "aside": [{"place": "$LIB/../Outside/Chair", "trash": "trash_../../Outside"}]}))
    out("SwapMark", "cut-off.json", json.dumps({"incoming": unpacked, "target": place})[:40])


if __name__ == "__main__":
    for target in ("ZipReader", "BundleRecord", "EntryJson", "Settings", "PackageReader", "PngImage", "JpegImage", "ExternalDump",
                   "ImportJournal", "ChangeNotes", "SwapMark"):
        os.makedirs(os.path.join(HERE, "Corpus", target), exist_ok=True)
    entries()
    settings()
    zips()
    packages()
    images()
    jpegs()
    dumps()
    import_journals()
    change_notes()
    swap_marks()
