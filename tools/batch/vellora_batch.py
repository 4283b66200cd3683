#!/usr/bin/env python3
"""vellora-batch: the tuner's readings of many sound files, spread over a Dask cluster.

    vellora-batch --out readings/ recordings/                        # a LocalCluster, one worker a core
    vellora-batch --scheduler tcp://head:8786 --out readings/ --files-from list.txt

Each input gets one file of readings under --out (the same text vellora-analyse prints for it, CSV or
--json lines), named after its path below the folder given (or below the current folder) and the
settings (take.wav.classic.csv, take.wav.precise-a442.jsonl), one line in --out/summary.csv (the notes
heard, the median cents and the share of readings in tune) and its rows in the combined table
--out/all.SETTINGS. Run it again with the same settings and the files already in the summary are
skipped; other settings are analysed into their own files. Files that fail are listed in
--out/failed.csv with their error (and tried again by the next run).

Exit status: 0 every file done; 1 bad usage; 2 a file failed; 3 the cluster could not be used (no
scheduler, no worker, a worker without the module; the files left are listed in failed.csv); 4 --out
could not be written (not a folder, a full disk, another run writing there).
"""

import argparse
import csv
import importlib
import io
import logging
import os
import stat
import sys
import time
from typing import NamedTuple

import vellora_batch_text

SOUND_SUFFIXES = {".wav", ".flac", ".ogg", ".oga", ".opus", ".aif", ".aiff", ".au", ".caf", ".w64", ".mp3"}
SUMMARY_COLUMNS = ["file", "path", "settings", "output", "readings", "pitched", "notes", "median_cents",
                   "in_tune_share"]
EXIT_USAGE, EXIT_LOST, EXIT_CLUSTER, EXIT_OUTPUT = 1, 2, 3, 4
LOCK_NAME = ".vellora-batch.lock"
# Rows per message from a worker, and messages the scheduler holds at most: a precise row is about 60
# bytes of text, so a message is about 120 KB and the scheduler holds at most 4 MB of them.
PIECE_ROWS = 2048
QUEUE_PIECES = 32
# Seconds a worker waits for room in the queue before it gives up (the client is gone).
PUT_TIMEOUT = 600
# Seconds beyond --timeout that the client waits for a file whose worker stopped answering (stuck in a
# system call the timeout cannot interrupt) before it gives the file up.
STUCK_GRACE = 30


class Stop(Exception):
    """The run cannot go on: the message and the exit status."""

    def __init__(self, message, status):
        super().__init__(message)
        self.status = status


class Settings(NamedTuple):
    precise: bool
    hop: int | None
    a4: float
    json: bool
    in_tune: float
    min_readings: int
    timeout: float

    def tag(self):
        """The settings that change what is written, as the suffix of the readings files."""
        parts = ["precise" if self.precise else "classic"]
        if self.hop is not None:
            parts.append(f"hop{self.hop}")
        if self.a4 != 440.0:
            parts.append(f"a{self.a4:g}")
        if self.in_tune != 5.0:
            parts.append(f"tune{self.in_tune:g}")
        if self.min_readings != (10 if self.precise else 1):
            parts.append(f"min{self.min_readings}")
        return "-".join(parts) + (".jsonl" if self.json else ".csv")


class Input(NamedTuple):
    path: str  # absolute: what the workers open
    given: str  # as given: the readings' file column, as vellora-analyse prints it
    name: str  # below its folder: the readings file's name under --out


# ---------------------------------------------------------------------------------------------------
# On a worker


def probe(paths):
    """On each worker before the first file: the module's version (or why it cannot be imported) and
    whether the worker sees the given input paths."""
    try:
        import vellora
        version = vellora.__version__
    except Exception as e:  # noqa: BLE001 - anything that stops the import is the answer
        version = None
        missing = f"{type(e).__name__}: {e}"
    unseen = [p for p in paths if not os.path.exists(p)]
    return {"version": version, "missing": None if version else missing, "unseen": unseen}


