// The web page in a real headless Chromium: whole runs key by key in each
// flavour, the canvas read back at every key wait and pause equal to the
// native program's headless snapshots of the same run pixel for pixel; the
// flavour remembered across a reload and "Start again"; a browser that
// refuses its storage; the break key; the touch keypad; the options of the
// address; the canvas and its scaling; the learning record kept in the
// browser's storage, as the native program's record of the same run; and
// its statements sent to a Learning Record Store that the site names.
//
//   node --test tests/web/web.test.mjs    (tests/web/run-tests.sh builds what it needs)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';

import {
  comparableLines, decodeRgb, dataUrlBytes, eventsOf, firstDifference, framesOf, headlessRun, launchBrowser,
  nativeBinary, newRunPage, parseKeyScript, playKeys, serveSite, siteDir, sourceDir, storedRecord, waitForEnd,
  waitForWaits,
} from './support.mjs';
import {assertRunArrived, mapping, startProxy, startStore, statementsOf} from '../lrs/store.mjs';

const kRunArgs = ['--seed-time=30000', '--pause-scale=0'];
const kRunQuery = '?seed-time=30000&pause-scale=0';

let site;
let browser;

before(async () => {
  for (const file of ['index.html', 'qwizard.js', 'qwizard.wasm']) {
    assert.ok(fs.existsSync(path.join(siteDir, file)), `no ${file} in ${siteDir}: build the site first`);
  }
  assert.ok(fs.existsSync(nativeBinary), `no native program at ${nativeBinary}`);
  site = await serveSite();
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (site) await site.close();
});

// Each frame the page showed equals the headless snapshot in the same place
// of the same run: the picture read back from the canvas, and the text.
function assertSameFrames(frames, shots, what) {
  assert.equal(frames.length, shots.length, `${what}: the page showed ${frames.length} frames, headless ${shots.length}`);
  for (let i = 0; i < frames.length; ++i) {
    const n = String(i + 1).padStart(4, '0');
    assert.equal(frames[i].text, shots[i].txt, `${what}: the text of frame ${n}`);
    const difference = firstDifference(decodeRgb(dataUrlBytes(frames[i].png)), decodeRgb(shots[i].png));
    assert.equal(difference, null, `${what}: frame ${n} differs at ${difference}`);
  }
}

// The page's record of `learner` holds what the native record holds: the
// same lines with the same fields and values, but for when and how fast.
async function assertSameRecord(page, learner, nativeRecord, what) {
  assert.ok(nativeRecord, `${what}: no native record`);
  assert.deepEqual(comparableLines(await storedRecord(page, learner)), comparableLines(nativeRecord), what);
}

// The arguments of a native run that records as the page does: the page's
// learner, "learner" when the address names none.
function recordingArgs(args) {
  const named = args.some((arg) => arg.startsWith('--learner='));
  return [...args, '--record=record.jsonl', ...(named ? [] : ['--learner=learner'])];
}

// Plays `script` in a fresh page (with `stored` in its storage first) and
// the same keys headless, recording; the frames of both must be the same.
async function runBoth(script, {stored = null, query = kRunQuery, args = kRunArgs, breakKey} = {}) {
  const context = await browser.newContext();
  try {
    if (stored !== null) {
      await context.addInitScript((value) => {
        if (!sessionStorage.getItem('qwizard-test-seeded')) {
          localStorage.setItem('QWIZARD.CFG', value);
          sessionStorage.setItem('qwizard-test-seeded', '1');
        }
      }, stored);
    }
    const page = await newRunPage(context);
    await page.goto(site.url + query);
    const broken = await playKeys(page, parseKeyScript(script), {breakKey});
    await waitForEnd(page);
    const frames = framesOf(await eventsOf(page), broken);
    const native = headlessRun(script, {args: recordingArgs(args), config: stored, record: 'record.jsonl'});
    assert.deepEqual(page.errors, []);
    return {page, context, frames, native};
  } catch (error) {
    await context.close();
    throw error;
  }
}

