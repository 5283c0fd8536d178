// The page in headless Chromium, opened from disk and served by a small local server, in both
// its forms (one self-contained file; the page beside its script and module): every file given
// to the real file input, one dropped, each download caught and compared byte for byte with
// mivlo's conversion; what a damaged, version-2 or foreign file shows; the Tab order and the
// focus ring; the records and their fates as visible text; text contrast; no console error and
// no request but the page's own files.
'use strict';
const assert = require('assert');
const fs = require('fs');
const http = require('http');
const path = require('path');
const { pathToFileURL } = require('url');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');

const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const OWN_FILES = ['index.html', 'mivlo.html', 'mivlo-module.js', 'page.js', 'mivlo.wasm'];
const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript',
  '.wasm': 'application/wasm' };

// Serves the page's own files from `web` on 127.0.0.1, and nothing else; remembers each path
// asked for.
function serve(web) {
  const asked = [];
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).slice(1);
    asked.push(name);
    if (!OWN_FILES.includes(name)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(name)] });
    response.end(fs.readFileSync(path.join(web, name)));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, asked })));
}

// The version-2 file mivlo makes of `file`.
function converted(build, file, scratch) {
  const target = path.join(scratch, 'expected.res');
  fs.rmSync(target, { force: true });
  execFileSync(path.join(build, 'mivlo'), [file, target]);
  return fs.readFileSync(target);
}

function shownJson(build, file) {
  return JSON.parse(execFileSync(path.join(build, 'mivlo-show'), ['--json', file],
    { maxBuffer: 1 << 26 }).toString());
}

