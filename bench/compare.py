#!/usr/bin/env python3
"""Builds the benchmarks, times velmor's frames and the GL peer's (Mesa's
llvmpipe on one thread and on all cores, softpipe) in interleaved rounds,
counts the instructions of a frame of each under callgrind, and prints each
benchmark's least time over the rounds, the ratios and the counts."""

import argparse
import collections
import concurrent.futures
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

SIZES = [(200, 200), (640, 480), (1920, 1080), (3840, 2160)]
MODES = {0: "draws nothing", 1: "wireframe", 2: "flat", 3: "Gouraud", 4: "Phong", 5: "environment",
	6: "Gouraud textured", 7: "Phong textured", 8: "environment textured"}
# Our mode against the peer's shading; mode 0 and "none" draw no object.
PAIRS = [("Gouraud", 3, "lit"), ("textured", 6, "textured"), ("demo", 5, "lit"), ("nothing", 0, "none")]
GL_SHADING = {"lit": "GL lit", "textured": "GL lit+textured", "none": "GL no draw"}
QUICK_MODES = sorted({mode for _, mode, _ in PAIRS})
# Object 2 drawn in lines: the spans are object 1's alone.
LINE_MODES = {1}
# Read by Mesa when the driver loads, so each runs as a process of its own.
# LIBGL_ALWAYS_SOFTWARE keeps a machine with a GPU on the software drivers.
ONE_THREAD = {"GALLIUM_DRIVER": "llvmpipe", "LP_NUM_THREADS": "0"}
PEERS = {
	"llvmpipe, 1 thread": (ONE_THREAD, "llvmpipe"),
	"llvmpipe, all cores": ({"GALLIUM_DRIVER": "llvmpipe"}, "llvmpipe"),
	"softpipe": ({"GALLIUM_DRIVER": "softpipe"}, "softpipe"),
}
QUICK_PEERS = ["llvmpipe, 1 thread", "llvmpipe, all cores"]
# Our frames on one thread and on one per core, beside the peer's.
THREADED = {"llvmpipe, 1 thread": 1, "llvmpipe, all cores": 0, "softpipe": 1}
# valgrind runs at once; the counts do not depend on the machine's load.
COUNT_JOBS = 4


def build(build_dir, viewer):
	# The benchmarks need no tests, and the demo only for the viewer's.
	subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-DVELMOR_BUILD_BENCH=ON",
		"-DCMAKE_BUILD_TYPE=Release", f"-DVELMOR_BUILD_APP={'ON' if viewer else 'OFF'}", "-DVELMOR_BUILD_TESTS=OFF"],
		check=True, stdout=subprocess.DEVNULL)
	subprocess.run(["cmake", "--build", build_dir, "-j", str(min(os.cpu_count() or 2, 6))],
		check=True, stdout=subprocess.DEVNULL)


def size_name(size):
	return f"{size[0]}x{size[1]}"


def size_filter(size):
	return f"width:{size[0]}/height:{size[1]}"


def ours_name(mode, threads, size):
	if threads == 1:
		return f"renderScene/mode:{mode}/{size_filter(size)}"
	return f"renderSceneThreads/mode:{mode}/threads:{threads}/{size_filter(size)}"


def peer_name(shading, size):
	return f"glScene/{shading}/{size_filter(size)}"


def clear_name(size):
	return f"clearDoubleBuffer/{size_filter(size)}"


def peer_environment(settings):
	env = {k: v for k, v in os.environ.items() if k not in ("GALLIUM_DRIVER", "LP_NUM_THREADS")}
	env.update(settings, LIBGL_ALWAYS_SOFTWARE="1")
	return env


UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1000}


def frame_ms(run):
	"""A frame's time: the frame_time counter of a cycle, else one iteration's."""
	if "frame_time" in run:
		return run["frame_time"] * 1000
	return run["real_time"] * UNIT_MS[run["time_unit"]]


