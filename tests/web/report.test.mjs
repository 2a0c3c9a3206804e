// The HTML report in a real headless Chromium: axe-core finds nothing to
// fault; at a phone's, a tablet's and a desktop's width no text runs out of
// its box and the page needs no sideways scrolling; the numbers of every
// label, tooltip and accessible name are written as the tables write them
// and a day of times of 0 is drawn at 0; printed on A4, each learner's name
// heads a page and no table or plot is split over two pages (the PDF read
// back by pdftotext, page by page).
//
//   node --test tests/web/report.test.mjs    (needs build/qwizard; tests/web/run-tests.sh builds it)
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import {after, before, describe, test} from 'node:test';

import {launchBrowser, nativeBinary, sourceDir} from './support.mjs';

const require = createRequire(import.meta.url);
const axePath = require.resolve('axe-core/axe.min.js');

// A learner whose name has no place to break, to be wrapped, not clipped.
const kLongName = 'MaximilianeKonstantinopoulouFeatherstonehaugh';

// A class's record: learners who work every operation over several dates,
// their first tries sometimes wrong and slow (times spread as a learner's
// are), and one learner who is always right at once, in times of 0 (a
// record made by hand).
function classRecord() {
  let seed = 20261221;
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  const pick = (lo, hi) => lo + Math.floor(random() * (hi - lo + 1));
  const lines = [];
  const learners = ['ann', 'ben', kLongName, 'zero'];
  for (const learner of learners) {
    for (let day = 1; day <= 12; ++day) {
      const date = `2026-11-${String(day).padStart(2, '0')}`;
      const run = (learner.length.toString(16) + day.toString(16)).padStart(32, '0');
      let second = 0;
      for (const operation of ['addition', 'subtraction', 'multiplication', 'division']) {
        for (let problem = 1; problem <= 8; ++problem) {
          let a;
          let b;
          let expected;
          if (operation === 'addition') {
            a = pick(10, 89), b = pick(10, 89), expected = a + b;
          } else if (operation === 'subtraction') {
            a = pick(100, 299), b = pick(1, 99), expected = a - b;
          } else if (operation === 'multiplication') {
            a = pick(2, 12), b = pick(2, 12), expected = a * b;
          } else {
            b = pick(2, 12), expected = pick(2, 12), a = b * expected;
          }
          for (let attempt = 1; attempt <= 3; ++attempt) {
            const right = learner === 'zero' || random() < 0.7;
            const answer = right ? expected : expected + pick(1, 11);
            const ms = learner === 'zero' ? 0 : Math.round(1000 * Math.exp(1.2 + 0.6 * random() * 2));
            second += 5;
            const time = `${date}T09:${String(Math.floor(second / 60) % 60).padStart(2, '0')}:` +
                `${String(second % 60).padStart(2, '0')}.000Z`;
            lines.push(JSON.stringify({
              type: 'try', learner, time, run, operation, set: 1, problem, a, b, expected, answer, try: attempt,
              correct: right, ms,
            }));
            if (right) break;
          }
        }
      }
      lines.push(JSON.stringify({
        type: 'run', learner, time: `${date}T10:00:00.000Z`, run, flavour: 'cga', seed: 32400, end: 'normal',
        status: 0,
      }));
    }
  }
  return lines.join('\n') + '\n';
}

let dir;
let pageFile;
let browser;

before(async () => {
  assert.ok(fs.existsSync(nativeBinary), `no native program at ${nativeBinary}`);
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qwizard-report-'));
  fs.writeFileSync(path.join(dir, 'class.jsonl'), classRecord());
  pageFile = path.join(dir, 'report.html');
  const fixtures = path.join(sourceDir, 'tests/report/fixtures');
  execFileSync(nativeBinary, [
    'report', '--format=html', `--output=${pageFile}`, path.join(fixtures, 'ann.jsonl'),
    path.join(fixtures, 'ben.jsonl'), path.join(dir, 'class.jsonl'),
  ], {stdio: ['ignore', 'ignore', 'ignore'], timeout: 60000});
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (dir) fs.rmSync(dir, {recursive: true, force: true});
});

async function openPage(width) {
  const page = await browser.newPage({viewport: {width, height: 900}});
  await page.goto(pathToFileURL(pageFile).href);
  return page;
}

// What runs out of its box: a box whose content is wider than itself (but
// a box made to scroll), the page wider than the window, an SVG text past
// its plot's edges.
function overflowing() {
  const faults = [];
  const name = (e) => e.tagName.toLowerCase() + (e.className && typeof e.className === 'string' ?
                                                    '.' + e.className : '') + ` "${e.textContent.slice(0, 40)}"`;
  if (document.documentElement.scrollWidth > window.innerWidth) {
    faults.push(`the page is ${document.documentElement.scrollWidth} px wide in a ${window.innerWidth} px window`);
  }
  for (const e of document.body.querySelectorAll('*')) {
    if (e instanceof SVGElement) continue;
    const style = getComputedStyle(e);
    if (style.display === 'inline' || style.overflowX === 'auto' || style.overflowX === 'scroll') continue;
    if (e.scrollWidth > e.clientWidth + 1) faults.push(`${name(e)}: ${e.scrollWidth} px in ${e.clientWidth} px`);
  }
  for (const svg of document.querySelectorAll('svg')) {
    const box = svg.getBoundingClientRect();
    for (const text of svg.querySelectorAll('text')) {
      const r = text.getBoundingClientRect();
      if (r.left < box.left - 0.5 || r.right > box.right + 0.5 || r.top < box.top - 0.5 ||
          r.bottom > box.bottom + 0.5) {
        faults.push(`svg.${svg.getAttribute('class')} text "${text.textContent}" runs past its plot`);
      }
    }
  }
  return faults;
}

