// The files both web tests run on, made from the project's own: the sample, the fuzz inputs,
// the sample cut at every record's edges and damaged in its counts, slot bytes and keys, the
// largest file, the version-2 files mivlo makes of them, and files that are no résumé file.
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const root = path.resolve(__dirname, '../..');

// Offsets in the sample (docs/format.md): the header, the general record, then its records.
const SAMPLE_EDGES = [0, 6, 7, 109, 295, 505, 666, 792, 1384, 1976, 2266];
const EMPLOYER_1 = 792; // 592 bytes: key at 580, slot byte at 591
const MILITARY_1 = 666; // 126 bytes: key at 114
const REFERENCE_1 = 1976; // 290 bytes: slot byte at 288
const COUNT_EMPLOYER = 8;

function changed(bytes, edits) {
  const copy = Buffer.from(bytes);
  for (const [at, value] of edits) {
    if (typeof value === 'string') copy.write(value, at, 'latin1');
    else copy[at] = value;
  }
  return copy;
}

// The sample with one record of each fate: employer 1 names the slot employer 2 names later,
// the military record's key is blank, the reference record's slot byte is 12.
function drops(sample) {
  return changed(sample, [[EMPLOYER_1 + 591, 1], [MILITARY_1 + 114, ' '.repeat(10)],
    [REFERENCE_1 + 288, 12]]);
}

// Writes the corpus into `dir`; gives { name: file } for the files the page test picks.
function makeCorpus(dir, build) {
  fs.mkdirSync(dir, { recursive: true });
  const write = (name, bytes) => {
    const file = path.join(dir, name);
    fs.writeFileSync(file, bytes);
    return file;
  };
  const sample = fs.readFileSync(path.join(root, 'examples/sample-v1.res'));
  const picked = {
    sample: write('sample-v1.res', sample),
    drops: write('drops.res', drops(sample)),
    largest: path.join(dir, 'largest.res'),
  };
  execFileSync(path.join(build, 'bench/make_bench_file'), [picked.largest, '255']);
  for (const name of fs.readdirSync(path.join(root, 'fuzz/corpus/convert'))) {
    write(`fuzz-${name}`, fs.readFileSync(path.join(root, 'fuzz/corpus/convert', name)));
  }
  const cuts = new Set();
  for (const edge of SAMPLE_EDGES) {
    for (const n of [edge - 1, edge, edge + 1]) if (n >= 0 && n < sample.length) cuts.add(n);
  }
  for (let n = 3; n < sample.length; n += 97) cuts.add(n);
  for (const n of cuts) write(`cut-${n}.res`, sample.subarray(0, n));
  picked.cut = path.join(dir, 'cut-1000.res');
  write('cut-1000.res', sample.subarray(0, 1000));
  const largest = fs.readFileSync(picked.largest);
  write('largest-cut.res', largest.subarray(0, largest.length - 1));
  for (const [name, edits] of Object.entries({
    'count-255': [[COUNT_EMPLOYER, 255]],
    'count-0': [[COUNT_EMPLOYER, 0]],
    'signature': [[5, 0x91]],
    'marker': [[6, 0x27]],
    'slot-0': [[EMPLOYER_1 + 591, 0]],
    'slot-9': [[EMPLOYER_1 + 591, 9]],
    'slot-10': [[EMPLOYER_1 + 591, 10]],
    'slot-128': [[EMPLOYER_1 + 591, 128]],
    'slot-255': [[EMPLOYER_1 + 591, 255]],
    'key-no-nul': [[EMPLOYER_1 + 590, 'X']],
    'text-high-bytes': [[EMPLOYER_1 + 10, '\x82\x8a\xe1\xff\x01']],
    'trailing': [[sample.length, 'more bytes after the records']],
  })) {
    write(`${name}.res`, changed(sample, edits));
  }
  // Version-2 files: mivlo's own, whole and cut.
  for (const from of [picked.sample, picked.drops, picked.largest]) {
    const v2 = path.join(dir, `v2-${path.basename(from)}`);
    execFileSync(path.join(build, 'mivlo'), [from, v2]);
    const bytes = fs.readFileSync(v2);
    write(`v2-cut-${path.basename(from)}`, bytes.subarray(0, bytes.length - 100));
  }
  picked.v2 = path.join(dir, 'v2-sample-v1.res');
  picked.foreign = write('letter.txt', Buffer.from('Dear reader,\nthis is no résumé file.\n'));
  write('empty.res', Buffer.alloc(0));
  write('png.res', Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex'));
  return picked;
}

module.exports = { makeCorpus };