def run_benchmarks(command, pattern, min_time, env=None):
	"""Maps each benchmark's name to (ms per frame, drawn pixels per frame,
	triangles per frame) and gives the JSON context; stops at a benchmark
	that failed."""
	result = subprocess.run(command + [f"--benchmark_filter={pattern}", "--benchmark_format=json",
		f"--benchmark_min_time={min_time}"], env=env, check=True, stdout=subprocess.PIPE, text=True)
	report = json.loads(result.stdout)
	times = {}
	for run in report["benchmarks"]:
		if run.get("error_occurred"):
			sys.exit(f"{run['name']}: {run.get('error_message', 'failed')}")
		name = run["run_name"].removesuffix("/real_time")
		ms = frame_ms(run)
		times[name] = (ms, run.get("pixels/frame", 0), round(run.get("triangles/s", 0) * ms / 1000))
	return times, report["context"]


class Timer:
	"""One round is every size in turn, and at each size our frames, then
	each peer's, so that a change in the machine's load meets all alike."""

	def __init__(self, bench_dir, modes, peers, min_time):
		self.ours = [os.path.join(bench_dir, "velmor_bench")]
		self.peer = os.path.join(bench_dir, "velmor_gl_peer")
		self.modes = modes
		self.peers = peers if os.path.exists(self.peer) else []
		self.min_time = min_time
		self.renderers = {}

	def ours_pattern(self, size):
		modes = "|".join(str(m) for m in self.modes)
		threaded = "|".join(str(m) for _, m, _ in PAIRS)
		return (f"^(renderScene/mode:({modes})/{size_filter(size)}|clearDoubleBuffer/{size_filter(size)}"
			f"|renderSceneThreads/mode:({threaded})/threads:0/{size_filter(size)})/")

	def peer_times(self, label, size):
		settings, driver = PEERS[label]
		pattern = f"^glScene/[a-z]+/{size_filter(size)}/"
		times = {}
		for extra in ([], ["--no-draw"]):
			found, context = run_benchmarks([self.peer] + extra, pattern, self.min_time, peer_environment(settings))
			renderer = context.get("gl_renderer", "?")
			if driver not in renderer:
				sys.exit(f"peer {label}: expected the {driver} driver, GL reports {renderer}")
			self.renderers[label] = renderer
			times.update(found)
		return times

	def round(self):
		"""{"velmor": {name: (ms, pixels)}, peer label: {...}}"""
		times = {"velmor": {}, **{label: {} for label in self.peers}}
		for size in SIZES:
			times["velmor"].update(run_benchmarks(self.ours, self.ours_pattern(size), self.min_time)[0])
			for label in self.peers:
				times[label].update(self.peer_times(label, size))
		return times


# The big-model run: the viewer's sphere against the GL peer drawing the same
# mesh, and the demo's frames, pinned to one core and then to five.
MESH_TRIANGLES = [10000, 100000, 1000000]
MESH_SIZES = [(512, 512), (1920, 1080)]
PINNED_CORES = 5
# velmor-view's own run of the sphere (512 x 512, its size), a name for it.
VIEWER_TRIANGLES = 100000
VIEWER_FRAMES = 300
VIEWER_RUN = f"velmor-view --headless --bench --threads 0/triangles:{VIEWER_TRIANGLES}/mode:3"


def mesh_name(triangles, mode, threads, size):
	return f"viewerMeshFrame/triangles:{triangles}/mode:{mode}/threads:{threads}/{size_filter(size)}"


def gl_mesh_name(shading, triangles, size):
	return f"glMesh/{shading}/triangles:{triangles}/{size_filter(size)}"


def parse_cpus(text):
	"""'2-6' or '2,4,6' as a list of CPU numbers."""
	cpus = []
	for part in text.split(","):
		first, _, last = part.partition("-")
		cpus.extend(range(int(first), int(last or first) + 1))
	return cpus


