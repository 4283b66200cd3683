"""The batch under attack: shared output names, a cut summary, two runs at once, inputs that block,
lost workers, a broken disk, the cluster's open ports. Each run is the program as a separate process."""

import csv
import os
import resource
import signal
import subprocess
import sys
import time

import numpy as np
import pytest

import vellora_batch
from sounds import to_int16, tone, write_wav

PROGRAM = vellora_batch.__file__
# Each Dask process serves HTTP (health, metrics) even without a dashboard, on every interface unless told.
LOOPBACK_HTTP = ["--no-dashboard", "--dashboard-address", "127.0.0.1:0"]


def batch(*args, cwd=None, timeout=180, limit_file_size=None):
    def limits():
        if limit_file_size is not None:  # a disk that fills: writes beyond this size fail with EFBIG
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit_file_size, limit_file_size))

    done = subprocess.run([sys.executable, PROGRAM, "--workers", "2", *map(str, args)], capture_output=True,
                          text=True, check=False, cwd=cwd, timeout=timeout, preexec_fn=limits)
    return done.returncode, done.stderr


def rows(path):
    with open(path, newline="", encoding="utf-8", errors="surrogateescape") as f:
        return list(csv.DictReader(f))


def last_line(err):
    return [line for line in err.splitlines() if line.startswith("vellora-batch:")][-1]


@pytest.fixture(scope="module")
def takes(tmp_path_factory):
    """Two sessions whose recordings share names, with different notes."""
    root = tmp_path_factory.mktemp("takes")
    for session, hz in (("inA", 220.0), ("inB", 330.0)):
        (root / session).mkdir()
        for name in ("take.wav", "other.wav"):
            write_wav(root / session / name, to_int16(tone(16000, 1.5, hz)), 16000)
    return root


def test_two_inputs_never_share_a_readings_file(tmp_path, takes):
    out = tmp_path / "out"
    status, err = batch("--out", out, takes / "inA", takes / "inB")
    assert status == 1
    assert f"{takes / 'inA' / 'other.wav'} and {takes / 'inB' / 'other.wav'} would both be written" in err
    assert not (out / "summary.csv").exists()  # refused before anything was written

    # Files given by their own paths are named by them; the same file given three times is one input.
    take = takes / "inA" / "take.wav"
    status, err = batch("--out", out, "inA/take.wav", "inB/take.wav", take, "./inA/take.wav", cwd=takes)
    assert status == 0, err
    summary = rows(out / "summary.csv")
    assert sorted(r["output"] for r in summary) == ["inA/take.wav.classic.csv", "inB/take.wav.classic.csv"]
    assert {r["notes"] for r in summary} == {"A3", "E4"}

    # A later run whose input would take over an earlier input's readings file is refused too.
    status, err = batch("--out", tmp_path / "again", "take.wav", cwd=takes / "inB")
    assert status == 0, err
    status, err = batch("--out", tmp_path / "again", "take.wav", cwd=takes / "inA")
    assert status == 1 and f"holds those of {takes / 'inB' / 'take.wav'} from an earlier run" in err


def test_a_cut_summary_is_repaired_and_every_file_is_recorded_once(tmp_path, takes):
    out = tmp_path / "out"
    status, err = batch("--out", out, takes)
    assert status == 0, err
    summary = rows(out / "summary.csv")
    assert len(summary) == 4
    # A full disk cut the last line; a readings file was deleted by hand.
    data = (out / "summary.csv").read_bytes()
    (out / "summary.csv").write_bytes(data[:-9])
    os.remove(out / summary[0]["output"])
    status, err = batch("--out", out, takes)
    assert status == 0, err
    assert "4 of 4 files done (2 before this run)" in err
    again = rows(out / "summary.csv")
    assert sorted(r["file"] for r in again) == sorted(r["file"] for r in summary)  # each once
    assert (out / "summary.csv").read_bytes().endswith(b"\n")
    assert all((out / r["output"]).exists() for r in again)