describe('the HTML report', () => {
  for (const width of [360, 768, 1280]) {
    test(`${width} px wide: no text runs out of its box, and axe-core finds nothing`, async () => {
      const page = await openPage(width);
      try {
        assert.deepEqual(await page.evaluate(overflowing), []);
        await page.addScriptTag({path: axePath});
        const result = await page.evaluate(() => window.axe.run(document, {resultTypes: ['violations']}));
        const violations = result.violations.map((v) => `${v.id}: ${v.nodes.length} nodes, ${v.nodes[0].html}`);
        assert.deepEqual(violations, []);
      } finally {
        await page.close();
      }
    });
  }

  test('every number of a label, a tooltip or a name as the tables write it; times of 0 drawn at 0', async () => {
    const page = await openPage(1280);
    try {
      const texts = await page.evaluate(() => [
        ...[...document.querySelectorAll('svg text, svg title')].map((e) => e.textContent),
        ...[...document.querySelectorAll('td')].flatMap((e) => [e.title, e.innerText]),
        ...[...document.querySelectorAll('svg')].map((e) => e.getAttribute('aria-label')),
      ]);
      assert.ok(texts.length > 100, `${texts.length} texts`);
      for (const text of texts) {
        // Times to two significant digits (below 10 s, tenths at most),
        // shares as whole percents, counts and dates.
        for (const number of text.match(/\d+(\.\d+)?(?= s\b)/g) || []) {
          assert.match(number, /^(\d{1,2}|\d\.\d|0\.\d\d?|\d{3,})$/, `"${number} s" in "${text}"`);
        }
        for (const number of text.match(/\d+(\.\d+)?(?=%)/g) || []) assert.match(number, /^\d{1,3}$/, text);
      }
      // The learner whose times are all 0: every point of the times on the
      // line of 0 s.
      const zero = await page.evaluate(() => {
        const section = [...document.querySelectorAll('section')].find((s) => s.querySelector('h2').textContent ===
                                                                           'zero');
        const svg = section.querySelector('svg.times');
        // The grid line of 0 s, drawn before its label.
        const label = [...svg.querySelectorAll('text')].find((t) => t.textContent === '0 s');
        return {
          zeroY: Number(label.previousElementSibling.getAttribute('y1')),
          points: [...svg.querySelectorAll('circle')].map((c) => Number(c.getAttribute('cy'))),
          titles: [...svg.querySelectorAll('circle title')].map((t) => t.textContent),
        };
      });
      assert.ok(zero.points.length > 0);
      for (const y of zero.points) assert.equal(y, zero.zeroY);
      for (const title of zero.titles) assert.match(title, /: 0 s$/);
    } finally {
      await page.close();
    }
  });

  test('printed on A4: each learner heads a page, no table or plot is split', async () => {
    const page = await openPage(1280);
    try {
      const pdf = path.join(dir, 'report.pdf');
      await page.pdf({path: pdf, format: 'A4', printBackground: true});
      const pages = execFileSync('pdftotext', ['-raw', '-enc', 'UTF-8', pdf, '-'], {encoding: 'utf8', timeout: 60000})
          .split('\f')
          .map((text) => text.split(/\s+/).filter((word) => word !== ''));
      const words = (text) => text.split(/\s+/).filter((word) => word !== '');
      const {learners, blocks} = await page.evaluate(() => ({
        learners: [...document.querySelectorAll('section.learner h2')].map((h) => h.textContent),
        // Each table, row by row, and each plot's own text.
        blocks: [
          ...[...document.querySelectorAll('table')].map((t) => [...t.rows].map((r) => r.innerText).join(' ')),
          ...[...document.querySelectorAll('svg')].map((s) => [...s.querySelectorAll('text')].map((t) =>
            t.textContent).join(' ')),
        ],
      }));
      assert.ok(pages.length > learners.length, `${pages.length} pages`);
      for (const learner of learners) {
        assert.ok(pages.some((p) => p.slice(0, words(learner).length).join(' ') === words(learner).join(' ')),
            `no page starts with ${learner}`);
      }
      const onOnePage = (sequence) => pages.some((p) => ` ${p.join(' ')} `.includes(` ${sequence.join(' ')} `));
      for (const block of blocks) assert.ok(onOnePage(words(block)), `split over pages: ${block.slice(0, 80)}`);
    } finally {
      await page.close();
    }
  });
});
