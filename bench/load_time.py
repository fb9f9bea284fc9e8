#!/usr/bin/env python3
"""Times velmor-view from its launch to its first frame of a model, in
interleaved rounds, and prints for each file the least and the median time,
with the load time, the frame time and the two processes' memory peaks the
viewer's --bench lines give. Without files it times the million-triangle
sphere as PLY and glTF, written by velmor-make-models into a folder of its
own. Given several viewers (builds to compare), each round runs each of them
on each file."""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "release")
LOADED = re.compile(r"loaded in ([0-9.]+) s; the reading process peaked at ([0-9]+) MB$")
FRAMED = re.compile(r"frames of [0-9]+x[0-9]+; ([0-9.]+) ms per frame; the viewer peaked at ([0-9]+) MB$")


def one_run(viewer, model, size, threads):
    """Seconds from the launch until the viewer says its first frame is
    drawn, and what its lines say."""
    command = [viewer, "--headless", "--bench", "--frames", "1", "--size", size, "--threads", str(threads), model]
    start = time.monotonic()
    run = {}
    with subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True) as process:
        for line in process.stderr:
            line = line.rstrip("\n")
            if match := LOADED.search(line):
                run["loaded"], run["reading MB"] = float(match[1]), int(match[2])
            elif match := FRAMED.search(line):
                run["to first frame"] = time.monotonic() - start
                run["frame ms"], run["viewer MB"] = float(match[1]), int(match[2])
    if process.returncode != 0 or "to first frame" not in run:
        sys.exit(f"load_time: {' '.join(command)} failed (status {process.returncode})")
    return run


def sphere_files(folder):
    maker = os.path.join(BUILD, "tools", "velmor-make-models")
    subprocess.run([maker, folder, "1000000"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return [os.path.join(folder, "sphere.ply"), os.path.join(folder, "sphere.gltf")]


def report(viewer, runs):
    print(viewer)
    print(f"{'file':<16} {'first frame, least':>18} {'median':>8} {'loaded':>8} {'frame':>9} {'reading':>8} {'viewer':>7}")
    for model, results in runs.items():
        firsts = [r["to first frame"] for r in results]
        best = min(results, key=lambda r: r["to first frame"])
        print(f"{os.path.basename(model):<16} {min(firsts):>16.3f} s {statistics.median(firsts):>6.3f} s "
              f"{best['loaded']:>6.3f} s {best['frame ms']:>6.1f} ms {best['reading MB']:>5} MB {best['viewer MB']:>4} MB")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("models", nargs="*", help="model files (default: the million-triangle sphere, PLY and glTF)")
    parser.add_argument("--viewer", action="append", help="a velmor-view to time, again for each other one "
                        "(default: the release build's)")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--size", default="512x512")
    parser.add_argument("--threads", type=int, default=0, help="render threads; 0: one per CPU allowed")
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="velmor-load-") as folder:
        models = arguments.models or sphere_files(folder)
        viewers = arguments.viewer or [os.path.join(BUILD, "viewer", "velmor-view")]
        runs = {viewer: {model: [] for model in models} for viewer in viewers}
        for _ in range(arguments.rounds):
            for model in models:
                for viewer in viewers:
                    runs[viewer][model].append(one_run(viewer, model, arguments.size, arguments.threads))
        print(f"velmor-view --headless --bench --frames 1 --size {arguments.size} --threads {arguments.threads}, "
              f"{arguments.rounds} interleaved rounds, load average {os.getloadavg()[0]:.1f}")
        for viewer in viewers:
            report(viewer, runs[viewer])


if __name__ == "__main__":
    main()