def analyse_one(item, settings, queue, attempt, worker):
    """Streams one file's readings to the client; returns the error, or None and the summary line."""
    import vellora

    index, path, given = item
    try:
        mode = os.stat(path).st_mode
    except OSError as e:
        return f"{given}: {e.strerror} (on worker {worker})", None
    if not stat.S_ISREG(mode):
        kind = "a folder" if stat.S_ISDIR(mode) else "a FIFO" if stat.S_ISFIFO(mode) else "a device or socket"
        return f"{given}: not a regular file ({kind}); refused", None
    tally = vellora_batch_text.Tally(settings.precise, settings.in_tune, settings.min_readings)
    started = time.monotonic()
    late = []
    if not settings.json:  # the CSV header, also for a file without rows
        queue.put(["piece", attempt, index, vellora.csv_header(settings.precise).encode()], timeout=PUT_TIMEOUT)

    def piece(rows, lines):
        tally.add(rows)
        queue.put(["piece", attempt, index, lines], timeout=PUT_TIMEOUT)
        if settings.timeout and time.monotonic() - started > settings.timeout:
            late.append(True)
            return False
        return True

    try:
        vellora.analyse_file_pieces(path, piece, PIECE_ROWS, settings.precise, settings.hop, settings.a4,
                                    frame=False, text="json" if settings.json else "csv", name=given)
    except vellora.FileError as e:
        return str(e).replace(path, given, 1), None
    except ValueError as e:
        return f"{given}: {e}", None
    if late:
        return f"{given}: took longer than {settings.timeout:g} s (--timeout); stopped", None
    return None, tally.line()


def analyse_batch(items, settings, queue_name, attempt):
    """A task: each of items ([index, path, given]) analysed, its progress and readings sent through
    the queue as they come. Returns the indexes done."""
    from types import SimpleNamespace

    from distributed import Queue, get_worker

    settings = SimpleNamespace(**settings)  # sent as a dict: a class of this file would travel with it
    worker = get_worker().address
    queue = Queue(queue_name, maxsize=QUEUE_PIECES)
    for item in items:
        queue.put(["start", attempt, item[0], worker], timeout=PUT_TIMEOUT)
        error, line = analyse_one(item, settings, queue, attempt, worker)
        if error is None:
            queue.put(["end", attempt, item[0], line], timeout=PUT_TIMEOUT)
        else:
            queue.put(["failed", attempt, item[0], error], timeout=PUT_TIMEOUT)
    return [item[0] for item in items]


# ---------------------------------------------------------------------------------------------------
# The inputs


def listed_inputs(args):
    listed = list(args.inputs)
    if args.files_from:
        # Names are bytes: any that are not UTF-8 pass through as Python's file names do.
        try:
            with open(args.files_from, encoding="utf-8", errors="surrogateescape") if args.files_from != "-" \
                    else open(sys.stdin.fileno(), encoding="utf-8", errors="surrogateescape", closefd=False) as f:
                listed += [line.rstrip("\n") for line in f if line.strip()]
        except OSError as e:
            raise Stop(f"{args.files_from}: {e.strerror or e}", EXIT_LOST) from None
    return listed


def walk(folder, unlisted):
    """[(path, name)] of the sound files below folder; folders that cannot be listed go to unlisted."""
    found = []
    for root, dirs, files in os.walk(folder, onerror=lambda e: unlisted.append((e.filename, e.strerror))):
        dirs.sort()
        for name in sorted(files):
            if os.path.splitext(name)[1].lower() in SOUND_SUFFIXES:
                path = os.path.join(root, name)
                found.append((path, os.path.relpath(path, folder)))
    return found


def find_inputs(listed, reserved):
    """[Input] of every input once, in a stable order, and [(folder, reason)] of those not listed.
    Two inputs that would share a readings file stop the run, named both."""
    found, unlisted = [], []
    for item in listed:
        if os.path.isdir(item):
            found += walk(item, unlisted)
        else:
            relative = os.path.relpath(item)
            found.append((item, relative if not relative.startswith("..") else os.path.abspath(item).lstrip("/")))
    inputs, seen, named = [], set(), {}
    for given, name in found:
        path = os.path.abspath(given)
        if path in seen:
            continue
        seen.add(path)
        if name in named or name in reserved:
            other = named.get(name, "--out's own " + name)
            raise Stop(f"{other} and {given} would both be written as {name} under --out; give them in "
                       "separate runs with their own --out, or give a folder that holds both", EXIT_USAGE)
        named[name] = given
        inputs.append(Input(path, given, name))
    return inputs, unlisted


