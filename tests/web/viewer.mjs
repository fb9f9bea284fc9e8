// The viewer's page: the test models dropped on it and chosen with the file
// chooser, each frame against the native viewer's; a broken file's message,
// a reading that takes too long given up, the page usable after either; the
// keys, the buttons and a phone's fingers; and the figures: the download,
// the main thread's longest task while a big model is read, and the time
// from the drop to the first frame.
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { canvasRgb, check, countingProxy, differences, openPage, scratch } from "./harness.mjs";

const size = 512;
const frames = 30;
const modeCount = 8;
const importSecondsForTest = 1;
const mostViewerBytes = 3 * 1024 * 1024;

// The test models as the native tests write them, each with its companions.
function testModels(makeModels) {
  const folder = path.join(scratch, "models");
  fs.mkdirSync(folder, { recursive: true });
  execFileSync(makeModels, [folder], { stdio: "ignore" });
  const companions = fs.readdirSync(folder).filter((name) => /\.(mtl|png|bin)$/.test(name));
  return fs.readdirSync(folder).filter((name) => !companions.includes(name)).sort().map((name) => {
    const stem = name.replace(/\.[^.]+$/, "");
    const own = companions.filter((companion) => companion.startsWith(`${stem}.`));
    return { name, files: [name, ...own].map((file) => path.join(folder, file)) };
  });
}

// The native viewer's frames, read through the kit's own bitmap format: a
// 32-byte header, then rows of B, G, R, A.
function nativeViewer(view, bitmapFile) {
  function readPicture(file) {
    const bits = file + ".bits";
    execFileSync(bitmapFile, [file, bits]);
    const data = fs.readFileSync(bits);
    const rowBytes = data.readUInt32BE(20);
    const pixels = (data.length - 32) / 4;
    const rgb = new Uint8Array(pixels * 3);
    for (let i = 0; i < pixels; i++) {
      const at = 32 + Math.floor(i / (rowBytes / 4)) * rowBytes + (i % (rowBytes / 4)) * 4;
      rgb.set([data[at + 2], data[at + 1], data[at]], i * 3);
    }
    return rgb;
  }
  return (model, mode, extra = [], count = frames) => {
    const file = path.join(scratch, `view-${path.basename(model)}-${mode}-${extra.join("")}-${count}.png`);
    if (!fs.existsSync(file))
      execFileSync(view, ["--headless", "--frames", String(count), "--size", `${size}x${size}`, "--mode", String(mode),
        ...extra, "--screenshot", file, model], { stdio: "ignore" });
    return readPicture(file);
  };
}

// What the native viewer says of a file, run in its folder so that it names
// the file as the page does.
function nativeLines(view, model) {
  const run = spawnSync(path.resolve(view), ["--headless", path.basename(model)], { cwd: path.dirname(model), encoding: "utf8" });
  if (run.error) throw run.error;
  return run.stderr.split("\n").filter((line) => line.startsWith("velmor-view: ") && !/frames\/sec|written to/.test(line));
}

const viewerState = (page) => page.evaluate(() => window.velmorViewer);

// Where the canvas differs from the native frame, or null.
function frameDifference(actual, expected) {
  if (actual.length !== expected.length) return `the canvas holds ${actual.length / 3} pixels, the native frame ${expected.length / 3}`;
  const count = differences(actual, expected);
  return count === 0 ? null : `${count} of ${expected.length / 3} pixels differ from the native frame`;
}

const viewCanvas = (page) => canvasRgb(page, "view");

// The browser's own drop: the files dragged from outside onto the page.
async function dropFiles(page, files) {
  const session = await page.createCDPSession();
  const data = { items: [], files, dragOperationsMask: 1 };
  for (const type of ["dragEnter", "dragOver", "drop"]) await session.send("Input.dispatchDragEvent", { type, x: 40, y: 20, data });
  await session.detach();
}

async function chooseFiles(page, files) {
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#files")]);
  await chooser.accept(files);
}

const givingWays = { dropped: dropFiles, chosen: chooseFiles };

