// What the browser tests and benchmarks share: the site served from
// localhost, Debian's chromium started headless by playwright-core, the page
// followed through its events, keys pressed as a headless key script names
// them, the native program's headless runs to compare with, and what
// assistive technology finds: Chromium's accessibility tree and axe-core.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {chromium} from 'playwright-core';
import {PNG} from 'pngjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, '../..');
export const siteDir = process.env.QWIZARD_SITE || path.join(sourceDir, 'build-web/site');
export const nativeBinary = process.env.QWIZARD_BINARY || path.join(sourceDir, 'build/qwizard');
const chromiumPath = process.env.QWIZARD_CHROMIUM || '/usr/bin/chromium';

const kContentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
};

// Serves the site folder on 127.0.0.1 at a free port, as any static server
// would: the files as they are, nothing else; `extra` adds files of its own
// (name to text), as whoever hosts the site may put beside it (lrs.json).
// `requests` keeps the paths asked for.
export async function serveSite(root = siteDir, extra = {}) {
  const requests = [];
  const server = http.createServer((request, response) => {
    let name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    requests.push(name);
    if (name.endsWith('/')) name += 'index.html';
    if (Object.hasOwn(extra, name.slice(1))) {
      response.writeHead(200, {'content-type': 'application/json'});
      response.end(extra[name.slice(1)]);
      return;
    }
    const file = path.join(root, path.normalize(name));
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {'content-type': kContentTypes[path.extname(file)] || 'application/octet-stream'});
      response.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// Debian's chromium, headless. Playwright gives it a new, empty profile
// (user-data-dir) of its own and passes --no-sandbox.
export function launchBrowser() {
  return chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: [
      '--headless',
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

// Before the page's own script runs: collects the page's events ("wait",
// "pause", "end"), each with its time, the screen's text, the texts put
// into the page's live region since the event before (what a screen reader
// is given to read) and, when `capture`, the canvas read back as a PNG data
// URL at that moment.
function collectEvents(capture) {
  window.__qwizard = {events: []};
  const changes = new MutationObserver(() => {});
  changes.observe(document, {childList: true, subtree: true, characterData: true});
  const added = () => {
    const region = document.getElementById('reading');
    const texts = [];
    for (const record of changes.takeRecords()) {
      if (region === null || !region.contains(record.target)) continue;
      if (record.type === 'characterData') texts.push(record.target.data);
      for (const node of record.addedNodes) {
        if (node.textContent !== '') texts.push(node.textContent);
      }
    }
    return texts;
  };
  for (const kind of ['wait', 'pause', 'end']) {
    document.addEventListener('qwizard:' + kind, (e) => {
      const canvas = document.getElementById('screen');
      window.__qwizard.events.push({
        kind,
        at: performance.now(),
        text: e.detail.text,
        added: added(),
        png: capture ? canvas.toDataURL('image/png') : null,
      });
    });
  }
}

// A new page (in `context`) following its events; not yet navigated.
export async function newRunPage(context, {capture = true} = {}) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  await page.addInitScript(collectEvents, capture);
  return page;
}

export function eventsOf(page) {
  return page.evaluate(() => window.__qwizard.events);
}

function waitCount(page) {
  return page.evaluate(() => window.__qwizard.events.filter((e) => e.kind === 'wait').length);
}

// Waits until the page has announced more than `count` key waits.
export function waitForWaits(page, count, timeout = 10000) {
  return page.waitForFunction(
      (n) => window.__qwizard.events.filter((e) => e.kind === 'wait').length > n, count, {timeout});
}

export function waitForEnd(page, timeout = 10000) {
  return page.waitForFunction(() => window.__qwizard.events.some((e) => e.kind === 'end'), null, {timeout});
}

// A headless key script as a list of keys: {char}, {name} (a key of the
// keyboard, as playwright names it) or {brk} (Ctrl+C; Ctrl+Break when the
// script's caller asks).
const kNamedKeys = {
  Enter: 'Enter', Esc: 'Escape', Backspace: 'Backspace', Tab: 'Tab', Up: 'ArrowUp', Down: 'ArrowDown',
  Left: 'ArrowLeft', Right: 'ArrowRight', Home: 'Home', End: 'End', PgUp: 'PageUp', PgDn: 'PageDown',
  Ins: 'Insert', Del: 'Delete',
};
export function parseKeyScript(text) {
  const keys = [];
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (c === '\n' || c === '\r') continue;
    if (c === '{' && text[i + 1] === '{') {
      keys.push({char: '{'});
      ++i;
      continue;
    }
    if (c !== '{') {
      keys.push({char: c});
      continue;
    }
    const end = text.indexOf('}', i);
    const name = text.slice(i + 1, end);
    i = end;
    if (name === 'Break') keys.push({brk: true});
    else if (/^F([1-9]|1[0-2])$/.test(name)) keys.push({name});
    else if (name in kNamedKeys) keys.push({name: kNamedKeys[name]});
    else throw new Error('unknown key {' + name + '} in a key script');
  }
  return keys;
}

export async function pressKey(page, key, {breakKey = 'Control+c'} = {}) {
  if (key.brk) await page.keyboard.press(breakKey);
  else if (key.name) await page.keyboard.press(key.name);
  else await page.keyboard.type(key.char);
}

// Plays `keys`, each one when the page waits for a key, until they or the
// run end, and gives the numbers (from 0) of the waits that a break key
// answered.
export async function playKeys(page, keys, options = {}) {
  const broken = [];
  let waits = await waitCount(page);
  // The first key goes to the first wait, not to one that is already over.
  if (waits > 0) waits -= 1;
  for (const key of keys) {
    await page.waitForFunction((n) => {
      const events = window.__qwizard.events;
      return events.filter((e) => e.kind === 'wait').length > n || events.some((e) => e.kind === 'end');
    }, waits, {timeout: 10000});
    if (await page.evaluate(() => window.__qwizard.events.some((e) => e.kind === 'end'))) break;
    if (key.brk) broken.push(waits);
    await pressKey(page, key, options);
    ++waits;
  }
  return broken;
}

// The frames of the page's events (pauses, key waits, the end) that the
// headless presenter also snapshots: every event except the key waits that
// a break key answered (the headless run sees its break at once).
export function framesOf(events, brokenWaits) {
  const frames = [];
  let wait = 0;
  for (const e of events) {
    if (e.kind === 'wait' && brokenWaits.includes(wait++)) continue;
    frames.push(e);
  }
  return frames;
}

// Runs the native program headless with `keys` in a new folder (holding
// `config` as QWIZARD.CFG, when given, and `files`, name to text); gives
// its exit status, its snapshots in order ({txt, png}), the folder's
// configuration file and, when `record` names a file of the folder that the
// run writes (`args` saying --record=...), that file's text.
export function headlessRun(keys, {args = [], config = null, files = {}, record = null} = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qwizard-web-'));
  try {
    fs.writeFileSync(path.join(dir, 'keys.txt'), keys);
    if (config !== null) fs.writeFileSync(path.join(dir, 'QWIZARD.CFG'), config, 'latin1');
    for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), text);
    const run = spawnSync(nativeBinary,
        ['--display=headless', '--keys=keys.txt', '--snapshots=shots', ...args], {cwd: dir, encoding: 'utf8'});
    const shots = [];
    for (let n = 1; fs.existsSync(path.join(dir, 'shots', String(n).padStart(4, '0') + '.txt')); ++n) {
      const stem = path.join(dir, 'shots', String(n).padStart(4, '0'));
      shots.push({txt: fs.readFileSync(stem + '.txt', 'utf8'), png: fs.readFileSync(stem + '.png')});
    }
    const names = fs.readdirSync(dir).filter((n) => n.toLowerCase() === 'qwizard.cfg').sort();
    const configAfter = names.length ? fs.readFileSync(path.join(dir, names[0]), 'latin1') : null;
    const recordText = record !== null && fs.existsSync(path.join(dir, record)) ?
        fs.readFileSync(path.join(dir, record), 'utf8') :
        null;
    return {status: run.status, stderr: run.stderr, shots, config: configAfter, record: recordText};
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

// The RGB pixels of a PNG (any colour type and depth), with its size.
export function decodeRgb(png) {
  const image = PNG.sync.read(png);
  const rgb = Buffer.alloc(image.width * image.height * 3);
  for (let i = 0, j = 0; i < image.data.length; i += 4, j += 3) {
    rgb[j] = image.data[i];
    rgb[j + 1] = image.data[i + 1];
    rgb[j + 2] = image.data[i + 2];
  }
  return {width: image.width, height: image.height, rgb};
}

export function dataUrlBytes(url) {
  return Buffer.from(url.slice(url.indexOf(',') + 1), 'base64');
}

// The learning record of `learner` that the page keeps in its storage: its
// parts in order, as one text.
export function storedRecord(page, learner) {
  return page.evaluate((name) => {
    const prefix = 'qwizard-' + name + '.jsonl.';
    return Object.keys(localStorage)
        .filter((key) => key.startsWith(prefix) && /^\d+$/.test(key.slice(prefix.length)))
        .sort((a, b) => Number(a.slice(prefix.length)) - Number(b.slice(prefix.length)))
        .map((key) => localStorage.getItem(key))
        .join('');
  }, learner);
}

// The lines of a record, parsed, without what differs between two runs of
// the same keys: when a line was written, the run's id and the time a try
// took. Every line must parse, each with a time and a run id.
export function comparableLines(text) {
  assert.ok(text.endsWith('\n'), 'the record ends with a line end');
  return text.slice(0, -1).split('\n').map((line) => {
    const record = JSON.parse(line);
    assert.match(record.time, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    assert.match(record.run, /^[0-9a-f]{32}$/);
    delete record.time;
    delete record.run;
    if (record.type === 'try') {
      assert.ok(Number.isInteger(record.ms) && record.ms >= 0, `ms ${record.ms}`);
      delete record.ms;
    }
    return record;
  });
}

// Where two pictures first differ, or null when they are the same.
export function firstDifference(a, b) {
  if (a.width !== b.width || a.height !== b.height) return `size ${a.width}x${a.height} against ${b.width}x${b.height}`;
  for (let i = 0; i < a.rgb.length; ++i) {
    if (a.rgb[i] !== b.rgb[i]) {
      const pixel = Math.floor(i / 3);
      return `pixel (${pixel % a.width}, ${Math.floor(pixel / a.width)})`;
    }
  }
  return null;
}

// The rows of a snapshot's text as a listener hears them: the line-drawing
// characters of frames and tables left out, blanks run together, the empty
// rows left out.
export function heardRows(text) {
  return text.split('\n').map((row) => row.replace(/[\u2500-\u259f]/g, ' ').replace(/\s+/g, ' ').trim())
      .filter((row) => row !== '');
}

// What assistive technology finds of the page, from Chromium's own
// accessibility tree (not the DOM): the live region's role and properties,
// the rows of the screen's text in it as heardRows gives them, the line on
// how to answer, and the role and name of the focused element and of the
// canvas.
export async function screenReading(page) {
  const client = await page.context().newCDPSession(page);
  try {
    const {root} = await client.send('DOM.getDocument', {depth: 0});
    const backendId = async (selector) => {
      const {nodeId} = await client.send('DOM.querySelector', {nodeId: root.nodeId, selector});
      return (await client.send('DOM.describeNode', {nodeId})).node.backendNodeId;
    };
    const ids = {
      region: await backendId('#reading'),
      rows: await backendId('#screen-text'),
      hint: await backendId('#how-to-answer'),
      canvas: await backendId('#screen'),
    };
    const {nodes} = await client.send('Accessibility.getFullAXTree');
    const byId = new Map(nodes.map((n) => [n.nodeId, n]));
    const byDomNode = new Map();
    for (const n of nodes) {
      if (n.role?.value !== 'InlineTextBox' && !byDomNode.has(n.backendDOMNodeId)) byDomNode.set(n.backendDOMNodeId, n);
    }
    const text = (node) => {
      if (!node || node.ignored) return '';
      if (node.role?.value === 'StaticText') return node.name?.value ?? '';
      return (node.childIds || []).map((id) => text(byId.get(id))).join('');
    };
    const properties = (node) => Object.fromEntries((node.properties || []).map((p) => [p.name, p.value.value]));
    const region = byDomNode.get(ids.region);
    const rows = byDomNode.get(ids.rows);
    const focused = nodes.find((n) => properties(n).focused && n.role?.value !== 'RootWebArea');
    const canvas = byDomNode.get(ids.canvas);
    return {
      role: region.role.value,
      ...properties(region),
      rows: (rows.childIds || []).map((id) => text(byId.get(id))).flatMap(heardRows),
      hint: text(byDomNode.get(ids.hint)),
      focused: focused ? {role: focused.role.value, name: focused.name?.value} : null,
      canvas: {role: canvas.role.value, name: canvas.name?.value},
    };
  } finally {
    await client.detach();
  }
}

const axeScript = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

// axe-core's findings on the page as it is now: the rules broken, each with
// the elements that break it.
export async function axeViolations(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({path: axeScript});
  return page.evaluate(async () => {
    const results = await window.axe.run(document);
    return results.violations.map((v) => ({rule: v.id, elements: v.nodes.map((n) => n.target.join(' '))}));
  });
}