# ---------------------------------------------------------------------------------------------------
# --out


def output_error(e, what=None):
    return Stop(f"{e.filename or what}: {e.strerror or e}", EXIT_OUTPUT)


class Output:
    """--out: the readings files, summary.csv (what is done), failed.csv (what is not) and the combined
    tables. Locked while a run writes there; the summary is repaired and keyed on (path, settings)."""

    def __init__(self, folder, settings):
        self.folder, self.tag = folder, settings.tag()
        if os.path.lexists(folder) and not os.path.isdir(folder):
            raise Stop(f"{folder}: not a folder (--out names the folder the readings go into)", EXIT_OUTPUT)
        try:
            os.makedirs(folder, exist_ok=True)
            self._lock()
            self.summary_path = os.path.join(folder, "summary.csv")
            self.done, self.owners = self._load()
            self.summary = open(self.summary_path, "ab")
            if self.summary.tell() == 0:
                self._append(SUMMARY_COLUMNS)
        except OSError as e:
            raise output_error(e, folder) from None
        self.failed = []
        self.parts = {}

    def _lock(self):
        import fcntl

        self.lock = os.open(os.path.join(self.folder, LOCK_NAME), os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o644)
        try:
            fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            holder = os.pread(self.lock, 64, 0).decode(errors="replace").strip() or "?"
            raise Stop(f"{self.folder}: another vellora-batch (process {holder}) is writing there; wait for "
                       "it to end or give another --out", EXIT_OUTPUT) from None
        os.ftruncate(self.lock, 0)
        os.pwrite(self.lock, f"{os.getpid()}\n".encode(), 0)

    def _load(self):
        """The rows of summary.csv whose readings file is there, each key once: a line cut short (a
        full disk, a power loss) is removed, and the summary rewritten when anything was dropped."""
        if not os.path.exists(self.summary_path):
            return {}, {}
        with open(self.summary_path, "rb") as f:
            data = f.read()
        whole = data[:data.rfind(b"\n") + 1]
        text = whole.decode("utf-8", "surrogateescape")
        reader = csv.reader(io.StringIO(text, newline=""))
        header = next(reader, None)
        if header is not None and header != SUMMARY_COLUMNS:
            raise Stop(f"{self.summary_path}: written by another version of vellora-batch (columns "
                       f"{','.join(header)}); give another --out", EXIT_OUTPUT)
        rows = {}
        for fields in reader:
            row = dict(zip(SUMMARY_COLUMNS, fields))
            if len(fields) == len(SUMMARY_COLUMNS) and os.path.exists(os.path.join(self.folder, row["output"])):
                rows[row["path"], row["settings"]] = row
        kept = [SUMMARY_COLUMNS] + [[r[c] for c in SUMMARY_COLUMNS] for r in rows.values()]
        if len(kept) != text.count("\n") or whole != data:
            self._rewrite(kept)
        return rows, {r["output"]: r["path"] for r in rows.values()}

    def _rewrite(self, lines):
        part = self.summary_path + ".part"
        with open(part, "w", newline="", encoding="utf-8", errors="surrogateescape") as f:
            csv.writer(f).writerows(lines)
            f.flush()
            os.fsync(f.fileno())
        os.replace(part, self.summary_path)

    def _append(self, fields):
        """One whole line or nothing: a line that could not be written whole is cut off again."""
        text = io.StringIO(newline="")
        csv.writer(text).writerow(fields)
        at = self.summary.tell()
        try:
            self.summary.write(text.getvalue().encode("utf-8", "surrogateescape"))
            self.summary.flush()
        except OSError:
            self.summary.truncate(at)
            raise

    def output_of(self, item):
        return item.name + "." + self.tag

    def claim(self, inputs):
        """Inputs not done yet with these settings; an input whose readings file holds another input's
        readings (from an earlier run) stops the run."""
        for item in inputs:
            owner = self.owners.get(self.output_of(item))
            if owner is not None and owner != item.path:
                raise Stop(f"{item.given}: its readings file {self.output_of(item)} under {self.folder} holds "
                           f"those of {owner} from an earlier run; give another --out", EXIT_USAGE)
        return [i for i in inputs if (i.path, self.tag) not in self.done]

    def start(self, index, item):
        """A file's readings begin (again): a fresh .part file."""
        self.discard(index)
        target = os.path.join(self.folder, self.output_of(item))
        try:
            os.makedirs(os.path.dirname(target), exist_ok=True)
            self.parts[index] = (open(target + ".part", "wb"), target)
        except OSError as e:
            raise output_error(e) from None

    def piece(self, index, data):
        try:
            self.parts[index][0].write(data)
        except OSError as e:
            raise output_error(e, self.parts[index][1] + ".part") from None

    def discard(self, index):
        f, target = self.parts.pop(index, (None, None))
        if f is not None:
            try:
                f.close()
                os.remove(target + ".part")
            except FileNotFoundError:
                pass
            except OSError as e:
                raise output_error(e, target + ".part") from None

    def finish(self, index, item, line):
        """The readings file made whole, then its line in the summary."""
        f, target = self.parts.pop(index)
        try:
            f.close()
            os.replace(target + ".part", target)
            row = {"file": item.given, "path": item.path, "settings": self.tag, "output": self.output_of(item),
                   **line}
            self._append([row[c] for c in SUMMARY_COLUMNS])
        except OSError as e:
            raise output_error(e, target) from None
        self.done[item.path, self.tag] = row

    def combine(self, inputs):
        """all.SETTINGS: the readings of every input done with these settings, in the inputs' order,
        copied piece by piece from their files (one CSV header)."""
        target = os.path.join(self.folder, "all." + self.tag)
        with open(target + ".part", "wb") as out:
            header = not self.tag.endswith(".csv")
            for item in inputs:
                if (item.path, self.tag) not in self.done:
                    continue
                with open(os.path.join(self.folder, self.output_of(item)), "rb") as f:
                    first = f.readline()
                    if not header:
                        out.write(first)
                        header = True
                    elif self.tag.endswith(".jsonl"):
                        out.write(first)
                    while piece := f.read(1 << 20):
                        out.write(piece)
        os.replace(target + ".part", target)

    def close(self, inputs):
        for index in list(self.parts):
            self.discard(index)
        self.summary.close()
        self.combine(inputs)
        with open(os.path.join(self.folder, "failed.csv.part"), "w", newline="", encoding="utf-8",
                  errors="surrogateescape") as f:
            w = csv.writer(f)
            w.writerow(["file", "error"])
            w.writerows(sorted(self.failed))
        os.replace(os.path.join(self.folder, "failed.csv.part"), os.path.join(self.folder, "failed.csv"))


