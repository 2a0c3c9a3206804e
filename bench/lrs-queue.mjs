// Makes the queue of the Learning Record Store benchmark (bench/LrsBench.py):
// the statements of a record's lines, as a run queues them (each run's start,
// then its lines in order), made by the page's mapping, which the native
// program's is held to (tests/lrs/).
// COUNT statements, and in KEPT the record's lines they hold (the record the
// store's report is to be the same as).
//   node bench/lrs-queue.mjs RECORD QUEUE KEPT COUNT ACTIVITIES
import fs from 'node:fs';
import readline from 'node:readline';

import {mapping} from '../tests/lrs/store.mjs';

const [record, queue, kept, count, activities] = process.argv.slice(2);
const settings = mapping.settingsOf({activities});
const out = fs.createWriteStream(queue);
const lines = fs.createWriteStream(kept);
const numbers = new Map();
let written = 0;
for await (const line of readline.createInterface({input: fs.createReadStream(record)})) {
  if (written >= Number(count)) break;
  const parsed = JSON.parse(line);
  if (!numbers.has(parsed.run)) {
    numbers.set(parsed.run, 0);
    out.write(await mapping.runStartStatement(parsed.learner, parsed.run, parsed.time, settings) + '\n');
    if (++written >= Number(count)) break;
  }
  const number = numbers.get(parsed.run) + 1;
  numbers.set(parsed.run, number);
  out.write(await mapping.statementOfLine(line, number, settings) + '\n');
  lines.write(line + '\n');
  ++written;
}
await new Promise((resolve) => out.end(resolve));
await new Promise((resolve) => lines.end(resolve));
process.stdout.write(written + '\n');
