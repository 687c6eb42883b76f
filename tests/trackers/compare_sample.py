#!/usr/bin/env python3
"""Compares the first sample of a tracker module (an XM saved by MilkyTracker, an IT saved
by Schism Tracker) with the sample file it was loaded from: its length, its values and its
loop must be what the reference file says, an 8SVX file read as its format reads (the
one-shot part, then the loop). Prints what it compared; exits 1 on the first difference."""

import struct
import sys


def chunks(data, start):
    at = start
    while at + 8 <= len(data):
        name, size = data[at:at + 4], struct.unpack_from(">I" if data[:4] == b"FORM" else "<I", data, at + 4)[0]
        yield name, data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)


def read_reference(path):
    """The values and the loop (start, length) or None that an 8SVX file's fields give."""
    data = open(path, "rb").read()
    if data[:4] != b"FORM" or data[8:12] != b"8SVX":
        sys.exit(f"{path}: not an 8SVX file")
    found = dict(chunks(data, 12))
    one_shot, repeat = struct.unpack_from(">II", found[b"VHDR"], 0)
    values = [b - 256 if b > 127 else b for b in found[b"BODY"]]
    return values, ((one_shot, repeat) if repeat > 0 else None)


def read_loaded_values(path):
    """The values of the file the tracker loaded: an 8SVX body or a WAV's unsigned data."""
    data = open(path, "rb").read()
    if data[:4] == b"FORM":
        return read_reference(path)[0]
    found = dict(chunks(data, 12))
    return [b - 128 for b in found[b"data"]]


def read_xm(data):
    header_size = struct.unpack_from("<I", data, 60)[0]
    patterns = struct.unpack_from("<H", data, 70)[0]
    at = 60 + header_size
    for _ in range(patterns):
        length, _, _, packed = struct.unpack_from("<IBHH", data, at)
        at += length + packed
    instrument_size = struct.unpack_from("<I", data, at)[0]
    if struct.unpack_from("<H", data, at + 27)[0] < 1:
        sys.exit("the module has no sample")
    header = at + instrument_size
    length, loop_start, loop_length, _, _, kind = struct.unpack_from("<IIIBbB", data, header)
    if kind & 0x10:
        sys.exit("the sample is 16-bit")
    values, previous = [], 0
    for delta in data[header + 40:header + 40 + length]:
        previous = (previous + delta) & 0xFF
        values.append(previous - 256 if previous > 127 else previous)
    looped = (kind & 3) != 0 and loop_length > 0
    return values, ((loop_start, loop_length) if looped else None)


def read_it(data):
    orders, instruments = struct.unpack_from("<HH", data, 0x20)
    header = struct.unpack_from("<I", data, 0xC0 + orders + instruments * 4)[0]
    if data[header:header + 4] != b"IMPS":
        sys.exit("no sample header")
    flags, convert = data[header + 0x12], data[header + 0x2E]
    if flags & 0x0A:
        sys.exit(f"the sample is 16-bit or compressed (flags {flags:#x})")
    length, loop_begin, loop_end = struct.unpack_from("<III", data, header + 0x30)
    pointer = struct.unpack_from("<I", data, header + 0x48)[0]
    raw = data[pointer:pointer + length]
    values = [(b - 256 if b > 127 else b) if convert & 1 else b - 128 for b in raw]
    return values, ((loop_begin, loop_end - loop_begin) if flags & 0x10 else None)


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: compare_sample.py MODULE LOADED_FILE REFERENCE.iff")
    module, loaded, reference = sys.argv[1:]
    data = open(module, "rb").read()
    values, loop = read_xm(data) if data.startswith(b"Extended Module") else read_it(data)
    expected_loop = read_reference(reference)[1]
    expected_values = read_loaded_values(loaded)

    print(f"loaded {len(values)} values, loop {loop}; meant {len(expected_values)} values, loop {expected_loop}")
    if len(values) != len(expected_values):
        sys.exit("the length differs")
    if values != expected_values:
        first = next(i for i, (a, b) in enumerate(zip(values, expected_values)) if a != b)
        sys.exit(f"value {first} differs: {values[first]}, meant {expected_values[first]}")
    if loop != expected_loop:
        sys.exit("the loop differs")
    if loop is not None and loop[0] % 2 != 0:
        sys.exit("the loop starts on an odd value")


main()
