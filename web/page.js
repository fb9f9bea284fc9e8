// The page around the demo: it checks that the browser can run it, passes
// the query's options on as the program's arguments, shows the frames the
// program's canvas screen hands over, and hands the user's input back.
"use strict";

// The input kinds of the canvas screen (CanvasOutput.h).
const input = { functionKey: 1, scrollLock: 2, aboutKeys: 3, click: 4, close: 5, answer: 6 };
const canvasSide = 200;

const page = {
  // Milliseconds from the start of the page's loading to its first frame.
  firstFrameMs: null,
  presented: 0,
  frameHash: null,
  closed: false,
  lines: [],
};
window.velmor = page;

function log(line) {
  page.lines.push(line);
  document.getElementById("log").textContent += line + "\n";
}

function sayProblem(text) {
  const problem = document.getElementById("problem");
  problem.textContent = text;
  problem.hidden = false;
  page.problem = text;
}

// What keeps the demo from running here, in plain words, or null.
function missingFeature() {
  if (typeof WebAssembly !== "object")
    return "This browser cannot run WebAssembly, so the demo cannot run here.";
  try {
    new WebAssembly.Memory({ initial: 1, maximum: 1, shared: true });
  } catch (error) {
    return "This browser cannot run WebAssembly threads, which the demo needs.";
  }
  if (!window.crossOriginIsolated || typeof SharedArrayBuffer === "undefined")
    return "The page was served without the cross-origin isolation headers " +
      "(Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy: require-corp), " +
      "so the browser gives it no shared memory and the demo cannot start. Serve it with scripts/web.";
  return null;
}

// The program's command line from the query: ?frames=N, ?mode=M, ?bench.
function argumentsFromQuery(query) {
  const args = [];
  if (query.has("frames")) args.push("--frames", query.get("frames"));
  if (query.has("mode")) args.push("--mode", query.get("mode"));
  if (query.has("bench")) args.push("--bench");
  return args;
}

// FNV-1a over the red, green and blue bytes of each pixel, row after row.
function frameHash(rgba) {
  let hash = 0x811c9dc5;
  for (let i = 0; i < rgba.length; i++) {
    if (i % 4 === 3) continue;
    hash = Math.imul(hash ^ rgba[i], 0x01000193) >>> 0;
  }
  return hash.toString(16).padStart(8, "0");
}

const pending = [];

function handOn(kind, value = 0, x = 0, y = 0) {
  pending.push([kind, value, x, y]);
}

function flushInput() {
  while (pending.length > 0 && Module._velmor_canvas_input(...pending[0]) === 1)
    pending.shift();
}

function animate() {
  flushInput();
  Module._velmor_canvas_present();
  requestAnimationFrame(animate);
}

function show(rgba, width, height) {
  const canvas = document.getElementById("screen");
  canvas.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer), width, height), 0, 0);
  page.frameHash = frameHash(rgba);
  page.presented++;
  if (page.firstFrameMs === null) {
    page.firstFrameMs = performance.now();
    console.log("first frame " + page.firstFrameMs.toFixed(1) + " ms after the page began to load");
  }
}

function ask(title, text, buttons) {
  const dialog = document.getElementById("about");
  document.getElementById("about-text").textContent = (title ? title + ": " : "") + text;
  const form = document.getElementById("about-buttons");
  form.textContent = "";
  buttons.forEach((label, index) => {
    const button = document.createElement("button");
    button.textContent = label;
    button.addEventListener("click", () => handOn(input.answer, index));
    form.appendChild(button);
  });
  dialog.showModal();
}

function listen() {
  const canvas = document.getElementById("screen");
  canvas.addEventListener("mousedown", (event) => {
    const box = canvas.getBoundingClientRect();
    handOn(input.click, 0, Math.floor((event.clientX - box.left) * canvasSide / box.width),
      Math.floor((event.clientY - box.top) * canvasSide / box.height));
  });
  canvas.addEventListener("keydown", (event) => {
    const functionKey = /^F([1-9]|1[0-2])$/.exec(event.key);
    if (functionKey) {
      handOn(input.functionKey, Number(functionKey[1]));
      event.preventDefault();
    }
  });
  document.addEventListener("keydown", (event) => {
    if (event.key === "ScrollLock") {
      handOn(input.scrollLock);
    } else if (event.altKey && event.code === "KeyA") {
      handOn(input.aboutKeys);
      event.preventDefault();
    }
  });
  document.getElementById("close").addEventListener("click", () => handOn(input.close));
}

function start() {
  const problem = missingFeature();
  if (problem) {
    sayProblem(problem);
    return;
  }
  const query = new URLSearchParams(location.search);
  window.Module = {
    arguments: argumentsFromQuery(query),
    print: (line) => { console.log(line); log(line); },
    printErr: (line) => { console.error(line); log(line); },
    // ?without=NAME takes a picture away, as a missing file on the desktop.
    preRun: [() => query.getAll("without").forEach((name) => Module.FS.unlink("/" + name))],
    onRuntimeInitialized: () => { listen(); requestAnimationFrame(animate); },
    velmorPage: { show, ask, windowClosed: () => { page.closed = true; } },
  };
  const script = document.createElement("script");
  script.src = "velmor-demo.js";
  document.body.appendChild(script);
}

start();
