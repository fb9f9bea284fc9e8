#!/usr/bin/env python3
"""Draws velmor's figures beside the GL peer's, on one thread and on several
cores, from what `compare.py --json FILE` saved: for the demo's scene the
milliseconds per frame against the image size, for the big-model run
(`--targets`) the triangles per second against the triangle count. Needs
matplotlib (Debian: python3-matplotlib, in Debian's own /usr/bin/python3)."""

import argparse
import json
import sys

import matplotlib

# compare.py is imported for its names alone: no byte code left in bench/.
sys.dont_write_bytecode = True

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (the back end comes first)

from compare import GL_SHADING, gl_mesh_name, mesh_name, ours_name, peer_name, size_name  # noqa: E402

PANELS = [("Gouraud, mode 3", 3, "lit"), ("Gouraud textured, mode 6", 6, "textured")]
# (label, program, our threads or None for the peer, line style)
LINES = [
	("velmor, 1 thread", "velmor", 1, "o-"),
	("llvmpipe, 1 thread", "llvmpipe, 1 thread", None, "s--"),
	("velmor, all cores", "velmor", 0, "o-"),
	("llvmpipe, all cores", "llvmpipe, all cores", None, "s--"),
]
COLOURS = {"velmor, 1 thread": "tab:blue", "velmor, all cores": "tab:cyan",
	"llvmpipe, 1 thread": "tab:red", "llvmpipe, all cores": "tab:orange"}


def series(data, program, threads, mode, shading):
	sizes = [tuple(s) for s in data["sizes"]]
	times = data["times"].get(program)
	if times is None:
		return None
	names = [ours_name(mode, threads, s) if threads is not None else peer_name(shading, s) for s in sizes]
	return [s[0] * s[1] / 1e6 for s in sizes], [times[n] for n in names]


def draw(data, path):
	sizes = [tuple(s) for s in data["sizes"]]
	figure, axes = plt.subplots(1, len(PANELS), figsize=(11, 4.6), sharey=True)
	for axis, (title, mode, shading) in zip(axes, PANELS):
		for label, program, threads, style in LINES:
			points = series(data, program, threads, mode, shading)
			if points:
				axis.plot(*points, style, label=label, color=COLOURS[label])
		axis.set_title(f"{title} against {GL_SHADING[shading]}")
		axis.set_xscale("log")
		axis.set_yscale("log")
		axis.set_xticks([s[0] * s[1] / 1e6 for s in sizes], [size_name(s) for s in sizes])
		axis.minorticks_off()
		axis.set_xlabel("image size")
		axis.grid(True, which="major", alpha=0.3)
	save(figure, axes, "ms per frame (least of the rounds)",
		"The demo's scene, 24 poses a cycle, the least time of interleaved rounds", data, path)


def save(figure, axes, unit, title, data, path):
	"""The charts' common end: the unit, the legend, the title with the machine's load."""
	axes[0].set_ylabel(unit)
	axes[0].legend()
	figure.suptitle(f"{title}\nbefore them: {data['load'][0]}; after: {data['load'][-1]}", fontsize=9)
	figure.tight_layout()
	figure.savefig(path, dpi=100)


def mesh_lines(cores):
	"""(label, setting, our threads or None for the peer, line style, colour)"""
	return [
		("velmor, 1 thread", "1 core", 1, "o-", "tab:blue"),
		("llvmpipe, 1 thread", "1 core", None, "s--", "tab:red"),
		(f"velmor, {cores} cores", f"{cores} cores", 0, "o-", "tab:cyan"),
		(f"llvmpipe, {cores} threads", f"{cores} cores", None, "s--", "tab:orange"),
	]


def draw_meshes(data, path):
	meshes = data["meshes"]
	counted = meshes["counted"]
	figure, axes = plt.subplots(1, len(meshes["sizes"]), figsize=(11, 4.6), sharey=True)
	for axis, size in zip(axes, [tuple(s) for s in meshes["sizes"]]):
		for label, setting, threads, style, colour in mesh_lines(meshes["cores"]):
			names = [mesh_name(n, 3, threads, size) if threads is not None else gl_mesh_name("lit", n, size)
				for n in meshes["triangles"]]
			rates = [drawn / data["times"][setting][name] / 1e3 for drawn, name in zip(counted, names)]
			axis.plot(counted, rates, style, label=label, color=colour)
		axis.set_title(f"{size_name(size)}, mode 3 against GL lit")
		axis.set_xscale("log")
		axis.set_yscale("log")
		axis.set_xlabel("triangles of the sphere")
		axis.grid(True, which="both", alpha=0.3)
	save(figure, axes, "M triangles per second (least time of the rounds)",
		f"The viewer's sphere, one frame a pose, the least time of interleaved rounds, pinned (CPUs {data['cpus']})",
		data, path)


def main():
	parser = argparse.ArgumentParser(description=__doc__)
	parser.add_argument("figures", help="the JSON file compare.py --json wrote")
	parser.add_argument("chart", help="the PNG to write")
	args = parser.parse_args()
	with open(args.figures) as f:
		data = json.load(f)
	(draw_meshes if "meshes" in data else draw)(data, args.chart)


if __name__ == "__main__":
	main()
