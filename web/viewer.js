// The viewer's page: the files a user picks or drops are read by the import
// program in a worker of their own, which is ended when the reading takes
// longer than the time allowed or fails; the model it read is drawn by the
// viewer's program, whose frames the page shows and to which it hands the
// mouse, the fingers, the keys and its buttons.
"use strict";

const program = { script: "velmor-viewer.js" };
const importer = { script: "import-worker.js", wasm: "velmor-import.wasm" };
// What the query takes: the viewer's own options, and how long a reading may take.
const queryOptions = { frames: "--frames", size: "--size", mode: "--mode", up: "--up", background: "--background",
  memory: "--memory", "import-seconds": "--import-seconds" };
const largestSide = 1024;
// A page's user waits less than a command line's: the native viewer allows 60 s.
const defaultImportSeconds = 20;
// The files beside a model that are not models themselves.
const companionKinds = /\.(mtl|bin|png|jpe?g|bmp|tga|gif|dds|tiff?|ktx2?|webp)$/i;

const viewer = {
  presented: 0,
  frame: null,        // { number, last, file } of the frame shown
  shownFile: null,
  messages: [],
  firstFrameMs: null, // from the drop or the choice to the model's first frame
};
window.velmorViewer = viewer;

const element = (id) => document.getElementById(id);

function sayProblem(text) {
  element("problem").textContent = text;
  element("problem").hidden = false;
  element("progress").textContent = "";
}

function progress(text) {
  element("progress").textContent = text;
}

// A line of the programs' own, as the native viewer writes it on standard error.
function say(line) {
  viewer.messages.push(line);
  element("messages").textContent += line + "\n";
}

function clearMessages() {
  viewer.messages = [];
  element("messages").textContent = "";
}

function whatIsMissing() {
  if (typeof WebAssembly !== "object") return "This browser cannot run WebAssembly, so the viewer cannot run here.";
  if (!window.crossOriginIsolated || typeof SharedArrayBuffer === "undefined")
    return "The page has no shared memory (it needs a secure origin and the cross-origin isolation headers), " +
      "so the viewer cannot start. Serve it with scripts/web and open the address it prints.";
  return null;
}

// The viewer's command line from the query, or what is wrong with the query.
function commandLine(query) {
  const unknown = [...query.keys()].find((key) => !(key in queryOptions));
  if (unknown !== undefined)
    return { problem: `The page has no option "${unknown}": it takes ${Object.keys(queryOptions).join(", ")}.` };
  const size = query.get("size");
  const sides = size === null ? [512, 512] : (size.match(/^(\d+)x(\d+)$/) || []).slice(1).map(Number);
  if (sides.some((side) => side > largestSide))
    return { problem: `The page draws at most ${largestSide}x${largestSide}, not ${size}.` };
  const args = [];
  // A query's "+" is a space: ?up=+Z means the axis +Z.
  for (const [key, option] of Object.entries(queryOptions))
    if (query.has(key)) args.push(option, key === "up" ? query.get(key).replace(/^ /, "+") : query.get(key));
  // The models come from the page; the viewer's options want one named.
  args.push("page");
  return { args };
}

// How long a reading may take and the most memory it may have, in MB
// (null: the import program's own most); the viewer's program refuses
// values it does not take.
function importLimits(query) {
  const seconds = Number(query.get("import-seconds"));
  const megabytes = Number(query.get("memory"));
  return { seconds: Number.isInteger(seconds) && seconds >= 1 ? seconds : defaultImportSeconds,
    megabytes: Number.isInteger(megabytes) && megabytes >= 16 ? megabytes : null };
}

// The canvas as large as the window allows, up to largestSide, by whole
// pixels of the page, each frame pixel a square.
function fitCanvas() {
  const canvas = element("view");
  const border = 2;
  const room = Math.min(largestSide, document.body.clientWidth - border, Math.max(200, window.innerHeight - 40));
  const scale = room / Math.max(canvas.width, canvas.height);
  canvas.style.width = `${Math.floor(canvas.width * scale)}px`;
  canvas.style.height = `${Math.floor(canvas.height * scale)}px`;
}

function show(rgba, width, height, number, last) {
  const canvas = element("view");
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    fitCanvas();
  }
  canvas.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer), width, height), 0, 0);
  viewer.presented++;
  viewer.frame = { number, last, file: viewer.shownFile };
  if (number === 1 && viewer.droppedAt !== undefined) {
    viewer.firstFrameMs = performance.now() - viewer.droppedAt;
    progress(`${viewer.shownFile}: first frame ${Math.round(viewer.firstFrameMs)} ms after the files were given`);
  }
}

function refresh() {
  Module._velmor_view_present();
  requestAnimationFrame(refresh);
}

// The input kinds of the viewer's program (viewer/web/PageLink.h).
const input = { mode: 1, press: 2, move: 3, release: 4, wheel: 5, key: 6 };