describe('whole runs', () => {
  for (const flavour of ['mono', 'cga', 'ega']) {
    test(`${flavour}: key by key, every frame as the headless snapshot`, async () => {
      const script = fs.readFileSync(path.join(sourceDir, 'tests/web/runs', flavour + '.keys'), 'utf8');
      const {page, context, frames, native} = await runBoth(script);
      try {
        assert.equal(native.status, 0, native.stderr);
        assertSameFrames(frames, native.shots, flavour);
        await assertSameRecord(page, 'learner', native.record, flavour);
        // The configuration file: the same bytes as on the disk.
        const stored = await page.evaluate(() => localStorage.getItem('qwizard.cfg'));
        assert.equal(stored, native.config);
        assert.ok(await page.locator('#again').isVisible(), 'the "Start again" button');
      } finally {
        await context.close();
      }
    });
  }
});

test('the flavour is remembered across a reload and by "Start again"', async () => {
  const context = await browser.newContext();
  try {
    const page = await newRunPage(context);
    await page.goto(site.url + kRunQuery);
    // EGA/VGA chosen at the prompt, then the run left at the next question.
    await playKeys(page, parseKeyScript('3'));
    await waitForWaits(page, 1);
    assert.equal(await page.evaluate(() => localStorage.getItem('qwizard.cfg')), ' 3 \r\n');

    // Again, with the file there: no prompt, the same frames as a headless
    // run that finds " 3 " in its file.
    const native = headlessRun('x', {args: kRunArgs, config: ' 3 \r\n'});
    await page.reload();
    await waitForWaits(page, 0);
    // The last two snapshots: the screen waited on when the keys ran out
    // ("x" typed at the first wait), and the end.
    const firstWait = native.shots.length - 2;
    assertSameFrames(await eventsOf(page), native.shots.slice(0, firstWait), 'after the reload');

    // "Start again" at the end of a run starts a new one, in the same flavour.
    await playKeys(page, parseKeyScript('n{Enter}5{Enter}'));
    await waitForEnd(page);
    await page.locator('#again').click();
    await waitForWaits(page, 0);
    assert.doesNotMatch((await eventsOf(page)).map((e) => e.text).join(''), /Choose the type of adapter/);
    assert.equal(await page.evaluate(() => localStorage.getItem('qwizard.cfg')), ' 3 \r\n');
  } finally {
    await context.close();
  }
});

test('keys typed during a pause stay queued, in order, and the pause takes its time', async () => {
  const context = await browser.newContext();
  try {
    const page = await newRunPage(context, {capture: false});
    // One count 0.05 ms: each of the title's two holds of 3500 counts 175 ms.
    await page.goto(site.url + '?seed-time=30000&pause-scale=0.05');
    await waitForWaits(page, 0);
    await page.keyboard.press('1');
    await page.waitForFunction(() => window.__qwizard.events.some((e) => e.kind === 'pause'));
    // Answered ahead, during the holds: no instructions, then the menu's 5.
    await page.keyboard.type('n');
    await page.keyboard.press('Enter');
    await page.keyboard.press('5');
    await waitForWaits(page, 1);
    const events = await eventsOf(page);
    assert.equal(events.filter((e) => e.kind === 'wait').length, 2, 'no wait between the prompt and the results');
    assert.match(events[events.length - 1].text, /RESULTS/);
    const holds = events.filter((e) => e.kind === 'pause').slice(0, 2);
    for (const hold of holds) {
      const next = events[events.indexOf(hold) + 1];
      assert.ok(next.at - hold.at >= 170, `a hold of ${(next.at - hold.at).toFixed(1)} ms`);
    }
  } finally {
    await context.close();
  }
});

// Storage refused in three ways: full, refused on writing, and not given at
// all (the page's storage switched off), each the disk that refuses a write.
const kRefusals = [
  {
    name: 'full storage on the first visit: the trap cannot create the file',
    refuse: 'setItem-quota',
    stored: null,
    keys: 'x',
    expect: /Error 61 in the error trap, at \d+\s*\nHit any key to return to system/,
    note: /storage for this page is full/,
  },
  {
    name: 'no storage at all',
    refuse: 'none',
    stored: null,
    keys: 'x',
    expect: /Error 70 in the error trap, at \d+\s*\nHit any key to return to system/,
    note: /does not let the page store it/,
  },
  {
    name: 'storage refused when the chosen adapter is written',
    refuse: 'setItem-security',
    stored: ' 4 \r\n',
    keys: '2',
    expect: /^ 70 {12}\d+ *$/m,  // the code, blanks to column 15, the location
    note: /does not let the page store it/,
  },
];

