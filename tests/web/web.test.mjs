// The web page in a real headless Chromium: whole runs key by key in each
// flavour, the canvas read back at every key wait and pause equal to the
// native program's headless snapshots of the same run pixel for pixel; the
// flavour remembered across a reload and "Start again"; a browser that
// refuses its storage; the break key; the touch keypad; the options of the
// address; the canvas and its scaling.
//
//   node --test tests/web/web.test.mjs    (tests/web/run-tests.sh builds what it needs)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {after, before, describe, test} from 'node:test';

import {
  decodeRgb, dataUrlBytes, eventsOf, firstDifference, framesOf, headlessRun, launchBrowser, nativeBinary,
  newRunPage, parseKeyScript, playKeys, serveSite, siteDir, sourceDir, waitForEnd, waitForWaits,
} from './support.mjs';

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

// Plays `script` in a fresh page (with `stored` in its storage first) and
// the same keys headless; the frames of both must be the same.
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
    const native = headlessRun(script, {args, config: stored});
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
    const firstWait = native.shots.length - 1;  // the last snapshot is the end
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
  },
  {
    name: 'no storage at all',
    refuse: 'none',
    stored: null,
    keys: 'x',
    expect: /Error 70 in the error trap, at \d+\s*\nHit any key to return to system/,
  },
  {
    name: 'storage refused when the chosen adapter is written',
    refuse: 'setItem-security',
    stored: ' 4 \r\n',
    keys: '2',
    expect: /^ 70 {12}\d+ *$/m,  // the code, blanks to column 15, the location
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
    const {context, frames} = await runBoth(script, {query, args});
    try {
      assert.equal(native.status, 0, native.stderr);
      assertSameFrames(frames, native.shots, 'tables');
    } finally {
      await context.close();
    }
  });

  test('an option for a terminal is refused as not for the page', async () => {
    const context = await browser.newContext();
    try {
      const page = await newRunPage(context);
      await page.goto(site.url + '?keys=keys.txt');
      await page.locator('#message').waitFor({state: 'visible'});
      assert.match(await page.locator('#message').textContent(), /^qwizard: bad option --keys=keys.txt: not for the/);
    } finally {
      await context.close();
    }
  });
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
