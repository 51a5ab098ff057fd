#!/usr/bin/env python3
"""The benchmark's runner: start-up, memory and idle CPU of the client against the floor
(bench/floor.cpp) and Chromium in app mode, the splash frame's cost and the download
throughput against curl. Runs under an X server with a tray host (tests/with-display.sh);
bench/run.sh sets all of that up. Writes the table to standard output and to --out.
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import proctree  # noqa: E402
import report  # noqa: E402
from server import BenchServer  # noqa: E402

SERVICE_URL = "http://ulvochat.test/"
LOAD_TIMEOUT = 90
MEMORY_DELAY = 5.0
IDLE_WINDOW = 30.0
IDLE_SETTLE = 5.0


class Programs:
    """How to start each of the three programs on a fresh profile."""

    def __init__(self, args, port, workdir):
        self.args = args
        self.proxy = f"http://127.0.0.1:{port}"
        self.stubs = os.path.join(workdir, "stubs")
        os.makedirs(self.stubs, exist_ok=True)
        # The client's quit runs killall and pkill by name: never the real ones here.
        for name in ("killall", "pkill"):
            path = os.path.join(self.stubs, name)
            with open(path, "w") as stub:
                stub.write("#!/bin/sh\nexit 0\n")
            os.chmod(path, 0o755)

    def _qt_env(self, profile):
        env = dict(os.environ)
        home = os.path.join(profile, "home")
        for name, sub in (("HOME", ""), ("XDG_CONFIG_HOME", ".config"),
                          ("XDG_DATA_HOME", ".local/share"), ("XDG_CACHE_HOME", ".cache")):
            env[name] = os.path.join(home, sub) if sub else home
            os.makedirs(env[name], exist_ok=True)
        env["PATH"] = self.stubs + os.pathsep + env.get("PATH", "")
        env["QTWEBENGINE_CHROMIUM_FLAGS"] = f"--proxy-server={self.proxy} --disable-gpu"
        return env

    def command(self, name, profile, background=False):
        """(argv, env, cwd) of one run of `name` on the fresh folder `profile`."""
        if name == "client":
            argv = [self.args.client] + (["--background"] if background else [])
            return argv, self._qt_env(profile), self.args.source
        if name == "floor":
            return [self.args.floor, SERVICE_URL], self._qt_env(profile), self.args.source
        env = self._qt_env(profile)
        argv = ["chromium", f"--app={SERVICE_URL}",
                f"--user-data-dir={os.path.join(profile, 'chromium')}",
                "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-gpu",
                f"--proxy-server={self.proxy}", "--window-size=800,600"]
        if os.geteuid() == 0:
            argv.append("--no-sandbox")
        return argv, env, profile


def stop_tree(process):
    """Ends the program and everything it started, by process id."""
    pids = proctree.members(process.pid)
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in pids:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            if process.poll() is not None and not any(os.path.exists(f"/proc/{p}") and
                                                      _alive(p) for p in pids):
                return
            time.sleep(0.05)


def _alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def sleep_until(moment):
    while True:
        remaining = moment - time.monotonic()
        if remaining <= 0:
            return
        time.sleep(min(remaining, 0.2))


class Runner:
    def __init__(self, args, server, programs, workdir):
        self.args = args
        self.server = server
        self.programs = programs
        self.workdir = workdir
        self.log = open(os.path.join(workdir, "runs.log"), "a")

    def _start(self, name, background):
        profile = tempfile.mkdtemp(prefix=f"{name}-", dir=self.workdir)
        argv, env, cwd = self.programs.command(name, profile, background)
        self.log.write(f"--- {name} {' '.join(argv)}\n")
        self.log.flush()
        count = self.server.load_count()
        started = time.monotonic()
        process = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                   stdout=self.log, stderr=self.log, start_new_session=True)
        loaded = self.server.wait_for_load(count, started + LOAD_TIMEOUT)
        return profile, process, started, loaded

    def _finish(self, profile, process):
        stop_tree(process)
        shutil.rmtree(profile, ignore_errors=True)

    def start_and_memory(self, name):
        """Seconds from process start to the page's load event, and PSS (KiB) 5 s later."""
        profile, process, started, loaded = self._start(name, background=False)
        try:
            if loaded is None or process.poll() is not None:
                raise RuntimeError(f"{name}: the page did not load")
            sleep_until(loaded + MEMORY_DELAY)
            pss = proctree.pss_kib(process.pid)
            self.log.write(f"{name}: processes {proctree.names(process.pid)}\n")
            return loaded - started, pss
        finally:
            self._finish(profile, process)

    def idle_cpu(self, name):
        """Per cent of one core over the 30 s after the load, and over 30 s from 5 s after it."""
        profile, process, started, loaded = self._start(name, background=(name == "client"))
        try:
            if loaded is None or process.poll() is not None:
                raise RuntimeError(f"{name}: the page did not load")
            samples = []
            for offset in (0.0, IDLE_SETTLE, IDLE_WINDOW, IDLE_SETTLE + IDLE_WINDOW):
                sleep_until(loaded + offset)
                samples.append((time.monotonic(), proctree.cpu_seconds(process.pid)))
            if process.poll() is not None:
                raise RuntimeError(f"{name}: ended while idle")

            def percent(a, b):
                return 100.0 * (samples[b][1] - samples[a][1]) / (samples[b][0] - samples[a][0])
            return percent(0, 2), percent(1, 3)
        finally:
            self._finish(profile, process)

    def download_client(self, output):
        profile = tempfile.mkdtemp(prefix="download-", dir=self.workdir)
        _, env, cwd = self.programs.command("client", profile)
        try:
            done = subprocess.run([self.args.download, output, "300"], env=env, cwd=cwd,
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  timeout=400)
            self.log.write(done.stderr)
            line = [l for l in done.stdout.splitlines() if l.startswith("seconds ")]
            if done.returncode != 0 or not line:
                raise RuntimeError(f"client download failed ({done.returncode}): {done.stderr[-500:]}")
            fields = line[-1].split()
            return int(fields[3]) / float(fields[1])
        finally:
            if os.path.exists(output):
                os.unlink(output)
            shutil.rmtree(profile, ignore_errors=True)

    def download_curl(self, output):
        try:
            started = time.monotonic()
            subprocess.run(["curl", "--silent", "--show-error", "--fail", "--proxy",
                            self.programs.proxy, "--output", output, SERVICE_URL + "download.bin"],
                           check=True, timeout=400)
            seconds = time.monotonic() - started
            size = os.path.getsize(output)
            if size != self.server.download_size:
                raise RuntimeError(f"curl wrote {size} bytes")
            return size / seconds
        finally:
            if os.path.exists(output):
                os.unlink(output)