# An input of this name would write the combined table's file.
RESERVED_NAMES = {"all"}


# ---------------------------------------------------------------------------------------------------
# The client


class Attempt:
    """One task: the inputs it was given, the files its worker has started and when."""

    def __init__(self, key, indexes, future, alone):
        self.key, self.indexes, self.future, self.alone = key, indexes, future, alone
        self.started = {}  # index: (when, worker)


def worker_died(e):
    from distributed import KilledWorker

    return isinstance(e, (KilledWorker, OSError)) or type(e).__name__ == "CancelledError"


class Run:
    """Hands the inputs not done yet to the cluster's workers in batches and writes what comes back.

    The readings come piece by piece through a queue on the scheduler (bounded, so a worker waits when
    the client falls behind); a file's readings are written as they come into its .part file, which
    becomes the readings file, and its summary line is appended, when its last piece is there. A batch
    lost with its worker has its unfinished files tried once more, each alone, so that a file that kills
    its worker again takes no other file with it; a file whose worker does not answer for --timeout and
    STUCK_GRACE seconds is given up, and the rest of its batch goes elsewhere."""

    def __init__(self, client, inputs, out, settings, wait_workers=30.0, task=analyse_batch):
        from distributed import Queue

        self.client, self.inputs, self.out, self.settings, self.task = client, inputs, out, settings, task
        self.wait_workers = wait_workers
        self.queue = Queue(client=client, maxsize=QUEUE_PIECES)
        self.attempts, self.owner = {}, {}
        self.left = set(range(len(inputs)))
        self.retry = []  # files of lost batches, to be tried alone
        self.count = self.done = 0
        self.checked, self.no_workers_since = 0.0, None

    def submit(self, indexes, alone=False):
        key = f"{self.queue.name}-{self.count}"
        self.count += 1
        items = [[i, self.inputs[i].path, self.inputs[i].given] for i in indexes]
        future = self.client.submit(self.task, items, self.settings._asdict(), self.queue.name, key, key=key,
                                    pure=False)
        self.attempts[key] = Attempt(key, indexes, future, alone)

    def fail(self, index, error):
        self.out.discard(index)
        self.out.failed.append((self.inputs[index].given, error))
        self.left.discard(index)

    def handle(self, message):
        kind, key, index = message[:3]
        attempt = self.attempts.get(key)
        if attempt is None or index not in self.left:
            return  # from a task given up, or about a file already settled
        if kind == "start":
            attempt.started[index] = (time.monotonic(), message[3])
            self.owner[index] = key
            self.out.start(index, self.inputs[index])
        elif self.owner.get(index) != key:
            return
        elif kind == "piece":
            self.out.piece(index, message[3])
        elif kind == "end":
            self.out.finish(index, self.inputs[index], message[3])
            self.left.discard(index)
            self.done += 1
        else:
            self.fail(index, message[3])

    def receive(self, wait):
        """The messages waiting, after up to `wait` seconds for the first. (A get with a timeout that
        expires is logged by the scheduler as an error, so an empty queue is asked again instead.)"""
        end = time.monotonic() + wait
        while not (messages := self.queue.get(batch=True)) and time.monotonic() < end:
            time.sleep(0.02)
        return messages

    def settle(self, attempt):
        """A task has ended: files it left unfinished are tried again alone, or fail."""
        del self.attempts[attempt.key]
        lost = [i for i in attempt.indexes if i in self.left]
        if not lost:
            return
        try:
            attempt.future.result()
            error = None
        except Exception as e:  # noqa: BLE001 - KilledWorker, a closed connection, a failed task
            error = e
        for index in lost:
            self.out.discard(index)
            if not attempt.alone:
                self.retry.append(index)
            elif error is None or worker_died(error):
                self.fail(index, f"{self.inputs[index].given}: its worker died while analysing it, and again "
                                 "when it was tried alone")
            else:
                self.fail(index, f"{self.inputs[index].given}: {type(error).__name__}: {error}")

    def watch(self, now):
        """Gives up a file whose worker has not answered for its timeout and the grace."""
        limit = self.settings.timeout + STUCK_GRACE
        for attempt in list(self.attempts.values()):
            stuck = [(i, w) for i, (since, w) in attempt.started.items()
                     if i in self.left and self.owner.get(i) == attempt.key and now - since > limit]
            if not stuck or not self.settings.timeout:
                continue
            index, worker = stuck[0]
            self.fail(index, f"{self.inputs[index].given}: no answer from worker {worker} for {limit:g} s "
                             "(--timeout); given up")
            del self.attempts[attempt.key]
            attempt.future.cancel()
            # The scheduler would take the stuck worker for free and give it the next task: it is closed.
            self.client.retire_workers(workers=[worker], close_workers=True)
            rest = [i for i in attempt.indexes if i in self.left]
            if rest:
                self.submit(rest, alone=attempt.alone)

    def count_workers(self, now):
        """Stops the run when the cluster has had no worker for wait_workers seconds."""
        if now - self.checked < 1.0:
            return
        self.checked = now
        if self.client.scheduler_info()["workers"]:
            self.no_workers_since = None
            return
        self.no_workers_since = self.no_workers_since or now
        if now - self.no_workers_since > self.wait_workers:
            raise Stop(f"every worker is gone (none for {self.wait_workers:g} s); {len(self.left)} files not "
                       "analysed", EXIT_CLUSTER)

    def retry_alone(self):
        """Lost files, each alone and no more at a time than the cluster has threads, so that each runs
        at once on a worker of its own and a file that kills its worker again takes no other with it."""
        if not self.retry:
            return
        slots = max(1, sum(self.client.nthreads().values()))
        while self.retry and sum(a.alone for a in self.attempts.values()) < slots:
            self.submit([self.retry.pop(0)], alone=True)

    def run(self, batch_size, progress=None):
        todo = list(range(len(self.inputs)))
        for i in range(0, len(todo), batch_size):
            self.submit(todo[i:i + batch_size])
        while self.attempts or self.retry:
            self.retry_alone()
            for message in self.receive(0.5):
                self.handle(message)
            for attempt in [a for a in self.attempts.values() if a.future.done()]:
                for message in self.receive(0):  # what the task sent before it ended
                    self.handle(message)
                if attempt.key in self.attempts:
                    self.settle(attempt)
            now = time.monotonic()
            self.watch(now)
            self.count_workers(now)
            if progress:
                progress(self.done, len(self.inputs) - len(self.left))

    def abandon(self, reason):
        """The files not settled, listed as failed with the reason the run stopped."""
        for index in sorted(self.left):
            self.fail(index, f"{self.inputs[index].given}: not analysed: {reason}")