class PinnedTimer:
	"""One round: on one core, our one-thread frames and llvmpipe's on its
	calling thread; then on PINNED_CORES cores, ours on every allowed CPU and
	llvmpipe with as many threads (LP_NUM_THREADS), its users' fastest path."""

	def __init__(self, build_dir, cpus, min_time, models):
		bench_dir = os.path.join(build_dir, "bench")
		self.programs = {name: os.path.join(bench_dir, name)
			for name in ("velmor_bench", "viewer_bench", "velmor_gl_peer", "velmor_gl_mesh")}
		self.programs["velmor-view"] = os.path.join(build_dir, "viewer", "velmor-view")
		self.programs["velmor-make-models"] = os.path.join(build_dir, "tools", "velmor-make-models")
		missing = [name for name, path in self.programs.items() if not os.path.exists(path)]
		if missing:
			sys.exit(f"not built: {', '.join(missing)} (the run needs the viewer, EGL and OpenGL)")
		# The file a user makes and opens, for the viewer's own run.
		subprocess.run([self.programs["velmor-make-models"], models, str(VIEWER_TRIANGLES)], check=True,
			stderr=subprocess.DEVNULL)
		self.viewer_model = os.path.join(models, "sphere.ply")
		if len(cpus) < PINNED_CORES:
			sys.exit(f"--cpus names {len(cpus)} CPUs, the run needs {PINNED_CORES}")
		self.one = str(cpus[0])
		self.five = ",".join(str(c) for c in cpus[:PINNED_CORES])
		self.min_time = min_time
		self.renderers = {}

	def run(self, program, cpus, pattern, gl_threads=None):
		env = None
		if gl_threads is not None:
			env = peer_environment({"GALLIUM_DRIVER": "llvmpipe", "LP_NUM_THREADS": str(gl_threads)})
		times, context = run_benchmarks(["taskset", "-c", cpus, self.programs[program]], pattern, self.min_time, env)
		if gl_threads is not None:
			renderer = context.get("gl_renderer", "?")
			if "llvmpipe" not in renderer:
				sys.exit(f"{program}: expected llvmpipe, GL reports {renderer}")
			self.renderers[program] = renderer
		return times

	def viewer_run(self):
		"""velmor-view --headless --bench on every allowed CPU, as a user runs it."""
		result = subprocess.run(["taskset", "-c", self.five, self.programs["velmor-view"], "--headless", "--bench",
			"--threads", "0", "--frames", str(VIEWER_FRAMES), "--mode", "3", self.viewer_model], check=True,
			stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
		frame = re.search(r"([0-9.]+) ms per frame", result.stderr)
		triangles = re.search(r"([0-9]+) triangles in", result.stderr)
		if frame is None or triangles is None:
			sys.exit(f"velmor-view did not report its frames: {result.stderr}")
		return {VIEWER_RUN: (float(frame.group(1)), 0, int(triangles.group(1)))}

	def round(self):
		"""{"1 core": {name: (ms, pixels, triangles)}, "5 cores": {...}}"""
		one = {}
		one.update(self.run("viewer_bench", self.one, r"^viewerMeshFrame/triangles:[0-9]+/mode:3/threads:1/"))
		one.update(self.run("velmor_gl_mesh", self.one, "^glMesh/lit/", gl_threads=0))
		one.update(self.run("velmor_bench", self.one, "^renderScene/mode:(3|6)/width:200/height:200/"))
		one.update(self.run("velmor_gl_peer", self.one, "^glScene/(lit|textured)/width:200/height:200/", gl_threads=0))
		five = {}
		five.update(self.run("viewer_bench", self.five, r"^viewerMeshFrame/triangles:[0-9]+/mode:(3|6)/threads:0/"))
		five.update(self.run("velmor_gl_mesh", self.five, "^glMesh/(lit|textured)/", gl_threads=PINNED_CORES))
		five.update(self.run("velmor_bench", self.five, "^renderSceneThreads/mode:(0|3)/threads:0/width:3840/height:2160/"))
		five.update(self.viewer_run())
		return {"1 core": one, f"{PINNED_CORES} cores": five}


Target = collections.namedtuple("Target", "case ours other label ratio must goal")


def speed_up(case, ours, other, label, must, goal):
	"""A target on how many times faster than the other our frame is."""
	return Target(case, ours, other, label, other / ours, must, goal)


def target_rows(times):
	one, five = times["1 core"], times[f"{PINNED_CORES} cores"]
	small, full, uhd = (512, 512), (1920, 1080), (3840, 2160)

	def least(results, name):
		return results[name][0]

	ours1 = least(one, mesh_name(1000000, 3, 1, small))
	ours5 = least(five, mesh_name(1000000, 3, 0, small))
	rows = [
		speed_up("1 M, 512 x 512, mode 3, one thread", ours1, least(one, gl_mesh_name("lit", 1000000, small)),
			"llvmpipe, 1 thread", ">= 2x", ">= 3x"),
		speed_up(f"the same, {PINNED_CORES} cores, over our one thread", ours5, ours1, "velmor, 1 thread", ">= 3.5x",
			">= 4.5x"),
		speed_up(f"the same, {PINNED_CORES} cores", ours5, least(five, gl_mesh_name("lit", 1000000, small)),
			f"llvmpipe, {PINNED_CORES} threads", ">= 2x", ">= 3x"),
	]
	for mode, shading in ((3, "lit"), (6, "textured")):
		rows.append(speed_up(f"1 M, 1920 x 1080, mode {mode}, {PINNED_CORES} cores",
			least(five, mesh_name(1000000, mode, 0, full)), least(five, gl_mesh_name(shading, 1000000, full)),
			f"llvmpipe, {PINNED_CORES} threads", ">= 2x", ">= 3x"))
	rows.append(Target(f"100 k, 512 x 512, mode 3, {PINNED_CORES} cores", least(five, mesh_name(100000, 3, 0, small)),
		None, "", None, "<= 3 ms", "<= 2 ms"))
	rows.append(Target("the same in velmor-view --headless --bench", least(five, VIEWER_RUN), None, "", None, "<= 3 ms",
		"<= 2 ms"))
	for name, mode, shading, must in (("Gouraud", 3, "lit", ">= 4x"), ("textured", 6, "textured", ">= 3x")):
		rows.append(speed_up(f"demo, 200 x 200, {name}, one thread", least(one, ours_name(mode, 1, (200, 200))),
			least(one, peer_name(shading, (200, 200))), "llvmpipe, 1 thread", must, ""))
	gouraud, nothing = least(five, ours_name(3, 0, uhd)), least(five, ours_name(0, 0, uhd))
	rows.append(Target(f"demo, 3840 x 2160, Gouraud, {PINNED_CORES} cores", gouraud, nothing,
		"velmor mode 0 (ours/other)", gouraud / nothing, "<= 1.2x", ""))
	return rows


def print_targets(times, renderers):
	print(f"the targets; GL_RENDERER {', '.join(sorted(set(renderers.values())))}; the ratio is the other over ours"
		" but where said")
	print(f"{'case':46}{'ours ms':>10}{'other ms':>10}  {'other':27}{'ratio':>7}  {'must':>9}{'goal':>9}")
	for row in target_rows(times):
		other = f"{row.other:10.3f}  {row.label:27}{row.ratio:7.2f}" if row.other is not None else f"{'':46}"
		print(f"{row.case:46}{row.ours:10.3f}{other}  {row.must:>9}{row.goal:>9}")


def print_meshes(times):
	print("\nthe sphere, mode 3 against GL lit: ms per frame and M triangles per second (the sphere of 10 k, 100 k and"
		f" 1 M has {', '.join(str(n) for n in sphere_triangles(times))} triangles)")
	columns = [("velmor, 1 thread", "1 core", 1, None), ("llvmpipe, 1 thread", "1 core", None, "lit"),
		(f"velmor, {PINNED_CORES} cores", f"{PINNED_CORES} cores", 0, None),
		(f"llvmpipe, {PINNED_CORES} threads", f"{PINNED_CORES} cores", None, "lit")]
	print(f"{'size':>10}{'triangles':>10}" + "".join(f" | {label:>24}" for label, *_ in columns))
	for size in MESH_SIZES:
		for triangles in MESH_TRIANGLES:
			row = f"{size_name(size):>10}{triangles:>10}"
			for _, setting, threads, shading in columns:
				name = mesh_name(triangles, 3, threads, size) if shading is None else gl_mesh_name(shading, triangles, size)
				ms, _, drawn = times[setting][name]
				row += f" | {ms:10.3f} ms {drawn / ms / 1e3:7.2f} M/s"
			print(row)


def sphere_triangles(times):
	"""The triangles of each sphere, as the benchmarks counted them."""
	return [times["1 core"][mesh_name(n, 3, 1, MESH_SIZES[0])][2] for n in MESH_TRIANGLES]


def time_targets(args):
	with tempfile.TemporaryDirectory() as models:
		timer = PinnedTimer(args.build_dir, parse_cpus(args.cpus), args.min_time, models)
		times, rounds, loads = time_rounds(timer, args.rounds or 5)
	print_targets(times, timer.renderers)
	print_meshes(times)
	if args.json:
		with open(args.json, "w") as f:
			json.dump({"meshes": {"triangles": MESH_TRIANGLES, "counted": sphere_triangles(times), "sizes": MESH_SIZES,
				"cores": PINNED_CORES},
				"cpus": args.cpus, "renderers": timer.renderers, "load": loads, "times": milliseconds(times),
				"rounds": [milliseconds(r) for r in rounds]}, f, indent=1)


def least_times(rounds):
	"""The least time of each benchmark over the rounds, and its pixels: the
	machine's other work only ever adds time, to ours and the peer's alike."""
	out = {}
	for program in rounds[0]:
		out[program] = {}
		for name, (_, *drawn) in rounds[0][program].items():
			out[program][name] = (min(r[program][name][0] for r in rounds), *drawn)
	return out


def spread_note(rounds):
	"""How far apart the rounds' times of one benchmark lie, over its median."""
	if len(rounds) < 2:
		return "one round, no spread"
	spreads = []
	for program, results in rounds[0].items():
		for name in results:
			ms = [r[program][name][0] for r in rounds]
			spreads.append((max(ms) - min(ms)) / statistics.median(ms))
	return (f"a benchmark's times spread over the rounds by {100 * statistics.median(spreads):.0f} % of their median"
		f" (the median benchmark), {100 * max(spreads):.0f} % at the most")


def callgrind_count(command, env):
	"""Instructions of the cycle's frames and what they drew, from one run."""
	with tempfile.TemporaryDirectory() as folder:
		out = os.path.join(folder, "callgrind.out")
		result = subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no",
			f"--callgrind-out-file={out}"] + command, env=env, check=True, stdout=subprocess.PIPE,
			stderr=subprocess.DEVNULL, text=True)
		with open(out) as f:
			totals = re.search(r"^totals: (\d+)", f.read(), re.MULTILINE)
	drawn = json.loads(result.stdout)
	return {"instructions": int(totals.group(1)) / drawn["frames"], "pixels": drawn["pixels"] / drawn["frames"],
		"spans": drawn["spans"] / drawn["frames"]}


