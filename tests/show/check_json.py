#!/usr/bin/env python3
"""mivlo-show --json read back by a real JSON parser.

For every file: the output parses as strict JSON in UTF-8 (no NaN or Infinity, no fractions,
no key twice in an object), and the file is rebuilt from it byte for byte, each byte from
exactly one field or from "rest". On random version-1 files: the fate it gives each record is
the one a model of the conversion written here gives (the last record to name a slot from 1 to
9 fills it, and is written when its key is not ten blanks), and the records it says are kept
are the records mivlo writes, in the version-2 file's order; the version-2 file mivlo makes is
read back into the same records; a file cut short gives status 1, the damage line on standard
error, and mivlo's own message as "conversion".

Usage: check_json.py MIVLO_SHOW MIVLO MAKE_BENCH_FILE SAMPLE [RANDOM_FILES [SEED]]
"""
import json
import os
import random
import subprocess
import sys
import tempfile

SIGNATURE = bytes([0x52, 0x45, 0x53, 0x55, 0x4D, 0x90])
# In file order: JSON name, version-1 record size, key offset, slot offset, count offset.
SECTIONS = [
    ("objective", 210, 198, 209, 7),
    ("high_school", 86, 74, 85, 9),
    ("college", 161, 149, 160, 11),
    ("military", 126, 114, 125, 10),
    ("employer", 592, 580, 591, 8),
    ("reference", 290, 277, 288, 12),
]
V2_PREFIX = 468
NUMBER_KINDS = {"byte", "count", "slot", "int16", "int32"}
TEXT_KINDS = {"text", "flag", "key"}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def run(*args):
    return subprocess.run(list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def strict_object(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError(f"a key twice in one object: {keys}")
    return dict(pairs)


def no_constant(name):
    raise ValueError(f"{name} is no JSON number")


def no_fraction(text):
    raise ValueError(f"{text}: every number is a whole number")


def strict_json(text):
    return json.loads(text, object_pairs_hook=strict_object, parse_constant=no_constant,
                      parse_float=no_fraction)


def field_bytes(field, where):
    kind, size = field["kind"], field["size"]
    if kind in NUMBER_KINDS:
        data = field["number"].to_bytes(size, "little")
    elif "raw" in field:
        data = bytes.fromhex(field["raw"])
        if kind in TEXT_KINDS:
            # The text is what stands before the field's first NUL, at most its width.
            chars = data[: size - 1].split(b"\0")[0]
            check(field["text"] == chars.decode("cp437"), f"{where}: text does not match raw")
    else:
        check(kind in TEXT_KINDS, f"{where}: kind {kind} without raw")
        data = field["text"].encode("cp437") + b"\0"
    check(len(data) == size, f"{where}: {len(data)} bytes for a field of {size}")
    return data


def rebuild(doc, name):
    size = doc["file_size"]
    out = bytearray(size)
    owner = [None] * size

    def put(offset, data, where):
        if not check(offset + len(data) <= size, f"{where}: beyond the file's end"):
            return
        for i in range(len(data)):
            check(owner[offset + i] is None, f"{where}: byte {offset + i} also in {owner[offset + i]}")
            owner[offset + i] = where
        out[offset : offset + len(data)] = data

    def put_record(record, where):
        end = 0
        for field in record["fields"]:
            check(field["offset"] == end, f"{where}: field {field['name']} leaves a gap")
            data = field_bytes(field, f"{where} {field['name']}")
            put(record["offset"] + field["offset"], data, f"{where} {field['name']}")
            end = field["offset"] + field["size"]
        check(end == record["size"], f"{where}: fields end at {end} of {record['size']}")

    for block in ("header", "general"):
        if block in doc:
            put_record(doc[block], f"{name} {block}")
    for section in doc.get("sections", []):
        for record in section["records"]:
            put_record(record, f"{name} {section['name']} {record['index']}")
    rest = doc["rest"]
    raw = bytes.fromhex(rest["raw"])
    check(rest["size"] == len(raw), f"{name}: rest size")
    put(rest["offset"], raw, f"{name} rest")
    check(None not in owner, f"{name}: byte {owner.index(None) if None in owner else 0} in no field")
    return bytes(out)


def show_json(show, path, name):
    result = run(show, "--json", path)
    try:
        doc = strict_json(result.stdout.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as e:
        check(False, f"{name}: not a JSON document in UTF-8: {e}")
        return None, result
    return doc, result


def check_file(show, path, name, damaged=False):
    doc, result = show_json(show, path, name)
    if doc is None:
        return None
    with open(path, "rb") as f:
        original = f.read()
    check(rebuild(doc, name) == original, f"{name}: rebuilt bytes differ from the file")
    check(result.returncode == (1 if damaged else 0), f"{name}: status {result.returncode}")
    err = result.stderr.decode("utf-8")
    if damaged:
        line = f"mivlo-show: {path}: {doc['damage']['message']}\n"
        check(err == line, f"{name}: standard error {err!r}, expected {line!r}")
    else:
        check(doc["damage"] is None and err == "", f"{name}: damage {doc['damage']}, {err!r}")
    return doc


def kept_records(doc, original):
    """(section, slot, version-1 bytes) of every record the JSON says is kept, in the
    version-2 file's order: section by section, slots ascending."""
    kept = []
    for section in doc["sections"]:
        records = [r for r in section["records"] if r["conversion"]["fate"] == "kept"]
        for r in sorted(records, key=lambda r: r["conversion"]["slot"]):
            kept.append((section["name"], r["conversion"]["slot"],
                         original[r["offset"] : r["offset"] + r["size"]]))
    return kept


def model_fates(original, doc):
    """The fate of every record in file order, as the conversion gives it: (fate, slot)."""
    fates = []
    for section in doc["sections"]:
        _, size, key_at, slot_at, _ = next(s for s in SECTIONS if s[0] == section["name"])
        records = [original[r["offset"] : r["offset"] + size] for r in section["records"]]
        last = {}
        for i, record in enumerate(records):
            if 1 <= record[slot_at] <= 9:
                last[record[slot_at]] = i
        for i, record in enumerate(records):
            slot = record[slot_at]
            if not 1 <= slot <= 9:
                fates.append(("no_slot", None))
            elif last[slot] != i:
                fates.append(("replaced", slot))
            elif record[key_at : key_at + 10] == b" " * 10:
                fates.append(("blank_key", slot))
            else:
                fates.append(("kept", slot))
    return fates


def check_agreement(show, mivlo, path, name, tmp):
    doc = check_file(show, path, name)
    if doc is None:
        return
    with open(path, "rb") as f:
        original = f.read()
    said = [(r["conversion"]["fate"], r["conversion"].get("slot"))
            for s in doc["sections"] for r in s["records"]]
    check(said == model_fates(original, doc), f"{name}: fates differ from the model's")
    converted = os.path.join(tmp, "converted.res")
    result = run(mivlo, path, converted)
    if not check(result.returncode == 0, f"{name}: mivlo failed: {result.stdout!r}"):
        return
    with open(converted, "rb") as f:
        v2 = f.read()
    kept = kept_records(doc, original)
    conversion = doc["conversion"]
    total = sum(len(r["records"]) for r in doc["sections"])
    check(conversion["kept"] == len(kept) and conversion["kept"] + conversion["dropped"] == total,
          f"{name}: conversion counts {conversion}")
    expected_size = V2_PREFIX + sum(len(b) + (s == "military") for s, _, b in kept)
    if not check(len(v2) == expected_size == conversion["converted_size"],
                 f"{name}: version-2 file of {len(v2)} bytes, expected {expected_size}"):
        return
    at = V2_PREFIX
    for section, slot, v1 in kept:
        if section == "military":
            # Widened by one blank after its first text: the slot byte and key move up one.
            record = v2[at : at + 127]
            key = v1[114:124].split(b"\0")[0]
            check(record[126] == slot and record[115 : 115 + len(key)] == key,
                  f"{name}: military slot {slot} is not the record said to be kept")
            at += 127
        else:
            check(v2[at : at + len(v1)] == v1, f"{name}: {section} slot {slot} differs")
            at += len(v1)
    # The version-2 file reads back as those records.
    doc2 = check_file(show, converted, name + " converted")
    if doc2 is not None and not doc2["uncertain"]:
        found = [(s["name"], r["fields"][-1]["number"] if s["name"] != "reference"
                  else r["fields"][-2]["number"]) for s in doc2["sections"] for r in s["records"]]
        check(found == [(s, slot) for s, slot, _ in kept], f"{name}: version-2 records {found}")


def random_text(rng, size):
    pick = rng.random()
    if pick < 0.4:
        return b" " * size
    if pick < 0.7:
        text = bytes(rng.randrange(32, 127) for _ in range(rng.randrange(size + 1)))
        return text + b" " * (size - len(text))
    return bytes(rng.randrange(256) for _ in range(size))


def random_v1(rng):
    header = bytearray(rng.randbytes(109))
    header[0:7] = SIGNATURE + b"\x1a"
    general = rng.randbytes(186)
    body = bytearray()
    for _, size, key_at, slot_at, count_at in SECTIONS:
        count = rng.choice([0, 0, 1, 2, 3, 5, 9, 12, rng.randrange(40)])
        header[count_at] = count
        for _ in range(count):
            record = bytearray(random_text(rng, size))
            key = rng.choice([b"          ", b"K%-9d" % rng.randrange(1000), b"\0         ",
                              rng.randbytes(10)])
            record[key_at : key_at + 10] = key
            record[slot_at] = rng.choice([0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 10, 200, 255])
            body += record
    records = bytes(header + general + body)
    # What follows the last record: the file still reads whole.
    return records + rng.randbytes(rng.choice([0, 0, 0, 1, 7, 300])), len(records)


def check_strictness():
    """The parser used here refuses what a lenient one takes."""
    for text in ('{"a": 1, "a": 2}', '{"a": NaN}', '{"a": Infinity}', '{"a": 1.5}'):
        try:
            strict_json(text)
            check(False, f"the strict parser took {text}")
        except ValueError:
            pass


def main():
    check_strictness()
    show, mivlo, make_bench_file, sample = sys.argv[1:5]
    count = int(sys.argv[5]) if len(sys.argv) > 5 else 40
    seed = int(sys.argv[6]) if len(sys.argv) > 6 else 1
    rng = random.Random(seed)
    with tempfile.TemporaryDirectory() as tmp:
        check_agreement(show, mivlo, sample, "sample", tmp)
        largest = os.path.join(tmp, "largest.res")
        subprocess.run([make_bench_file, largest, "255"], check=True)
        check(os.path.getsize(largest) == 373870, "the largest file is not 373,870 bytes")
        check_agreement(show, mivlo, largest, "largest", tmp)

        for n in range(count):
            path = os.path.join(tmp, f"random-{n}.res")
            data, records_end = random_v1(rng)
            with open(path, "wb") as f:
                f.write(data)
            check_agreement(show, mivlo, path, f"random file {n} (seed {seed})", tmp)
            # The same file cut short: damaged, and mivlo's message is the one given.
            cut = os.path.join(tmp, "cut.res")
            # At least seven bytes: fewer cannot tell their version and are refused (below).
            with open(cut, "wb") as f:
                f.write(data[: rng.randrange(7, records_end)])
            doc = check_file(show, cut, f"random file {n} cut", damaged=True)
            said = run(mivlo, cut, os.path.join(tmp, "never.res")).stdout.decode("latin-1")
            if doc is not None and doc["version"] != 2:
                check(doc["conversion"].get("message") == said,
                      f"random file {n} cut: conversion {doc['conversion']}, mivlo says {said!r}")

        # Bytes after a version-2 signature that make no records: damaged, but every byte shown.
        for n in range(count // 4):
            path = os.path.join(tmp, f"random-v2-{n}.res")
            with open(path, "wb") as f:
                f.write(SIGNATURE + b"2\x1a" + rng.randbytes(rng.randrange(2000)))
            doc, result = show_json(show, path, f"random version-2 file {n}")
            if doc is not None:
                with open(path, "rb") as f:
                    check(rebuild(doc, f"random version-2 file {n}") == f.read(),
                          f"random version-2 file {n}: rebuilt bytes differ")

        # No résumé file, an empty one, one too short to tell its version: one line on
        # standard error, nothing on standard output.
        for content in (b"plain text\n", b"", SIGNATURE[:3], SIGNATURE):
            other = os.path.join(tmp, "other.txt")
            with open(other, "wb") as f:
                f.write(content)
            result = run(show, "--json", other)
            check(result.returncode == 1 and result.stdout == b"" and
                  result.stderr.decode().count("\n") == 1 and result.stderr.endswith(b"\n"),
                  f"a file of {content!r}: {result}")

    for failure in failures[:20]:
        print("FAIL:", failure)
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print(f"OK: the sample, the largest file and {count} random files with their cut and "
          f"converted forms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
