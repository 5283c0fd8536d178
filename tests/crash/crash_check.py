#!/usr/bin/env python3
"""The power-cut check: records conversions in a Linux guest whose disk is written through
QEMU's blklogwrites driver, replays each log into the disks a power cut could leave, and classes
the target in every one of them without trusting the recording kernel (e2fsck + debugfs,
fsck.fat + mtools). Ends with a table and "N passed, M failed".

Usage: crash_check.py --guest DIR --mivlo BINARY --work DIR [--part ci|all] [CASE...]
"""

import argparse
import io
import os
import random
import re
import shutil
import subprocess
import sys
import tarfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import logwrites  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..", "..", "examples", "sample-v1.res")
MARK_SIZE = 4096
MARK_TEXT = b"MIVLO-CRASH-MARK "
BOOT_TIMEOUT = 900  # seconds; a TCG guest on a loaded machine is slow, but never this slow
SUBSETS = 8  # random subsets of the writes between two flushes
BIG_WRITE = 8192  # writes at least this long are also cut inside, at 4 KiB boundaries
FSCK_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLSRC="/dev/null", LC_ALL="C")


class FileSystem:
    def __init__(self, name, kind, size, mkfs, mount_options=""):
        self.name = name
        self.kind = kind  # "ext4" or "fat": how the host reads a state
        self.size = size  # bytes given to the file system; the marks follow it
        self.mkfs = mkfs
        self.mount_type = "vfat" if kind == "fat" else kind
        self.mount_options = mount_options


