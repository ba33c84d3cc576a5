#!/usr/bin/env python3
"""Writes sample.xls: a minimal BIFF8 workbook in a compound file, with no library.

Sheet "货品": 品名, 规格, 入库价, 日期, 有效 and three rows (one of them empty between the
others); sheet "Sheet2": one title and one row. Run it again after changing the rows:
    python3 make_xls.py sample.xls
"""
import struct
import sys


def rec(kind, data=b""):
    return struct.pack("<HH", kind, len(data)) + data


def short_str(s):  # ShortXLUnicodeString, UTF-16
    return struct.pack("<BB", len(s), 1) + s.encode("utf-16-le")


def long_str(s):  # XLUnicodeString, UTF-16
    return struct.pack("<HB", len(s), 1) + s.encode("utf-16-le")


def xf(fmt, style):
    # font 0, format `fmt`, a style XF or a cell XF, the rest default
    flags = 0xFFF5 if style else 0x0001
    return rec(0x00E0, struct.pack("<HHHH", 0, fmt, flags, 0x20) + b"\0" * 12)


DATE_XF = 16   # the cell XF with the built-in date format 14
strings = ["品名", "规格", "入库价", "日期", "有效", "螺丝", "M3×10", "垫片", "名称", "仓库一"]
sheet1 = [  # (row, col, value); str -> shared string, float -> number, ("date", serial), bool
    (0, 0, "品名"), (0, 1, "规格"), (0, 2, "入库价"), (0, 3, "日期"), (0, 4, "有效"),
    (1, 0, "螺丝"), (1, 1, "M3×10"), (1, 2, 0.15), (1, 3, ("date", 39479.0)), (1, 4, True),
    (3, 0, "垫片"), (3, 2, 1234.5), (3, 4, False),
]
sheet2 = [(0, 0, "名称"), (1, 0, "仓库一")]


def sheet_stream(cells):
    rows = max(c[0] for c in cells) + 1
    cols = max(c[1] for c in cells) + 1
    out = rec(0x0809, struct.pack("<HHHHII", 0x0600, 0x0010, 0x0DBB, 0x07CC, 0, 0x06))
    out += rec(0x0200, struct.pack("<IIHHH", 0, rows, 0, cols, 0))
    for r, c, v in cells:
        if isinstance(v, bool):
            out += rec(0x0205, struct.pack("<HHHBB", r, c, 15, int(v), 0))
        elif isinstance(v, str):
            out += rec(0x00FD, struct.pack("<HHHI", r, c, 15, strings.index(v)))
        elif isinstance(v, tuple):
            out += rec(0x0203, struct.pack("<HHHd", r, c, DATE_XF, v[1]))
        else:
            out += rec(0x0203, struct.pack("<HHHd", r, c, 15, v))
    return out + rec(0x000A)


def workbook():
    glob = rec(0x0809, struct.pack("<HHHHII", 0x0600, 0x0005, 0x0DBB, 0x07CC, 0, 0x06))
    glob += rec(0x0042, struct.pack("<H", 1200))       # CODEPAGE: UTF-16
    glob += rec(0x0022, struct.pack("<H", 0))          # DATEMODE: 1900
    glob += rec(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) + short_str("Arial"))
    for i in range(15):
        glob += xf(0, True)
    glob += xf(0, False)       # 15: cells
    glob += xf(14, False)      # 16: dates
    names = ["货品", "Sheet2"]
    sst = struct.pack("<II", len(strings), len(strings)) + b"".join(long_str(s) for s in strings)
    # the sheet offsets depend on the size of the globals: compute with placeholders first
    bounds = [rec(0x0085, struct.pack("<IBB", 0, 0, 0) + short_str(n)) for n in names]
    tail = rec(0x00FC, sst) + rec(0x000A)
    size = len(glob) + sum(len(b) for b in bounds) + len(tail)
    sheets = [sheet_stream(sheet1), sheet_stream(sheet2)]
    offsets, pos = [], size
    for s in sheets:
        offsets.append(pos)
        pos += len(s)
    bounds = [rec(0x0085, struct.pack("<IBB", o, 0, 0) + short_str(n)) for o, n in zip(offsets, names)]
    return glob + b"".join(bounds) + tail + b"".join(sheets)


def compound(stream):
    # keep the stream out of the mini stream: at least 4096 bytes, whole sectors
    stream += b"\0" * (max(4096, (len(stream) + 511) // 512 * 512) - len(stream))
    n = len(stream) // 512
    END, FREE, FATSECT, NOSTREAM = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF
    header = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16
    header += struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\0" * 6
    header += struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, END, 0, END, 0)
    header += struct.pack("<I", 0) + struct.pack("<I", FREE) * 108
    fat = [FATSECT, END] + [i + 3 for i in range(n - 1)] + [END]
    fat += [FREE] * (128 - len(fat))

    def entry(name, kind, child, start, size):
        raw = (name + "\0").encode("utf-16-le") if name else b""
        return (raw.ljust(64, b"\0") + struct.pack("<HBBIII", len(raw), kind, 1, NOSTREAM, NOSTREAM, child)
                + b"\0" * 16 + struct.pack("<I", 0) + b"\0" * 16 + struct.pack("<III", start, size, 0))

    dirs = entry("Root Entry", 5, 1, END, 0) + entry("Workbook", 2, NOSTREAM, 2, len(stream))
    dirs += entry("", 0, NOSTREAM, 0, 0) * 2
    return header + struct.pack("<128I", *fat) + dirs + stream


if __name__ == "__main__":
    with open(sys.argv[1] if len(sys.argv) > 1 else "sample.xls", "wb") as f:
        f.write(compound(workbook()))
