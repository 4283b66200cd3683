"""The batch on a cluster of separate processes: `dask scheduler` and `dask worker` started as commands on
127.0.0.1, each in a folder of its own, and the client in a third with relative inputs."""

import csv
import json
import os
import subprocess
import sys
import time

import pytest

import vellora_batch
from sounds import to_int16, tone, write_wav

PROGRAM = vellora_batch.__file__
# Each Dask process serves HTTP (health, metrics) even without a dashboard, on every interface unless told.
LOOPBACK_HTTP = ["--no-dashboard", "--dashboard-address", "127.0.0.1:0"]
# The module's folder, for the workers that have it.
MODULE_PATH = os.environ["PYTHONPATH"]


def rows(path):
    with open(path, newline="", encoding="utf-8", errors="surrogateescape") as f:
        return list(csv.DictReader(f))


class Cluster:
    """A scheduler and workers as commands, each in its own folder; killed at the end."""

    def __init__(self, root):
        self.root, self.workers = root, []
        (root / "scheduler").mkdir()
        info = root / "scheduler" / "address.json"
        self.env = {**os.environ, "DASK_DISTRIBUTED__SCHEDULER__ALLOWED_FAILURES": "0"}
        self.scheduler = self.start(["dask", "scheduler", "--host", "127.0.0.1", "--port", "0",
                                     *LOOPBACK_HTTP, "--scheduler-file", str(info)], root / "scheduler", self.env)
        deadline = time.monotonic() + 60
        while not info.exists() or not info.read_text():
            assert time.monotonic() < deadline, "the scheduler did not start"
            time.sleep(0.1)
        time.sleep(0.2)
        self.address = json.loads(info.read_text())["address"]

    def start(self, command, cwd, env):
        return subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def worker(self, with_module=True):
        folder = self.root / f"worker-{len(self.workers)}"
        folder.mkdir()
        env = dict(self.env)
        if not with_module:
            env["PYTHONPATH"] = "/nonexistent"
        self.workers.append(self.start(["dask", "worker", self.address, "--host", "127.0.0.1", "--nthreads", "1",
                                        "--no-nanny", *LOOPBACK_HTTP], folder, env))
        return self.workers[-1]

    def close(self):
        for p in self.workers + [self.scheduler]:
            p.kill()
            p.wait()


@pytest.fixture()
def cluster(tmp_path):
    c = Cluster(tmp_path)
    yield c
    c.close()


@pytest.fixture(scope="module")
def recordings(tmp_path_factory):
    """A client's folder with recordings below it: 42 files of a few seconds."""
    root = tmp_path_factory.mktemp("client")
    for i in range(42):
        folder = root / "takes" / ("violin" if i % 2 else "cello")
        folder.mkdir(parents=True, exist_ok=True)
        write_wav(folder / f"t{i:02d}.wav", to_int16(tone(22050, 3.0, 110.0 * 2 ** (i % 24 / 12), seed=i)), 22050)
    return root


def batch(cluster, cwd, *args):
    done = subprocess.run([sys.executable, PROGRAM, "--scheduler", cluster.address, "--wait-workers", "20",
                           *map(str, args)], cwd=cwd, capture_output=True, text=True, timeout=300, check=False)
    return done.returncode, done.stderr


def program(*args, cwd):
    return subprocess.run([os.environ.get("VELLORA_ANALYSE", "vellora-analyse"), *args], cwd=cwd,
                          capture_output=True, text=True, check=True).stdout


def test_relative_inputs_resume_with_other_settings_and_the_combined_table(cluster, recordings):
    cluster.worker()
    cluster.worker()
    listed = [f"takes/violin/t{i:02d}.wav" for i in range(1, 42, 2)]
    status, err = batch(cluster, recordings, "--batch", "3", "--out", "out", "takes/cello", *listed)
    assert status == 0, err
    summary = rows(recordings / "out" / "summary.csv")
    assert len(summary) == 42 and len({r["path"] for r in summary}) == 42
    for r in summary[::7]:
        assert (recordings / "out" / r["output"]).read_text() == program(r["file"], cwd=recordings)
    combined = (recordings / "out" / "all.classic.csv").read_text()
    order = [f"takes/cello/t{i:02d}.wav" for i in range(0, 42, 2)] + listed  # the inputs' order
    output = {r["file"]: r["output"] for r in summary}
    parts = [(recordings / "out" / output[f]).read_text().split("\n", 1) for f in order]
    assert combined == parts[0][0] + "\n" + "".join(p[1] for p in parts)

    # Other settings: analysed again into their own files, the first ones left as they were.
    status, err = batch(cluster, recordings, "--precise", "--a4", "442", "--out", "out", "takes")
    assert status == 0, err
    assert "42 of 42 files done (0 before this run)" in err
    precise = [r for r in rows(recordings / "out" / "summary.csv") if r["settings"] == "precise-a442.csv"]
    assert len(precise) == 42
    r = precise[5]
    assert (recordings / "out" / r["output"]).read_text() == program("--precise", "--a4", "442", r["file"],
                                                                    cwd=recordings)
    status, err = batch(cluster, recordings, "--precise", "--a4", "442", "--out", "out", "takes")
    assert status == 0 and "42 of 42 files done (42 before this run)" in err


