// The viewer page's import worker: the import program, compiled once by the
// page, started here on a memory of its own; the files the page hands over
// written into one folder of its file system, the model among them read,
// and the model's byte form handed back, or nothing when it could not be
// read. The program's own lines ("velmor-view: FILE: ...") go to the page;
// whatever else is said may quote the file at any length and goes nowhere.
// A program that stops says why.
"use strict";

let files = null;

function importModel({ model, files: given }) {
  const FS = self.Module.FS;
  FS.mkdir("/model");
  for (const file of given) FS.writeFile(`/model/${file.name}`, new Uint8Array(file.bytes));
  FS.chdir("/model");
  const out = self.Module._malloc(8);
  const read = self.Module.ccall("velmor_import", "number", ["string", "number", "number"], [model, out, out + 4]);
  const [at, size] = self.Module.HEAPU32.subarray(out >> 2, (out >> 2) + 2);
  const answer = read === 1 ? self.Module.HEAPU8.slice(at, at + size) : null;
  self.postMessage({ answer }, answer === null ? [] : [answer.buffer]);
}

self.onmessage = ({ data }) => {
  if (data.wasm === undefined) {
    files = data;
    if (self.Module.ready) importModel(files);
    return;
  }
  self.Module = {
    // The memory the page allows, in place of the program's own most.
    wasmMemory: data.megabytes === null ? undefined
      : new WebAssembly.Memory({ initial: 16 * 16, maximum: data.megabytes * 16, shared: true }),
    instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(data.wasm, imports).then((instance) => receive(instance, data.wasm));
      return {};
    },
    print: () => {},
    printErr: (line) => {
      if (line.startsWith("velmor-view: ")) self.postMessage({ line });
    },
    onAbort: (what) => self.postMessage({ aborted: String(what) }),
    onRuntimeInitialized: () => {
      self.Module.ready = true;
      if (files !== null) importModel(files);
    },
  };
  importScripts("velmor-import.js");
};