function handOn(kind, value = 0, x = 0, y = 0) {
  if (viewer.running) Module._velmor_view_input(kind, value, x, y);
}

// A point of the page as a pixel of the frame.
function framePoint(clientX, clientY) {
  const canvas = element("view");
  const box = canvas.getBoundingClientRect();
  return [Math.floor((clientX - box.left) * canvas.width / box.width), Math.floor((clientY - box.top) * canvas.height / box.height)];
}

// Two fingers apart by this factor more or less are a step of the wheel.
const pinchStep = 1.1;
const touch = { distance: null };

function fingersApart(touches) {
  return Math.hypot(touches[0].clientX - touches[1].clientX, touches[0].clientY - touches[1].clientY);
}

function onTouch(event) {
  event.preventDefault();
  const touches = event.touches;
  if (touches.length === 2) {
    if (touch.distance === null) {
      handOn(input.release);
      touch.distance = fingersApart(touches);
      return;
    }
    const ratio = fingersApart(touches) / touch.distance;
    if (ratio >= pinchStep || ratio <= 1 / pinchStep) {
      // Fingers moving apart bring the model closer.
      handOn(input.wheel, ratio > 1 ? -1 : 1);
      touch.distance = fingersApart(touches);
    }
    return;
  }
  touch.distance = null;
  if (touches.length === 0) return handOn(input.release);
  const [x, y] = framePoint(touches[0].clientX, touches[0].clientY);
  handOn(event.type === "touchstart" ? input.press : input.move, 1, x, y);
}

const modeKey = (event) => /^F[1-8]$/.test(event.key) ? Number(event.key.slice(1)) : null;
const viewKeys = [" ", "r", "R", "u", "U"];

function onKey(event) {
  if (event.target instanceof HTMLButtonElement || event.target instanceof HTMLInputElement) return;
  const mode = modeKey(event);
  if (mode !== null) handOn(input.mode, mode);
  else if (viewKeys.includes(event.key) && !event.ctrlKey && !event.altKey && !event.metaKey) handOn(input.key, event.key.charCodeAt(0));
  else return;
  event.preventDefault();
}

const modeNames = ["wireframe", "flat", "Gouraud", "Phong", "environment-mapped", "Gouraud-textured",
  "Phong-textured", "environment-textured"];

function modeButtons() {
  for (const [index, name] of modeNames.entries()) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = `${name} (F${index + 1})`;
    button.addEventListener("click", () => handOn(input.mode, index + 1));
    element("modes").appendChild(button);
  }
}

function listen() {
  const canvas = element("view");
  canvas.addEventListener("mousedown", (event) => {
    if (event.button !== 0) return;
    canvas.focus();
    handOn(input.press, 0, ...framePoint(event.clientX, event.clientY));
    event.preventDefault();
  });
  window.addEventListener("mousemove", (event) => handOn(input.move, event.buttons & 1, ...framePoint(event.clientX, event.clientY)));
  window.addEventListener("mouseup", () => handOn(input.release));
  canvas.addEventListener("wheel", (event) => {
    event.preventDefault();
    if (event.deltaY !== 0) handOn(input.wheel, Math.sign(event.deltaY));
  }, { passive: false });
  for (const type of ["touchstart", "touchmove", "touchend", "touchcancel"]) canvas.addEventListener(type, onTouch, { passive: false });
  document.addEventListener("keydown", onKey);
  for (const button of document.querySelectorAll("[data-key]"))
    button.addEventListener("click", () => handOn(input.key, button.dataset.key.charCodeAt(0)));
  window.addEventListener("resize", fitCanvas);
}

// The import program in a worker of its own: compiled once, a worker
// started for each file, the next one ready before it is needed.
class Importer {
  constructor(wasm, { seconds, megabytes }) {
    this.wasm = wasm;
    this.seconds = seconds;
    this.megabytes = megabytes;
    this.spare = this.start();
  }

  start() {
    const worker = new Worker(importer.script);
    worker.postMessage({ wasm: this.wasm, megabytes: this.megabytes });
    return worker;
  }

  // The model's byte form, or null when the file could not be read; what
  // the import says meanwhile goes to the page.
  read(model, files) {
    const worker = this.spare;
    this.spare = this.start();
    return new Promise((resolve) => {
      const finish = (answer) => {
        clearTimeout(timer);
        worker.terminate();
        resolve(answer);
      };
      const timer = setTimeout(() => {
        say(`velmor-view: ${model}: reading it did not end within ${this.seconds} s; given up`);
        finish(null);
      }, this.seconds * 1000);
      worker.onmessage = ({ data }) => {
        if (data.line !== undefined) say(data.line);
        else if (data.answer !== undefined) finish(data.answer);
        else if (data.aborted !== undefined) {
          say(`velmor-view: ${model}: the importer crashed on it (${data.aborted})`);
          finish(null);
        }
      };
      worker.onerror = (event) => {
        event.preventDefault();
        say(`velmor-view: ${model}: the importer crashed on it (${event.message})`);
        finish(null);
      };
      worker.postMessage({ model, files }, files.map((file) => file.bytes));
    });
  }
}