def quiet_dask():
    """Dask's own log lines (a lost connection's tracebacks) would bury the one line that says what
    happened; its configuration gives some loggers levels of their own, when it is first imported."""
    importlib.import_module("distributed")

    names = [n for n in logging.root.manager.loggerDict if n.split(".")[0] in ("distributed", "tornado")]
    for name in names + ["distributed", "distributed.client", "tornado", "tornado.application", "asyncio"]:
        logging.getLogger(name).setLevel(logging.CRITICAL)


def ship_by_value():
    """The workers need only the vellora module: the batch's own code travels with its tasks."""
    import cloudpickle

    cloudpickle.register_pickle_by_value(vellora_batch_text)
    if __name__ != "__main__":
        cloudpickle.register_pickle_by_value(sys.modules[__name__])


def local_cluster(args):
    """Worker processes on this machine, everything on the loopback address; the dashboard only when
    asked for."""
    from distributed import LocalCluster

    dashboard = args.dashboard is not None
    cluster = LocalCluster(n_workers=0, threads_per_worker=1, host="127.0.0.1", processes=True,
                           silence_logs=logging.CRITICAL,
                           dashboard_address=f"127.0.0.1:{args.dashboard if dashboard else 0}",
                           scheduler_kwargs={"dashboard": dashboard}, worker_dashboard_address="127.0.0.1:0")
    cluster.new_spec["options"]["dashboard"] = False  # each worker's pages, never asked for here
    cluster.scale(args.workers or len(os.sched_getaffinity(0)))
    if dashboard:
        print(f"vellora-batch: the dashboard is at {cluster.dashboard_link}", file=sys.stderr)
    return cluster


