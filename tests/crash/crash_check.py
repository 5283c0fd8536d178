#!/usr/bin/env python3
"""The power-cut check: records conversions in a Linux guest whose disk is written through
QEMU's blklogwrites driver, replays each log into the disks a power cut could leave, and classes
the target in every one of them without trusting the recording kernel (e2fsck + debugfs,
fsck.fat + mtools). Ends with a table and "N passed, M failed".

Usage: crash_check.py --guest DIR --mivlo BINARY --work DIR [--part ci|all] [CASE...]
"""

import argparse
import hashlib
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
CUTS = 3  # a write of 8 KiB or more is also cut inside, at up to 3 evenly spaced 4 KiB boundaries
FSCK_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLSRC="/dev/null", LC_ALL="C")


class FileSystem:
    def __init__(self, kind, size, mkfs, mount_options=""):
        self.kind = kind  # "ext4" or "fat": how the host reads a state; others are mounted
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


def mkfs_xfs(image, size):
    run(["mkfs.xfs", "-q", "-f", "-d", f"size={size}", image])


def mkfs_btrfs(image, size):
    run(["mkfs.btrfs", "-q", "-f", "-b", str(size), image])


FILE_SYSTEMS = {
    "ext4": FileSystem("ext4", 32 << 20, mkfs_ext4),
    "ext4-noauto": FileSystem("ext4", 32 << 20, mkfs_ext4, "noauto_da_alloc"),
    # No host tool reads these as the kernel would: a fresh guest mount alone checks them.
    "xfs": FileSystem("xfs", 320 << 20, mkfs_xfs),  # mkfs.xfs's smallest is 300 MB
    "btrfs": FileSystem("btrfs", 128 << 20, mkfs_btrfs),
    "vfat": FileSystem("fat", 32 << 20, mkfs_fat(16)),  # FAT16
    "fat12": FileSystem("fat", 1440 << 10, mkfs_fat(12)),  # a 1.44 MB diskette
}