let importing = Promise.resolve();

// The model among the files: the first that is no companion file.
function modelAmong(files) {
  return [...files].find((file) => !companionKinds.test(file.name)) || null;
}

async function readFiles(files) {
  const total = files.reduce((sum, file) => sum + file.size, 0);
  let done = 0;
  const read = [];
  for (const file of files) {
    progress(`Reading ${file.name} (${Math.round(done / 1024)} KB of ${Math.round(total / 1024)} KB)`);
    read.push({ name: file.name, bytes: await file.arrayBuffer() });
    done += file.size;
  }
  return read;
}

// The companion files, where the viewer's program looks for the textures:
// the same folder as the import's, with nothing else in it.
function writeCompanions(companions) {
  for (const name of Module.FS.readdir("/model")) if (name !== "." && name !== "..") Module.FS.unlink(`/model/${name}`);
  for (const file of companions) Module.FS.writeFile(`/model/${file.name}`, new Uint8Array(file.bytes));
}

function handModel(model, bytes) {
  const at = Module._malloc(bytes.length);
  if (at === 0) return say(`velmor-view: ${model}: reading it needs more memory than this run may use`);
  Module.HEAPU8.set(bytes, at);
  viewer.shownFile = model;
  Module.ccall("velmor_view_model", null, ["string", "number", "number"], [model, at, bytes.length]);
}

async function open(files) {
  const model = modelAmong(files);
  if (model === null) return say(`velmor-view: no model among ${files.map((file) => file.name).join(", ")}`);
  viewer.droppedAt = performance.now();
  clearMessages();
  const read = await readFiles(files);
  // The import worker takes the files' bytes; the textures are read here too.
  const companions = read.filter((file) => file.name !== model.name).map((file) => ({ name: file.name, bytes: file.bytes.slice(0) }));
  progress(`Importing ${model.name}`);
  const answer = await viewer.importer.read(model.name, read);
  if (answer === null) return progress(`${model.name} could not be shown; the model before stays`);
  writeCompanions(companions);
  progress(`Drawing ${model.name}`);
  handModel(model.name, answer);
}

// A file's name as a browser gives it is a name within a folder; one that
// would lead out of the folder is left out all the same.
const plainName = (file) => !/[/\\]/.test(file.name) && file.name !== "." && file.name !== "..";

// One set of files after the other, in the order given.
function given(fileList) {
  const files = [...fileList].filter(plainName);
  importing = importing.then(() => open(files)).catch((error) => say(`velmor-view: ${error.message}`));
}

function takeFiles() {
  element("files").addEventListener("change", (event) => {
    given(event.target.files);
    // The same files chosen again are read again.
    event.target.value = "";
  });
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    document.body.classList.add("dragging");
  });
  document.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    document.body.classList.remove("dragging");
    if (event.dataTransfer.files.length > 0) given(event.dataTransfer.files);
  });
}

async function fetched(name) {
  const response = await fetch(name);
  if (!response.ok) throw new Error(`the viewer's ${name} could not be loaded: the server answered ${response.status}`);
  return response;
}

async function start() {
  const query = new URLSearchParams(location.search);
  const problem = whatIsMissing();
  const { args, problem: queryProblem } = commandLine(query);
  if (problem || queryProblem) return sayProblem(problem || queryProblem);
  modeButtons();
  fitCanvas();
  const compiling = fetched(importer.wasm).then((response) => WebAssembly.compileStreaming(response));
  const errors = [];
  window.Module = {
    arguments: args,
    print: (line) => console.log(line),
    // The viewer's own lines; its usage text, after a refused option, is not for a page.
    printErr: (line) => {
      console.error(line);
      if (!line.startsWith("velmor-view: ")) return;
      errors.push(line);
      if (viewer.running) say(line);
    },
    preRun: [() => {
      Module.FS.symlink("/velmor/velmor-view", "/proc/self/exe");
      Module.FS.mkdir("/model");
      Module.FS.chdir("/model");
    }],
    onRuntimeInitialized: () => {
      viewer.running = true;
      listen();
      requestAnimationFrame(refresh);
    },
    onAbort: (what) => sayProblem(`The viewer stopped: ${what}`),
    // main() returns only when the query's options are refused.
    onExit: (status) => {
      viewer.running = false;
      sayProblem(`The viewer could not start with this query: ${errors.join(" ") || `status ${status}`}`);
    },
    velmorViewer: { show },
  };
  const tag = document.createElement("script");
  tag.src = program.script;
  tag.onerror = () => sayProblem(`The viewer's ${program.script} could not be run.`);
  document.body.appendChild(tag);
  viewer.importer = new Importer(await compiling, importLimits(query));
  takeFiles();
  progress("Drop a model on the page, or choose its files");
}

start().catch((error) => sayProblem(`The viewer could not be loaded: ${error.message}`));
