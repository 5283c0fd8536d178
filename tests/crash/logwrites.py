"""Reads a dm-log-writes log (as QEMU's blklogwrites driver writes it) and builds the disks a
power cut could leave from it.

The log: sector 0 holds the super (magic, version, entry count, sector size); then each entry is
one sector of header (sector, sector count, flags, data length) followed by its data: a write's
sectors, or a mark's data_len bytes padded to whole sectors. Sectors are counted in the log's
own sector size.
"""

import struct

MAGIC = 0x6A736677736872
FLUSH = 1
FUA = 2
DISCARD = 4
MARK = 8


class Entry:
    __slots__ = ("index", "offset", "flags", "data")

    def __init__(self, index, offset, flags, data):
        self.index = index
        self.offset = offset
        self.flags = flags
        self.data = data

    @property
    def is_write(self):
        return bool(self.data)

    @property
    def is_flush(self):
        return bool(self.flags & FLUSH)


def read_log(path, unfinished_sector=None):
    """The log's entries. QEMU writes the super only at a flush and when it closes the disk; a
    guest that sends no flush and leaves by the debug-exit port (DOS) leaves it empty: given
    `unfinished_sector`, such a log is read entry by entry to its end."""
    with open(path, "rb") as f:
        log = f.read()
    magic, version, count, sector = struct.unpack_from("<QQQI", log, 0)
    if magic == 0 and unfinished_sector and not any(log[:unfinished_sector]):
        version, count, sector = 1, None, unfinished_sector
    elif magic != MAGIC or version != 1 or sector not in (512, 4096):
        raise ValueError(f"{path}: not a dm-log-writes log")
    entries = []
    pos = sector
    index = 0
    while (index < count) if count is not None else pos < len(log):
        if pos + 32 > len(log):
            raise ValueError(f"{path}: entry {index} lies past the end of the log")
        first, sectors, flags, length = struct.unpack_from("<QQQQ", log, pos)
        pos += sector
        if flags & DISCARD:
            # The recorder is started with discard=off: a discard would be a misread log.
            raise ValueError(f"{path}: entry {index} is a discard")
        # A write's data is its sectors; data_len only sizes what a mark carries.
        size = length if flags & MARK else sectors * sector
        if pos + size > len(log):
            raise ValueError(f"{path}: entry {index} lies past the end of the log")
        data = b"" if flags & MARK else log[pos : pos + size]
        pos += -(-size // sector) * sector
        entries.append(Entry(index, first * sector, flags, data))
        index += 1
    return entries


def apply(image, entries):
    """Writes the entries' data into `image` (a bytearray), in order."""
    for entry in entries:
        if entry.data:
            image[entry.offset : entry.offset + len(entry.data)] = entry.data


def replay(start, entries):
    image = bytearray(start)
    apply(image, entries)
    return image
