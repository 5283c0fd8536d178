// make check-web: the module under Node against the native programs on the project's corpus,
// then the page in headless Chromium; a summary whose last line is "N passed, M failed".
//
//   node tests/web/run.js BUILD BUILD-WEB
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { Suite } = require('./harness.js');
const { makeCorpus } = require('./corpus.js');

async function main() {
  const [build, web] = process.argv.slice(2).map((p) => path.resolve(p));
  const scratch = fs.mkdtempSync(path.join(web, 'check-'));
  const corpus = path.join(scratch, 'corpus');
  const picked = makeCorpus(corpus, build);
  const files = fs.readdirSync(corpus).sort().map((name) => path.join(corpus, name));
  const suites = [new Suite('module'), new Suite('page')];
  try {
    await require('./module_test.js').run(suites[0], { build, web, files, scratch });
    await require('./page_test.js').run(suites[1], { build, web, picked, scratch });
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  const summary = path.join(web, 'check-web.summary.txt');
  fs.writeFileSync(summary, suites.map((s) => `${s.line()}\n`).join(''));
  console.log(`module: ${files.length} files compared with ${path.join(build, 'mivlo')} and mivlo-show --json`);
  execFileSync('sh', [path.join(__dirname, '../check/summary.sh'), summary], { stdio: 'inherit' });
  process.exitCode = suites.some((s) => s.failed > 0) ? 1 : 0;
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
