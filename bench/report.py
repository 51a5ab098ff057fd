"""The benchmark's table: medians, ratios and goals, as Markdown."""

import datetime
import os
import platform
import statistics
import subprocess


def _first_line(argv):
    try:
        return subprocess.run(argv, capture_output=True, text=True, timeout=30).stdout.strip().splitlines()[0]
    except (OSError, IndexError, subprocess.SubprocessError):
        return "unknown"


def machine(args):
    model = "unknown"
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return {
        "date": datetime.datetime.now().strftime("%Y-%m-%d %H:%M"),
        "cores": os.cpu_count(),
        "cpu": model,
        "kernel": platform.release(),
        "qt": _first_line(["dpkg-query", "-W", "-f=${Version}", "qt6-webengine-dev"]),
        "chromium": _first_line(["chromium", "--version"]),
        "curl": _first_line(["curl", "--version"]),
    }


def _median(values):
    return statistics.median(values)


def _ratio(a, b):
    return f"{a / b:.2f}x" if b > 0 else "n/a"


def _verdict(ok):
    return "met" if ok else "**missed**"


def _comparison(results):
    start = {name: [v[0] for v in runs] for name, runs in results["start"].items()}
    pss = {name: [v[1] / 1024 for v in runs] for name, runs in results["start"].items()}
    idle = {name: [v[0] for v in runs] for name, runs in results["idle"].items()}
    settled = {name: [v[1] for v in runs] for name, runs in results["idle"].items()}
    rows = []

    def row(title, values, unit_format, goal, ok):
        c, f, p = (_median(values[n]) for n in ("client", "floor", "chromium"))
        rows.append(f"| {title} | {unit_format.format(c)} | {unit_format.format(f)} | "
                    f"{unit_format.format(p)} | {_ratio(c, f)} | {_ratio(c, p)} | {goal} | {ok(c, f, p)} |")

    runs, idle_runs = results["runs"], results["idle_runs"]
    row(f"start-up: process start to the page's load event, s (median of {runs})", start, "{:.3f}",
        "<= 1.10x floor and < Chromium", lambda c, f, p: _verdict(c <= 1.10 * f and c < p))
    row(f"memory: PSS of the process tree 5 s after the load, MiB (median of {runs})", pss, "{:.1f}",
        "<= 1.10x floor and < Chromium", lambda c, f, p: _verdict(c <= 1.10 * f and c < p))
    row(f"idle CPU: the 30 s after the load, % of one core (median of {idle_runs})", idle, "{:.2f}",
        "client < 0.5 %", lambda c, f, p: _verdict(c < 0.5))
    row(f"idle CPU: 30 s from 5 s after the load, % of one core (median of {idle_runs})", settled,
        "{:.2f}", "(settled, for information)", lambda c, f, p: "-")
    header = ("| measure | client | floor | Chromium | client/floor | client/Chromium | goal | |\n"
              "|---|---:|---:|---:|---:|---:|---|---|")
    return header + "\n" + "\n".join(rows)


def _runs_detail(results):
    lines = []
    for name in ("client", "floor", "chromium"):
        starts = ", ".join(f"{v[0]:.3f}" for v in results["start"][name])
        pss = ", ".join(f"{v[1] / 1024:.0f}" for v in results["start"][name])
        idle = ", ".join(f"{v[0]:.2f}/{v[1]:.2f}" for v in results["idle"][name])
        lines.append(f"| {name} | {starts} | {pss} | {idle} |")
    return ("| program | start-up, s | PSS, MiB | idle CPU % (after load / settled) |\n"
            "|---|---|---|---|\n" + "\n".join(lines))


def _splash(results):
    splash = results["splash"]
    rows = []
    for key, value in splash.items():
        function, tag = key.split(":", 1)
        goal, verdict = "", ""
        if key == "onNextFrame:hidden":
            goal, verdict = "< 0.3 ms", _verdict(value < 0.3)
        rows.append(f"| {function.split('::')[-1]}({tag}) | {value:.4f} | {goal} | {verdict} |")
    return ("| splash work (QBENCHMARK, walltime, median of 9 series) | ms per frame | goal | |\n|---|---:|---|---|\n"
            + "\n".join(rows))


def _download(results):
    client = [v / 1e6 for v in results["download"]["client"]]
    curl = [v / 1e6 for v in results["download"]["curl"]]
    c, k = _median(client), _median(curl)
    runs = results["download_runs"]
    return ("| download of a 1 GiB file from 127.0.0.1 | client | curl | client/curl | goal | |\n"
            "|---|---:|---:|---:|---|---|\n"
            f"| throughput, MB/s (median of {runs}) | {c:.0f} | {k:.0f} | {_ratio(c, k)} | >= 0.8x curl | "
            f"{_verdict(c >= 0.8 * k)} |\n"
            f"| runs, MB/s | {', '.join(f'{v:.0f}' for v in client)} | "
            f"{', '.join(f'{v:.0f}' for v in curl)} | | | |")


def render(results):
    m = results["machine"]
    return f"""# Benchmark results

{m['date']}, {m['cores']} cores ({m['cpu']}), Linux {m['kernel']}, Qt WebEngine {m['qt']},
{m['chromium']}, {m['curl'].split(' (')[0]}. Produced by `bench/run.sh`.

The client, the floor (bench/floor.cpp: one QWebEngineView on the same page) and Chromium in
app mode were started in turn (client, floor, Chromium, client, ...), each on a fresh profile,
under Xvfb with a tray host, after {results['warmup']} warm-up round(s). All three load the same page from a
server on 127.0.0.1 (reached through the engine's proxy flag under the service's host name);
the page posts its `load` event back to the server, whose clock ends the start-up time.
Memory is the PSS summed over the process tree (renderer, GPU and utility processes included).
Idle CPU is utime+stime (with reaped children) of the tree; the client runs with
`--background` for it, so its splash animation plays hidden the whole time; the floor and
Chromium show their page. Idle CPU was measured in fewer runs than start-up and memory, to
keep the run time sane. The download is timed from the save dialog's acceptance to the
download's end in a program that drives the real main window (bench/bench_download.cpp),
and for curl from its start to its exit; both write to the same disk, each output deleted
after its run.

{_comparison(results)}

Runs:

{_runs_detail(results)}

{_splash(results)}

{_download(results)}
"""