describe('a browser that refuses its storage', () => {
  for (const refusal of kRefusals) {
    test(refusal.name, async () => {
      const context = await browser.newContext();
      try {
        if (refusal.stored !== null) {
          await context.addInitScript((value) => localStorage.setItem('QWIZARD.CFG', value), refusal.stored);
        }
        await context.addInitScript((how) => {
          if (how === 'none') {
            Object.defineProperty(window, 'localStorage', {get() {
              throw new DOMException('storage is switched off', 'SecurityError');
            }});
          } else {
            const name = how === 'setItem-quota' ? 'QuotaExceededError' : 'SecurityError';
            Storage.prototype.setItem = function() {
              throw new DOMException('refused', name);
            };
          }
        }, refusal.refuse);
        const page = await newRunPage(context);
        await page.goto(site.url + kRunQuery);
        await playKeys(page, parseKeyScript(refusal.keys));
        await waitForEnd(page);
        const events = await eventsOf(page);
        assert.match(events[events.length - 1].text, refusal.expect);
        // The record's run line could not be kept either: the page says so.
        assert.match(await page.locator('#record-note').textContent(), refusal.note);
        assert.deepEqual(page.errors, []);
        if (refusal.stored !== null) {
          // The old file stays as it was.
          assert.deepEqual(await page.evaluate(() => ({...localStorage})), {'QWIZARD.CFG': refusal.stored});
        }
        assert.ok(await page.locator('#again').isVisible());
      } finally {
        await context.close();
      }
    });
  }
});

// The break key in a line input (after a digit typed) and at the menu
// (after a key it ignores): "*Break*", the key wait, the end, as headless.
const kBreaks = [
  {name: 'Ctrl+C in a line input', script: '1n{Enter}12{Break}x', breakKey: 'Control+c'},
  {name: 'Ctrl+Break at the menu', script: '2n{Enter}9{Break}{Enter}', breakKey: 'Control+Pause'},
];

describe('the break key', () => {
  for (const c of kBreaks) {
    test(c.name, async () => {
      const {page, context, frames, native} = await runBoth(c.script, {breakKey: c.breakKey});
      try {
        assert.equal(native.status, 130, native.stderr);
        assertSameFrames(frames, native.shots, c.name);
        await assertSameRecord(page, 'learner', native.record, c.name);
        assert.match(frames[frames.length - 2].text, /\*Break\*\s*\nHit any key to return to system/);
        assert.ok(await page.locator('#again').isVisible());
      } finally {
        await context.close();
      }
    });
  }
});

test('the touch keypad drives a whole problem set', async () => {
  const context = await browser.newContext({hasTouch: true, isMobile: true, viewport: {width: 412, height: 860}});
  try {
    const page = await newRunPage(context);
    await page.goto(site.url + kRunQuery);
    assert.ok(await page.evaluate(() => matchMedia('(pointer: coarse)').matches));
    assert.ok(await page.locator('#keypad').isVisible());
    // Adapter 1, no instructions, addition, "5", Backspace, "2" problems:
    // one right, one wrong three times; then the results and the end.
    const script = '1n{Enter}15{Backspace}2{Enter}29{Enter}{Enter}{Enter}{Enter}n{Enter}{Enter}';
    const keypadKey = (key) => key.char || key.name;
    let waits = 0;
    for (const key of parseKeyScript(script)) {
      await waitForWaits(page, waits++);
      await page.locator(`#keypad button[data-key="${keypadKey(key)}"]`).tap();
    }
    await waitForEnd(page);
    const native = headlessRun(script, {args: kRunArgs});
    assert.equal(native.status, 0, native.stderr);
    assertSameFrames(await eventsOf(page), native.shots, 'touch');
    assert.match(native.shots.map((s) => s.txt).join(''), /You are Correct!/);
  } finally {
    await context.close();
  }
});

// The options of the address are the command line's: a bad one gives the
// command line's message on the page, and nothing runs.
const kBadOptions = [
  {query: '?colour=red', args: ['--colour=red']},
  {query: '?pause-scale=-1', args: ['--pause-scale=-1']},
  {query: '?seed-time=86400', args: ['--seed-time=86400']},
  {query: '?fullscreen=yes', args: ['--fullscreen=yes']},
];

