// Benchmarks of the web page in Debian's headless chromium, against its
// targets:
//   size         qwizard.wasm + qwizard.js gzipped together, at most 400 KB
//   first frame  from the start of the page's loading (from localhost) to
//                the first frame with the screen, at most 300 ms (median of
//                fresh browser contexts; the worst is shown too)
//   key to frame from the keydown to the frame that shows what it did, p99
//                at most 16.7 ms (one frame at 60 Hz), over whole runs (and
//                again with the learning record in storage near its most,
//                each try's line appended to it): the
//                time until the canvas holds that frame, and whether the
//                browser's next frame after the key shows it (the time to
//                that next frame's start is given too; it adds the wait for
//                the display's next refresh, up to 16.7 ms by itself)
//   idle         the page's main thread busy while the program waits for a
//                key, at most 1 % (DevTools Protocol Performance.getMetrics
//                TaskDuration over 5 s), at a key poll and at a line input
//                with its blinking cursor
//
//   bench/web-bench.sh    (builds the site and installs what it needs)
//   node bench/WebBench.mjs [--json=FILE]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import {
  eventsOf, launchBrowser, newRunPage, parseKeyScript, pressKey, serveSite, siteDir, sourceDir, waitForEnd,
  waitForWaits,
} from '../tests/web/support.mjs';

const kQuery = '?seed-time=30000&pause-scale=0';
const kFirstFrameLoads = 15;
const kRunRepeats = 4;
const kIdleSeconds = 5;

function gzippedSize(file) {
  return zlib.gzipSync(fs.readFileSync(path.join(siteDir, file)), {level: 9}).length;
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

// Before the page's script: the time of the first frame with the screen,
// and, for every key, the time from its keydown to the moment the program
// has drawn what it did (its next wait, pause or end) and to the start of
// the browser's next frame after that.
function measureInPage() {
  window.__qwizardBench = {firstFrame: null, drawn: [], framed: [], missed: 0};
  const bench = window.__qwizardBench;
  let keyAt = null;
  let frameAfterKey = false;  // the browser has begun a frame since the key
  window.addEventListener('keydown', (e) => {
    keyAt = e.timeStamp;
    frameAfterKey = false;
    requestAnimationFrame(() => {
      frameAfterKey = true;
    });
  }, true);
  for (const kind of ['wait', 'pause', 'end']) {
    document.addEventListener('qwizard:' + kind, () => {
      if (bench.firstFrame === null) {
        bench.firstFrame = -1;
        requestAnimationFrame(() => {
          bench.firstFrame = performance.now();
        });
      }
      if (keyAt === null) return;
      const at = keyAt;
      keyAt = null;
      bench.drawn.push(performance.now() - at);
      if (frameAfterKey) ++bench.missed;
      requestAnimationFrame(() => bench.framed.push(performance.now() - at));
    });
  }
}

async function firstFrames(browser, url) {
  const times = [];
  for (let i = 0; i < kFirstFrameLoads; ++i) {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.addInitScript(measureInPage);
    await page.goto(url + kQuery);
    await page.waitForFunction(() => window.__qwizardBench.firstFrame > 0);
    times.push(await page.evaluate(() => window.__qwizardBench.firstFrame));
    await context.close();
  }
  return times;
}

// Before the page's script: a learning record of 29 parts of about 64 KB in
// storage, as a year of drills leaves it; the page appends to the last.
function storeLargeRecord() {
  if (localStorage.getItem('qwizard-learner.jsonl.1') !== null) return;
  const line = '{"type":"set","learner":"learner","time":"2026-12-21T09:30:04.518Z",' +
      '"run":"5f0c00000000000000000000000000ff","operation":"addition","set":1,"count":2}\n';
  const part = line.repeat(Math.floor(65000 / line.length));
  for (let n = 1; n <= 29; ++n) localStorage.setItem('qwizard-learner.jsonl.' + n, part);
}

async function keyToFrame(browser, url, {repeats = kRunRepeats, largeRecord = false} = {}) {
  const drawn = [];
  const framed = [];
  let missed = 0;
  for (let repeat = 0; repeat < repeats; ++repeat) {
    for (const flavour of ['mono', 'cga', 'ega']) {
      const context = await browser.newContext();
      if (largeRecord) await context.addInitScript(storeLargeRecord);
      const page = await newRunPage(context, {capture: false});
      await page.addInitScript(measureInPage);
      await page.goto(url + kQuery);
      const keys = parseKeyScript(fs.readFileSync(path.join(sourceDir, 'tests/web/runs', flavour + '.keys'), 'utf8'));
      for (let i = 0; i < keys.length; ++i) {
        await waitForWaits(page, i);
        // The frame of the key before is over: nothing else is pending.
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 20))));
        await pressKey(page, keys[i]);
      }
      await waitForEnd(page);
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 20))));
      const measured = await page.evaluate(() => window.__qwizardBench);
      drawn.push(...measured.drawn);
      framed.push(...measured.framed);
      missed += measured.missed;
      await context.close();
    }
  }
  return {drawn, framed, missed};
}