def connect(args):
    """(client, cluster or None): a client of the scheduler given or of a new LocalCluster."""
    from distributed import Client

    try:
        if args.scheduler:
            return Client(args.scheduler, timeout=args.wait_workers), None
        cluster = local_cluster(args)
        return Client(cluster), cluster
    except (OSError, TimeoutError) as e:
        where = f"the scheduler at {args.scheduler}" if args.scheduler else "a local cluster"
        raise Stop(f"cannot reach {where}: {str(e).splitlines()[0] if str(e) else type(e).__name__}",
                   EXIT_CLUSTER) from None


def check_workers(client, version, inputs, wait):
    """Before the first file: a worker there, and on every worker this version of the module and the
    inputs at their absolute paths."""
    try:
        client.wait_for_workers(1, timeout=wait)
    except TimeoutError:
        raise Stop(f"no worker joined the scheduler within {wait:g} s (--wait-workers)", EXIT_CLUSTER) from None
    answers = client.run(probe, [inputs[0].path] if inputs else [])
    problems = []
    for worker, a in sorted(answers.items()):
        if a["version"] is None:
            problems.append(f"worker {worker} cannot import the vellora module ({a['missing']}); install it "
                            "there (pip install . or cmake --install)")
        elif a["version"] != version:
            problems.append(f"worker {worker} has vellora {a['version']}, this client {version}")
        elif a["unseen"]:
            problems.append(f"worker {worker} cannot see {a['unseen'][0]}: the workers open the inputs at the "
                            "same absolute paths (a shared file system)")
    if problems:
        raise Stop("; ".join(problems), EXIT_CLUSTER)