describe('options in the address', () => {
  for (const c of kBadOptions) {
    test(`${c.query}: the command line's message, nothing run`, async () => {
      const context = await browser.newContext();
      try {
        const page = await newRunPage(context);
        await page.goto(site.url + c.query);
        await page.locator('#message').waitFor({state: 'visible'});
        const native = headlessRun('', {args: c.args});
        assert.equal(native.status, 2);
        assert.equal(await page.locator('#message').textContent(), native.stderr);
        assert.ok(!(await page.locator('#frame').isVisible()));
        assert.deepEqual(await eventsOf(page), []);
      } finally {
        await context.close();
      }
    });
  }

  // Whatever this build's command line makes of them: refused with its
  // message, or taken, with the same frames as the command line gives.
  test('?learner=ANN&tables=7 as --learner=ANN --tables=7', async () => {
    const script = '1n{Enter}31{Enter}' + '{Enter}'.repeat(12);  // a multiplication, wrong; the results; the end
    const args = [...kRunArgs, '--learner=ANN', '--tables=7'];
    const query = kRunQuery + '&learner=ANN&tables=7';
    const native = headlessRun(script, {args});
    if (native.status === 2) {
      const context = await browser.newContext();
      try {
        const page = await newRunPage(context);
        await page.goto(site.url + query);
        await page.locator('#message').waitFor({state: 'visible'});
        assert.equal(await page.locator('#message').textContent(), native.stderr);
      } finally {
        await context.close();
      }
      return;
    }
    const {page, context, frames, native: recorded} = await runBoth(script, {query, args});
    try {
      assert.equal(native.status, 0, native.stderr);
      assertSameFrames(frames, native.shots, 'tables');
      await assertSameRecord(page, 'ANN', recorded.record, 'tables');
    } finally {
      await context.close();
    }
  });

  // A Learning Record Store is named by the site, never by the address.
  for (const option of ['keys=keys.txt', 'lrs=https://lrs.example/xapi/']) {
    test(`?${option}: refused as not for the page`, async () => {
      const context = await browser.newContext();
      try {
        const page = await newRunPage(context);
        await page.goto(site.url + '?' + option);
        await page.locator('#message').waitFor({state: 'visible'});
        assert.ok((await page.locator('#message').textContent()).startsWith(
            `qwizard: bad option --${option}: not for the`));
      } finally {
        await context.close();
      }
    });
  }
});

test('the line-input cursor blinks with the period the program gives the page', async () => {
  const context = await browser.newContext();
  try {
    const page = await newRunPage(context, {capture: false});
    await page.goto(site.url + kRunQuery);
    await playKeys(page, parseKeyScript('1'));
    await waitForWaits(page, 1);  // "instructions (y/n)": line input
    const cursor = await page.evaluate(() => {
      const element = document.getElementById('cursor');
      return {hidden: element.hidden, duration: getComputedStyle(element).animationDuration};
    });
    assert.equal(cursor.hidden, false);
    assert.ok(parseFloat(cursor.duration) > 0, `the blink takes ${cursor.duration}`);
  } finally {
    await context.close();
  }
});

const kLayouts = [
  {query: kRunQuery, viewport: {width: 1300, height: 760}, shown: [1280, 700]},
  {query: kRunQuery + '&aspect=4:3', viewport: {width: 1300, height: 1000}, shown: [1280, 960]},
  {query: kRunQuery + '&aspect=4:3', viewport: {width: 1000, height: 800}, shown: [640, 480]},
  {query: kRunQuery, viewport: {width: 500, height: 400}, shown: [484, 264]},  // smaller than the picture: fitted
];

describe('the canvas', () => {
  for (const c of kLayouts) {
    test(`${c.viewport.width}x${c.viewport.height} ${c.query}: 640x350 shown at ${c.shown.join('x')}`, async () => {
      const context = await browser.newContext({viewport: c.viewport});
      try {
        const page = await newRunPage(context, {capture: false});
        await page.goto(site.url + c.query);
        await waitForWaits(page, 0);
        const size = await page.evaluate(() => {
          const canvas = document.getElementById('screen');
          return [canvas.width, canvas.height, canvas.clientWidth, canvas.clientHeight];
        });
        assert.deepEqual(size, [640, 350, ...c.shown]);
      } finally {
        await context.close();
      }
    });
  }
});