def count_instructions(bench_dir, modes, sizes):
	"""{("velmor", mode, size) or ("GL", shading, size): per-frame counts}"""
	ours = os.path.join(bench_dir, "velmor_count")
	peer = os.path.join(bench_dir, "velmor_gl_count")
	jobs = {("velmor", m, s): ([ours, str(m), str(s[0]), str(s[1])], None) for s in sizes for m in modes}
	if os.path.exists(peer):
		env = peer_environment(ONE_THREAD)
		for s in sizes:
			for shading in GL_SHADING:
				jobs[("GL", shading, s)] = ([peer, shading, str(s[0]), str(s[1])], env)
	with concurrent.futures.ThreadPoolExecutor(COUNT_JOBS) as pool:
		futures = {key: pool.submit(callgrind_count, *job) for key, job in jobs.items()}
		return {key: future.result() for key, future in futures.items()}


def print_ours(ours, modes):
	print("velmor on one thread, ms per frame, and in times the frame's clearDoubleBuffer")
	print(f"{'':28}" + "".join(f"{size_name(s):>21}" for s in SIZES))
	clear = {s: ours[clear_name(s)][0] for s in SIZES}
	print(f"{'clearDoubleBuffer':28}" + "".join(f"{clear[s]:10.4f} ms{'':8}" for s in SIZES))
	for mode in modes:
		cells = [f"{ours[ours_name(mode, 1, s)][0]:10.4f} ms {ours[ours_name(mode, 1, s)][0] / clear[s]:6.1f}x"
			for s in SIZES]
		print(f"{f'mode {mode} {MODES[mode]}':28}" + "".join(cells))