class UsageParser(argparse.ArgumentParser):
    def error(self, message):
        self.print_usage(sys.stderr)
        self.exit(EXIT_USAGE, f"{self.prog}: {message}\n")


def parse(argv):
    p = UsageParser(prog="vellora-batch", description=__doc__.split("\n\n")[0],
                    formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__.split("\n\n", 2)[2])
    p.add_argument("inputs", nargs="*", help="sound files and folders (searched for sound files)")
    p.add_argument("--files-from", metavar="LIST", help="one input a line ('-': standard input)")
    p.add_argument("--out", metavar="DIR", help="readings, summary.csv, failed.csv and all.SETTINGS")
    p.add_argument("--scheduler", metavar="ADDRESS", help="a running scheduler (default: a LocalCluster)")
    p.add_argument("--workers", type=int, default=0, help="LocalCluster worker processes (default: cores)")
    p.add_argument("--dashboard", type=int, metavar="PORT", help="LocalCluster: Dask's dashboard on 127.0.0.1:PORT")
    p.add_argument("--batch", type=int, default=8, metavar="N", help="files per task (default 8)")
    p.add_argument("--precise", action="store_true", help="the precise estimator's readings")
    p.add_argument("--hop", type=int, help="as vellora-analyse --hop")
    p.add_argument("--a4", type=float, default=440.0, help="reference pitch in Hz (default 440)")
    p.add_argument("--json", action="store_true", help="JSON lines instead of CSV")
    p.add_argument("--in-tune", type=float, default=5.0, metavar="CENTS",
                   help="readings within this many cents count as in tune (default 5)")
    p.add_argument("--min-readings", type=int, default=0, metavar="N",
                   help="readings a note needs to count as heard (default: 1 block, or 10 precise readings)")
    p.add_argument("--timeout", type=float, default=600.0, metavar="SECONDS",
                   help="the longest one file may take (default 600; 0: no limit)")
    p.add_argument("--wait-workers", type=float, default=30.0, metavar="SECONDS",
                   help="how long the cluster may be without a worker (default 30)")
    p.add_argument("--version", action="store_true", help="print the version and exit")
    args = p.parse_args(argv)
    if args.version:
        return args
    if args.out is None:
        p.error("--out DIR is needed: the folder the readings go into")
    if not args.inputs and not args.files_from:
        p.error("no inputs (give files, folders or --files-from LIST)")
    if args.batch < 1:
        p.error("--batch needs at least 1")
    if args.workers < 0:
        p.error("--workers needs a number of processes (0: one per core)")
    if args.hop is not None and not 1 <= args.hop <= 1 << 30:
        p.error(f"--hop needs a whole number of samples from 1 to {1 << 30}")
    if not args.a4 > 0 or args.a4 == float("inf"):
        p.error("--a4 needs a positive frequency in Hz")
    if not args.timeout >= 0 or not args.wait_workers > 0:
        p.error("--timeout and --wait-workers need a number of seconds (--timeout 0: no limit)")
    if args.dashboard is not None and (args.scheduler or not 0 <= args.dashboard < 65536):
        p.error("--dashboard PORT (0 to 65535) is for the local cluster; a scheduler serves its own")
    return args


