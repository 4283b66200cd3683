#!/usr/bin/env python3
"""vellora-batch: the tuner's readings of many sound files, spread over a Dask cluster.

    python3 vellora_batch.py --out readings/ recordings/            # a LocalCluster, one worker a core
    python3 vellora_batch.py --scheduler tcp://head:8786 --out readings/ --files-from list.txt

Each input gets one file of readings under --out (the same text vellora-analyse prints for it, CSV or
--json lines), named after its path below the folder given (or below the current folder), and one line
in --out/summary.csv: the notes heard, the median cents and the share of readings in tune. Run it again
and the files already in the summary are skipped; files that fail are listed in --out/failed.csv with
their error (and tried again by the next run). Files go to the workers in batches; a batch lost with its
worker is split and each of its files tried once more, and a file whose worker dies again is listed as
failed. The workers must see the input paths (a shared file system); only the client writes --out.
"""

import argparse
import csv
import os
import sys
import threading

SOUND_SUFFIXES = {".wav", ".flac", ".ogg", ".oga", ".opus", ".aif", ".aiff", ".au", ".caf", ".w64", ".mp3"}
SUMMARY_COLUMNS = ["file", "output", "readings", "pitched", "notes", "median_cents", "in_tune_share"]


def analyse_batch(paths, settings):
    """On a worker: [(path, text, summary, error)] for each path; error is None or the reason."""
    import vellora
    from readings_text import readings_text, summary

    precise, hop, a4, json_lines, in_tune, min_readings = settings
    results = []
    for path in paths:
        try:
            rows = vellora.analyse_file(path, precise=precise, hop=hop, a4=a4, frame=False)
        except (vellora.FileError, ValueError) as e:
            results.append((path, None, None, str(e)))
            continue
        text = readings_text(rows, path, precise, json_lines)
        results.append((path, text, summary(rows, precise, in_tune, min_readings), None))
    return results


def find_inputs(args):
    """[(path, output name)] of every input, in a stable order."""
    found = []
    listed = list(args.inputs)
    if args.files_from:
        # Names are bytes: any that are not UTF-8 pass through as Python's file names do.
        with open(args.files_from, encoding="utf-8", errors="surrogateescape") if args.files_from != "-" \
                else open(sys.stdin.fileno(), encoding="utf-8", errors="surrogateescape", closefd=False) as f:
            listed += [line.rstrip("\n") for line in f if line.strip()]
    for item in listed:
        if os.path.isdir(item):
            for root, dirs, files in os.walk(item):
                dirs.sort()
                for name in sorted(files):
                    if os.path.splitext(name)[1].lower() in SOUND_SUFFIXES:
                        path = os.path.join(root, name)
                        found.append((path, os.path.relpath(path, item)))
        else:
            relative = os.path.relpath(item)
            found.append((item, relative if not relative.startswith("..") else os.path.abspath(item).lstrip("/")))
    return found


class Output:
    """--out: the readings files, summary.csv (what is done) and failed.csv (what is not)."""

    def __init__(self, folder, json_lines):
        self.folder = folder
        self.suffix = ".jsonl" if json_lines else ".csv"
        os.makedirs(folder, exist_ok=True)
        self.summary_path = os.path.join(folder, "summary.csv")
        self.done = set()
        if os.path.exists(self.summary_path):
            with open(self.summary_path, newline="", encoding="utf-8", errors="surrogateescape") as f:
                self.done = {r["file"] for r in csv.DictReader(f)
                             if os.path.exists(os.path.join(folder, r["output"]))}
        new = not os.path.exists(self.summary_path)
        self.summary = open(self.summary_path, "a", newline="", encoding="utf-8", errors="surrogateescape")
        self.summary_csv = csv.DictWriter(self.summary, SUMMARY_COLUMNS)
        if new:
            self.summary_csv.writeheader()
        self.failed = []

    def write(self, path, name, text, line):
        output = name + self.suffix
        target = os.path.join(self.folder, output)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target + ".part", "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write(text)
        os.replace(target + ".part", target)  # a readings file is whole or absent
        self.summary_csv.writerow({"file": path, "output": output, **line})
        self.summary.flush()

    def close(self):
        self.summary.close()
        with open(os.path.join(self.folder, "failed.csv"), "w", newline="", encoding="utf-8",
                  errors="surrogateescape") as f:
            w = csv.writer(f)
            w.writerow(["file", "error"])
            w.writerows(sorted(self.failed))


def show_progress(futures):
    """Dask's own progress bar on a terminal, beside the loop that collects the results."""
    if not sys.stderr.isatty() or not futures:
        return None
    from distributed import progress
    bar = threading.Thread(target=progress, args=(futures,), daemon=True)
    bar.start()
    return bar


