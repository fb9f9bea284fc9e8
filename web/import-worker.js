// The viewer page's import worker: the import program, compiled once by the
// page, started here on a memory of its own; the files the page hands over
// written into one folder of its file system, the model among them read,
// and the model's byte form handed back, which holds what the page tells of
// the file. What the importer says on its own may quote the file at any
// length and is no line of the viewer's: it goes nowhere. A program that
// stops says why.
"use strict";

let files = null;

function importModel({ model, files: given }) {
  const FS = self.Module.FS;
  FS.mkdir("/model");
  for (const file of given) FS.writeFile(`/model/${file.name}`, new Uint8Array(file.bytes));
  FS.chdir("/model");
  const sizeAt = self.Module._malloc(8);
  const at = self.Module.ccall("velmor_import", "number", ["string", "number"], [model, sizeAt]);
  const size = self.Module.HEAPU32[sizeAt >> 2];
  const answer = self.Module.HEAPU8.slice(at, at + size);
  self.postMessage({ answer }, [answer.buffer]);
}

self.onmessage = ({ data }) => {
  if (data.wasm === undefined) {
    files = data;
    if (self.Module.ready) importModel(files);
    return;
  }
  self.Module = {
    instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(data.wasm, imports).then((instance) => receive(instance, data.wasm));
      return {};
    },
    print: () => {},
    printErr: () => {},
    onAbort: (what) => self.postMessage({ aborted: String(what) }),
    onRuntimeInitialized: () => {
      self.Module.ready = true;
      if (files !== null) importModel(files);
    },
  };
  importScripts("velmor-import.js");
};
