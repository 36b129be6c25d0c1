"""dbf_columns.py: the fields of a dBase table read with numpy over the
fixed-width file, the fastest way a Python user has; shared by the Python
sides of the comparisons. Needs numpy (Debian: python3-numpy).
"""
import numpy as np


def read_dbf_columns(path):
    """The fields of a dBase table as numpy byte-string arrays, padding kept:
    trailing blanks do not change which rows share a value."""
    raw = np.fromfile(path, dtype=np.uint8)
    records = int(raw[4:8].view("<u4")[0])
    header_len = int(raw[8:10].view("<u2")[0])
    record_len = int(raw[10:12].view("<u2")[0])
    fields = []
    pos, offset = 32, 1  # byte 0 of a record is the deletion flag
    while raw[pos] != 0x0D:
        name = bytes(raw[pos:pos + 11]).split(b"\0", 1)[0].decode("cp1252")
        length = int(raw[pos + 16])
        fields.append((name, offset, length))
        offset += length
        pos += 32
    body = raw[header_len:header_len + records * record_len].reshape(records, record_len)
    live = body[:, 0] != ord("*")
    columns = {}
    for name, start, length in fields:
        columns[name] = np.ascontiguousarray(body[live, start:start + length]).view(f"S{length}").ravel()
    return columns