def test_a_second_run_into_the_same_folder_is_refused_while_the_first_runs(tmp_path, takes):
    out = tmp_path / "out"
    out.mkdir()
    holder = subprocess.Popen([sys.executable, "-c", f"""
import fcntl, os, sys, time
fd = os.open({str(out / '.vellora-batch.lock')!r}, os.O_RDWR | os.O_CREAT)
fcntl.flock(fd, fcntl.LOCK_EX); os.write(fd, b"4242\\n"); print("locked", flush=True); time.sleep(60)
"""], stdout=subprocess.PIPE, text=True)
    try:
        assert holder.stdout.readline() == "locked\n"
        status, err = batch("--out", out, takes)
        assert status == 4
        assert last_line(err) == (f"vellora-batch: {out}: another vellora-batch (process 4242) is writing there; "
                                  "wait for it to end or give another --out")
        assert not (out / "summary.csv").exists()
    finally:
        holder.kill()
        holder.wait()
    status, err = batch("--out", out, takes)
    assert status == 0, err


def test_inputs_that_are_not_regular_files_are_refused_and_the_rest_done(tmp_path, takes):
    folder = tmp_path / "in"
    folder.mkdir()
    for i in range(5):
        write_wav(folder / f"good-{i}.wav", to_int16(tone(8000, 1.2, 110.0 * (i + 1))), 8000)
    os.mkfifo(folder / "stuck.wav")  # opening it would wait for a writer for ever
    (folder / "folder.wav").mkdir()
    out = tmp_path / "out"
    status, err = batch("--batch", "3", "--out", out, folder, "/dev/zero", timeout=120)
    assert status == 2, err
    failed = {r["file"]: r["error"] for r in rows(out / "failed.csv")}
    assert failed == {str(folder / "stuck.wav"): f"{folder / 'stuck.wav'}: not a regular file (a FIFO); refused",
                      "/dev/zero": "/dev/zero: not a regular file (a device or socket); refused"}
    assert len(rows(out / "summary.csv")) == 5
    assert "5 of 7 files done" in err


def test_a_file_that_takes_too_long_is_stopped(tmp_path):
    long = write_wav(tmp_path / "long.wav", to_int16(tone(8000, 120.0, 110.0)), 8000)
    short = write_wav(tmp_path / "short.wav", to_int16(tone(8000, 1.0, 110.0)), 8000)
    out = tmp_path / "out"
    status, err = batch("--precise", "--timeout", "0.001", "--out", out, long, short)
    assert status == 2
    failed = {r["file"]: r["error"] for r in rows(out / "failed.csv")}
    assert failed[long] == f"{long}: took longer than 0.001 s (--timeout); stopped"
    assert not (out / "long.wav.precise.csv").exists() and not (out / "long.wav.precise.csv.part").exists()


def blocking_task(items, *args):
    """The batch's task, except that a file named stuck blocks its worker for good (as a read from a
    hung network file system would)."""
    from distributed import Queue, get_worker
    from vellora_batch import analyse_batch

    for item in items:
        if os.path.basename(item[1]) == "stuck.wav":
            Queue(args[1]).put(["start", args[2], item[0], get_worker().address])
            time.sleep(3600)
        analyse_batch([item], *args)
    return [item[0] for item in items]


def test_a_worker_stuck_on_a_file_does_not_stop_the_rest(tmp_path, monkeypatch):
    import cloudpickle
    import dask
    from distributed import Client, LocalCluster

    files = [write_wav(tmp_path / f"take-{i}.wav", to_int16(tone(8000, 1.0, 220.0)), 8000) for i in range(6)]
    files.insert(1, write_wav(tmp_path / "stuck.wav", to_int16(tone(8000, 1.0, 220.0)), 8000))
    inputs = [vellora_batch.Input(p, p, os.path.basename(p)) for p in files]
    settings = vellora_batch.Settings(False, None, 440.0, False, 5.0, 1, 0.5)
    out = vellora_batch.Output(str(tmp_path / "out"), settings)
    monkeypatch.setattr(vellora_batch, "STUCK_GRACE", 1.0)
    cloudpickle.register_pickle_by_value(sys.modules[__name__])
    vellora_batch.ship_by_value()
    with dask.config.set({"distributed.scheduler.allowed-failures": 0}):
        cluster = LocalCluster(n_workers=2, threads_per_worker=1, dashboard_address="127.0.0.1:0",
                               host="127.0.0.1")
        client = Client(cluster)
        try:
            vellora_batch.Run(client, inputs, out, settings, task=blocking_task).run(4)
        finally:
            vellora_batch.closing(client, cluster)  # the stuck worker's process is ended
    out.close(inputs)
    [(path, error)] = out.failed
    assert path == files[1] and "no answer from worker tcp://127.0.0.1:" in error and "given up" in error
    assert sorted(r["file"] for r in rows(tmp_path / "out" / "summary.csv")) == sorted(files[:1] + files[2:])