// The learning record. A problem set with a right answer and a problem still
// wrong after the third try, in the Monochrome flavour; without the adapter
// key, for a browser that has the flavour stored.
const kRecordedSet = '1n{Enter}15{Backspace}2{Enter}29{Enter}{Enter}{Enter}{Enter}n{Enter}{Enter}';
const kRecordedSetStored = kRecordedSet.slice(1);
const kMono = ' 1 \r\n';

// Remembers the type of every Blob the page makes a URL for: the download's.
function followBlobs() {
  window.__qwizardBlobs = [];
  const create = URL.createObjectURL;
  URL.createObjectURL = function(blob) {
    window.__qwizardBlobs.push(blob.type);
    return create.call(URL, blob);
  };
}

async function downloadRecord(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#download').click()]);
  return {name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path())};
}

describe('the learning record', () => {
  test('kept in storage as the native record, across a reload and runs; downloaded; cleared', async () => {
    const learner = 'Zoë';  // not ASCII: the record and the download are UTF-8
    const args = [...kRunArgs, '--learner=' + learner];
    const query = kRunQuery + '&learner=' + encodeURIComponent(learner);
    const context = await browser.newContext();
    try {
      await context.addInitScript(followBlobs);
      const page = await newRunPage(context, {capture: false});
      await page.goto(site.url + query);
      await playKeys(page, parseKeyScript(kRecordedSet));
      await waitForEnd(page);
      const first = headlessRun(kRecordedSet, {args: recordingArgs(args), record: 'record.jsonl'});
      assert.equal(first.status, 0, first.stderr);
      await assertSameRecord(page, learner, first.record, 'the first run');
      const types = comparableLines(first.record).map((line) => line.type).join(' ');
      assert.equal(types, 'try try try try set run');
      assert.ok(await page.locator('#record-note').isHidden(), 'no note when the record is kept');

      // The download: the stored record, byte for byte, as JSON Lines.
      const stored = await storedRecord(page, learner);
      const download = await downloadRecord(page);
      assert.equal(download.name, 'qwizard-' + learner + '.jsonl');
      assert.deepEqual(download.bytes, Buffer.from(stored, 'utf8'));
      assert.deepEqual(await page.evaluate(() => window.__qwizardBlobs), ['application/jsonl']);

      // "Start again": a second run, its lines after the first run's.
      await page.locator('#again').click();
      await playKeys(page, parseKeyScript('n{Enter}5{Enter}'));
      await waitForEnd(page);
      const second = headlessRun('n{Enter}5{Enter}', {args: recordingArgs(args), config: kMono, record: 'record.jsonl'});
      const grown = await storedRecord(page, learner);
      assert.ok(grown.startsWith(stored), 'the first run\'s lines stay as they were');
      assert.deepEqual(comparableLines(grown.slice(stored.length)), comparableLines(second.record));
      const runs = new Set(grown.trim().split('\n').map((line) => JSON.parse(line).run));
      assert.equal(runs.size, 2, 'each run its own id');
      assert.deepEqual((await downloadRecord(page)).bytes, Buffer.from(grown, 'utf8'));

      // Cleared, once confirmed; the configuration file stays.
      page.once('dialog', (dialog) => dialog.accept());
      await page.locator('#clear-record').click();
      assert.equal(await storedRecord(page, learner), '');
      assert.ok(await page.locator('#download').isDisabled());
      assert.equal(await page.evaluate(() => localStorage.getItem('qwizard.cfg')), kMono);
      assert.deepEqual(page.errors, []);
    } finally {
      await context.close();
    }
  });

  test('?retry-missed=1 asks first what the stored record shows missed', async () => {
    // The record of an earlier run, as the native program wrote it, in the
    // page's storage: its second problem was missed.
    const earlier = headlessRun(kRecordedSet, {args: recordingArgs(kRunArgs), record: 'record.jsonl'}).record;
    const missed = comparableLines(earlier).find((line) => line.type === 'try' && line.try === 3 && !line.correct);
    assert.ok(missed);
    const script = '1n{Enter}11{Enter}{Enter}{Enter}{Enter}n{Enter}{Enter}';  // one problem, wrong three times
    const args = [...kRunArgs, '--retry-missed=missed.jsonl'];
    const context = await browser.newContext();
    try {
      await context.addInitScript((text) => {
        if (!sessionStorage.getItem('qwizard-test-seeded')) {
          localStorage.setItem('qwizard-learner.jsonl.1', text);
          sessionStorage.setItem('qwizard-test-seeded', '1');
        }
      }, earlier);
      const page = await newRunPage(context);
      await page.goto(site.url + kRunQuery + '&retry-missed=1');
      await playKeys(page, parseKeyScript(script));
      await waitForEnd(page);
      const native = headlessRun(script, {args: recordingArgs(args), files: {'missed.jsonl': earlier}, record: 'record.jsonl'});
      assert.equal(native.status, 0, native.stderr);
      assertSameFrames(await eventsOf(page), native.shots, 'retry-missed');
      const now = comparableLines(native.record).find((line) => line.type === 'try');
      assert.deepEqual([now.a, now.b], [missed.a, missed.b], 'the missed problem asked again');
      assert.deepEqual(comparableLines((await storedRecord(page, 'learner')).slice(earlier.length)),
          comparableLines(native.record));
    } finally {
      await context.close();
    }
  });

  test('?retry-missed takes only 1: the page has one record', async () => {
    const context = await browser.newContext();
    try {
      const page = await newRunPage(context);
      await page.goto(site.url + '?retry-missed=ann.jsonl');
      await page.locator('#message').waitFor({state: 'visible'});
      assert.match(await page.locator('#message').textContent(), /^qwizard: bad option --retry-missed=ann.jsonl: /);
      assert.deepEqual(await eventsOf(page), []);
    } finally {
      await context.close();
    }
  });

  // A storage that will not keep the record: the drill goes on, every frame
  // as without a record, the page says so once, and the download still gives
  // this run's lines.
  const kRecordRefusals = [
    {name: 'full', refuse: 'QuotaExceededError', note: /storage for this page is full/},
    {name: 'refused', refuse: 'SecurityError', note: /does not let the page store it/},
    // Other learners' records have taken the records' share of the storage.
    {name: 'the records\' share used up', refuse: null, note: /storage for this page is full/},
  ];
  for (const c of kRecordRefusals) {
    test(`a record the storage does not keep (${c.name}): the drill goes on`, async () => {
      const context = await browser.newContext();
      try {
        await context.addInitScript(([config, how]) => {
          if (sessionStorage.getItem('qwizard-test-seeded')) return;
          sessionStorage.setItem('qwizard-test-seeded', '1');
          localStorage.setItem('QWIZARD.CFG', config);
          if (how === null) {
            for (let n = 1; n <= 30; ++n) localStorage.setItem('qwizard-other.jsonl.' + n, '{}\n');
            return;
          }
          const setItem = Storage.prototype.setItem;
          Storage.prototype.setItem = function(key, value) {
            if (String(key).startsWith('qwizard-')) throw new DOMException('refused', how);
            return setItem.call(this, key, value);
          };
        }, [kMono, c.refuse]);
        const page = await newRunPage(context);
        await page.goto(site.url + kRunQuery);
        await playKeys(page, parseKeyScript(kRecordedSetStored));
        await waitForEnd(page);
        const native = headlessRun(kRecordedSetStored,
            {args: recordingArgs(kRunArgs), config: kMono, record: 'record.jsonl'});
        assertSameFrames(await eventsOf(page), native.shots, c.name);
        const note = await page.locator('#record-note').textContent();
        assert.match(note, c.note);
        assert.equal(note.split('could not be kept').length, 2, 'said once');
        assert.equal(await storedRecord(page, 'learner'), '');
        const download = await downloadRecord(page);
        assert.deepEqual(comparableLines(download.bytes.toString('utf8')), comparableLines(native.record));
        assert.equal(await page.evaluate(() => localStorage.getItem('QWIZARD.CFG')), kMono);
        assert.deepEqual(page.errors, []);
      } finally {
        await context.close();
      }
    });
  }
});

