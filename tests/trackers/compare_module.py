#!/usr/bin/env python3
"""Compares a module a tracker saved (an XM from MilkyTracker, an IT from Schism Tracker,
or a MOD) after loading ours with the ProTracker module we wrote: the samples (count,
each one's length, values and loop) and the first pattern's notes and commands (speed,
tempo, jump, sample offset, note delay) must be ours. Prints what it compared; exits 1 on
the first difference. A one-shot sample may come back with its first two values silenced, as
ProTracker and the trackers load one."""

import struct
import sys


def signed(b):
    return b - 256 if b > 127 else b


def command(kind, param):
    """A command in words, whatever its format numbers it: ('speed', 6), ('delay', 1)."""
    if kind == "F":
        return ("speed", param) if param < 32 else ("tempo", param)
    if kind == "B":
        return ("jump", param)
    if kind == "9":
        return ("offset", param)
    if kind == "E" and param >> 4 == 0xD:
        return ("delay", param & 15)
    return None if kind is None or (kind == "0" and param == 0) else (kind, param)


def read_mod(data):
    samples = []
    for i in range(31):
        at = 20 + 30 * i
        words, _, _, repeat, replen = struct.unpack_from(">HBBHH", data, at + 22)
        samples.append((words * 2, (repeat * 2, replen * 2) if replen > 1 else None))
    positions = data[950]
    patterns = max(data[952:952 + 128]) + 1
    at = 1084 + patterns * 1024
    found = []
    for length, loop in samples:
        if length:
            found.append(([signed(b) for b in data[at:at + length]], loop))
        at += length
    events = []
    for row in range(64):
        for channel in range(4):
            b0, b1, b2, b3 = data[1084 + 16 * row + 4 * channel:1088 + 16 * row + 4 * channel]
            period, sample = ((b0 & 15) << 8) | b1, (b0 & 0xF0) | (b2 >> 4)
            events.append((row, channel, sample if period else 0, period, command("%X" % (b2 & 15), b3)))
    return found, events, positions


def read_xm(data):
    header_size, positions = struct.unpack_from("<IH", data, 60)
    channels, patterns, instruments = struct.unpack_from("<HHH", data, 68)
    at = 60 + header_size
    events = []
    for pattern in range(patterns):
        length, _, rows, packed = struct.unpack_from("<IBHH", data, at)
        cells, cursor = data[at + length:at + length + packed], 0
        at += length + packed
        for row in range(rows):
            for channel in range(channels):
                if cursor >= len(cells):
                    note = instrument = kind = param = 0
                elif cells[cursor] & 0x80:
                    flags, cursor, fields = cells[cursor], cursor + 1, []
                    for bit in range(5):
                        fields.append(cells[cursor] if flags & (1 << bit) else 0)
                        cursor += 1 if flags & (1 << bit) else 0
                    note, instrument, _, kind, param = fields
                else:
                    note, instrument, _, kind, param = cells[cursor:cursor + 5]
                    cursor += 5
                if pattern == 0 and channel < 4:
                    events.append((row, channel, instrument if note else 0, note if 0 < note < 97 else 0, command("%X" % kind if kind or param else None, param)))
    found = []
    for _ in range(instruments):
        size, = struct.unpack_from("<I", data, at)
        count, = struct.unpack_from("<H", data, at + 27)
        sample_header = struct.unpack_from("<I", data, at + 29)[0] if count else 0
        at += size
        headers = []
        for _ in range(count):
            length, loop_start, loop_length, _, _, kind = struct.unpack_from("<IIIBbB", data, at)
            headers.append((length, loop_start, loop_length, kind))
            at += sample_header
        for length, loop_start, loop_length, kind in headers:
            values, previous = [], 0
            for delta in data[at:at + length]:
                previous = (previous + delta) & 0xFF
                values.append(signed(previous))
            at += length
            if length:
                found.append((values, (loop_start, loop_length) if kind & 3 and loop_length > 0 else None))
    return found, events, positions


IT_COMMANDS = {1: "F", 2: "B", 15: "9", 19: "S", 20: "T"}


def it_command(kind, param):
    letter = IT_COMMANDS.get(kind)
    if letter == "T":
        return ("tempo", param)
    if letter == "F":
        return ("speed", param)
    if letter == "S":
        return command("E", param)
    return command(letter, param) if letter else (None if kind == 0 else (chr(64 + kind), param))


