// What the web tests share: the outcome count, the servers and the browser
// they start (and end), and the frames read from the canvas and from the
// native program.
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import puppeteer from "puppeteer-core";

export const side = 200;
export const repository = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
export const serveScript = path.join(repository, "web/serve.py");
export const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "velmor-web-"));
// A host name that is not the local host's, for an origin a browser does not take as secure.
export const foreignHost = "velmor.test";
export const counts = { passed: 0, failed: 0, skipped: 0 };
export const cleanups = [];

export function report(outcome, name, detail = "") {
  counts[outcome]++;
  console.log(`${outcome.toUpperCase().padEnd(7)} ${name}${detail ? ": " + detail : ""}`);
}

// Runs one test: it returns a failure's description, or nothing.
export async function check(name, body) {
  try {
    const failure = await body();
    if (failure) report("failed", name, failure);
    else report("passed", name);
  } catch (error) {
    report("failed", name, error.message);
  }
}

// Starts the server on a folder; its address once it is listening.
export function serve(folder, extra = []) {
  const server = spawn("python3", [serveScript, folder, "--port", "0", ...extra], { stdio: ["ignore", "pipe", "inherit"] });
  cleanups.push(() => server.kill());
  return new Promise((resolve, reject) => {
    server.on("exit", () => reject(new Error("the server ended")));
    readline.createInterface({ input: server.stdout }).once("line", (line) => resolve(line.split(" ").pop()));
  });
}

// A proxy in front of a server that counts what the server sends, headers
// included, and which paths were asked for: whoever fetches, the page or
// its workers, goes through it. With bytesPerSecond, each connection is a
// slow line.
export async function countingProxy(url, bytesPerSecond = Infinity) {
  const target = new URL(url);
  const counted = { bytes: 0, requests: [] };
  const proxy = net.createServer((client) => {
    const upstream = net.connect(Number(target.port), target.hostname);
    client.on("data", (data) => {
      for (const match of data.toString("latin1").matchAll(/^(?:GET|HEAD) (\S+) HTTP/gm)) counted.requests.push(match[1]);
      upstream.write(data);
    });
    upstream.on("data", (data) => {
      counted.bytes += data.length;
      client.write(data);
      if (bytesPerSecond === Infinity) return;
      upstream.pause();
      setTimeout(() => upstream.resume(), (data.length * 1000) / bytesPerSecond);
    });
    upstream.on("end", () => client.end());
    client.on("end", () => upstream.end());
    for (const socket of [client, upstream]) socket.on("error", () => { client.destroy(); upstream.destroy(); });
  });
  await new Promise((resolve) => proxy.listen(0, "127.0.0.1", resolve));
  cleanups.push(() => proxy.close());
  return {
    url: `http://127.0.0.1:${proxy.address().port}/`,
    counted,
    reset: () => { counted.bytes = 0; counted.requests = []; },
  };
}

export async function launch(executablePath) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "velmor-chromium-"));
  cleanups.push(() => fs.rmSync(profile, { recursive: true, force: true }));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`, "--remote-debugging-port=0",
    `--host-resolver-rules=MAP ${foreignHost} 127.0.0.1`];
  if (process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath, ignoreDefaultArgs: true, args: [...args, "about:blank"] });
  cleanups.unshift(() => browser.close());
  return browser;
}

// A page of its own, with the errors its scripts did not catch kept.
export async function openPage(browser, url, prepare = async () => {}) {
  const page = await browser.newPage();
  page.uncaught = [];
  page.on("pageerror", (error) => page.uncaught.push(error.message));
  await prepare(page);
  const response = await page.goto(url);
  return { page, response };
}

export const waitClosed = (page) => page.waitForFunction(() => window.velmor.closed, { timeout: 60000, polling: 50 });
export const waitPresented = (page, count = 1) =>
  page.waitForFunction((n) => window.velmor.presented >= n, { timeout: 20000, polling: 20 }, count);
// Until the demo draws: its first picture is the window's before the scene
// exists, when a function key still changes nothing.
export const waitDrawing = (page) => waitPresented(page, 3);
export const presented = (page) => page.evaluate(() => window.velmor.presented);
export const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// What the page's problem box shows, empty while it is hidden.
export const problemText = (page) => page.$eval("#problem", (element) => (element.hidden ? "" : element.textContent));

// FNV-1a over red, green and blue, as the page hashes its frame buffer.
export function hashRgb(rgb) {
  let hash = 0x811c9dc5;
  for (const byte of rgb) hash = Math.imul(hash ^ byte, 0x01000193) >>> 0;
  return hash.toString(16).padStart(8, "0");
}

// The native program's frames, read through the kit's own bitmap format:
// a 32-byte header, then rows of B, G, R, A.
export function nativeFrames(demo, bitmapFile) {
  function readPicture(file) {
    const bits = path.join(scratch, path.basename(file) + ".bits");
    execFileSync(bitmapFile, [file, bits]);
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
  return (mode, count) => {
    const file = path.join(scratch, `native-mode${mode}-${count}.png`);
    if (!fs.existsSync(file))
      execFileSync(demo, ["--headless", "--frames", String(count), "--mode", String(mode), "--screenshot", file],
        { stdio: "ignore" });
    return readPicture(file);
  };
}

// The canvas, read back pixel by pixel, as red, green and blue.
export async function canvasRgb(page, id = "screen") {
  const rgba = await page.evaluate((canvasId) => {
    const canvas = document.getElementById(canvasId);
    return Array.from(canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data);
  }, id);
  return Uint8Array.from(rgba.filter((_, index) => index % 4 !== 3));
}

// How many pixels differ, of two pictures of the same size.
export function differences(actual, expected) {
  let count = 0;
  for (let i = 0; i < expected.length; i += 3)
    if (actual[i] !== expected[i] || actual[i + 1] !== expected[i + 1] || actual[i + 2] !== expected[i + 2]) count++;
  return count;
}

// A finished run's last frame against the native frame: canvas and hash.
export async function compareFinalFrame(page, expected) {
  await waitClosed(page);
  const canvas = await canvasRgb(page);
  const wrong = differences(canvas, expected);
  if (wrong > 0) return `${wrong} of ${side * side} canvas pixels differ from the native frame`;
  const hash = await page.evaluate(() => window.velmor.frameHash);
  if (hash !== hashRgb(expected)) return `frame buffer hash ${hash}, native ${hashRgb(expected)}`;
  return null;
}
