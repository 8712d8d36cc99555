#!/usr/bin/env python3
"""Post-link patch of a test program's PE image.

lld-link writes its own linker version (14.0) and marks 32-bit images that
carry no SafeSEH table as having no structured exception handlers. Images of
old Visual C++ carry the linker version of their Visual Studio (6.0 to 9.0)
and no such mark, and the decompiler only looks for an entry function when the
major linker version lies between 6 and 9. This script:

- sets the major and minor linker version of the optional header,
- clears IMAGE_DLLCHARACTERISTICS_NO_SEH (0x0400),
- recomputes the image checksum.

Usage: patch_pe.py IMAGE.exe MAJOR.MINOR
"""

import struct
import sys

NO_SEH = 0x0400
PE32_MAGIC = 0x10B


def checksum(image, checksum_offset):
    """The PE image checksum: the 16-bit one's-complement style sum of the
    file's 16-bit words (the checksum field counted as zero), plus the file
    length."""
    data = bytearray(image)
    data[checksum_offset:checksum_offset + 4] = b'\0\0\0\0'
    if len(data) % 2:
        data.append(0)
    total = 0
    for (word,) in struct.iter_unpack('<H', bytes(data)):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    total = (total & 0xFFFF) + (total >> 16)
    return (total + len(image)) & 0xFFFFFFFF


def patch(image, major, minor):
    if image[:2] != b'MZ':
        raise SystemExit('patch_pe: not an MZ image')
    (pe_offset,) = struct.unpack_from('<I', image, 0x3C)
    if image[pe_offset:pe_offset + 4] != b'PE\0\0':
        raise SystemExit('patch_pe: no PE signature')
    optional = pe_offset + 24
    (magic,) = struct.unpack_from('<H', image, optional)
    if magic != PE32_MAGIC:
        raise SystemExit('patch_pe: not a 32-bit image')
    image[optional + 2] = major
    image[optional + 3] = minor
    dll_characteristics = optional + 70
    (flags,) = struct.unpack_from('<H', image, dll_characteristics)
    struct.pack_into('<H', image, dll_characteristics, flags & ~NO_SEH)
    checksum_offset = optional + 64
    struct.pack_into('<I', image, checksum_offset, checksum(image, checksum_offset))


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    major, minor = (int(part) for part in sys.argv[2].split('.'))
    with open(sys.argv[1], 'rb') as f:
        image = bytearray(f.read())
    patch(image, major, minor)
    with open(sys.argv[1], 'wb') as f:
        f.write(image)


if __name__ == '__main__':
    main()