// Until the model's last frame is on the canvas, or its reading failed.
async function waitLastFrame(page, name, count = frames) {
  await page.waitForFunction((file) => {
    const viewer = window.velmorViewer;
    return (viewer.frame?.last && viewer.frame.file === file) || /could not be shown/.test(document.getElementById("progress").textContent);
  }, { timeout: 60000, polling: 20 }, name);
  const { frame, messages } = await viewerState(page);
  if (!frame?.last || frame.file !== name) return `no last frame of ${name}; the page says ${JSON.stringify(messages)}`;
  return frame.number === count ? null : `the last frame is number ${frame.number}`;
}

const waitReady = (page) => page.waitForFunction(() => window.velmorViewer.importer !== undefined && window.velmorViewer.running,
  { timeout: 20000, polling: 20 });

// The viewer's page; frames: 0 draws until the next model.
async function openViewer(browser, url, { count = frames, query = "", prepare } = {}) {
  const { page } = await openPage(browser, `${url}viewer.html?size=${size}x${size}${count ? `&frames=${count}` : ""}${query}`, prepare);
  await waitReady(page);
  return page;
}

// Each model in turn, given the page's way, in one page per mode.
async function exactTests(browser, url, models, native) {
  const cases = [
    ...Array.from({ length: modeCount }, (_, index) => ({ way: "dropped", mode: index + 1 })),
    { way: "chosen", mode: modeCount },
  ];
  for (const { way, mode } of cases) {
    const page = await openViewer(browser, url, { query: `&mode=${mode}` });
    for (const model of models)
      await check(`viewer page: ${model.name} ${way}, mode ${mode}, frame ${frames} equals velmor-view's`, async () => {
        await givingWays[way](page, model.files);
        return (await waitLastFrame(page, model.name)) || frameDifference(await viewCanvas(page), native(model.files[0], mode));
      });
    await page.close();
  }
}

// The page stays usable after a file it could not show.
async function badFileTests(browser, url, { view, native, good, slow, greedy }) {
  // Refused by the viewer's own checks, and by the importer, which throws.
  const broken = {
    "claims.ply": "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nend_header\n1 2\n",
    "cut.stl": "solid cut\nfacet normal 0 0 1\n outer loop\n  vertex 0 0 0\n  vertex 1 0\n",
    "index.obj": "v 1 2 3\nv 1 2 0\nv 0 0 1\nf 1 2 9\n",
  };
  const brokenCases = Object.entries(broken).map(([name, text]) => {
    const file = path.join(scratch, name);
    fs.writeFileSync(file, text);
    return { name: `${name} says what the native viewer says`, query: "", file, expected: nativeLines(view, file) };
  });
  const cases = [
    ...brokenCases,
    { name: `a reading longer than import-seconds=${importSecondsForTest} is given up`, query: `&import-seconds=${importSecondsForTest}`,
      file: slow, expected: [`velmor-view: ${path.basename(slow)}: reading it did not end within ${importSecondsForTest} s; given up`] },
    { name: "a reading that needs more than memory=64 (MB) is given up", query: "&memory=64", file: greedy,
      expected: [`velmor-view: ${path.basename(greedy)}: reading it needs more memory than this run may use`] },
  ];
  for (const test of cases)
    await check(`viewer page: ${test.name}, then a good file is drawn`, async () => {
      if (test.expected.length === 0) return "the native viewer said nothing of the file";
      const page = await openViewer(browser, url, { query: test.query });
      await dropFiles(page, [test.file]);
      await page.waitForFunction(() => /could not be shown/.test(document.getElementById("progress").textContent),
        { timeout: 60000, polling: 20 });
      const { messages } = await viewerState(page);
      await dropFiles(page, good.files);
      const failure = (await waitLastFrame(page, good.name)) || frameDifference(await viewCanvas(page), native(good.files[0], 4));
      await page.close();
      if (JSON.stringify(messages) !== JSON.stringify(test.expected))
        return `the page says ${JSON.stringify(messages)}, not ${JSON.stringify(test.expected)}`;
      return failure;
    });
}