def test_a_worker_killed_mid_run_loses_no_file(cluster, recordings, tmp_path):
    long = tmp_path / "client"
    long.mkdir()
    for i in range(24):
        write_wav(long / f"long-{i:02d}.wav", to_int16(tone(44100, 20.0, 196.0, seed=i)), 44100)
    victim = cluster.worker()
    cluster.worker()
    client = subprocess.Popen([sys.executable, PROGRAM, "--scheduler", cluster.address, "--precise", "--batch", "4",
                               "--out", "out", "."], cwd=long, stderr=subprocess.PIPE, text=True)
    summary = long / "out" / "summary.csv"
    while not summary.exists() or len(summary.read_text().splitlines()) < 4:
        assert client.poll() is None
        time.sleep(0.05)
    victim.kill()
    err = client.communicate(timeout=300)[1]
    assert client.returncode == 0, err
    done = [r["file"] for r in rows(summary)]
    assert sorted(done) == sorted(f"./long-{i:02d}.wav" for i in range(24))  # each exactly once
    assert not list(long.glob("out/*.part"))


def test_a_worker_without_the_module_is_named_before_the_first_file(cluster, recordings, tmp_path):
    cluster.worker()
    cluster.worker(with_module=False)
    time.sleep(1.0)
    status, err = batch(cluster, recordings, "--out", tmp_path / "out", "takes")
    assert status == 3, err
    line = err.strip().splitlines()[-1]
    assert line.startswith("vellora-batch: worker tcp://127.0.0.1:")
    assert "cannot import the vellora module (ModuleNotFoundError: No module named 'vellora')" in line
    assert rows(tmp_path / "out" / "summary.csv") == []


def test_an_input_a_worker_cannot_see_is_named_with_the_worker(cluster, tmp_path):
    cluster.worker()
    private = tmp_path / "private"
    private.mkdir()
    write_wav(private / "a.wav", to_int16(tone(8000, 1.0, 220.0)), 8000)
    status, err = batch(cluster, private, "--out", tmp_path / "out", "a.wav", "/nonexistent/take.wav")
    assert status == 2
    failed = {r["file"]: r["error"] for r in rows(tmp_path / "out" / "failed.csv")}
    assert failed["/nonexistent/take.wav"].startswith("/nonexistent/take.wav: No such file or directory (on worker "
                                                      "tcp://127.0.0.1:")


def test_version_is_the_modules(tmp_path):
    import vellora

    done = subprocess.run([sys.executable, PROGRAM, "--version"], capture_output=True, text=True, check=False)
    assert done.returncode == 0 and done.stdout == f"vellora-batch {vellora.__version__}\n"


def test_a_scheduler_lost_mid_run_is_one_line_and_the_files_left_are_listed(cluster, tmp_path):
    long = tmp_path / "client"
    long.mkdir()
    for i in range(16):
        write_wav(long / f"long-{i:02d}.wav", to_int16(tone(8000, 60.0, 196.0, seed=i)), 8000)
    cluster.worker()
    client = subprocess.Popen([sys.executable, PROGRAM, "--scheduler", cluster.address, "--precise", "--batch", "2",
                               "--wait-workers", "5", "--out", "out", "."], cwd=long, stderr=subprocess.PIPE, text=True)
    summary = long / "out" / "summary.csv"
    while not summary.exists() or len(summary.read_text().splitlines()) < 2:
        assert client.poll() is None
        time.sleep(0.05)
    cluster.scheduler.kill()
    err = client.communicate(timeout=120)[1]
    assert client.returncode == 3, err
    assert err.splitlines() == [err.strip()], err  # one line
    done = {r["file"] for r in rows(summary)}
    failed = {r["file"] for r in rows(long / "out" / "failed.csv")}
    assert done and failed and done | failed == {f"./long-{i:02d}.wav" for i in range(16)} and not done & failed
    assert err.strip().splitlines()[-1].startswith("vellora-batch: lost the scheduler"), err