def read_it(data):
    positions, instruments, sample_count, patterns = struct.unpack_from("<HHHH", data, 0x20)
    pointers = 0xC0 + positions
    sample_at = struct.unpack_from("<%dI" % sample_count, data, pointers + instruments * 4)
    pattern_at = struct.unpack_from("<%dI" % patterns, data, pointers + instruments * 4 + sample_count * 4)
    found = []
    for at in sample_at:
        flags, convert = data[at + 0x12], data[at + 0x2E]
        length, loop_begin, loop_end = struct.unpack_from("<III", data, at + 0x30)
        pointer, = struct.unpack_from("<I", data, at + 0x48)
        if not length:
            continue
        if flags & 0x0A:
            sys.exit(f"a sample is 16-bit or compressed (flags {flags:#x})")
        raw = data[pointer:pointer + length]
        found.append(([signed(b) if convert & 1 else b - 128 for b in raw], (loop_begin, loop_end - loop_begin) if flags & 0x10 else None))
    cells = {}
    at = pattern_at[data[0xC0]]
    packed, rows = struct.unpack_from("<HH", data, at)
    cursor, end, row, masks, last = at + 8, at + 8 + packed, 0, {}, {}
    while cursor < end and row < rows:
        variable = data[cursor]
        cursor += 1
        if variable == 0:
            row += 1
            continue
        channel = (variable - 1) & 63
        if variable & 0x80:
            masks[channel] = data[cursor]
            cursor += 1
        mask, cell = masks.get(channel, 0), dict(last.get(channel, {}))
        fresh = {}
        if mask & 1:
            fresh["note"] = data[cursor]
            cursor += 1
        if mask & 2:
            fresh["instrument"] = data[cursor]
            cursor += 1
        if mask & 4:
            cursor += 1
        if mask & 8:
            fresh["command"] = (data[cursor], data[cursor + 1])
            cursor += 2
        cell.update(fresh)
        last[channel] = cell
        shown = {k: v for k, v in cell.items() if (k == "note" and mask & 0x11) or (k == "instrument" and mask & 0x22) or (k == "command" and mask & 0x88)}
        cells[(row, channel)] = shown
    events = []
    for row in range(64):
        for channel in range(4):
            cell = cells.get((row, channel), {})
            note = cell.get("note", 0)
            kind, param = cell.get("command", (0, 0))
            heard = "note" in cell and note < 120
            events.append((row, channel, cell.get("instrument", 0) if heard else 0, note + 1 if heard else 0, it_command(kind, param)))
    return found, events, positions


def read(path):
    data = open(path, "rb").read()
    if data.startswith(b"Extended Module"):
        return read_xm(data)
    if data.startswith(b"IMPM"):
        return read_it(data)
    if data[1080:1084] == b"M.K.":
        return read_mod(data)
    sys.exit(f"{path}: not an XM, IT or MOD")


def named(events):
    """The cells that hold something, each note as the how-manieth pitch of the pattern: the
    formats number notes differently, and a pitch must stay a pitch."""
    pitches = []
    for event in events:
        if event[3] and event[3] not in pitches:
            pitches.append(event[3])
    return [e[:3] + (pitches.index(e[3]) + 1 if e[3] else 0,) + e[4:] for e in events if e[3] or e[4]]


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: compare_module.py SAVED_MODULE OURS.mod")
    samples, events, _ = read(sys.argv[1])
    our_samples, our_events, _ = read(sys.argv[2])
    heard, ours = named(events), named(our_events)
    print(f"{len(samples)} samples ({[len(v) for v, _ in samples]}), {len(heard)} events in the first pattern; ours {len(our_samples)}, {len(ours)}")
    if len(samples) != len(our_samples):
        sys.exit("the sample count differs")
    for number, ((values, loop), (our_values, our_loop)) in enumerate(zip(samples, our_samples), 1):
        # Both trackers load a module's one-shot sample as ProTracker plays it, with its
        # first word (which ProTracker repeats after the end) silenced.
        silenced = our_loop is None and values[:2] == [0, 0] and values[2:] == our_values[2:]
        if values != our_values and not (silenced and len(values) == len(our_values)):
            sys.exit(f"sample {number}: {len(values)} values differ from our {len(our_values)}")
        if loop != our_loop:
            sys.exit(f"sample {number}: loop {loop}, ours {our_loop}")
    if heard != ours:
        for theirs, mine in zip(heard + [None] * len(ours), ours + [None] * len(heard)):
            if theirs != mine:
                sys.exit(f"the first pattern differs: {theirs}, ours {mine}")


main()