// Input that reaches the model before its last frame: the last frame is the
// native one of the mode or the up axis the input chose, whenever it came.
async function inputTests(browser, url, { native, good }) {
  const count = 150;
  const cases = [
    { name: "F2", steps: (page) => page.keyboard.press("F2"), mode: 2, extra: [] },
    { name: "the Gouraud-textured button", steps: (page) => page.click("#modes button:nth-child(6)"), mode: 6, extra: [] },
    { name: "U", steps: (page) => page.keyboard.press("u"), mode: 4, extra: ["--up", "+Z"] },
  ];
  for (const test of cases)
    await check(`viewer page: ${test.name} while ${good.name} turns gives velmor-view's frame ${test.extra.join(" ") || `in mode ${test.mode}`}`, async () => {
      const page = await openViewer(browser, url, { count });
      await dropFiles(page, good.files);
      await page.waitForFunction(() => window.velmorViewer.frame?.number >= 1, { timeout: 30000, polling: 20 });
      await test.steps(page);
      const failure = (await waitLastFrame(page, good.name, count))
        || frameDifference(await viewCanvas(page), native(good.files[0], test.mode, test.extra, count));
      await page.close();
      return failure;
    });
}

// The query's options are the viewer's: taken as they are, or refused with
// the viewer's own words.
async function queryTests(browser, url, { native, good }) {
  await check("viewer page: ?up=+Z&background=336699 gives velmor-view's frame with --up +Z --background 336699", async () => {
    const page = await openViewer(browser, url, { query: "&up=+Z&background=336699" });
    await dropFiles(page, good.files);
    const failure = (await waitLastFrame(page, good.name))
      || frameDifference(await viewCanvas(page), native(good.files[0], 4, ["--up", "+Z", "--background", "336699"]));
    await page.close();
    return failure;
  });
  const refused = [
    { query: "mode=9", expected: /could not start with this query: velmor-view: --mode takes a whole number from 1 to 8, not "9"$/ },
    { query: "size=2048x2048", expected: /draws at most 1024x1024, not 2048x2048/ },
    { query: "colour=red", expected: /has no option "colour"/ },
  ];
  for (const test of refused)
    await check(`viewer page: ?${test.query} is refused, saying why`, async () => {
      const { page } = await openPage(browser, `${url}viewer.html?${test.query}`);
      const said = await page.waitForFunction(() => !document.getElementById("problem").hidden, { timeout: 20000, polling: 20 })
        .then(() => page.$eval("#problem", (problem) => problem.textContent), () => "nothing");
      await page.close();
      return test.expected.test(said) ? null : `the page says ${JSON.stringify(said)}`;
    });
}

// The canvas fits the window, its pixels squares, never beyond 1024 x 1024.
async function fitTest(browser, url) {
  const cases = [
    { name: "a 360 px wide phone", viewport: phone, query: "", most: 360 },
    { name: "a 1920 x 1200 window, 1024x1024", viewport: { width: 1920, height: 1200 }, query: "&size=1024x1024", most: 1024 },
  ];
  for (const test of cases)
    await check(`viewer page: on ${test.name} the canvas fits, pixelated`, async () => {
      const page = await openViewer(browser, url, { count: 1, query: test.query, prepare: (p) => p.setViewport(test.viewport) });
      const { width, height, scrollWidth, clientWidth, rendering } = await page.evaluate(() => {
        const canvas = document.getElementById("view");
        return { width: canvas.clientWidth, height: canvas.clientHeight, rendering: getComputedStyle(canvas).imageRendering,
          scrollWidth: document.documentElement.scrollWidth, clientWidth: document.documentElement.clientWidth };
      });
      await page.close();
      if (scrollWidth > clientWidth) return `the page is ${scrollWidth} px wide in a ${clientWidth} px window`;
      if (width !== height || width > test.most || width < test.most / 2) return `the canvas is ${width} x ${height} px`;
      return rendering === "pixelated" ? null : `the canvas is drawn ${rendering}`;
    });
}

