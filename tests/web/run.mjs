// The demo's page in headless Chromium: every mode's frame against the native
// program's, the keys and the page's own controls, loading and its failures,
// the download, and the server and the script that serve it; then the
// viewer's page (viewer.mjs).
// Ends with one line counting what passed, failed and was skipped; a run in
// which no test ran fails.
//
// Usage: node run.mjs --page build/web --demo velmor-demo --bitmap-file velmor-bitmap-file
//                     [--scalar-demo velmor-demo] [--browser /usr/bin/chromium] [--frames N]
//                     [--page-picture FILE]  (a picture of the page as the demo runs)
//                     [--trig-native velmor-trig-tables --trig-web velmor-trig-tables.js]
//                     [--make-models velmor-make-models --viewer velmor-view --import-check velmor-import-check.js]
//                     [--viewer-picture FILE]  (a picture of the viewer's page with a model on it)
import { spawnSync, execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { parseArgs } from "node:util";
import {
  scratch, foreignHost, counts, cleanups, report, check, serve, launch, openPage, waitClosed, waitPresented,
  waitDrawing, presented, pause, problemText, nativeFrames, compareFinalFrame,
} from "./harness.mjs";
import { useTests } from "./use.mjs";
import { serverTests } from "./server.mjs";
import { importTests } from "./import.mjs";
import { viewerTests } from "./viewer.mjs";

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
    "make-models": { type: "string" },
    viewer: { type: "string" },
    "import-check": { type: "string" },
    "viewer-picture": { type: "string" },
    frames: { type: "string", default: "60" },
  },
});
const frames = Number(options.frames);
const nativeFrame = nativeFrames(options.demo, options["bitmap-file"]);

const modeNames = ["wireframe", "flat", "Gouraud", "Phong", "environment-mapped", "Gouraud-textured",
  "Phong-textured", "environment-textured"];

// The page while the demo runs, its frame rate shown.
async function pagePicture(browser, url, file) {
  const { page } = await openPage(browser, url);
  await page.waitForFunction(() => /frames\/s/.test(document.getElementById("rate").textContent), { timeout: 10000, polling: 50 });
  await page.screenshot({ path: file, fullPage: true });
  await page.close();
}

async function modeTests(browser, url) {
  for (const [index, name] of modeNames.entries()) {
    const mode = index + 1;
    await check(`mode ${mode} (${name}), frame ${frames}, equals the native frame`, async () => {
      const { page } = await openPage(browser, `${url}?mode=${mode}&frames=${frames}`);
      const failure = await compareFinalFrame(page, nativeFrame(mode, frames));
      await page.close();
      return failure;
    });
  }
}

// Presses Tab until the element the selector names has the focus.
async function tabTo(page, selector) {
  for (let presses = 0; presses < 30; presses++) {
    if (await page.evaluate((wanted) => document.activeElement === document.querySelector(wanted), selector)) return;
    await page.keyboard.press("Tab");
  }
  throw new Error(`Tab never reached ${selector}`);
}

// The keys, and the page's buttons by keyboard, reach the program as a
// click into the window and a function key do: the mode at the last frame
// tells.
async function keyTests(browser, url) {
  const keyFrames = 150;
  const cases = [
    { name: "click, then F1: wireframe", mode: 1, steps: async (page) => { await page.click("#screen"); await page.keyboard.press("F1"); } },
    { name: "Tab to the picture, then F2: flat", mode: 2, steps: async (page) => { await tabTo(page, "#screen"); await page.keyboard.press("F2"); } },
    { name: "F1 while a button has the focus changes nothing", mode: 5,
      steps: async (page) => { await page.focus("#pause"); await page.keyboard.press("F1"); } },
    { name: "click, then F9: ignored", mode: 5, steps: async (page) => { await page.click("#screen"); await page.keyboard.press("F9"); } },
    { name: "Tab to the Phong button, then Enter: Phong", mode: 4,
      steps: async (page) => { await tabTo(page, '[data-mode="4"]'); await page.keyboard.press("Enter"); } },
  ];
  for (const test of cases)
    await check(`${test.name} (frame ${keyFrames})`, async () => {
      const { page } = await openPage(browser, `${url}?frames=${keyFrames}`);
      await waitDrawing(page);
      await test.steps(page);
      const failure = await compareFinalFrame(page, nativeFrame(test.mode, keyFrames));
      await page.close();
      return failure;
    });
  await check("F11 on the focused picture is left to the browser", async () => {
    const { page } = await openPage(browser, url);
    await waitPresented(page);
    await page.click("#screen");
    await page.evaluate(() => document.addEventListener("keydown", (event) => { window.f11Taken = event.defaultPrevented; }));
    await page.keyboard.press("F11");
    const taken = await page.evaluate(() => window.f11Taken);
    await page.close();
    return taken === false ? null : `the page ${taken ? "took" : "never saw"} F11`;
  });
}

