// The demo's page in headless Chromium: every mode's frame against the native
// program's, the function keys, the isolation headers and the bad conditions.
// Ends with one line counting what passed, failed and was skipped.
//
// Usage: node run.mjs --page build/web --demo velmor-demo --bitmap-file velmor-bitmap-file
//                     [--scalar-demo velmor-demo] [--browser /usr/bin/chromium] [--frames N]
//                     [--page-picture FILE]  (a picture of the page after mode 5's run)
//                     [--trig-native velmor-trig-tables --trig-web velmor-trig-tables.js]
import { spawn, spawnSync, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import { parseArgs } from "node:util";
import puppeteer from "puppeteer-core";

const { values: options } = parseArgs({
  options: {
    page: { type: "string" },
    demo: { type: "string" },
    "bitmap-file": { type: "string" },
    browser: { type: "string", default: "/usr/bin/chromium" },
    "scalar-demo": { type: "string" },
    "page-picture": { type: "string" },
    "trig-native": { type: "string" },
    "trig-web": { type: "string" },
    frames: { type: "string", default: "60" },
  },
});
const frames = Number(options.frames);
const side = 200;
const serveScript = path.join(path.dirname(new URL(import.meta.url).pathname), "../../web/serve.py");
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "velmor-web-"));
const counts = { passed: 0, failed: 0, skipped: 0 };
const cleanups = [];

function report(outcome, name, detail = "") {
  counts[outcome]++;
  console.log(`${outcome.toUpperCase().padEnd(7)} ${name}${detail ? ": " + detail : ""}`);
}

async function check(name, body) {
  try {
    const failure = await body();
    if (failure) report("failed", name, failure);
    else report("passed", name);
  } catch (error) {
    report("failed", name, error.message);
  }
}

// FNV-1a over red, green and blue, as the page hashes its frame buffer.
function hashRgb(rgb) {
  let hash = 0x811c9dc5;
  for (const byte of rgb) hash = Math.imul(hash ^ byte, 0x01000193) >>> 0;
  return hash.toString(16).padStart(8, "0");
}

// The red, green and blue bytes of a picture, through the kit's own bitmap
// format: a 32-byte header, then rows of B, G, R, A.
function readPicture(file) {
  const bits = path.join(scratch, path.basename(file) + ".bits");
  execFileSync(options["bitmap-file"], [file, bits]);
  const data = fs.readFileSync(bits);
  const rowBytes = data.readUInt32BE(20);
  const rgb = new Uint8Array(side * side * 3);
  for (let y = 0; y < side; y++)
    for (let x = 0; x < side; x++) {
      const at = 32 + y * rowBytes + x * 4;
      rgb.set([data[at + 2], data[at + 1], data[at]], (y * side + x) * 3);
    }
  return rgb;
}

function nativeFrame(mode, count) {
  const file = path.join(scratch, `native-mode${mode}-${count}.png`);
  execFileSync(options.demo, ["--headless", "--frames", String(count), "--mode", String(mode), "--screenshot", file],
    { stdio: "ignore" });
  return readPicture(file);
}