// The share of 5 s that the page's main thread spends on tasks while the
// program waits at the wait reached by `keys`.
async function idleShare(browser, url, keys) {
  const context = await browser.newContext();
  try {
    const page = await newRunPage(context, {capture: false});
    await page.goto(url + kQuery);
    const script = parseKeyScript(keys);
    for (let i = 0; i < script.length; ++i) {
      await waitForWaits(page, i);
      await pressKey(page, script[i]);
    }
    await waitForWaits(page, script.length);
    const events = await eventsOf(page);
    const screen = events[events.length - 1].text;
    const session = await context.newCDPSession(page);
    await session.send('Performance.enable');
    const taskSeconds = async () => {
      const {metrics} = await session.send('Performance.getMetrics');
      return metrics.find((m) => m.name === 'TaskDuration').value;
    };
    const before = await taskSeconds();
    const started = Date.now();
    await new Promise((resolve) => setTimeout(resolve, kIdleSeconds * 1000));
    const busy = (await taskSeconds()) - before;
    return {share: busy / ((Date.now() - started) / 1000), screen};
  } finally {
    await context.close();
  }
}

const results = [];
function report(name, value, unit, target, ok, note = '') {
  results.push({name, value, unit, target, ok, note});
  const shown = typeof value === 'number' ? value.toFixed(unit === '%' ? 3 : unit === 'ms' ? 2 : 0) : value;
  console.log(`${ok ? 'ok    ' : 'MISSED'} ${name.padEnd(40)} ${String(shown).padStart(10)} ${unit.padEnd(3)} ` +
              `(target ${target})${note ? '  ' + note : ''}`);
}

const wasm = gzippedSize('qwizard.wasm');
const js = gzippedSize('qwizard.js');
const sizeKb = (wasm + js) / 1024;
report('wasm + js, gzipped', sizeKb, 'KB', '<= 400 KB', sizeKb <= 400,
       `wasm ${(wasm / 1024).toFixed(1)} KB, js ${(js / 1024).toFixed(1)} KB`);

const site = await serveSite();
const browser = await launchBrowser();
try {
  const first = await firstFrames(browser, site.url);
  report('first frame, median of fresh loads', percentile(first, 50), 'ms', '<= 300 ms', percentile(first, 50) <= 300,
         `worst ${Math.max(...first).toFixed(1)} ms of ${first.length}`);

  const {drawn, framed, missed} = await keyToFrame(browser, site.url);
  report('key to its frame drawn, p99', percentile(drawn, 99), 'ms', '<= 16.7 ms', percentile(drawn, 99) <= 16.7,
         `median ${percentile(drawn, 50).toFixed(2)} ms, worst ${Math.max(...drawn).toFixed(2)} ms, ` +
             `${drawn.length} keys`);
  const shown = (100 * (drawn.length - missed)) / drawn.length;
  report('keys shown by the next frame', shown, '%', '100 %', missed === 0);
  report('key to the next frame begun, p99', percentile(framed, 99), 'ms', 'info', true,
         `median ${percentile(framed, 50).toFixed(2)} ms (the wait for the refresh included)`);
  const large = await keyToFrame(browser, site.url, {repeats: 2, largeRecord: true});
  report('key to frame, record near full, p99', percentile(large.drawn, 99), 'ms', '<= 16.7 ms',
         percentile(large.drawn, 99) <= 16.7,
         `median ${percentile(large.drawn, 50).toFixed(2)} ms, worst ${Math.max(...large.drawn).toFixed(2)} ms, ` +
             `${large.drawn.length} keys`);

  const poll = await idleShare(browser, site.url, '1n{Enter}');  // the menu: a key poll
  report('main thread busy at a key poll', poll.share * 100, '%', '<= 1 %', poll.share <= 0.01);
  const line = await idleShare(browser, site.url, '1n{Enter}1');  // "HOW MANY PROBLEMS": a line input
  report('main thread busy at a line input', line.share * 100, '%', '<= 1 %', line.share <= 0.01,
         'the cursor blinking');
} finally {
  await browser.close();
  await site.close();
}

const json = process.argv.find((a) => a.startsWith('--json='));
if (json) fs.writeFileSync(json.slice('--json='.length), JSON.stringify(results, null, 2) + '\n');
process.exitCode = results.every((r) => r.ok) ? 0 : 1;