const rateText = (page) => page.$eval("#rate", (element) => element.textContent);
const waitRate = (page, pattern) => page.waitForFunction((source) => new RegExp(source).test(document.getElementById("rate").textContent),
  { timeout: 10000, polling: 50 }, pattern.source);

async function pauseTest(browser, url) {
  const pauseFrames = 150;
  await check(`Scroll Lock pauses: the frame rate says so and the canvas is not updated; the Pause button goes on (frame ${pauseFrames})`, async () => {
    const { page } = await openPage(browser, `${url}?frames=${pauseFrames}`);
    await waitPresented(page);
    await waitRate(page, /^[1-9]\d*\.\d frames\/s$/);
    await page.keyboard.press("ScrollLock");
    await waitRate(page, /^0\.0 frames\/s \(paused\)$/);
    const before = await presented(page);
    await pause(1000);
    const updates = (await presented(page)) - before;
    const closedMeanwhile = await page.evaluate(() => window.velmor.closed);
    const pressed = await page.$eval("#pause", (button) => button.getAttribute("aria-pressed"));
    await page.click("#pause");
    const failure = closedMeanwhile ? "the demo ended before the pause could be seen"
      : updates > 0 ? `the canvas was updated ${updates} times in a second while paused`
      : pressed !== "true" ? `the Pause button's aria-pressed was ${pressed} while paused`
      : await compareFinalFrame(page, nativeFrame(5, pauseFrames));
    await page.close();
    return failure;
  });
}

const aboutOpen = (page) => page.evaluate(() => document.getElementById("about").open);
const waitAbout = (page, open) => page.waitForFunction((wanted) => document.getElementById("about").open === wanted,
  { timeout: 10000, polling: 20 }, open);

async function pressAltA(page) {
  await page.keyboard.down("Alt");
  await page.keyboard.press("KeyA");
  await page.keyboard.up("Alt");
}

async function aboutTests(browser, url) {
  await check("Alt+A shows the About box as a page dialog with \"Neat\"; the demo draws on", async () => {
    const { page } = await openPage(browser, url);
    await waitPresented(page);
    await pressAltA(page);
    await waitAbout(page, true);
    const { text, buttons } = await page.evaluate(() => ({
      text: document.getElementById("about-text").textContent,
      buttons: Array.from(document.querySelectorAll("#about-buttons button"), (button) => button.textContent),
    }));
    const before = await hashAfterPresents(page, 1);
    const after = await hashAfterPresents(page, 10);
    await page.click("#about-buttons button");
    const open = await aboutOpen(page);
    await page.close();
    if (!/^Velmor port by /.test(text)) return `the box reads "${text}"`;
    if (buttons.join() !== "Neat") return `the box's buttons are ${JSON.stringify(buttons)}`;
    if (before === after) return "the demo stopped drawing while the box was open";
    return open ? "the box stayed open after Neat" : null;
  });
  // However the box was closed, the program's box got its answer, so it comes again.
  const cases = [
    { name: "Escape, then Alt+A", close: (page) => page.keyboard.press("Escape"), reopen: pressAltA },
    { name: "Neat, then the About button", close: (page) => page.click("#about-buttons button"),
      reopen: (page) => page.click("#about-button") },
  ];
  for (const test of cases)
    await check(`the About box comes back: ${test.name}`, async () => {
      const { page } = await openPage(browser, url);
      await waitPresented(page);
      await page.click("#about-button");
      await waitAbout(page, true);
      await test.close(page);
      await waitAbout(page, false);
      await test.reopen(page);
      const failure = await waitAbout(page, true).then(() => null, () => "the box did not come again");
      await page.close();
      return failure;
    });
}

