#!/usr/bin/env python3
"""Checks the layout of a freshly built OGXMODE.EXE.

usage: check_exe.py [--set-checksum] OGXMODE.EXE

The MZ header (sizes, no relocations, entry after the resident part), the resident part at the start
of the load image: the timing register list, the configuration block at header size + 32 with the
values of a new file, the mode map, the saved handler and current entry, the hook, the signature
record 12Fh bytes after the hook's entry, and the resident size (99 paragraphs with the PSP).
With --set-checksum the header checksum word (12h) is computed first: the one's complement of the
sum of the file's 16-bit words, so that all words, the checksum included, add up to FFFFh.
"""
import struct
import sys

TIMING_REGISTER_LIST = bytes([0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                              0x09, 0x10, 0x11, 0x15, 0x16, 0x5D, 0x5E, 0xFF])
CLOCK = bytes([0x35, 0x9C, 0x65, 0x00])
BLOCK_OFFSET = 32          # in the load image
BLOCK_SIZE = 772
MODE_MAP_OFFSET = 804
MODE_MAP_RECORDS = 59
SAVED_HANDLER_OFFSET = 983
CURRENT_ENTRY_OFFSET = 987
HOOK_OFFSET = 992
SIGNATURE_DISTANCE = 0x12F
SIGNATURE = b"Orvanta GX CUSTOM MONITOR"
RESIDENT_SIZE = 1324
RESIDENT_PARAGRAPHS = 99   # PSP included


def new_file_block():
    block = bytearray(BLOCK_SIZE)
    block[440] = 0x08
    block[441] = 0
    block[442:446] = CLOCK
    block[446:450] = CLOCK
    block[450:454] = CLOCK
    block[766] = 0x24
    block[767] = 0x21
    block[768:772] = CLOCK
    return bytes(block)


def words_sum(data):
    if len(data) % 2:
        data = data + b"\0"
    return sum(struct.unpack("<%dH" % (len(data) // 2), data)) & 0xFFFF


def set_checksum(data):
    data[0x12:0x14] = b"\0\0"
    data[0x12:0x14] = struct.pack("<H", ~words_sum(bytes(data)) & 0xFFFF)


def check(data):
    faults = []

    def expect(condition, text):
        if not condition:
            faults.append(text)

    if len(data) < 0x1C or data[:2] != b"MZ":
        return ["not an MZ executable"]
    (last, pages, relocs, header_paras, min_alloc, max_alloc, ss, sp, checksum, ip, cs,
     reloc_table, overlay) = struct.unpack_from("<13H", data, 2)
    file_bytes = (pages - 1) * 512 + (last or 512)
    expect(file_bytes == len(data), "header gives %d bytes, file has %d" % (file_bytes, len(data)))
    expect(relocs == 0, "%d relocations (none expected)" % relocs)
    expect(words_sum(bytes(data)) == 0xFFFF, "header checksum %04Xh does not match the file" % checksum)
    header = header_paras * 16
    image = data[header:]
    expect(len(image) > RESIDENT_SIZE, "load image of %d bytes" % len(image))
    if faults:
        return faults
    resident_paras = (RESIDENT_SIZE + 15) // 16
    expect(cs == resident_paras, "code segment at paragraph %d of the image, expected %d" % (cs, resident_paras))
    expect(16 + cs == RESIDENT_PARAGRAPHS, "PSP and resident part: %d paragraphs" % (16 + cs))
    expect(ss > cs and ss * 16 < len(image), "stack segment at paragraph %d" % ss)
    expect(min_alloc == max_alloc, "maximum allocation %04Xh differs from the minimum %04Xh" % (max_alloc, min_alloc))
    expect(image[:16] == TIMING_REGISTER_LIST, "timing register list")
    expect(image[16:32] == bytes(16), "reserved bytes after the timing register list")
    block_at = header + BLOCK_OFFSET
    expect(data[block_at:block_at + BLOCK_SIZE] == new_file_block(),
           "configuration block at file offset %d does not hold the new-file values" % block_at)
    mode_map = image[MODE_MAP_OFFSET:MODE_MAP_OFFSET + MODE_MAP_RECORDS * 3 + 2]
    numbers = [struct.unpack_from("<H", mode_map, 3 * i)[0] for i in range(MODE_MAP_RECORDS)]
    entries = [mode_map[3 * i + 2] for i in range(MODE_MAP_RECORDS)]
    expect(0xFFFF not in numbers and mode_map[-2:] == b"\xff\xff", "mode map of %d records" % MODE_MAP_RECORDS)
    expect(all(e < 22 for e in entries), "mode map names a timing entry past the table")
    expect(image[SAVED_HANDLER_OFFSET:SAVED_HANDLER_OFFSET + 4] == bytes(4), "saved previous handler")
    expect(image[CURRENT_ENTRY_OFFSET] == 0xFF, "current entry")
    hook = image[HOOK_OFFSET:HOOK_OFFSET + SIGNATURE_DISTANCE]
    expect(hook[:3] == b"\x3d\x02\x4f", "the hook does not start with its function test (CMP AX,4F02h)")
    signature_at = HOOK_OFFSET + SIGNATURE_DISTANCE
    expect(image[signature_at:signature_at + 25] == SIGNATURE,
           "signature text not at 12Fh after the hook entry")
    expect(image[signature_at + 25:signature_at + 29] == b"\x19\x00\x00\x00", "signature length and PSP")
    expect(signature_at + 29 == RESIDENT_SIZE, "resident part of %d bytes" % (signature_at + 29))
    expect(image[RESIDENT_SIZE:cs * 16] == bytes(cs * 16 - RESIDENT_SIZE), "padding after the resident part")
    return faults


def main():
    args = sys.argv[1:]
    fix = "--set-checksum" in args
    args = [a for a in args if a != "--set-checksum"]
    if len(args) != 1:
        sys.exit(__doc__)
    path = args[0]
    data = bytearray(open(path, "rb").read())
    if fix:
        set_checksum(data)
        with open(path, "wb") as f:
            f.write(data)
    faults = check(data)
    if faults:
        for fault in faults:
            print("%s: %s" % (path, fault), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