def splash_frame_ms(args, workdir):
    """The QBENCHMARK results of bench_splash: {row: ms per iteration}."""
    csv = os.path.join(workdir, "splash.csv")
    # Each value is the median of 9 timed series: single series vary by a third on a busy machine.
    subprocess.run([args.splash, "-median", "9", "-o", f"{csv},csv", "-o", "-,txt"],
                   cwd=args.source, check=True, stdout=subprocess.DEVNULL)
    results = {}
    with open(csv) as table:
        for line in table:
            parts = [p.strip().strip('"') for p in line.split(",")]
            if len(parts) >= 4 and parts[2] == "WalltimeMilliseconds":
                results[f"{parts[0]}:{parts[1]}"] = float(parts[3])
    return results


def interleaved(names, rounds, measure, label):
    results = {name: [] for name in names}
    for round_index in range(rounds):
        for name in names:
            value = measure(name)
            results[name].append(value)
            print(f"  {label} round {round_index + 1}/{rounds} {name}: {value}", flush=True)
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--source", required=True, help="the folder that holds ui/ and lib/")
    parser.add_argument("--build", required=True, help="the bench build folder")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--idle-runs", type=int, default=3)
    parser.add_argument("--download-runs", type=int, default=3)
    parser.add_argument("--download-mib", type=int, default=1024)
    parser.add_argument("--out", required=True)
    parser.add_argument("--raw", required=True, help="folder for the raw results and the run log")
    args = parser.parse_args()
    args.client = os.path.join(args.build, "UlvoChat")
    args.floor = os.path.join(args.build, "bench", "ulvochat_floor")
    args.splash = os.path.join(args.build, "bench", "bench_splash")
    args.download = os.path.join(args.build, "bench", "bench_download")

    workdir = tempfile.mkdtemp(prefix="bench-", dir=args.build)
    server = BenchServer(workdir, args.download_mib * 1024 * 1024)
    port = server.start()
    names = ["client", "floor", "chromium"]
    results = {"runs": args.runs, "warmup": args.warmup, "idle_runs": args.idle_runs,
               "download_runs": args.download_runs, "download_mib": args.download_mib}
    try:
        runner = Runner(args, server, Programs(args, port, workdir), workdir)
        print(f"page server on 127.0.0.1:{port}; work folder {workdir}", flush=True)
        print("warm-up", flush=True)
        interleaved(names, args.warmup, runner.start_and_memory, "warm-up")
        print("start-up and memory", flush=True)
        results["start"] = interleaved(names, args.runs, runner.start_and_memory, "start")
        print("idle CPU", flush=True)
        results["idle"] = interleaved(names, args.idle_runs, runner.idle_cpu, "idle")
        print("splash frame", flush=True)
        results["splash"] = splash_frame_ms(args, workdir)
        print("download", flush=True)
        output = os.path.join(workdir, "download.out")

        def download(name):
            return (runner.download_client if name == "client" else runner.download_curl)(output)
        interleaved(["client", "curl"], args.warmup, download, "download warm-up")
        results["download"] = interleaved(["client", "curl"], args.download_runs, download, "download")
    finally:
        server.stop()
    results["machine"] = report.machine(args)
    table = report.render(results)
    print(table)
    with open(args.out, "w") as out:
        out.write(table)
    os.makedirs(args.raw, exist_ok=True)
    with open(os.path.join(args.raw, "results.json"), "w") as raw:
        json.dump(results, raw, indent=1)
    runner.log.close()
    shutil.copy(os.path.join(workdir, "runs.log"), os.path.join(args.raw, "runs.log"))
    shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
