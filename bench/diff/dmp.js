// Times diff_main of diff-match-patch on two files: best of a few runs, in milliseconds.
// node dmp.js <older file> <newer file> <Diff_Timeout in seconds> <runs>
const fs = require('fs');
const DiffMatchPatch = require('diff-match-patch');

const [olderFile, newerFile, timeout, runs] = process.argv.slice(2);
const older = fs.readFileSync(olderFile, 'utf8');
const newer = fs.readFileSync(newerFile, 'utf8');
const dmp = new DiffMatchPatch();
dmp.Diff_Timeout = Number(timeout);

let best = Infinity;
let pieces = 0;
for (let i = 0; i < Number(runs); i++) {
    const start = process.hrtime.bigint();
    const diffs = dmp.diff_main(older, newer);
    const elapsed = Number(process.hrtime.bigint() - start) / 1e6;
    best = Math.min(best, elapsed);
    pieces = diffs.length;
}
console.log(`${best.toFixed(3)} ${pieces}`);