def test_when_every_worker_is_lost_the_client_says_so_and_lists_the_files_left(tmp_path):
    files = [write_wav(tmp_path / f"take-{i:02d}.wav", to_int16(tone(8000, 30.0, 220.0)), 8000) for i in range(40)]
    scheduler_file = tmp_path / "scheduler.json"
    env = {**os.environ, "DASK_DISTRIBUTED__SCHEDULER__ALLOWED_FAILURES": "0"}
    scheduler = subprocess.Popen(["dask", "scheduler", "--host", "127.0.0.1", "--port", "0",
                                  *LOOPBACK_HTTP, "--scheduler-file", str(scheduler_file)], cwd=tmp_path, env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    workers = []
    try:
        while not scheduler_file.exists():
            time.sleep(0.1)
        time.sleep(0.5)
        address = __import__("json").loads(scheduler_file.read_text())["address"]
        workers = [subprocess.Popen(["dask", "worker", address, "--host", "127.0.0.1", "--nthreads", "1",
                                     "--no-nanny", *LOOPBACK_HTTP], cwd=tmp_path, env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for _ in range(2)]
        client = subprocess.Popen([sys.executable, PROGRAM, "--precise", "--batch", "2", "--wait-workers", "3",
                                   "--scheduler", address, "--out", tmp_path / "out", *files],
                                  stderr=subprocess.PIPE, text=True)
        summary = tmp_path / "out" / "summary.csv"
        while not summary.exists() or len(summary.read_text().splitlines()) < 3:
            time.sleep(0.05)
        for w in workers:
            w.kill()
        err = client.communicate(timeout=120)[1]
    finally:
        for p in workers + [scheduler]:
            p.kill()
            p.wait()
    assert client.returncode == 3, err
    done = {r["file"] for r in rows(summary)}
    failed = {r["file"]: r["error"] for r in rows(tmp_path / "out" / "failed.csv")}
    assert done and failed and not done & failed.keys() and done | failed.keys() == set(files)
    assert all("not analysed: every worker is gone (none for 3 s)" in e for e in failed.values())
    assert last_line(err).startswith("vellora-batch: every worker is gone (none for 3 s); ")
    assert "Traceback" not in err


def test_an_unreachable_scheduler_is_one_line_and_its_own_status(tmp_path, takes):
    status, err = batch("--scheduler", "tcp://127.0.0.1:9", "--wait-workers", "2", "--out", tmp_path / "o", takes)
    assert status == 3
    assert err.splitlines() == [last_line(err)]
    assert err.startswith("vellora-batch: cannot reach the scheduler at tcp://127.0.0.1:9: ")


@pytest.mark.parametrize("where", ["a-file", "below-a-file", "full-disk"])
def test_output_that_cannot_be_written_is_one_line_and_its_own_status(tmp_path, takes, where):
    (tmp_path / "file").write_text("not a folder\n")
    out = {"a-file": tmp_path / "file", "below-a-file": tmp_path / "file" / "out", "full-disk": tmp_path / "o"}[where]
    status, err = batch("--precise", "--out", out, takes, limit_file_size=5000 if where == "full-disk" else None)
    assert status == 4, err
    expected = {"a-file": f"vellora-batch: {out}: not a folder (--out names the folder the readings go into)",
                "below-a-file": f"vellora-batch: {out}: Not a directory",
                "full-disk": "vellora-batch: "}[where]
    assert last_line(err).startswith(expected)
    assert "Traceback" not in err
    if where == "full-disk":
        assert last_line(err).endswith(": File too large")
        data = (out / "summary.csv").read_bytes()
        assert data.endswith(b"\n")  # whole lines only
        for line in rows(out / "summary.csv"):
            assert (out / line["output"]).exists()


LISTENING = """
import json, sys, urllib.error, urllib.request
import psutil, vellora_batch
if __name__ == "__main__":
    from distributed import Client
    cluster = vellora_batch.local_cluster(vellora_batch.parse(sys.argv[1:]))
    client = Client(cluster)
    client.wait_for_workers(2, timeout=60)
    me = psutil.Process()
    listening = sorted({c.laddr for p in [me, *me.children(recursive=True)] for c in p.connections("inet")
                        if c.status == psutil.CONN_LISTEN})
    [port] = {s.getsockname()[1] for s in cluster.scheduler.http_server._sockets.values()}
    try:
        status = urllib.request.urlopen(f"http://127.0.0.1:{port}/status", timeout=10).status
    except urllib.error.HTTPError as e:
        status = e.code
    print(json.dumps({"listening": [a.ip for a in listening], "status": status}))
    client.close()
    cluster.close()
"""


@pytest.mark.parametrize("dashboard", [False, True])
def test_the_local_cluster_listens_on_loopback_only_and_serves_a_dashboard_only_when_asked(tmp_path, dashboard):
    # In a process of its own: an earlier cluster with a dashboard changes Dask's routes for later ones.
    (tmp_path / "listening.py").write_text(LISTENING)
    args = ["--out", str(tmp_path), "--workers", "2", *(["--dashboard", "0"] if dashboard else []), "x.wav"]
    done = subprocess.run([sys.executable, str(tmp_path / "listening.py"), *args], capture_output=True, text=True,
                          check=True, timeout=120)
    seen = __import__("json").loads(done.stdout.splitlines()[-1])
    assert len(seen["listening"]) >= 6 and set(seen["listening"]) == {"127.0.0.1"}  # scheduler, 2 workers
    # Without python3-bokeh the dashboard asked for is a page that says it needs it.
    assert seen["status"] == (200 if dashboard else 404)
    assert ("the dashboard is at http://127.0.0.1:" in done.stderr) == dashboard


class Recorder:
    """The queue's stand-in: keeps what a task sends."""

    def __init__(self):
        self.messages = []

    def put(self, message, timeout=None):
        self.messages.append(message)


@pytest.mark.parametrize("precise", [False, True])
def test_a_long_file_travels_in_pieces_and_its_rows_are_not_kept(tmp_path, program, precise):
    import tracemalloc
    from types import SimpleNamespace

    seconds = 1200.0 if precise else 3600.0
    t = np.arange(int(8000 * seconds)) / 8000
    held = 0.5 * np.sin(2 * np.pi * 196.0 * t) + 0.2 * np.sin(4 * np.pi * 196.0 * t)  # a note held throughout
    path = write_wav(tmp_path / "long.wav", to_int16(held), 8000)
    settings = SimpleNamespace(precise=precise, hop=None, a4=440.0, json=False, in_tune=5.0,
                               min_readings=10 if precise else 1, timeout=0)
    queue = Recorder()
    tracemalloc.start()
    error, line = vellora_batch.analyse_one([0, path, path], settings, queue, "a", "w")
    peak = tracemalloc.get_traced_memory()[1]
    tracemalloc.stop()
    assert error is None
    pieces = [m[3] for m in queue.messages]
    assert b"".join(pieces).decode() == subprocess.run([program, *(["--precise"] if precise else []), path],
                                                       capture_output=True, text=True, check=True).stdout
    rows = line["readings"]
    assert line["pitched"] > 0.9 * rows
    assert len(pieces) == 1 + -(-rows // vellora_batch.PIECE_ROWS)  # the CSV header, then the rows
    # What the worker holds besides the messages: a piece of rows and its text, and 8 bytes of cents per
    # pitched reading for the median; not the file's rows (about 100 bytes each).
    sent = sum(len(p) for p in pieces) + 200 * len(pieces)
    assert peak - sent < 4_000_000 + 16 * rows