// Waits for the page to show `count` more pictures; the last one's hash.
async function hashAfterPresents(page, count) {
  await waitPresented(page, (await presented(page)) + count);
  return page.evaluate(() => window.velmor.frameHash);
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

// A copy of the page's folder without the program's .wasm, as a failed download.
function folderWithoutWasm() {
  const folder = fs.mkdtempSync(path.join(scratch, "no-wasm-"));
  for (const name of fs.readdirSync(options.page).filter((file) => !file.endsWith(".wasm")))
    fs.copyFileSync(path.join(options.page, name), path.join(folder, name));
  return folder;
}

// Each way the demo cannot run, or a query it cannot take, gives its plain
// message on the page, and no error escapes the page's scripts.
async function problemTests(browser, urls) {
  const cases = [
    { name: "served without the isolation headers", url: `${urls.bare}?frames=5`, expected: /without the cross-origin isolation headers/ },
    { name: "served from a host name other than the local host's", url: `${urls.foreign}?frames=5`, expected: /does not take as secure/ },
    { name: "opened as a file", url: `file://${path.resolve(options.page)}/index.html`, expected: /opened as a file/ },
    { name: "served without the program's .wasm", url: urls.noWasm, expected: /velmor-demo\.wasm could not be loaded: the server answered 404/ },
    ...missingFeatures.map((feature) => ({ ...feature, url: `${urls.page}?frames=5` })),
    { name: "?mode=9", url: `${urls.page}?mode=9`, expected: /could not start with this query.*--mode takes a whole number from 1 to 8, not "9"/ },
    { name: "?frames=abc", url: `${urls.page}?frames=abc`, expected: /could not start with this query.*--frames/ },
    { name: "?without=nothing.png", url: `${urls.page}?without=nothing.png`, expected: /\?without= takes one of the demo's pictures/ },
    { name: "?colour=red", url: `${urls.page}?colour=red`, expected: /has no option "colour"/ },
  ];
  for (const test of cases)
    await check(`${test.name}: the page says so`, async () => {
      const { page } = await openPage(browser, test.url, (page) => test.remove && page.evaluateOnNewDocument(test.remove));
      const said = await page.waitForFunction(() => !document.getElementById("problem").hidden, { timeout: 20000, polling: 50 })
        .then(() => null, () => "no message on the page");
      const text = await problemText(page);
      const loading = await page.$eval("#loading", (element) => !element.hidden);
      await page.close();
      if (said) return said;
      if (!test.expected.test(text)) return `the page shows "${text}"`;
      if (loading) return "the loading indicator stayed";
      return page.uncaught.length > 0 ? `uncaught: ${page.uncaught.join("; ")}` : null;
    });
}

async function endTests(browser, url) {
  await check("a missing picture: 'Error when opening input' in the log, and the demo goes on", async () => {
    const { page } = await openPage(browser, `${url}?frames=5&without=env.png`);
    await waitClosed(page);
    const lines = await page.evaluate(() => window.velmor.lines);
    await page.close();
    if (!lines.includes("Error when opening input")) return `the log reads ${JSON.stringify(lines)}`;
    return lines.some((line) => / frames\/sec$/.test(line)) ? null : "no rate line after the missing picture";
  });
  await check("the close button closes the demo and prints the rate line; the page says it ended and starts it again", async () => {
    const { page } = await openPage(browser, url);
    await waitPresented(page);
    await page.click("#close");
    await waitClosed(page);
    await page.waitForFunction(() => !document.getElementById("ended").hidden, { timeout: 10000, polling: 50 });
    const { lines, said } = await page.evaluate(() => ({ lines: window.velmor.lines, said: document.getElementById("ended").textContent }));
    await Promise.all([page.waitForNavigation(), page.click("#restart")]);
    const again = await waitPresented(page).then(() => null, () => "no frame after starting again");
    await page.close();
    if (!lines.some((line) => /^\d+\.\d{6} frames\/sec$/.test(line))) return `the log reads ${JSON.stringify(lines)}`;
    return /The demo has ended/.test(said) ? again : `the page says "${said}"`;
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
  const url = await serve(options.page);
  const urls = {
    page: url,
    bare: await serve(options.page, ["--without-isolation"]),
    foreign: url.replace("127.0.0.1", foreignHost),
    noWasm: await serve(folderWithoutWasm()),
  };
  const browser = await launch(options.browser);
  await tableTest();
  await importTests({ makeModels: options["make-models"], viewer: options.viewer, importCheck: options["import-check"] });
  await headerTest(browser, url);
  await modeTests(browser, url);
  if (options["page-picture"]) await pagePicture(browser, url, options["page-picture"]);
  await keyTests(browser, url);
  await pauseTest(browser, url);
  await aboutTests(browser, url);
  await problemTests(browser, urls);
  await endTests(browser, url);
  await useTests(browser, { url, nativeFrame, page: options.page });
  await serverTests({ url, page: options.page });
  await figures(browser, url);
  await viewerTests(browser, url, { view: options.viewer, makeModels: options["make-models"], bitmapFile: options["bitmap-file"],
    picture: options["viewer-picture"] });
}

try {
  await main();
} catch (error) {
  report("failed", "the browser tests could not run on", error.message);
} finally {
  for (const cleanup of cleanups) await cleanup();
  fs.rmSync(scratch, { recursive: true, force: true });
  console.log(`web tests: ${counts.passed} passed, ${counts.failed} failed, ${counts.skipped} skipped`);
  if (counts.passed + counts.failed === 0) console.log("web tests: no test ran");
  process.exitCode = counts.failed > 0 || counts.passed + counts.failed === 0 ? 1 : 0;
}