def print_comparison(times, peers, renderers):
	print("\nvelmor against the GL peer, ms per frame; peer/ours above 1: velmor is faster")
	for label in peers:
		settings = " ".join(f"{k}={v}" for k, v in PEERS[label][0].items())
		threads = "one per core" if THREADED[label] == 0 else "one"
		print(f"  {label}: {settings}, GL_RENDERER {renderers[label]}; velmor's threads: {threads}")
	print(f"{'size':>10}  {'shading':37}" + "".join(f" | {label:>32}" for label in peers))
	print(f"{'':49}" + "".join(f" | {'velmor':>9}{'peer':>10}{'peer/ours':>13}" for _ in peers))
	for s in SIZES:
		for name, mode, shading in PAIRS:
			row = f"{size_name(s):>10}  {f'{name}: mode {mode} vs {GL_SHADING[shading]}':37}"
			for label in peers:
				ms = times["velmor"][ours_name(mode, THREADED[label], s)][0]
				peer_ms = times[label][peer_name(shading, s)][0]
				row += f" | {ms:9.3f}{peer_ms:10.3f}{peer_ms / ms:13.2f}"
			print(row)


def print_all_cores(ours):
	print("\nvelmor on all cores, a frame over one that draws nothing:")
	for s in SIZES:
		nothing = ours[ours_name(0, 0, s)][0]
		cells = ", ".join(f"mode {m} {ours[ours_name(m, 0, s)][0] / nothing:.2f}x" for _, m, _ in PAIRS if m != 0)
		print(f"  {size_name(s)}: {cells}")