const phone = { width: 360, height: 740, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// The frame's hash once the view is still: the turn stopped with Space.
async function stillHash(page) {
  const before = (await viewerState(page)).presented;
  await page.waitForFunction((count) => window.velmorViewer.presented >= count, { timeout: 10000, polling: 20 }, before + 5);
  return page.evaluate(() => {
    const canvas = document.getElementById("view");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let hash = 0x811c9dc5;
    for (let i = 0; i < data.length; i++) hash = Math.imul(hash ^ data[i], 0x01000193) >>> 0;
    return hash;
  });
}

// A drag across the picture's middle, a third of its width, in page pixels.
async function dragPath(page) {
  const box = await page.$eval("#view", (canvas) => { const b = canvas.getBoundingClientRect(); return { x: b.x, y: b.y, width: b.width, height: b.height }; });
  return { from: { x: box.x + box.width / 3, y: box.y + box.height / 2 }, to: { x: box.x + (2 * box.width) / 3, y: box.y + box.height / 2 } };
}

// Two fingers on the picture's middle, moved apart from 100 to 120 page
// pixels one after the other, then lifted one after the other: one step of
// the page's pinch (a tenth farther apart or nearer); the finger left, not
// moved, turns nothing.
async function pinch(page) {
  const middle = await page.$eval("#view", (canvas) => { const b = canvas.getBoundingClientRect(); return { x: b.x + b.width / 2, y: b.y + b.height / 2 }; });
  const left = await page.touchscreen.touchStart(middle.x - 50, middle.y);
  const right = await page.touchscreen.touchStart(middle.x + 50, middle.y);
  for (const apart of [105, 110, 115, 120]) {
    await left.move(middle.x - apart / 2, middle.y);
    await right.move(middle.x + apart / 2, middle.y);
  }
  await left.end();
  await right.end();
}

// Input on a phone does what the mouse does on a desktop: the view stopped
// in the starting pose, then each way's input; the frames the two ways
// leave are the same, and not the frame before.
const touchCases = [
  { name: "a one-finger drag turns the model as a mouse drag does",
    desktop: async (page) => {
      const { from, to } = await dragPath(page);
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(to.x, to.y, { steps: 8 });
      await page.mouse.up();
    },
    phone: async (page) => {
      const { from, to } = await dragPath(page);
      await page.touchscreen.touchStart(from.x, from.y);
      for (let step = 1; step <= 8; step++) await page.touchscreen.touchMove(from.x + ((to.x - from.x) * step) / 8, from.y);
      await page.touchscreen.touchEnd();
    } },
  { name: "two fingers moved apart zoom in as a step of the wheel does",
    desktop: async (page) => {
      await page.mouse.move(...Object.values(await page.$eval("#view", (canvas) => { const b = canvas.getBoundingClientRect(); return { x: b.x + 10, y: b.y + 10 }; })));
      await page.mouse.wheel({ deltaY: -100 });
    },
    phone: pinch },
];

async function touchTests(browser, url, { good }) {
  for (const test of touchCases)
    await check(`viewer page: on a phone, ${test.name}`, async () => {
      const hashes = {};
      for (const way of ["desktop", "phone"]) {
        const page = await openViewer(browser, url, { count: 0, prepare: way === "phone" ? (p) => p.setViewport(phone) : undefined });
        await dropFiles(page, good.files);
        await page.waitForFunction(() => window.velmorViewer.frame?.number >= 1, { timeout: 30000, polling: 20 });
        // Stopped, then back to the starting pose: the same in both pages, whenever the keys came.
        await page.keyboard.press("Space");
        await page.keyboard.press("r");
        const still = await stillHash(page);
        await test[way](page);
        hashes[way] = { still, moved: await stillHash(page) };
        await page.close();
      }
      if (hashes.phone.still === hashes.phone.moved) return "the fingers changed nothing";
      return hashes.phone.moved === hashes.desktop.moved ? null : "the fingers' frame differs from the mouse's";
    });
}

// Figures of the page as people use it, through the browser's own events:
// the bytes over the wire (asserted), the longest task on the main thread
// while a million-triangle model is read, and from the drop of a
// 100,000-triangle model to its first frame.
async function figureTests(browser, url, { big, huge }) {
  const proxy = await countingProxy(url);
  await check(`viewer page: its download is at most ${mostViewerBytes / 1024 / 1024} MB over the wire`, async () => {
    const page = await openViewer(browser, proxy.url);
    const sizes = await page.evaluate(() => performance.getEntriesByType("resource").map((entry) => `${entry.name.split("/").pop()} ${entry.transferSize}`));
    await page.close();
    console.log(`viewer page: ${proxy.counted.bytes} bytes over the wire (${sizes.join(", ")})`);
    return proxy.counted.bytes <= mostViewerBytes ? null : `${proxy.counted.bytes} bytes`;
  });
  const watchLongTasks = (page) => page.evaluateOnNewDocument(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => window.longTasks.push(...list.getEntries().map((entry) => entry.duration))).observe({ type: "longtask" });
  });
  for (const { model, what } of [{ model: big, what: "first frame" }, { model: huge, what: "longest task" }])
    await check(`viewer page: ${model.name} dropped and drawn (figures: time to the first frame, longest task)`, async () => {
      const page = await openViewer(browser, url, { count: 0, prepare: watchLongTasks });
      await page.evaluate(() => { window.longTasks.length = 0; });
      await dropFiles(page, model.files);
      await page.waitForFunction(() => window.velmorViewer.frame?.number >= 1 || /could not be shown/.test(document.getElementById("progress").textContent),
        { timeout: 120000, polling: 20 });
      const { firstFrameMs, messages } = await viewerState(page);
      const longest = Math.max(0, ...(await page.evaluate(() => window.longTasks)));
      await page.close();
      console.log(`viewer page: ${model.name}: first frame ${firstFrameMs?.toFixed(0)} ms after the drop; longest main-thread task ${longest.toFixed(0)} ms (${what})`);
      return firstFrameMs ? null : `no frame: ${JSON.stringify(messages)}`;
    });
}

