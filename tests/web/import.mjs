// The importer as built for the browser, under node: every test model, in
// every format velmor-make-models writes, reads to the triangle count the
// native viewer reports, and a malformed STL gives the native viewer's reason
// for it instead of ending the program.
import { spawnSync, execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { scratch, check, report } from "./harness.mjs";

const models = ["cube", "ring", "square"];
const formats = [
  { name: "OBJ with its MTL", extension: "obj" },
  { name: "PLY", extension: "ply" },
  { name: "STL", extension: "stl" },
  { name: "glTF", extension: "gltf" },
  { name: "binary glTF", extension: "glb" },
  { name: "Collada", extension: "dae" },
];
// A new facet before the last one has its three vertices: the importer
// throws on it, which a build without exceptions turns into an abort.
const malformedStl = "solid broken\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nfacet normal 0 0 1\nendsolid broken\n";

// What the native viewer says of a file: "N triangles" or its reason.
function nativeReading(viewer, file) {
  const run = spawnSync(viewer, ["--headless", "--frames", "1", "--bench", file], { encoding: "utf8" });
  const counted = run.stderr.match(/: (\d+ triangles) in \d+ meshes/);
  if (counted) return counted[1];
  const refused = run.stderr.match(/cannot be read as a model: (.*)/);
  if (refused) return refused[1];
  throw new Error(`the native viewer said neither a count nor a reason for ${file}: ${run.stderr}`);
}

// The wasm program's line for each file, by file.
function wasmReadings(importCheck, files) {
  const run = spawnSync("node", ["--no-experimental-fetch", importCheck, ...files], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`the wasm importer ended with ${run.status ?? run.signal}: ${run.stderr}`);
  const readings = new Map();
  for (const line of run.stdout.split("\n").filter(Boolean)) {
    const at = line.indexOf(": ");
    readings.set(line.slice(0, at), line.slice(at + 2));
  }
  return readings;
}

export async function importTests({ makeModels, viewer, importCheck }) {
  if (!makeModels || !viewer || !importCheck)
    return report("skipped", "the importer in wasm", "no velmor-make-models, velmor-view or velmor-import-check given");
  const folder = fs.mkdtempSync(path.join(scratch, "models-"));
  execFileSync(makeModels, [folder], { stdio: "ignore" });
  const broken = path.join(folder, "broken.stl");
  fs.writeFileSync(broken, malformedStl);
  // The malformed file first: the files after it are read only if the
  // program goes on past the importer's throw.
  const files = [broken, ...formats.flatMap((format) => models.map((model) => path.join(folder, `${model}.${format.extension}`)))];
  let readings;
  try {
    readings = wasmReadings(importCheck, files);
  } catch (error) {
    return report("failed", "the importer in wasm reads the test models", error.message);
  }

  await check("a malformed STL in wasm gives the importer's reason, as natively, and the program goes on", async () => {
    const expected = nativeReading(viewer, broken);
    if (!/^STL: /.test(expected)) return `the native viewer's reason is "${expected}", not the importer's`;
    const said = readings.get(broken);
    return said === expected ? null : `wasm says "${said}", native "${expected}"`;
  });
  for (const format of formats)
    await check(`${format.name} in wasm: the native viewer's triangle count for ${models.join(", ")}`, async () => {
      const wrong = models.map((model) => path.join(folder, `${model}.${format.extension}`))
        .map((file) => ({ file, native: nativeReading(viewer, file), wasm: readings.get(file) }))
        .filter((reading) => reading.wasm !== reading.native || !/^[1-9]\d* triangles$/.test(reading.native));
      return wrong.map((reading) => `${path.basename(reading.file)}: wasm "${reading.wasm}", native "${reading.native}"`).join("; ");
    });
}
