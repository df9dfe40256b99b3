#!/usr/bin/env python3
"""The soak's sampling and verdict, over a running demo.

Reads the demo's run file for its processes and naming service, samples
each program's memory, threads and open files, and every connection's
counters (rtctl cat), then stops the capture, lets the readers drain and
judges: no record lost or dropped on any connection, no process ended, no
memory growth beyond noise after the warm-up, no growth in threads or open
files. Exit status 0 when all hold, 1 otherwise.
"""

import argparse
import re
import subprocess
import sys
import time
from pathlib import Path

from connection_counters import counter_lines, parse_counters

PROGRAMS = ("capture", "composer", "viewer")
COMPONENTS = ("Octograb0", "SkyplanComposer0", "SkyplanImageViewer0")
# One record of eight 320 x 240 colour frames, as the demo's scene cameras
# give them: the largest thing any of the programs holds per cycle.
RECORD_BYTES = 8 * 320 * 240 * 3


def say(text):
    print(f"soak: {text}", flush=True)


def read_run_file(path):
    values = {}
    for line in Path(path).read_text().splitlines():
        if line.startswith("#") or "=" not in line:
            continue
        key, value = line.split("=", 1)
        values[key] = value
    return values


class Rtctl:
    def __init__(self, binary, naming_service):
        self.binary = binary
        self.naming_service = naming_service

    def run(self, *args):
        try:
            done = subprocess.run([self.binary, "--ns", self.naming_service, *args],
                                  capture_output=True, text=True, timeout=20)
        except subprocess.TimeoutExpired:
            return None
        return done.stdout if done.returncode == 0 else None


def connection_counters(rtctl):
    counters = {}
    for component in COMPONENTS:
        text = rtctl.run("cat", component)
        if text:
            for link, values in parse_counters(text).items():
                counters.setdefault(link, {}).update(values)
    return counters


def sample_process(pid):
    """(rss_kb, threads, open_files), or None when the process has ended."""
    try:
        status = Path(f"/proc/{pid}/status").read_text()
        fds = len(list(Path(f"/proc/{pid}/fd").iterdir()))
    except OSError:
        return None
    fields = dict(line.split(":", 1) for line in status.splitlines() if ":" in line)
    return int(fields["VmRSS"].split()[0]), int(fields["Threads"]), fds


def slope_per_second(points):
    """Least-squares slope of (t, value) points, or None for too few."""
    n = len(points)
    if n < 3:
        return None
    sx = sum(t for t, _ in points)
    sy = sum(v for _, v in points)
    sxx = sum(t * t for t, _ in points)
    sxy = sum(t * v for t, v in points)
    denominator = n * sxx - sx * sx
    if denominator <= 0:
        return None
    return (n * sxy - sx * sy) / denominator