def mkfs_ext4(image, size):
    run(["mke2fs", "-q", "-F", "-t", "ext4", "-b", "4096",
         "-E", "lazy_itable_init=0,lazy_journal_init=0,nodiscard", image, str(size // 4096)])


def mkfs_fat(bits):
    def make(image, size):
        run(["mkfs.fat", "-F", str(bits), image, str(size // 1024)])
    return make


FILE_SYSTEMS = {
    "ext4": FileSystem("ext4", "ext4", 32 << 20, mkfs_ext4),
    "ext4-noauto": FileSystem("ext4 noauto_da_alloc", "ext4", 32 << 20, mkfs_ext4,
                              "noauto_da_alloc"),
    "vfat": FileSystem("vfat (FAT16)", "fat", 32 << 20, mkfs_fat(16)),
    "fat12": FileSystem("FAT12 diskette", "fat", 1440 << 10, mkfs_fat(12)),
}


class Case:
    """One recorded run. `files` are put on the disk before the recording's start mark; the
    target is `target`; `action` is the guest's shell command inside the mounted file system;
    `old` is what the target holds before (None: no such file); a control must show a bad
    state."""

    def __init__(self, name, fs, files, target, action, old, control=False, idle=0):
        self.name = name
        self.fs = fs
        self.files = files
        self.target = target
        self.action = action
        self.old = old
        self.control = control
        self.idle = idle


def cases(source, old_target, new_large):
    mivlo = "/job/mivlo"
    found = []
    for key in ("ext4", "ext4-noauto", "vfat", "fat12"):
        found += [
            Case(f"{key}/existing", key, {"OLD.RES": source, "NEW.RES": old_target}, "NEW.RES",
                 f"{mivlo} OLD.RES NEW.RES", old_target),
            Case(f"{key}/new", key, {"OLD.RES": source}, "NEW.RES",
                 f"{mivlo} OLD.RES NEW.RES", None),
            Case(f"{key}/same", key, {"OLD.RES": source}, "OLD.RES",
                 f"{mivlo} OLD.RES OLD.RES", source),
        ]
    # Controls: what the harness must catch. A rename over the target with nothing synced, and
    # on ext4 a larger file rewritten in place with nothing synced, the journal committing the
    # truncation (every 5 s) long before the data is written back.
    found += [
        Case("vfat/control-mv", "vfat", {"NEW.RES": old_target, "job-new": "new"}, "NEW.RES",
             "cp /job/new TMP.RES && mv TMP.RES NEW.RES", old_target, control=True),
        Case("ext4-noauto/control-rewrite", "ext4-noauto",
             {"NEW.RES": new_large, "job-new": "new"}, "NEW.RES",
             "cat /job/new > NEW.RES", new_large, control=True, idle=8),
    ]
    return found


CI_PART = ("ext4/existing", "vfat/existing", "vfat/control-mv")


def run(argv, check=True, output_only=False, **kwargs):
    """Runs a tool; with output_only, its standard output alone (a file's bytes)."""
    errors = subprocess.DEVNULL if output_only else subprocess.STDOUT
    result = subprocess.run(argv, stdout=subprocess.PIPE, stderr=errors, **kwargs)
    if check and result.returncode != 0:
        sys.stdout.write(result.stdout.decode(errors="replace"))
        raise RuntimeError(f"{argv[0]} failed with status {result.returncode}")
    return result


# --- recording --------------------------------------------------------------------------------

def job_script(case, fs, mark_block):
    lines = [
        "set -u",
        "mark() { printf 'MIVLO-CRASH-MARK %s\\n' \"$1\" | "
        f"dd of=/dev/vda bs={MARK_SIZE} seek={mark_block} conv=sync,notrunc oflag=direct "
        "status=none; }",
        f"mount -t {fs.mount_type} {'-o ' + fs.mount_options if fs.mount_options else ''} "
        "/dev/vda /mnt || exit 1",
    ]
    for name in case.files:
        if not name.startswith("job-"):
            lines.append(f"cp /job/{name} /mnt/{name}")
    lines += [
        "sync",
        "mark start",
        "cd /mnt",
        f"{case.action}",
        "echo \"CRASH-GUEST: action status $?\"",
        "mark done",
    ]
    if case.idle:
        lines.append(f"sleep {case.idle}")
    lines += ["cd /", "umount /mnt", "mark end"]
    return "\n".join(lines) + "\n"


def record(case, guest, mivlo, work, expected_new):
    fs = FILE_SYSTEMS[case.fs]
    disk = os.path.join(work, "disk.img")
    start = os.path.join(work, "start.img")
    log = os.path.join(work, "log.bin")
    job = os.path.join(work, "job.tar")
    for path in (disk, log):
        if os.path.exists(path):
            os.unlink(path)
    with open(disk, "wb") as f:
        f.truncate(fs.size + MARK_SIZE)
    fs.mkfs(disk, fs.size)
    shutil.copyfile(disk, start)
    open(log, "wb").close()

    with tarfile.open(job, "w") as tar:
        def add(name, data, mode=0o644):
            info = tarfile.TarInfo(name)
            info.size = len(data)
            info.mode = mode
            tar.addfile(info, io.BytesIO(data))
        add("job.sh", job_script(case, fs, fs.size // MARK_SIZE).encode())
        with open(mivlo, "rb") as f:
            add("mivlo", f.read(), 0o755)
        for name, data in case.files.items():
            if name.startswith("job-"):
                add(data, expected_new)
            else:
                add(name, data)
    # The job disk's size must be whole sectors.
    with open(job, "ab") as f:
        f.truncate(-(-os.path.getsize(job) // 512) * 512)

    argv = [
        "qemu-system-x86_64", "-accel", "tcg", "-m", "512", "-smp", "1", "-nographic",
        "-no-reboot", "-nic", "none", "-kernel", os.path.join(guest, "vmlinuz"),
        "-initrd", os.path.join(guest, "initrd.gz"),
        "-append", "console=ttyS0 panic=-1 quiet loglevel=3",
        "-blockdev", f"driver=file,filename={disk},node-name=d0",
        "-blockdev", f"driver=file,filename={log},node-name=l0",
        "-blockdev", "driver=blklogwrites,file=d0,log=l0,log-sector-size=512,node-name=lw",
        "-device", "virtio-blk-pci,drive=lw,write-cache=on,discard=off,write-zeroes=off,addr=0x4",
        "-blockdev", f"driver=file,filename={job},node-name=j0,read-only=on",
        "-device", "virtio-blk-pci,drive=j0,addr=0x5",
    ]
    began = time.monotonic()
    result = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=BOOT_TIMEOUT)
    console = result.stdout.decode(errors="replace")
    with open(os.path.join(work, "console.log"), "w") as f:
        f.write(console)
    status = re.search(r"CRASH-GUEST: action status (\d+)", console)
    if not status:
        raise RuntimeError(f"the guest did not run the job (see {work}/console.log)")
    return int(status.group(1)), time.monotonic() - began


# --- crash states ------------------------------------------------------------------------------

class State:
    __slots__ = ("kind", "label", "writes")

    def __init__(self, kind, label, writes):
        self.kind = kind  # flush, return, prefix, subset, cut
        self.label = label
        self.writes = writes  # entries to apply to the start image, in order


def crash_states(entries, fs_size, seed):
    """The states from the start mark to the end mark: at every flush and where the program
    returned; in-order prefixes and random subsets of the writes between two flushes; a write
    of 8 KiB or more cut at every 4 KiB."""
    marks = {}
    for entry in entries:
        if entry.offset >= fs_size and entry.data.startswith(MARK_TEXT):
            marks[entry.data[len(MARK_TEXT):].split(b"\n")[0].decode()] = entry.index
    for name in ("start", "done", "end"):
        if name not in marks:
            raise RuntimeError(f"the log holds no '{name}' mark")
    body = [e for e in entries[marks["start"] + 1 : marks["end"]] if e.offset < fs_size]
    rng = random.Random(seed)
    states = []
    durable = []  # writes made durable by the flushes so far
    pending = []  # writes since the last flush
    returned = False

    def between(pending):
        for n in range(1, len(pending)):
            states.append(State("prefix", f"{n} of {len(pending)} after a flush", durable + pending[:n]))
        if len(pending) >= 2:
            for k in range(SUBSETS):
                chosen = [e for e in pending if rng.random() < 0.5]
                states.append(State("subset", f"subset {k + 1}", durable + chosen))
        for n, entry in enumerate(pending):
            for cut in range(4096, len(entry.data), 4096):
                part = logwrites.Entry(entry.index, entry.offset, entry.flags, entry.data[:cut])
                states.append(State("cut", f"write {entry.index} cut at {cut}",
                                    durable + pending[:n] + [part]))

    for entry in body:
        if not returned and entry.index > marks["done"]:
            states.append(State("return", "the program has returned", durable + pending))
            returned = True
        if entry.is_write:
            pending.append(entry)
        if entry.is_flush or entry.flags & logwrites.FUA:
            between(pending)
            durable = durable + pending
            pending = []
            states.append(State("flush", f"flush at entry {entry.index}", list(durable)))
    if not returned:
        states.append(State("return", "the program has returned", durable + pending))
    between(pending)
    states.append(State("flush", "unmounted", durable + pending))
    return states


# --- reading a state on the host ----------------------------------------------------------------

def read_ext4(image, target):
    run(["e2fsck", "-fy", image], check=False)
    listing = run(["debugfs", "-R", "ls -p /", image], check=False, output_only=True)
    listing = listing.stdout.decode(errors="replace")
    names = [line.split("/")[5] for line in listing.splitlines() if line.count("/") >= 6]
    content = None
    if target in names:
        content = run(["debugfs", "-R", f"cat /{target}", image], check=False,
                      output_only=True).stdout
    return names, content


def read_fat(image, target, repair):
    if repair:
        run(["fsck.fat", "-a", "-w", image], check=False)
    listing = run(["mdir", "-b", "-i", image, "::/"], check=False, output_only=True, env=FSCK_ENV)
    names = [line[len("::/"):] for line in listing.stdout.decode(errors="replace").splitlines()
             if line.startswith("::/")]
    content = None
    if any(name.upper() == target.upper() for name in names):
        result = run(["mcopy", "-n", "-i", image, f"::/{target}", "-"], check=False,
                     output_only=True, env=FSCK_ENV)
        content = result.stdout if result.returncode == 0 else b"\0unreadable"
    return names, content


def classify(content, old, new):
    if content is None:
        return "old" if old is None else "missing"
    if content == new:
        return "new"
    if old is not None and content == old:
        return "old"
    if not content:
        return "empty"
    return "torn"


def leftovers(names):
    """Temporary files (the program's, and the control's) and the chains fsck.fat saved."""
    temporary = sum(1 for n in names if re.fullmatch(r"\..*\.tmp|TMP\.RES", n, re.IGNORECASE))
    saved = sum(1 for n in names if re.fullmatch(r"FSCK\d+\.REC", n, re.IGNORECASE))
    return temporary, saved


def check_state(fs, case, image_path, old, new):
    """The state's class as the host's tools see it; for FAT also without repair, as a plain
    mount reads it. Returns (class, (temporary files, saved chains))."""
    if fs.kind == "ext4":
        names, content = read_ext4(image_path, case.target)
        return classify(content, old, new), leftovers(names)
    shutil.copyfile(image_path, image_path + ".plain")
    plain_names, plain = read_fat(image_path + ".plain", case.target, repair=False)
    names, content = read_fat(image_path, case.target, repair=True)
    classes = {classify(plain, old, new), classify(content, old, new)}
    bad = sorted(classes - {"old", "new"})
    return (bad[0] if bad else sorted(classes)[-1]), leftovers(names)


# --- the run -----------------------------------------------------------------------------------

class Result:
    def __init__(self, case):
        self.case = case
        self.counts = {}
        self.bad_at_flush = 0
        self.bad_between = 0
        self.leftover_states = 0
        self.left_at_end = False
        self.saved_states = 0
        self.after_return = "-"
        self.passed = False
        self.note = ""
        self.seconds = 0.0


def run_case(case, guest, mivlo, work_root, expected_new):
    fs = FILE_SYSTEMS[case.fs]
    work = os.path.join(work_root, case.name.replace("/", "-"))
    os.makedirs(work, exist_ok=True)
    result = Result(case)
    began = time.monotonic()
    status, _ = record(case, guest, mivlo, work, expected_new)
    if status != 0:
        result.note = f"the action ended with status {status}"
        return result

    entries = logwrites.read_log(os.path.join(work, "log.bin"))
    with open(os.path.join(work, "start.img"), "rb") as f:
        first = f.read()
    with open(os.path.join(work, "disk.img"), "rb") as f:
        recorded = f.read()
    # The replayer checks itself first: the whole log on the empty file system is the disk.
    if logwrites.replay(first, entries) != recorded:
        result.note = "replaying the whole log does not give the recorded disk"
        return result

    states = crash_states(entries, fs.size, seed=case.name)
    start_index = next(e.index for e in entries if e.data.startswith(MARK_TEXT) and
                       e.offset >= fs.size)
    start = logwrites.replay(first, entries[: start_index + 1])
    image_path = os.path.join(work, "state.img")
    open(os.path.join(work, "bad-states.txt"), "w").close()
    for state in states:
        with open(image_path, "wb") as f:
            f.write(logwrites.replay(start, state.writes))
        kind, (left, saved) = check_state(fs, case, image_path, case.old, expected_new)
        result.saved_states += 1 if saved else 0
        result.counts[kind] = result.counts.get(kind, 0) + 1
        bad = kind not in ("old", "new")
        if state.kind == "return":
            result.after_return = kind
        if bad and state.kind in ("flush", "return"):
            result.bad_at_flush += 1
        elif bad:
            result.bad_between += 1
        if left:
            result.leftover_states += 1
            if state.kind == "return" or state.label == "unmounted":
                result.left_at_end = True
        if bad:
            with open(os.path.join(work, "bad-states.txt"), "a") as f:
                f.write(f"{kind}: {state.kind}, {state.label}"
                        f"{', fsck.fat saved a chain' if saved else ''}\n")

    # The goal: on a journalled or copy-on-write file system every state is whole; on FAT,
    # which cannot make the rename's own writes atomic, every state at a flush is, and the
    # states between flushes are reported. A control passes when it shows a bad state.
    any_bad = result.bad_at_flush + result.bad_between > 0
    if case.control:
        result.passed = any_bad
        if not any_bad:
            result.note = "the control showed no bad state"
    elif fs.kind == "fat":
        result.passed = result.bad_at_flush == 0 and result.after_return == "new"
    else:
        result.passed = not any_bad and result.after_return == "new"
    if not case.control and result.left_at_end:
        result.passed = False
        result.note = "a temporary file is left once the program has returned"
    result.seconds = time.monotonic() - began
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--guest", required=True)
    parser.add_argument("--mivlo", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--part", choices=("ci", "all"), default="all")
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()

    with open(SOURCE, "rb") as f:
        source = f.read()
    # A target of other data, larger than the new file; and for the ext4 control a file larger
    # still, rewritten in place.
    old_target = b"".join(b"old target line %05d\n" % i for i in range(700))[:13662]
    new_large = b"".join(b"in-place rewrite %06d\n" % i for i in range(40000))
    os.makedirs(args.work, exist_ok=True)
    converted = os.path.join(args.work, "expected-new.res")
    if os.path.exists(converted):
        os.unlink(converted)
    run([args.mivlo, SOURCE, converted])
    with open(converted, "rb") as f:
        expected_new = f.read()

    chosen = cases(source, old_target, new_large)
    wanted = args.cases or (CI_PART if args.part == "ci" else [c.name for c in chosen])
    chosen = [c for c in chosen if c.name in wanted]
    if len(chosen) != len(wanted):
        sys.exit(f"unknown case among: {' '.join(wanted)}")

    results = []
    for case in chosen:
        print(f"crash: {case.name} ...", flush=True)
        try:
            result = run_case(case, args.guest, args.mivlo, args.work, expected_new)
        except (RuntimeError, subprocess.TimeoutExpired, ValueError) as error:
            result = Result(case)
            result.note = str(error)
        results.append(result)
        print(f"crash: {case.name}: {'passed' if result.passed else 'FAILED'} "
              f"({result.seconds:.0f} s) {result.note}", flush=True)

    print()
    header = ("case", "states", "old", "new", "missing", "empty", "torn", "bad at flush",
              "bad between", "temp left", "FSCK*.REC", "after return", "verdict")
    rows = []
    for r in results:
        counts = [str(r.counts.get(k, 0)) for k in ("old", "new", "missing", "empty", "torn")]
        verdict = ("passed" if r.passed else "FAILED") + (" (control)" if r.case.control else "")
        rows.append((r.case.name, str(sum(r.counts.values())), *counts, str(r.bad_at_flush),
                     str(r.bad_between), str(r.leftover_states), str(r.saved_states),
                     r.after_return, verdict))
    widths = [max(len(row[i]) for row in rows + [header]) for i in range(len(header))]
    for row in [header] + rows:
        print("  ".join(cell.ljust(widths[i]) for i, cell in enumerate(row)).rstrip())
    passed = sum(1 for r in results if r.passed)
    print(f"{passed} passed, {len(results) - passed} failed")
    return 0 if passed == len(results) else 1


if __name__ == "__main__":
    sys.exit(main())