def print_pixels(ours, peer):
	print("\ndrawn pixels per frame, velmor / GL, the same geometry on both:")
	for s in SIZES:
		print(f"  {size_name(s)}: {ours[ours_name(3, 1, s)][1]:.0f} / {peer[peer_name('lit', s)][1]:.0f}")


def print_counts(counts, modes, sizes):
	print("\ninstructions per frame (callgrind, one thread), per drawn pixel and per span; 'drawing': less a frame"
		" of that size that draws nothing")
	print(f"{'size':>10}  {'frame':32}{'per frame':>12}{'drawing':>10}{'per pixel':>11}{'per span':>10}"
		f"{'drawing/span':>14}{'pixels':>10}{'spans':>8}")
	for s in sizes:
		for program, nothing, kinds in (("velmor", 0, modes), ("GL", "none", GL_SHADING)):
			for kind in kinds:
				if (program, kind, s) in counts:
					print(f"{size_name(s):>10}  " + count_row(counts, program, kind, nothing, s))
	print("spans: the image rows of the front-facing triangles that the scanline routines are entered for,"
		" counted from the nodes' projected positions after each frame")


def count_row(counts, program, kind, nothing, size):
	c = counts[(program, kind, size)]
	drawing = c["instructions"] - counts[(program, nothing, size)]["instructions"]
	label = f"velmor mode {kind} {MODES[kind]}" if program == "velmor" else f"llvmpipe {GL_SHADING[kind]}"
	per_pixel = f"{c['instructions'] / c['pixels']:11.1f}" if c["pixels"] else f"{'':11}"
	spanned = c["spans"] and not (program == "velmor" and kind in LINE_MODES)
	per_span = f"{c['instructions'] / c['spans']:10.1f}{drawing / c['spans']:14.1f}" if spanned else f"{'':24}"
	return (f"{label:32}{c['instructions'] / 1e6:10.3f} M{drawing / 1e6:8.3f} M{per_pixel}{per_span}"
		f"{c['pixels']:10.0f}{c['spans']:8.0f}")