def short_link(link):
    return re.sub(r":[^>]*", "", link)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--run-file", required=True)
    parser.add_argument("--rtctl", required=True)
    parser.add_argument("--minutes", type=int, required=True)
    parser.add_argument("--interval", type=int, default=10)
    parser.add_argument("--out", required=True)
    options = parser.parse_args()

    run = read_run_file(options.run_file)
    pids = {p: run.get(f"{p}_pid", "") for p in PROGRAMS}
    missing = [p for p in PROGRAMS if not pids[p]]
    if missing:
        print(f"soak: error: the run file names no {', '.join(missing)}", file=sys.stderr)
        return 1
    rtctl = Rtctl(options.rtctl, run["naming_service"])
    out = Path(options.out)
    duration = options.minutes * 60
    # The warm-up whose memory does not count: five minutes, or half of a run
    # shorter than ten.
    warmup = 300 if duration >= 600 else duration // 2
    say(f"pipeline streaming: capture pid {pids['capture']}, composer pid {pids['composer']}, "
        f"viewer pid {pids['viewer']}, naming service {run['naming_service']}; "
        f"{options.minutes} min, a sample every {options.interval} s")

    samples = {p: [] for p in PROGRAMS}  # (t, rss_kb, threads, fds)
    ended = []
    with open(out / "samples.csv", "w") as csv, open(out / "counters.txt", "w") as log:
        csv.write("t_s,process,rss_kb,threads,open_files\n")
        print(f"{'t (s)':>6} | {'capture MB/thr/fd':<22} | {'composer MB/thr/fd':<22} | "
              f"{'viewer MB/thr/fd':<22} | records written>received per connection", flush=True)
        start = time.monotonic()
        next_sample = start
        while True:
            t = int(time.monotonic() - start)
            row = f"{t:6d}"
            for p in PROGRAMS:
                sample = sample_process(pids[p])
                if sample is None:
                    if p not in ended:
                        ended.append(p)
                    row += f" | {'ENDED':<22}"
                    continue
                rss, threads, fds = sample
                samples[p].append((t, rss, threads, fds))
                csv.write(f"{t},{p},{rss},{threads},{fds}\n")
                row += f" | {f'{rss / 1024:.1f}/{threads}/{fds}':<22}"
            csv.flush()
            counters = connection_counters(rtctl)
            log.write(f"# t={t}\n" + counter_lines(counters))
            row += " | " + ", ".join(
                f"{short_link(link)} {v.get('written', 0)}>{v.get('received', 0)}"
                for link, v in sorted(counters.items()))
            # A line a minute on the console; every sample is in samples.csv.
            if t % 60 < options.interval or ended:
                print(row, flush=True)
            if ended or t >= duration:
                break
            next_sample += options.interval
            time.sleep(max(0.0, next_sample - time.monotonic()))

        # The capture stops writing; what is on its way arrives; then the
        # counts must agree.
        if not ended:
            if rtctl.run("call", "Octograb0:NM33CameraControlServ", "NM33CaptureTrigger",
                         "ReqNM33CaptureTrigger", "0") is None:
                print("soak: could not stop the capture; counting while it writes", file=sys.stderr)
            previous = None
            for _ in range(20):
                time.sleep(1)
                final = connection_counters(rtctl)
                if final == previous:
                    break
                previous = final
        else:
            final = connection_counters(rtctl)
        log.write("# final\n" + counter_lines(final))

    verdict = True
    print()
    say("records per connection (after the capture stopped and the readers drained)")
    print(f"  {'connection':<70} {'written':>10} {'sent':>10} {'dropped':>8} {'received':>10} {'lost':>6}")
    if not final:
        print("  (no connection counters could be read)")
        verdict = False
    for link, v in sorted(final.items()):
        written, sent = v.get("written", 0), v.get("sent", 0)
        dropped, received = v.get("dropped", 0), v.get("received", 0)
        lost = written - received
        print(f"  {link:<70} {written:>10} {sent:>10} {dropped:>8} {received:>10} {lost:>6}")
        if lost != 0 or dropped != 0 or received == 0:
            verdict = False

    print()
    say(f"memory after the first {warmup} s (least-squares slope), threads and open files "
        "(from then to the end)")
    print(f"  {'process':<9} {'RSS MB':>9} {'max MB':>9} {'slope MB/h':>12} {'rise in window':>14} "
          f"{'threads':>12} {'open files':>12}")
    noise_mb = 2 * RECORD_BYTES / 1048576
    for p in PROGRAMS:
        all_samples = samples[p]
        window = [s for s in all_samples if s[0] >= warmup]
        if not all_samples:
            print(f"  {p:<9} (no samples)")
            continue
        last = all_samples[-1]
        peak = max(s[1] for s in all_samples)
        slope = slope_per_second([(s[0], s[1]) for s in window])
        if slope is None or not window:
            print(f"  {p:<9} {last[1] / 1024:>9.1f} {peak / 1024:>9.1f} {'n/a':>12} {'n/a':>14}")
            print(f"  {p}: too few samples after the warm-up to judge its memory")
            continue
        per_hour = slope * 3600 / 1024
        rise = slope * (window[-1][0] - window[0][0]) / 1024
        threads = f"{window[0][2]}>{window[-1][2]}"
        fds = f"{window[0][3]}>{window[-1][3]}"
        print(f"  {p:<9} {last[1] / 1024:>9.1f} {peak / 1024:>9.1f} {per_hour:>12.2f} "
              f"{f'{rise:.2f} MB':>14} {threads:>12} {fds:>12}")
        if per_hour >= 1 and rise >= noise_mb:
            print(f"  {p}: memory grows ({per_hour:.2f} MB/h, {rise:.2f} MB over the window; "
                  f"noise bound {noise_mb:.1f} MB)")
            verdict = False
        # A thread or a file or two come and go (an ORB connection); more is a leak.
        if window[-1][2] > window[0][2] + 2 or window[-1][3] > window[0][3] + 2:
            print(f"  {p}: threads or open files grow after the warm-up ({threads}, {fds})")
            verdict = False

    if ended:
        print(f"  process(es) ended during the run: {' '.join(ended)}")
        verdict = False
    print()
    say(f"verdict: {'OK' if verdict else 'FAIL'} ({options.minutes} min; samples in "
        f"{out / 'samples.csv'}, counters in {out / 'counters.txt'})")
    return 0 if verdict else 1


if __name__ == "__main__":
    sys.exit(main())