class Case:
    """One recorded run. `files` are put on the disk before the recording's start mark; the
    target is `target`; `action` is the guest's shell command inside the mounted file system
    (the job holds the program as /job/mivlo and the converted file as /job/new);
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
    for key in ("ext4", "ext4-noauto", "xfs", "btrfs", "vfat", "fat12"):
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
        Case("vfat/control-mv", "vfat", {"NEW.RES": old_target}, "NEW.RES",
             "cp /job/new TMP.RES && mv TMP.RES NEW.RES", old_target, control=True),
        Case("ext4-noauto/control-rewrite", "ext4-noauto",
             {"NEW.RES": new_large}, "NEW.RES",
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


def make_job(path, files):
    """The guest's job disk: a tar archive of `files` ({name: bytes}), in whole sectors."""
    with tarfile.open(path, "w") as tar:
        for name, data in files.items():
            info = tarfile.TarInfo(name)
            info.size = len(data)
            info.mode = 0o755
            tar.addfile(info, io.BytesIO(data))
    with open(path, "ab") as f:
        f.truncate(-(-os.path.getsize(path) // 512) * 512)


def boot(guest, disk, log, job, console_path):
    """Runs the guest on `disk` (through blklogwrites into `log` when given) with the job disk;
    returns its console output."""
    if log:
        drive = [
            "-blockdev", f"driver=file,filename={log},node-name=l0",
            "-blockdev", "driver=blklogwrites,file=d0,log=l0,log-sector-size=512,node-name=lw",
        ]
        disk_node = "lw"
    else:
        drive, disk_node = [], "d0"
    # no_timer_check: on a loaded host the kernel's check of the timer interrupt can fail
    # under TCG and panic the boot ("IO-APIC + timer doesn't work").
    argv = [
        "qemu-system-x86_64", "-accel", "tcg", "-m", "512", "-smp", "1", "-nographic",
        "-no-reboot", "-nic", "none", "-kernel", os.path.join(guest, "vmlinuz"),
        "-initrd", os.path.join(guest, "initrd.gz"),
        "-append", "console=ttyS0 panic=-1 quiet loglevel=3 no_timer_check",
        "-blockdev", f"driver=file,filename={disk},node-name=d0", *drive,
        "-device", f"virtio-blk-pci,drive={disk_node},write-cache=on,discard=off,"
                   "write-zeroes=off,addr=0x4",
        "-blockdev", f"driver=file,filename={job},node-name=j0,read-only=on",
        "-device", "virtio-blk-pci,drive=j0,addr=0x5",
    ]
    result = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=BOOT_TIMEOUT)
    console = result.stdout.decode(errors="replace")
    with open(console_path, "w") as f:
        f.write(console)
    if "CRASH-GUEST: action status" not in console:
        raise RuntimeError(f"the guest did not run its job (see {console_path})")
    return console


def record(case, guest, mivlo, work, expected_new):
    """Records the case; returns the action's exit status."""
    fs = FILE_SYSTEMS[case.fs]
    disk = os.path.join(work, "disk.img")
    log = os.path.join(work, "log.bin")
    if os.path.exists(disk):
        os.unlink(disk)
    with open(disk, "wb") as f:
        f.truncate(fs.size + MARK_SIZE)
    fs.mkfs(disk, fs.size)
    shutil.copyfile(disk, os.path.join(work, "start.img"))
    open(log, "wb").close()
    files = {"job.sh": job_script(case, fs, fs.size // MARK_SIZE).encode(), "new": expected_new}
    with open(mivlo, "rb") as f:
        files["mivlo"] = f.read()
    files.update(case.files)
    job = os.path.join(work, "job.tar")
    make_job(job, files)
    console = boot(guest, disk, log, job, os.path.join(work, "console.log"))
    return int(re.search(r"CRASH-GUEST: action status (\d+)", console).group(1))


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
    of 8 KiB or more cut inside at 4 KiB boundaries (a disk writes a 4 KiB block whole)."""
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
            states.append(State("prefix", f"{n} of {len(pending)} after a flush",
                                durable + pending[:n]))
        if len(pending) >= 2:
            for k in range(SUBSETS):
                chosen = [e for e in pending if rng.random() < 0.5]
                states.append(State("subset", f"subset {k + 1}", durable + chosen))
        for n, entry in enumerate(pending):
            blocks = len(entry.data) // 4096
            cuts = {blocks * k // (CUTS + 1) * 4096 for k in range(1, CUTS + 1)} - {0}
            for cut in sorted(cuts):
                part = logwrites.Entry(entry.index, entry.offset, entry.flags, entry.data[:cut])
                states.append(State("cut", f"write {entry.index} cut at {cut}",
                                    durable + pending[:n] + [part]))

    for entry in body:
        if not returned and entry.index > marks["done"]:
            # What the program's syncs made durable by the time it returned.
            states.append(State("return", "the program has returned", list(durable)))
            returned = True
        if entry.is_write:
            pending.append(entry)
        if entry.is_flush or entry.flags & logwrites.FUA:
            between(pending)
            durable = durable + pending
            pending = []
            states.append(State("flush", f"flush at entry {entry.index}", list(durable)))
    if not returned:
        states.append(State("return", "the program has returned", list(durable)))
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


# --- a fresh guest mount -----------------------------------------------------------------------

class StatesDisk:
    """Every distinct state, one after another in one sparse file, for one guest to mount each
    through a loop device: what a plain mount reads, without fsck, may differ from what the
    host's tools read after repair."""

    def __init__(self, path):
        self.path = path
        self.entries = []  # (offset, mount type, target)
        self.file = open(path, "wb")

    def add(self, image, fs, target):
        offset = self.file.seek(0, os.SEEK_END)
        offset = -(-offset // MARK_SIZE) * MARK_SIZE
        chunk = 64 << 10
        zero = bytes(chunk)
        view = memoryview(image)
        for at in range(0, len(image), chunk):
            if view[at : at + chunk] != zero[: len(view[at : at + chunk])]:
                self.file.seek(offset + at)
                self.file.write(view[at : at + chunk])
        self.file.truncate(max(self.file.seek(0, os.SEEK_END), offset + len(image)))
        self.entries.append((offset, fs.mount_type, target))
        return len(self.entries) - 1

    def check(self, guest, work):
        """Mounts every state in one guest; returns {index: (the target's md5, "-" when there is
        no such file, "unreadable" or "unmountable"; the temporary files seen)}."""
        self.file.close()
        manifest = "".join(f"{i} {off} {kind} {target}\n"
                           for i, (off, kind, target) in enumerate(self.entries))
        script = (
            "echo\n"  # the console's first line follows the firmware's without a break
            "while read -r i off kind target; do\n"
            "  if ! losetup -o \"$off\" /dev/loop0 /dev/vda; then\n"
            "    echo \"STATE $i unmountable\"; continue\n"
            "  fi\n"
            "  if mount -t \"$kind\" /dev/loop0 /mnt 2>/dev/null; then\n"
            "    if [ -f \"/mnt/$target\" ]; then\n"
            "      sum=$(md5sum < \"/mnt/$target\" 2>/dev/null | cut -d' ' -f1)\n"
            "      [ -n \"$sum\" ] || sum=unreadable\n"
            "    else sum=-; fi\n"
            "    left=$(ls -A /mnt | grep -c -i -E '^[.].*[.]tmp$|^TMP[.]RES$')\n"
            "    echo \"STATE $i $sum $left\"\n"
            "    umount /mnt\n"
            "  else echo \"STATE $i unmountable\"; fi\n"
            "  losetup -d /dev/loop0\n"
            "done < /job/manifest\n"
            "echo \"CRASH-GUEST: action status 0\"\n"
        )
        job = os.path.join(work, "mount-job.tar")
        make_job(job, {"job.sh": script.encode(), "manifest": manifest.encode()})
        console = boot(guest, self.path, None, job, os.path.join(work, "mount-console.log"))
        found = {}
        for match in re.finditer(r"^STATE (\d+) (\S+)(?: (\d+))?\r?$", console, re.M):
            found[int(match.group(1))] = (match.group(2), int(match.group(3) or 0))
        return found


def mount_class(digest, old, new):
    if digest is None:
        return "unchecked"
    if digest in ("unmountable", "unreadable"):
        return "torn"
    if digest == "-":
        return "old" if old is None else "missing"
    content_class = {hashlib.md5(new).hexdigest(): "new"}
    if old is not None:
        content_class[hashlib.md5(old).hexdigest()] = "old"
    if digest == hashlib.md5(b"").hexdigest():
        return content_class.get(digest, "empty")
    return content_class.get(digest, "torn")


# --- the run -----------------------------------------------------------------------------------

class Result:
    def __init__(self, case):
        self.case = case
        self.states = []  # (state, host class, temporary files, saved chains, index on the disk)
        self.classes = []
        self.passed = False
        self.note = ""
        self.seconds = 0.0


def run_case(case, guest, mivlo, work_root, expected_new, states_disk):
    fs = FILE_SYSTEMS[case.fs]
    work = os.path.join(work_root, case.name.replace("/", "-"))
    os.makedirs(work, exist_ok=True)
    result = Result(case)
    began = time.monotonic()
    status = record(case, guest, mivlo, work, expected_new)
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

    start_index = next(e.index for e in entries if e.data.startswith(MARK_TEXT) and
                       e.offset >= fs.size)
    start = logwrites.replay(first, entries[: start_index + 1])
    image_path = os.path.join(work, "state.img")
    seen = {}  # a state's digest: what it was found to be
    by_writes = {}  # the same writes make the same state: not replayed again
    for state in crash_states(entries, fs.size, seed=case.name):
        key = tuple((entry.index, len(entry.data)) for entry in state.writes)
        if key in by_writes:
            result.states.append((state, *seen[by_writes[key]]))
            continue
        image = logwrites.replay(start, state.writes)
        digest = by_writes[key] = hashlib.sha256(image).digest()
        if digest not in seen:
            kind, left, saved = None, 0, 0  # xfs, btrfs: the guest mount alone reads them
            if fs.kind in ("ext4", "fat"):
                with open(image_path, "wb") as f:
                    f.write(image)
                kind, (left, saved) = check_state(fs, case, image_path, case.old, expected_new)
            seen[digest] = (kind, left, saved, states_disk.add(image, fs, case.target))
        result.states.append((state, *seen[digest]))
    result.seconds = time.monotonic() - began
    return result


def judge(result, mounted, expected_new, work_root):
    """The goal: on a journalled file system every state is whole; on FAT, which cannot make the
    rename's own writes atomic, every state at a flush is, and the states between flushes are
    reported. After the program has returned, no temporary file is left. A control passes
    when it shows a bad state."""
    case = result.case
    fs = FILE_SYSTEMS[case.fs]
    work = os.path.join(work_root, case.name.replace("/", "-"))
    with open(os.path.join(work, "bad-states.txt"), "w") as report:
        for state, host, left, saved, index in result.states:
            digest, guest_left = mounted.get(index, (None, 0))
            guest = mount_class(digest, case.old, expected_new)
            left = max(left, guest_left)
            bad = sorted({host or guest, guest} - {"old", "new"})
            kind = bad[0] if bad else guest
            result.classes.append((state, kind, left, saved))
            if bad:
                report.write(f"{kind}: {state.kind}, {state.label} (host {host or '-'}, mounted "
                             f"{guest}){', fsck.fat saved a chain' if saved else ''}\n")
    if result.note:
        return
    bad_at_flush, bad_between, left_at_end, after_return = summary(result)
    if case.control:
        result.passed = bad_at_flush + bad_between > 0
        if not result.passed:
            result.note = "the control showed no bad state"
        return
    result.passed = bad_at_flush == 0 and after_return == "new" and not left_at_end
    if fs.kind != "fat":
        result.passed = result.passed and bad_between == 0
    if left_at_end:
        result.note = "a temporary file is left once the program has returned"


def summary(result):
    bad = [(s, k) for s, k, _, _ in result.classes if k not in ("old", "new")]
    bad_at_flush = sum(1 for s, _ in bad if s.kind in ("flush", "return"))
    left_at_end = any(left for s, _, left, _ in result.classes
                      if s.kind == "return" or s.label == "unmounted")
    after_return = next((k for s, k, _, _ in result.classes if s.kind == "return"), "-")
    return bad_at_flush, len(bad) - bad_at_flush, left_at_end, after_return


# --- MS-DOS -------------------------------------------------------------------------------------

DOS_EXIT = bytes([0xB0, 0x00, 0xE6, 0xF4, 0xCD, 0x20])  # out 0F4h, 0: QEMU's debug-exit port


def run_dos_case(name, freedos, com, work_root, files, target, old, expected_new):
    """MIVLO.COM on FreeDOS, its data diskette in B: written through blklogwrites. DOS sends no
    flush, so the states are the in-order prefixes of its writes, read with fsck.fat and mtools.
    In every one the user's data is whole under the target's name or, while the names are
    swapped, under MIVxxxxx.OLD; once the program has ended, only the new file is left."""
    result = Result(Case(name, "fat12", files, target, "", old))
    work = os.path.join(work_root, name.replace("/", "-"))
    os.makedirs(work, exist_ok=True)
    began = time.monotonic()
    boot_disk, disk, log = (os.path.join(work, n) for n in ("a.img", "b.img", "log.bin"))
    shutil.copyfile(freedos, boot_disk)
    for path, data in (("AUTOEXEC.BAT", f"B:\r\nMIVLO OLD.RES {target}\r\nA:\\EXIT.COM\r\n"
                        .encode()), ("EXIT.COM", DOS_EXIT)):
        with open(os.path.join(work, path), "wb") as f:
            f.write(data)
        run(["mcopy", "-o", "-i", boot_disk, os.path.join(work, path), "::"], env=FSCK_ENV)
    if os.path.exists(disk):
        os.unlink(disk)
    run(["mkfs.fat", "-C", disk, "1440"])
    for path, data in list(files.items()) + [("MIVLO.COM", open(com, "rb").read())]:
        with open(os.path.join(work, path), "wb") as f:
            f.write(data)
        run(["mcopy", "-i", disk, os.path.join(work, path), "::"], env=FSCK_ENV)
    with open(disk, "rb") as f:
        start = f.read()
    open(log, "wb").close()
    subprocess.run(
        ["qemu-system-i386", "-display", "none", "-no-reboot", "-m", "16", "-monitor", "none",
         "-drive", f"file={boot_disk},format=raw,if=floppy,index=0",
         "-blockdev", f"driver=file,filename={disk},node-name=d0",
         "-blockdev", f"driver=file,filename={log},node-name=l0",
         "-blockdev", "driver=blklogwrites,file=d0,log=l0,log-sector-size=512,node-name=lw",
         "-device", "floppy,unit=1,drive=lw", "-boot", "a",
         "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04"],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        timeout=120)
    entries = logwrites.read_log(log, unfinished_sector=512)
    with open(disk, "rb") as f:
        if logwrites.replay(start, entries) != f.read():
            result.note = "replaying the whole log does not give the recorded disk"
            return result
    image = os.path.join(work, "state.img")
    with open(os.path.join(work, "bad-states.txt"), "w") as report:
        for n in range(len(entries) + 1):
            last = n == len(entries)
            state = State("return" if last else "prefix", f"{n} of {len(entries)} writes",
                          entries[:n])
            with open(image, "wb") as f:
                f.write(logwrites.replay(start, state.writes))
            kind, (left, saved) = check_state(FILE_SYSTEMS["fat12"], result.case, image, old,
                                              expected_new)
            names, _ = read_fat(image, target, repair=False)
            swapped = [n for n in names if re.fullmatch(r"MIV[0-9A-F]{5}\.OLD", n)]
            kept = any(read_fat(image, n, repair=False)[1] == old for n in swapped)
            left = sum(1 for n in names if re.fullmatch(r"MIV[0-9A-F]{5}\.(TMP|OLD)", n))
            if kind not in ("old", "new") and kept:
                kind = "old"  # under MIVxxxxx.OLD, whole
            result.classes.append((state, kind, left, saved))
            if kind not in ("old", "new"):
                report.write(f"{kind}: {state.label}\n")
    bad_at_flush, bad_between, left_at_end, after_return = summary(result)
    result.passed = bad_at_flush + bad_between == 0 and after_return == "new" and not left_at_end
    result.seconds = time.monotonic() - began
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--guest", required=True)
    parser.add_argument("--mivlo", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--part", choices=("ci", "all"), default="all")
    parser.add_argument("--freedos", help="a FreeDOS boot diskette: MIVLO.COM is run on it too")
    parser.add_argument("--dos-com", help="MIVLO.COM")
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

    began = time.monotonic()
    states_disk = StatesDisk(os.path.join(args.work, "states.img"))
    results = []
    for case in chosen:
        print(f"crash: recording and replaying {case.name}", flush=True)
        try:
            result = run_case(case, args.guest, args.mivlo, args.work, expected_new, states_disk)
        except (RuntimeError, subprocess.TimeoutExpired, ValueError) as error:
            result = Result(case)
            result.note = str(error)
        results.append(result)
    print(f"crash: mounting {len(states_disk.entries)} distinct states in a fresh guest",
          flush=True)
    try:
        mounted = states_disk.check(args.guest, args.work)
    except (RuntimeError, subprocess.TimeoutExpired) as error:
        print(f"crash: {error}")
        mounted = {}
    for result in results:
        judge(result, mounted, expected_new, args.work)
    if args.part == "all" and not args.cases and not args.freedos:
        print("crash: MS-DOS part skipped: no FreeDOS boot diskette (FREEDOS_IMAGE)")
    if args.freedos and args.dos_com and args.part == "all" and not args.cases:
        for name, files, target, old in (
                ("dos/existing", {"OLD.RES": source, "NEW.RES": old_target}, "NEW.RES",
                 old_target),
                ("dos/same", {"OLD.RES": source}, "OLD.RES", source)):
            print(f"crash: recording and replaying {name}", flush=True)
            try:
                results.append(run_dos_case(name, args.freedos, args.dos_com, args.work, files,
                                            target, old, expected_new))
            except (RuntimeError, subprocess.TimeoutExpired, ValueError) as error:
                results.append(Result(Case(name, "fat12", {}, "", "", None)))
                results[-1].note = str(error)
    if len(mounted) != len(states_disk.entries):
        for result in results:
            result.passed = False
            result.note = result.note or "not every state was mounted in the guest"

    print()
    header = ("case", "states", "old", "new", "missing", "empty", "torn", "bad at flush",
              "bad between", "temp left", "FSCK*.REC", "after return", "verdict")
    rows = []
    for r in results:
        kinds = [k for _, k, _, _ in r.classes]
        counts = [str(kinds.count(k)) for k in ("old", "new", "missing", "empty", "torn")]
        bad_at_flush, bad_between, _, after_return = summary(r)
        verdict = ("passed" if r.passed else "FAILED") + (" (control)" if r.case.control else "")
        rows.append((r.case.name, str(len(kinds)), *counts, str(bad_at_flush), str(bad_between),
                     str(sum(1 for c in r.classes if c[2])),
                     str(sum(1 for c in r.classes if c[3])), after_return, verdict))
    widths = [max(len(row[i]) for row in rows + [header]) for i in range(len(header))]
    for row in [header] + rows:
        print("  ".join(cell.ljust(widths[i]) for i, cell in enumerate(row)).rstrip())
    for r in results:
        if r.note:
            print(f"{r.case.name}: {r.note}")
    print(f"{len(states_disk.entries)} distinct states; {time.monotonic() - began:.0f} s")
    passed = sum(1 for r in results if r.passed)
    print(f"{passed} passed, {len(results) - passed} failed")
    return 0 if passed == len(results) else 1


if __name__ == "__main__":
    sys.exit(main())