def load_note():
	load = os.getloadavg()
	return f"load average {load[0]:.1f} / {load[1]:.1f} / {load[2]:.1f} (1 / 5 / 15 min) on {os.cpu_count()} cores"


def milliseconds(times):
	return {program: {name: ms for name, (ms, *_) in results.items()} for program, results in times.items()}


def save_json(path, times, rounds, counts, peers, renderers, loads):
	data = {"sizes": SIZES, "peers": peers, "renderers": renderers, "load": loads, "times": milliseconds(times),
		"rounds": [milliseconds(r) for r in rounds],
		"counts": [{"program": k[0], "mode": k[1], "size": k[2], **v} for k, v in counts.items()]}
	with open(path, "w") as f:
		json.dump(data, f, indent=1)


def parse_arguments():
	parser = argparse.ArgumentParser(description=__doc__)
	parser.add_argument("--build-dir", default=os.path.join(ROOT, "build-bench"))
	parser.add_argument("--no-build", action="store_true", help="use the binaries already built")
	parser.add_argument("--quick", action="store_true",
		help=f"modes {', '.join(map(str, QUICK_MODES))}, llvmpipe alone, 3 rounds, counts at 200 x 200 alone")
	parser.add_argument("--rounds", type=int, help="interleaved rounds, the least time counts (default 5, quick 3)")
	parser.add_argument("--min-time", default="0.2", help="passed on as --benchmark_min_time (seconds)")
	parser.add_argument("--no-counts", action="store_true", help="times alone, no callgrind")
	parser.add_argument("--json", help="also write the figures to this file (for bench/chart.py)")
	parser.add_argument("--targets", action="store_true",
		help=f"the big-model run instead: the sphere against GL's same mesh, and the demo's frames, pinned to one"
		f" core and then {PINNED_CORES} (taskset; needs the viewer, so it builds with the platform layer)")
	parser.add_argument("--cpus", default="2-6", help=f"with --targets, the {PINNED_CORES} CPUs, the first also the one core")
	return parser.parse_args()


def time_rounds(timer, rounds):
	"""The least times over the rounds, every round's times, and the
	machine's load before and after."""
	loads = [load_note()]
	started = time.monotonic()
	timed = [timer.round() for _ in range(rounds)]
	loads.append(load_note())
	print(f"{rounds} interleaved rounds in {time.monotonic() - started:.0f} s; before: {loads[0]}; after: {loads[1]};"
		f" {spread_note(timed)}\n")
	return least_times(timed), timed, loads


def counts_if_possible(args, bench_dir, modes):
	"""The instruction counts, or {} with the reason printed."""
	if args.no_counts:
		return {}
	if not os.path.exists(os.path.join(bench_dir, "velmor_count")):
		print("\nvelmor_count was not built (valgrind/callgrind.h missing): no instruction counts")
		return {}
	if shutil.which("valgrind") is None:
		print("\nno valgrind on the PATH: no instruction counts")
		return {}
	count_sizes = SIZES[:1] if args.quick else SIZES
	counts = count_instructions(bench_dir, modes, count_sizes)
	print_counts(counts, modes, count_sizes)
	return counts


def main():
	args = parse_arguments()
	if not args.no_build:
		build(args.build_dir, args.targets)
	if args.targets:
		time_targets(args)
		return
	bench_dir = os.path.join(args.build_dir, "bench")
	modes = QUICK_MODES if args.quick else list(MODES)
	timer = Timer(bench_dir, modes, QUICK_PEERS if args.quick else list(PEERS), args.min_time)
	times, rounds, loads = time_rounds(timer, args.rounds or (3 if args.quick else 5))
	print_ours(times["velmor"], modes)
	print_all_cores(times["velmor"])
	if timer.peers:
		print_comparison(times, timer.peers, timer.renderers)
		print_pixels(times["velmor"], times[timer.peers[0]])
	else:
		print("\nvelmor_gl_peer was not built (EGL or OpenGL missing): no comparison")
	counts = counts_if_possible(args, bench_dir, modes)
	if args.json:
		save_json(args.json, times, rounds, counts, timer.peers, timer.renderers, loads)


if __name__ == "__main__":
	main()