def module_version():
    try:
        import vellora
    except ImportError as e:
        raise Stop(f"the vellora module cannot be imported here ({e})", EXIT_CLUSTER) from None
    return vellora.__version__


def progress_line(done, settled, total, todo):
    if sys.stderr.isatty():
        print(f"\rvellora-batch: {settled} of {todo} files ({done} done)", end="", file=sys.stderr, flush=True)


def batch(args, settings, version):
    """The run itself; returns (inputs, Output, Run or None, skipped). Raises Stop."""
    listed = listed_inputs(args)
    inputs, unlisted = find_inputs(listed, RESERVED_NAMES)
    out = Output(args.out, settings)
    out.failed += [(folder, f"{folder}: cannot list: {reason}") for folder, reason in unlisted]
    todo = out.claim(inputs)
    if not todo:
        return inputs, out, None, len(inputs)
    # Run retries lost files itself; a local scheduler sends a worker no task before it has a free thread,
    # so that a worker that dies takes no waiting task with it.
    dask_config = {"distributed.scheduler.allowed-failures": 0, "distributed.scheduler.worker-saturation": 1.0}
    import dask

    ship_by_value()
    quiet_dask()
    with dask.config.set(dask_config):
        client, cluster = connect(args)
        run = None
        try:
            check_workers(client, version, todo, args.wait_workers)
            run = Run(client, todo, out, settings, args.wait_workers)
            run.run(args.batch, lambda d, s: progress_line(d, s, len(inputs), len(todo)))
        except Stop as stop:
            stop.run, stop.inputs, stop.out = run, inputs, out
            raise
        except OSError as e:  # the scheduler went away
            reason = str(e).rsplit(">: ", 1)[-1] or type(e).__name__  # without the connection's description
            stop = Stop(f"lost the scheduler at {args.scheduler or client.scheduler.address}: {reason}",
                        EXIT_CLUSTER)
            stop.run, stop.inputs, stop.out = run, inputs, out
            raise stop from None
        except KeyboardInterrupt:
            stop = Stop("interrupted", 130)
            stop.run, stop.inputs, stop.out = run, inputs, out
            raise stop from None
        finally:
            if sys.stderr.isatty():
                print(file=sys.stderr)
            closing(client, cluster)
    return inputs, out, run, len(inputs) - len(todo)


def closing(client, cluster):
    import contextlib

    with contextlib.suppress(Exception):
        client.close(timeout=5)
    if cluster is not None:
        with contextlib.suppress(Exception):
            cluster.close(timeout=10)


def finish(out, inputs, run):
    """The combined table and failed.csv; an error here is the output's."""
    try:
        out.close(inputs)
    except OSError as e:
        raise output_error(e) from None


def main(argv=None):
    args = parse(argv)
    try:
        version = module_version()
        if args.version:
            print(f"vellora-batch {version}")
            return 0
        min_readings = args.min_readings or (10 if args.precise else 1)
        settings = Settings(args.precise, args.hop, args.a4, args.json, args.in_tune, min_readings, args.timeout)
        try:
            inputs, out, run, skipped = batch(args, settings, version)
        except Stop as stop:
            run, out = getattr(stop, "run", None), getattr(stop, "out", None)
            if run is not None and stop.status != EXIT_OUTPUT:
                run.abandon(str(stop))
            if out is not None and stop.status != EXIT_OUTPUT:
                finish(out, stop.inputs, run)
                stop.args = (f"{stop}; the files not done are listed in {os.path.join(args.out, 'failed.csv')}",)
            raise stop
        finish(out, inputs, run)
    except Stop as stop:
        print(f"vellora-batch: {stop}", file=sys.stderr)
        return stop.status
    failed = len(out.failed)
    done = len(inputs) - skipped - failed
    print(f"vellora-batch: {done + skipped} of {len(inputs)} files done ({skipped} before this run), {failed} "
          f"failed (see {os.path.join(args.out, 'failed.csv')})", file=sys.stderr)
    return EXIT_LOST if failed else 0


if __name__ == "__main__":
    sys.exit(main())