// One page, opened fresh, and what it did: console errors, requests beyond its own files,
// downloads.
async function openPage(browser, url, own, scratch) {
  const page = await browser.newPage();
  const seen = { errors: [], outside: [], retries: 0 };
  page.on('console', (m) => { if (m.type() === 'error') seen.errors.push(m.text()); });
  page.on('pageerror', (e) => seen.errors.push(e.message));
  page.on('requestfailed', (r) => seen.errors.push(`request failed: ${r.url()}`));
  page.on('request', (r) => {
    const u = r.url();
    if (!own(u) && !u.startsWith('data:') && !u.startsWith('blob:')) seen.outside.push(u);
  });
  const downloads = path.join(scratch, 'downloads');
  const cdp = await page.createCDPSession();
  const events = [];
  cdp.on('Browser.downloadWillBegin', (e) => events.push(e));
  cdp.on('Browser.downloadProgress', (e) => events.push(e));
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready === 'true', { timeout: 10000 });

  async function waitFor(test, ms) {
    for (const end = Date.now() + ms; Date.now() < end;) {
      const e = events.find(test);
      if (e) return e;
      await new Promise((r) => setTimeout(r, 25));
    }
    return null;
  }

  // Clicks the download button and gives the name and bytes of what the browser saved; a
  // click that starts nothing is repeated once (it happens in automated runs) and counted.
  async function download() {
    fs.rmSync(downloads, { recursive: true, force: true });
    fs.mkdirSync(downloads);
    await cdp.send('Browser.setDownloadBehavior',
      { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
    events.length = 0;
    let begun = null;
    for (let attempt = 0; attempt < 2 && !begun; ++attempt) {
      if (attempt > 0) seen.retries += 1;
      await page.click('#download');
      begun = await waitFor((e) => e.suggestedFilename !== undefined, 5000);
    }
    assert.ok(begun, 'no download began');
    const done = await waitFor((e) => e.guid === begun.guid && (e.state === 'completed' || e.state === 'canceled'), 10000);
    assert.ok(done && done.state === 'completed', `download ${done ? done.state : 'not finished'}`);
    return { name: begun.suggestedFilename,
      bytes: fs.readFileSync(path.join(downloads, begun.suggestedFilename)) };
  }

  return { page, seen, download };
}

// Gives the page `file` through its file input, or by dropping it on the drop zone.
async function give(page, file, how) {
  await page.evaluate(() => { document.getElementById('chosen').textContent = ''; });
  if (how === 'input') {
    const input = await page.$('#file');
    await input.uploadFile(file);
  } else {
    const bytes = fs.readFileSync(file).toString('base64');
    await page.evaluate((name, data) => {
      const file = new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name);
      const transfer = new DataTransfer();
      transfer.items.add(file);
      document.getElementById('drop').dispatchEvent(
        new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, path.basename(file), bytes);
  }
  await page.waitForFunction((name) =>
    document.getElementById('chosen').textContent.includes(name), { timeout: 10000 },
  path.basename(file));
}

async function text(page, id) {
  return page.$eval(`#${id}`, (e) => (e.hidden || e.offsetParent === null ? null : e.innerText));
}

// Every element whose own text shows: its contrast ratio with the background behind it.
function lowContrast(page) {
  return page.evaluate(() => {
    const rgb = (c) => c.match(/[\d.]+/g).map(Number);
    const luminance = ([r, g, b]) => {
      const l = (v) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
      return 0.2126 * l(r) + 0.7152 * l(g) + 0.0722 * l(b);
    };
    const background = (e) => {
      for (; e; e = e.parentElement) {
        const c = rgb(getComputedStyle(e).backgroundColor);
        if (c.length < 4 || c[3] > 0) return c;
      }
      return [255, 255, 255];
    };
    const bad = [];
    for (const e of document.querySelectorAll('body *')) {
      const own = [...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim());
      if (!own || e.offsetParent === null && e.tagName !== 'BODY') continue;
      const a = luminance(rgb(getComputedStyle(e).color));
      const b = luminance(background(e));
      const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
      if (ratio < 4.5) bad.push(`${e.tagName}#${e.id} "${e.textContent.trim().slice(0, 30)}": ${ratio.toFixed(2)}`);
    }
    return bad;
  });
}

// The phrase the page gives for a record's fate, from mivlo-show's JSON of the file.
function expectedFate(record) {
  const c = record.conversion;
  if (c.fate === 'kept') return new RegExp(`Kept, in slot ${c.slot}`);
  if (c.fate === 'no_slot') {
    return new RegExp(`Left out: its slot number, ${record.fields.find((f) => f.kind === 'slot').number}`);
  }
  if (c.fate === 'blank_key') return /Left out: its key is blank/;
  return new RegExp(`Left out: record ${c.by} uses the same slot, ${c.slot}, later`);
}

async function checkForm(suite, browser, form, { build, web, picked, scratch }) {
  const { page, seen, download } = await openPage(browser, form.url, form.own, scratch);
  const t = (name, check) => suite.test(`${form.name}: ${name}`, check);

  await t('Tab goes to the file input first, with a visible focus ring', async () => {
    await page.keyboard.press('Tab');
    const focus = await page.evaluate(() => ({ id: document.activeElement.id,
      ring: getComputedStyle(document.activeElement).outlineStyle }));
    assert.deepStrictEqual(focus, { id: 'file', ring: 'solid' });
  });

  for (const [what, file] of [['the largest file', picked.largest],
    ['the sample, converted second in the page', picked.sample],
    ['a file with every kind of dropped record', picked.drops]]) {
    await t(`${what}: chosen with the file input, downloaded byte for byte as mivlo converts it`,
      async () => {
        await give(page, file, 'input');
        assert.match(await text(page, 'verdict'), /can be upgraded/);
        assert.strictEqual(await text(page, 'message'), null);
        const got = await download();
        assert.strictEqual(got.name, path.basename(file));
        assert.ok(got.bytes.equals(converted(build, file, scratch)), 'the bytes differ');
      });
  }

  await t('the records, their keys and fates as visible text', async () => {
    const doc = shownJson(build, picked.drops);
    const rows = await page.$$eval('#sections tbody tr', (trs) => trs.map((r) => r.innerText));
    const records = doc.sections.flatMap((s) => s.records);
    assert.strictEqual(rows.length, records.length, 'one row a record');
    records.forEach((record, i) => {
      assert.ok(rows[i].includes(record.fields.find((f) => f.kind === 'key').text.trim()),
        `row ${i + 1} lacks its key: ${rows[i]}`);
      assert.match(rows[i], expectedFate(record));
    });
    assert.match(await text(page, 'general'), /Pat Example/);
    assert.match(await text(page, 'summary'), /keeps 3 and leaves out 3/);
  });

  await t('after a Tab from the file input, the download button has the focus', async () => {
    await page.focus('#file');
    await page.keyboard.press('Tab');
    assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'download');
  });

  await t('every text has a contrast of at least 4.5:1', async () => {
    assert.deepStrictEqual(await lowContrast(page), []);
  });

  if (form.screenshot) {
    await page.screenshot({ path: path.join(web, 'screenshot.png'), fullPage: true });
  }

  await t('a dropped file is converted as a chosen one', async () => {
    await give(page, picked.sample, 'drop');
    const got = await download();
    assert.strictEqual(got.name, path.basename(picked.sample));
    assert.ok(got.bytes.equals(converted(build, picked.sample, scratch)), 'the bytes differ');
  });

  await t('a damaged file: mivlo\'s message, what could be read, no download', async () => {
    await give(page, picked.cut, 'input');
    let message = '';
    try {
      execFileSync(path.join(build, 'mivlo'), [picked.cut, path.join(scratch, 'x')]);
    } catch (e) {
      message = e.stdout.toString();
    }
    assert.match(await text(page, 'verdict'), /damaged/);
    assert.strictEqual(await text(page, 'message'), `mivlo says: ${message}`);
    assert.strictEqual(await text(page, 'save'), null);
    assert.match(await text(page, 'sections'), /OBJ1/);
    assert.deepStrictEqual(await lowContrast(page), []);
  });

  for (const [what, file, verdict] of [
    ['a version-2 file', picked.v2, /already a version-2 file/],
    ['a file that is no résumé file', picked.foreign, /not a résumé file/]]) {
    await t(`${what} says so, with no download`, async () => {
      await give(page, file, 'input');
      assert.match(await text(page, 'verdict'), verdict);
      assert.strictEqual(await text(page, 'save'), null);
    });
  }

  await t('no console error, no request but the page\'s own files', async () => {
    assert.deepStrictEqual(seen.errors, []);
    assert.deepStrictEqual(seen.outside, []);
  });
  if (seen.retries > 0) console.log(`     ${form.name}: ${seen.retries} download click(s) repeated`);
  await page.close();
}

async function run(suite, options) {
  const { web, scratch } = options;
  const { server, asked } = await serve(web);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const fromDisk = pathToFileURL(path.join(web, 'mivlo.html')).href;
  const served = (u) => u.startsWith(`${origin}/`) && OWN_FILES.includes(u.slice(origin.length + 1));
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir: path.join(scratch, 'profile'),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync',
      ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
  });
  try {
    await checkForm(suite, browser, { name: 'mivlo.html from disk', url: fromDisk,
      own: (u) => u === fromDisk, screenshot: true }, options);
    await checkForm(suite, browser, { name: 'mivlo.html served', url: `${origin}/mivlo.html`,
      own: served }, options);
    await checkForm(suite, browser, { name: 'index.html served', url: `${origin}/index.html`,
      own: served }, options);
  } finally {
    await browser.close();
    server.close();
  }
  await suite.test('the server was asked for the page\'s own files only', () => {
    assert.deepStrictEqual(asked.filter((name) => !OWN_FILES.includes(name)), []);
  });
}

module.exports = { run };
