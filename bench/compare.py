#!/usr/bin/env python3
"""Builds the benchmarks, runs velmor's frame benchmarks and the Mesa peer in
three driver configurations, and prints velmor's frame times and the
comparison with the peer."""

import argparse
import json
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

SIZES = [(200, 200), (640, 480), (1920, 1080)]
MODES = {1: "wireframe", 2: "flat", 3: "Gouraud", 4: "Phong", 5: "environment",
	6: "Gouraud textured", 7: "Phong textured", 8: "environment textured"}
# Our mode against the peer's shading.
PAIRS = [("Gouraud", 3, "lit"), ("textured", 6, "textured"), ("demo", 5, "lit")]
GL_SHADING = {"lit": "GL lit", "textured": "GL lit+textured"}
# Read by Mesa when the driver loads, so each runs as a process of its own.
# LIBGL_ALWAYS_SOFTWARE keeps a machine with a GPU on the software drivers.
PEERS = [
	("llvmpipe, 1 thread", {"GALLIUM_DRIVER": "llvmpipe", "LP_NUM_THREADS": "0"}, "llvmpipe"),
	("llvmpipe, default threads", {"GALLIUM_DRIVER": "llvmpipe"}, "llvmpipe"),
	("softpipe", {"GALLIUM_DRIVER": "softpipe"}, "softpipe"),
]


def build(build_dir):
	# The benchmarks need neither the demo nor the tests.
	subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-DVELMOR_BUILD_BENCH=ON",
		"-DCMAKE_BUILD_TYPE=Release", "-DVELMOR_BUILD_APP=OFF", "-DVELMOR_BUILD_TESTS=OFF"],
		check=True, stdout=subprocess.DEVNULL)
	subprocess.run(["cmake", "--build", build_dir, "-j", str(os.cpu_count() or 2)],
		check=True, stdout=subprocess.DEVNULL)


def run_json(command, env=None):
	result = subprocess.run(command, env=env, check=True, stdout=subprocess.PIPE, text=True)
	return json.loads(result.stdout)


def frame_results(report):
	"""Maps (benchmark, shading, mode, width, height) to (ms per frame, pixels
	per frame), the median of the repetitions; stops at a benchmark that failed."""
	results = {}
	for run in report["benchmarks"]:
		if run.get("error_occurred"):
			sys.exit(f"{run['name']}: {run.get('error_message', 'failed')}")
		if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
			continue
		family, *parts = run["run_name"].split("/")
		values = dict(p.split(":") for p in parts if ":" in p)
		shading = next((p for p in parts if ":" not in p and p != "real_time"), "")
		key = (family, shading, int(values.get("mode", 0)), int(values["width"]), int(values["height"]))
		results[key] = (run["frame_time"] * 1000, run["pixels/frame"])
	return results


def ours_key(benchmark, mode, size):
	return (benchmark, "", mode, *size)


def peer_key(shading, size):
	return ("glScene", shading, 0, *size)


def size_name(size):
	return f"{size[0]}x{size[1]}"


def print_ours(ours):
	print("velmor, ms per frame, and in times the frame's clearDoubleBuffer")
	print(f"{'':28}" + "".join(f"{size_name(s):>21}" for s in SIZES))
	clear = {s: ours[ours_key("clearDoubleBuffer", 0, s)][0] for s in SIZES}
	print(f"{'clearDoubleBuffer':28}" + "".join(f"{clear[s]:10.4f} ms{'':8}" for s in SIZES))
	for mode, name in MODES.items():
		cells = []
		for s in SIZES:
			ms = ours[ours_key("renderScene", mode, s)][0]
			cells.append(f"{ms:10.4f} ms {ms / clear[s]:6.1f}x")
		print(f"{f'mode {mode} {name}':28}" + "".join(cells))


def print_comparison(ours, peers):
	print("\nvelmor against Mesa's OpenGL, ms per frame; peer/ours above 1: velmor is faster")
	for (label, renderer, _), (_, settings, _) in zip(peers, PEERS):
		variables = " ".join(f"{k}={v}" for k, v in settings.items())
		print(f"  {label}: {variables}, GL_RENDERER {renderer}")
	print(f"{'size':>10}  {'shading':36}{'velmor':>8}" + "".join(f" | {label:>25}" for label, _, _ in peers))
	print(f"{'':48}{'ms':>8}" + "".join(f" | {'ms':>13}{'peer/ours':>12}" for _ in peers))
	for s in SIZES:
		for name, mode, shading in PAIRS:
			ms = ours[ours_key("renderScene", mode, s)][0]
			row = f"{size_name(s):>10}  {f'{name}: mode {mode} vs {GL_SHADING[shading]}':36}{ms:8.3f}"
			for _, _, results in peers:
				peer_ms = results[peer_key(shading, s)][0]
				row += f" | {peer_ms:13.3f}{peer_ms / ms:12.2f}"
			print(row)
	print("\ndrawn pixels per frame, velmor / GL, the same geometry on both:")
	for s in SIZES:
		gl_pixels = peers[0][2][peer_key("lit", s)][1]
		print(f"  {size_name(s)}: {ours[ours_key('renderScene', 3, s)][1]:.0f} / {gl_pixels:.0f}")


def run_peer(peer, label, settings, driver, extra):
	env = {k: v for k, v in os.environ.items() if k not in ("GALLIUM_DRIVER", "LP_NUM_THREADS")}
	env.update(settings, LIBGL_ALWAYS_SOFTWARE="1")
	report = run_json([peer, "--benchmark_format=json"] + extra, env)
	renderer = report["context"].get("gl_renderer", "?")
	if driver not in renderer:
		sys.exit(f"peer {label}: expected the {driver} driver, GL reports {renderer}")
	return label, renderer, frame_results(report)


def main():
	parser = argparse.ArgumentParser(description=__doc__)
	parser.add_argument("--build-dir", default=os.path.join(ROOT, "build-bench"))
	parser.add_argument("--no-build", action="store_true", help="use the binaries already built")
	parser.add_argument("--min-time", help="passed on as --benchmark_min_time (seconds)")
	parser.add_argument("--repetitions", type=int, default=3, help="runs of each benchmark, the median counts")
	args = parser.parse_args()

	if not args.no_build:
		build(args.build_dir)
	extra = [f"--benchmark_repetitions={args.repetitions}", "--benchmark_report_aggregates_only=true"]
	if args.min_time:
		extra.append(f"--benchmark_min_time={args.min_time}")
	bench_dir = os.path.join(args.build_dir, "bench")
	ours = frame_results(run_json([os.path.join(bench_dir, "velmor_bench"),
		"--benchmark_filter=^(renderScene|clearDoubleBuffer)/", "--benchmark_format=json"] + extra))
	print_ours(ours)

	peer = os.path.join(bench_dir, "velmor_gl_peer")
	if not os.path.exists(peer):
		print("\nvelmor_gl_peer was not built (EGL or OpenGL missing): no comparison")
		return
	peers = [run_peer(peer, label, settings, driver, extra) for label, settings, driver in PEERS]
	print_comparison(ours, peers)


if __name__ == "__main__":
	main()