def collect(future, paths, out, names):
    """Writes a finished batch's results; returns False when the batch was lost with its worker."""
    try:
        results = future.result()
    except Exception:  # noqa: BLE001 - KilledWorker, a closed connection: the batch's worker died
        return False
    for path, text, line, error in results:
        if error is not None:
            out.failed.append((path, error))
        else:
            out.write(path, names[path], text, line)
    return True


def run(client, inputs, out, settings, batch_size, task=analyse_batch):
    """Analyses `inputs` ([(path, name)]) not yet in `out` on the client's cluster. Returns the number of
    files that failed.

    First every batch; then the files of lost batches once more, each alone and no more at a time than
    the cluster has threads, so that a file that kills its worker again takes no other file with it."""
    from distributed import as_completed

    names = dict(inputs)
    todo = [p for p, _ in inputs if p not in out.done]
    batches = [todo[i:i + batch_size] for i in range(0, len(todo), batch_size)]
    futures = client.map(task, batches, settings=settings, pure=False)
    bar = show_progress(futures)
    lost = []
    batch_of = dict(zip(futures, batches))
    for future in as_completed(futures):
        paths = batch_of.pop(future)
        if not collect(future, paths, out, names):
            lost += paths
    if bar is not None:
        bar.join(timeout=5.0)  # its last line before anything else is printed
    slots = max(1, sum(client.nthreads().values()))
    running = {}
    pending = as_completed()
    while lost or running:
        while lost and len(running) < slots:
            path = lost.pop(0)
            again = client.submit(task, [path], settings=settings, pure=False)
            running[again] = path
            pending.add(again)
        future = next(pending)
        path = running.pop(future)
        if not collect(future, [path], out, names):
            out.failed.append((path, "its worker died while analysing it, and again when it was tried alone"))
    return len(out.failed)


def parse(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("inputs", nargs="*", help="sound files and folders (searched for sound files)")
    p.add_argument("--files-from", metavar="LIST", help="one input a line ('-': standard input)")
    p.add_argument("--out", required=True, metavar="DIR", help="readings, summary.csv and failed.csv")
    p.add_argument("--scheduler", metavar="ADDRESS", help="a running scheduler (default: a LocalCluster)")
    p.add_argument("--workers", type=int, default=0, help="LocalCluster worker processes (default: cores)")
    p.add_argument("--batch", type=int, default=8, metavar="N", help="files per task (default 8)")
    p.add_argument("--precise", action="store_true", help="the precise estimator's readings")
    p.add_argument("--hop", type=int, help="as vellora-analyse --hop")
    p.add_argument("--a4", type=float, default=440.0, help="reference pitch in Hz (default 440)")
    p.add_argument("--json", action="store_true", help="JSON lines instead of CSV")
    p.add_argument("--in-tune", type=float, default=5.0, metavar="CENTS",
                   help="readings within this many cents count as in tune (default 5)")
    p.add_argument("--min-readings", type=int, default=0, metavar="N",
                   help="readings a note needs to count as heard (default: 1 block, or 10 precise readings)")
    args = p.parse_args(argv)
    if not args.inputs and not args.files_from:
        p.error("no inputs (give files, folders or --files-from LIST)")
    if args.batch < 1:
        p.error("--batch needs at least 1")
    if args.hop is not None and not 1 <= args.hop <= 1 << 30:
        p.error(f"--hop needs a whole number of samples from 1 to {1 << 30}")
    if not args.a4 > 0 or args.a4 == float("inf"):
        p.error("--a4 needs a positive frequency in Hz")
    return args


def main(argv=None):
    args = parse(argv)
    import dask
    from distributed import Client, LocalCluster

    min_readings = args.min_readings or (10 if args.precise else 1)
    settings = (args.precise, args.hop, args.a4, args.json, args.in_tune, min_readings)
    try:
        inputs = find_inputs(args)
        out = Output(args.out, args.json)
    except OSError as e:  # the list or the output folder
        print(f"vellora-batch: {e.filename or ''}: {e.strerror or e}", file=sys.stderr)
        return 2
    # A task whose worker dies is not retried by the scheduler: run() retries its files one by one.
    with dask.config.set({"distributed.scheduler.allowed-failures": 0}):
        if args.scheduler:
            client = Client(args.scheduler)
        else:
            cluster = LocalCluster(n_workers=args.workers or os.cpu_count(), threads_per_worker=1,
                                   dashboard_address=None)
            client = Client(cluster)
        client.upload_file(os.path.join(os.path.dirname(os.path.abspath(__file__)), "readings_text.py"))
        with client:
            failed = run(client, inputs, out, settings, args.batch)
    out.close()
    done = len(inputs) - failed
    print(f"vellora-batch: {done} of {len(inputs)} files done ({len(out.done)} before this run), "
          f"{failed} failed (see {os.path.join(args.out, 'failed.csv')})", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