// Starts the server; its address once it is listening.
function serve(extra = []) {
  const server = spawn("python3", [serveScript, options.page, "--port", "0", ...extra], { stdio: ["ignore", "pipe", "inherit"] });
  cleanups.push(() => server.kill());
  return new Promise((resolve, reject) => {
    server.on("exit", () => reject(new Error("the server ended")));
    readline.createInterface({ input: server.stdout }).once("line", (line) => resolve(line.split(" ").pop()));
  });
}

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "velmor-chromium-"));
  cleanups.push(() => fs.rmSync(profile, { recursive: true, force: true }));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`, "--remote-debugging-port=0"];
  if (process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: options.browser, ignoreDefaultArgs: true, args: [...args, "about:blank"] });
  cleanups.unshift(() => browser.close());
  return browser;
}

async function openPage(browser, url) {
  const page = await browser.newPage();
  const response = await page.goto(url);
  return { page, response };
}

const waitClosed = (page) => page.waitForFunction(() => window.velmor.closed, { timeout: 60000, polling: 50 });

// The canvas, read back pixel by pixel, as red, green and blue.
async function canvasRgb(page) {
  const rgba = await page.evaluate(() => {
    const canvas = document.getElementById("screen");
    return Array.from(canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data);
  });
  return Uint8Array.from(rgba.filter((_, index) => index % 4 !== 3));
}

function differences(actual, expected) {
  let count = 0;
  for (let i = 0; i < expected.length; i += 3)
    if (actual[i] !== expected[i] || actual[i + 1] !== expected[i + 1] || actual[i + 2] !== expected[i + 2]) count++;
  return count;
}

// A finished run's last frame against the native frame: canvas and hash.
async function compareFinalFrame(page, expected) {
  await waitClosed(page);
  const canvas = await canvasRgb(page);
  const wrong = differences(canvas, expected);
  if (wrong > 0) return `${wrong} of ${side * side} canvas pixels differ from the native frame`;
  const hash = await page.evaluate(() => window.velmor.frameHash);
  if (hash !== hashRgb(expected)) return `frame buffer hash ${hash}, native ${hashRgb(expected)}`;
  return null;
}

const modeNames = ["wireframe", "flat", "Gouraud", "Phong", "environment-mapped", "Gouraud-textured",
  "Phong-textured", "environment-textured"];

async function modeTests(browser, url) {
  for (const [index, name] of modeNames.entries()) {
    const mode = index + 1;
    await check(`mode ${mode} (${name}), frame ${frames}, equals the native frame`, async () => {
      const { page } = await openPage(browser, `${url}?mode=${mode}&frames=${frames}`);
      const failure = await compareFinalFrame(page, nativeFrame(mode, frames));
      if (mode === 5 && options["page-picture"]) await page.screenshot({ path: options["page-picture"], fullPage: true });
      await page.close();
      return failure;
    });
  }
}

// Keys reach the program after a click on the canvas, and only then.
async function keyTests(browser, url) {
  const keyFrames = 150;
  const cases = [
    { name: "click, then F1: wireframe", click: true, key: "F1", mode: 1 },
    { name: "F1 without a click changes nothing", click: false, key: "F1", mode: 5 },
    { name: "click, then F9: ignored", click: true, key: "F9", mode: 5 },
  ];
  for (const test of cases)
    await check(`${test.name} (frame ${keyFrames})`, async () => {
      const { page } = await openPage(browser, `${url}?frames=${keyFrames}`);
      await page.waitForFunction(() => window.velmor.presented > 0, { timeout: 10000, polling: 20 });
      if (test.click) await page.click("#screen");
      else await page.focus("#screen");
      await page.keyboard.press(test.key);
      const failure = await compareFinalFrame(page, nativeFrame(test.mode, keyFrames));
      await page.close();
      return failure;
    });
}

// Waits for the page to show `count` more pictures; the last one's hash.
async function hashAfterPresents(page, count) {
  const target = (await page.evaluate(() => window.velmor.presented)) + count;
  await page.waitForFunction((n) => window.velmor.presented >= n, { timeout: 10000, polling: 10 }, target);
  return page.evaluate(() => window.velmor.frameHash);
}

async function pauseAndAboutTests(browser, url) {
  const pauseFrames = 100;
  await check(`Scroll Lock holds the picture still, and again lets it go on (frame ${pauseFrames})`, async () => {
    const { page } = await openPage(browser, `${url}?frames=${pauseFrames}`);
    await page.waitForFunction(() => window.velmor.presented > 0, { timeout: 10000, polling: 20 });
    await page.keyboard.press("ScrollLock");
    const held = await hashAfterPresents(page, 10);
    const later = await hashAfterPresents(page, 10);
    const closedMeanwhile = await page.evaluate(() => window.velmor.closed);
    await page.keyboard.press("ScrollLock");
    const failure = closedMeanwhile ? "the demo ended before the pause could be seen"
      : held !== later ? `the picture changed while paused (${held}, then ${later})`
      : await compareFinalFrame(page, nativeFrame(5, pauseFrames));
    await page.close();
    return failure;
  });
  await check("Alt+A shows the About box as a page dialog with \"Neat\"; the demo draws on", async () => {
    const { page } = await openPage(browser, url);
    await page.waitForFunction(() => window.velmor.presented > 0, { timeout: 10000, polling: 20 });
    await page.keyboard.down("Alt");
    await page.keyboard.press("KeyA");
    await page.keyboard.up("Alt");
    await page.waitForFunction(() => document.getElementById("about").open, { timeout: 10000, polling: 20 });
    const { text, buttons } = await page.evaluate(() => ({
      text: document.getElementById("about-text").textContent,
      buttons: Array.from(document.querySelectorAll("#about-buttons button"), (button) => button.textContent),
    }));
    const before = await hashAfterPresents(page, 1);
    const after = await hashAfterPresents(page, 10);
    await page.click("#about-buttons button");
    const open = await page.evaluate(() => document.getElementById("about").open);
    await page.close();
    if (!/^Velmor port by /.test(text)) return `the box reads "${text}"`;
    if (buttons.join() !== "Neat") return `the box's buttons are ${JSON.stringify(buttons)}`;
    if (before === after) return "the demo stopped drawing while the box was open";
    return open ? "the box stayed open after Neat" : null;
  });
}

// The engine's float tables come from the C library's sin and cos: the
// browser build's library must give the same bits.
async function tableTest() {
  const name = "the sine and cosine tables have the same bits natively and in wasm";
  if (!options["trig-native"] || !options["trig-web"]) return report("skipped", name, "no table programs given");
  await check(name, () => {
    const native = execFileSync(options["trig-native"], { encoding: "utf8" });
    // This emscripten's loader takes node's fetch for a browser's: without it, it reads the file.
    const web = execFileSync(process.execPath, ["--no-experimental-fetch", options["trig-web"]], { encoding: "utf8" });
    if (native.split("\n").length < 360) return `the native program printed ${JSON.stringify(native.slice(0, 80))}`;
    const first = native.split("\n").find((line, index) => line !== web.split("\n")[index]);
    return native === web ? null : `native "${first}" differs in wasm`;
  });
}