function sphere(makeModels, triangles, format) {
  const folder = path.join(scratch, `sphere-${triangles}`);
  fs.mkdirSync(folder, { recursive: true });
  execFileSync(makeModels, [folder, String(triangles)], { stdio: "ignore" });
  const name = fs.readdirSync(folder).find((file) => file.endsWith(`.${format}`));
  const own = format === "obj" ? [name.replace(/obj$/, "mtl")] : [];
  return { name, files: [name, ...own].map((file) => path.join(folder, file)) };
}

// The page with the ring on it, for the README.
async function viewerPicture(browser, url, models, file) {
  const ring = models.find((model) => model.name === "ring.obj");
  const page = await openViewer(browser, url, { count: 60, query: "&mode=5", prepare: (p) => p.setViewport({ width: 640, height: 900 }) });
  await dropFiles(page, ring.files);
  await waitLastFrame(page, ring.name, 60);
  await page.screenshot({ path: file, fullPage: true });
  await page.close();
}

export async function viewerTests(browser, url, { view, makeModels, bitmapFile, picture }) {
  const models = testModels(makeModels);
  if (picture) await viewerPicture(browser, url, models, picture);
  const native = nativeViewer(view, bitmapFile);
  const good = models.find((model) => model.name.endsWith(".obj") && model.files.length > 2) || models[0];
  const big = sphere(makeModels, 100000, "glb");
  const huge = sphere(makeModels, 1000000, "obj");
  await exactTests(browser, url, models, native);
  await badFileTests(browser, url, { view, native, good, slow: huge.files[0], greedy: huge.files[0].replace(/\.obj$/, ".glb") });
  await inputTests(browser, url, { native, good });
  await queryTests(browser, url, { native, good });
  await touchTests(browser, url, { good });
  await fitTest(browser, url);
  await figureTests(browser, url, { big, huge });
}
