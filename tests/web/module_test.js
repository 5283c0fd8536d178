// The module under Node against the native programs, file by file: mivlo's message or
// converted bytes, and mivlo-show --json's document, exit status and error line, identical. One
// instance of the module converts every file in turn, so each conversion after the first also
// shows that a conversion leaves nothing behind for the next.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const Mivlo = require('../../web/mivlo-module.js');

function native(build, file, scratch) {
  const target = path.join(scratch, 'converted.res');
  fs.rmSync(target, { force: true });
  const mivlo = spawnSync(path.join(build, 'mivlo'), [file, target]);
  const show = spawnSync(path.join(build, 'mivlo-show'), ['--json', file],
    { maxBuffer: 1 << 26 });
  return {
    status: mivlo.status,
    message: mivlo.stdout.toString(),
    output: fs.existsSync(target) ? fs.readFileSync(target) : null,
    show: {
      status: show.status,
      json: show.stdout.toString(),
      // The module knows the file by the name "file".
      error: show.stderr.toString().split(file).join('file'),
    },
  };
}

async function run(suite, { build, web, files, scratch }) {
  const mivlo = await Mivlo(fs.readFileSync(path.join(web, 'mivlo.wasm')));
  for (const file of files) {
    await suite.test(path.basename(file), () => {
      const bytes = fs.readFileSync(file);
      const expected = native(build, file, scratch);
      const converted = mivlo.convert(bytes);
      assert.strictEqual(converted.message, expected.message, 'mivlo\'s message');
      assert.strictEqual(converted.failure === 0 ? 0 : 1, expected.status, 'the exit status');
      if (expected.output) {
        assert.ok(converted.output, 'no version-2 bytes');
        assert.ok(Buffer.from(converted.output).equals(expected.output),
          `version-2 bytes differ (${converted.output.length} against ${expected.output.length})`);
      } else {
        assert.strictEqual(converted.output, null, 'bytes given for a refused file');
      }
      const shown = mivlo.show(bytes);
      assert.strictEqual(shown.status, expected.show.status, 'mivlo-show\'s exit status');
      assert.strictEqual(shown.error, expected.show.error, 'mivlo-show\'s error line');
      assert.ok(shown.json === expected.show.json, 'mivlo-show --json differs');
      if (shown.json !== '') JSON.parse(shown.json);
    });
  }
}

module.exports = { run };