// A site whose folder holds lrs.json sends the record's statements to the
// store it names (Learning Locker's statements service, on another port,
// behind a proxy that can fail): each once, across a reload and a closed tab.
describe('a Learning Record Store named by the site', () => {
  const activities = 'https://page.example/xapi';
  let store;
  let proxy;
  let lrsSite;

  before(async () => {
    store = await startStore();
    proxy = await startProxy(store.url);
    lrsSite = await serveSite(siteDir,
        {'lrs.json': JSON.stringify({endpoint: proxy.url, auth: 'teacher:not-a-secret', activities})});
  });

  after(async () => {
    if (lrsSite) await lrsSite.close();
    if (proxy) await proxy.close();
    if (store) await store.stop();
  });

  // The record's lines in storage, by run, in the order the runs began.
  async function linesByRun(page, learner) {
    const runs = new Map();
    for (const line of (await storedRecord(page, learner)).split('\n').filter((l) => l !== '')) {
      const run = JSON.parse(line).run;
      if (!runs.has(run)) runs.set(run, []);
      runs.get(run).push(line);
    }
    return runs;
  }

  // Waits until the store holds `count` statements for `run`, at most 20 s.
  async function waitForStatements(run, count) {
    const registration = await mapping.nameUuid(run);
    for (let i = 0; i < 200; ++i) {
      if ((await statementsOf(store, registration)).length >= count) return;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    assert.fail(`the store holds ${(await statementsOf(store, registration)).length} of ${count} statements of ${run}`);
  }

  test('a whole run: one statement a line of the record, and its start, each the mapping\'s', async () => {
    proxy.mode = 'pass';
    const context = await browser.newContext();
    try {
      const page = await newRunPage(context, {capture: false});
      await page.goto(lrsSite.url + kRunQuery + '&learner=pam');
      await playKeys(page, parseKeyScript(kRecordedSet));
      await waitForEnd(page);
      const runs = await linesByRun(page, 'pam');
      assert.equal(runs.size, 1);
      const [[run, lines]] = runs;
      await waitForStatements(run, lines.length + 1);
      await assertRunArrived(store, lines, mapping.settingsOf({activities}), 'the page');
      // The queue is empty once the store has it all.
      await page.waitForFunction(() => !Object.keys(localStorage).some((k) => k.startsWith('qwizard-lrs.')));
      assert.deepEqual(page.errors, []);
    } finally {
      await context.close();
    }
  });

  test('across a reload and a closed tab, with the store failing: every statement arrives once', async () => {
    proxy.mode = {status: 503};
    const context = await browser.newContext();
    try {
      const first = await newRunPage(context, {capture: false});
      await first.goto(lrsSite.url + kRunQuery + '&learner=quinn');
      await playKeys(first, parseKeyScript('1n{Enter}15{Backspace}2{Enter}29{Enter}'));
      await waitForWaits(first, 5);
      await first.reload();  // a run cut short, and a new one
      await playKeys(first, parseKeyScript('n{Enter}5{Enter}'));
      await waitForEnd(first);
      // Each run's statements queued, none taken by the failing store.
      const runs = await linesByRun(first, 'quinn');
      assert.equal(runs.size, 2);
      const queued = await first.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('qwizard-lrs.')));
      assert.equal(queued.length, [...runs.values()].reduce((n, lines) => n + lines.length + 1, 0));
      await first.close();  // the tab closed with them unsent

      proxy.mode = 'pass';
      const second = await newRunPage(context, {capture: false});
      await second.goto(lrsSite.url + kRunQuery + '&learner=quinn');
      await waitForWaits(second, 0);
      for (const [run, lines] of runs) {
        await waitForStatements(run, lines.length + 1);
        await assertRunArrived(store, lines, mapping.settingsOf({activities}), run);
      }
      assert.deepEqual(second.errors, []);
    } finally {
      await context.close();
    }
  });

  test('a site without lrs.json sends nothing and queues nothing', async () => {
    const context = await browser.newContext();
    try {
      const page = await newRunPage(context, {capture: false});
      const posts = proxy.posts;
      await page.goto(site.url + kRunQuery);
      await playKeys(page, parseKeyScript(kRecordedSet));
      await waitForEnd(page);
      assert.deepEqual(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('qwizard-lrs'))), []);
      assert.equal(proxy.posts, posts);
      assert.ok(site.requests.includes('/lrs.json'), 'one quiet look for it');
    } finally {
      await context.close();
    }
  });
});