async function headerTest(browser, url) {
  await check("the page is served with the isolation headers", async () => {
    const { page, response } = await openPage(browser, url);
    const headers = response.headers();
    const isolated = await page.evaluate(() => window.crossOriginIsolated);
    await page.close();
    if (headers["cross-origin-opener-policy"] !== "same-origin") return "no Cross-Origin-Opener-Policy: same-origin";
    if (headers["cross-origin-embedder-policy"] !== "require-corp") return "no Cross-Origin-Embedder-Policy: require-corp";
    return isolated ? null : "the browser does not take the page as cross-origin isolated";
  });
}

// What the page's problem box shows, empty while it is hidden.
const problemText = (page) => page.$eval("#problem", (element) => (element.hidden ? "" : element.textContent));

// Browsers that lack what the demo needs, made from this one by taking the
// feature away before the page's scripts run.
const missingFeatures = [
  { name: "a browser without WebAssembly", expected: /cannot run WebAssembly, so/,
    remove: () => { delete window.WebAssembly; } },
  { name: "a browser without WebAssembly threads", expected: /cannot run WebAssembly threads/,
    remove: () => {
      const Memory = WebAssembly.Memory;
      WebAssembly.Memory = function (descriptor) {
        if (descriptor && descriptor.shared) throw new TypeError("no shared memory here");
        return new Memory(descriptor);
      };
    } },
];

async function badConditionTests(browser, url, bareUrl) {
  await check("without the isolation headers the page says so", async () => {
    const { page } = await openPage(browser, `${bareUrl}?frames=5`);
    const text = await problemText(page);
    await page.close();
    return /isolation headers/.test(text) ? null : `the page shows "${text}"`;
  });
  for (const feature of missingFeatures)
    await check(`${feature.name}: the page says so`, async () => {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(feature.remove);
      await page.goto(`${url}?frames=5`);
      const text = await problemText(page);
      await page.close();
      return feature.expected.test(text) ? null : `the page shows "${text}"`;
    });
  await check("a missing picture: 'Error when opening input' in the log, and the demo goes on", async () => {
    const { page } = await openPage(browser, `${url}?frames=5&without=env.png`);
    await waitClosed(page);
    const lines = await page.evaluate(() => window.velmor.lines);
    await page.close();
    if (!lines.includes("Error when opening input")) return `the log reads ${JSON.stringify(lines)}`;
    return lines.some((line) => / frames\/sec$/.test(line)) ? null : "no rate line after the missing picture";
  });
  await check("the close button closes the demo and prints the rate line", async () => {
    const { page } = await openPage(browser, url);
    await page.waitForFunction(() => window.velmor.presented > 0, { timeout: 10000, polling: 20 });
    await page.click("#close");
    await waitClosed(page);
    const lines = await page.evaluate(() => window.velmor.lines);
    await page.close();
    return lines.some((line) => /^\d+\.\d{6} frames\/sec$/.test(line)) ? null : `the log reads ${JSON.stringify(lines)}`;
  });
}

// The native program's --bench line, from its standard error.
function nativeBench(demo, count) {
  const run = spawnSync(demo, ["--headless", "--bench", "--frames", String(count)], { encoding: "utf8" });
  return run.stderr.split("\n").find((line) => /per frame/.test(line));
}

// Figures, not checks: the time to the first frame and a frame's cost, the
// page's beside the native program's (with its vector path, and without).
async function figures(browser, url) {
  const count = 500;
  const { page } = await openPage(browser, `${url}?bench&frames=${count}`);
  await waitClosed(page);
  const { firstFrameMs, lines } = await page.evaluate(() => window.velmor);
  await page.close();
  console.log(`first frame ${firstFrameMs.toFixed(1)} ms after the page began to load`);
  console.log(`web:           ${lines.find((line) => /per frame/.test(line))}`);
  console.log(`native:        ${nativeBench(options.demo, count)}`);
  if (options["scalar-demo"]) console.log(`native scalar: ${nativeBench(options["scalar-demo"], count)}`);
}

async function main() {
  const url = await serve();
  const bareUrl = await serve(["--without-isolation"]);
  const browser = await launch();
  await tableTest();
  await headerTest(browser, url);
  await modeTests(browser, url);
  await keyTests(browser, url);
  await pauseAndAboutTests(browser, url);
  await badConditionTests(browser, url, bareUrl);
  await figures(browser, url);
}

try {
  await main();
} catch (error) {
  report("failed", "the browser tests could not run on", error.message);
} finally {
  for (const cleanup of cleanups) await cleanup();
  fs.rmSync(scratch, { recursive: true, force: true });
  console.log(`web tests: ${counts.passed} passed, ${counts.failed} failed, ${counts.skipped} skipped`);
  process.exitCode = counts.failed > 0 ? 1 : 0;
}
