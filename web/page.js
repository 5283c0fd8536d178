// The page: reads the chosen file, has the module convert it and show it, and puts what it
// holds on screen. Every text of the file goes into the page as text, never as markup; nothing
// leaves the computer (the page's Content-Security-Policy allows no connection out).
'use strict';

const SECTIONS = {
  objective: 'Objectives',
  high_school: 'High schools',
  college: 'Colleges',
  military: 'Military service',
  employer: 'Employers',
  reference: 'References',
};

const $ = (id) => document.getElementById(id);
let mivlo = null;
let download = null; // { name, bytes } of the version-2 file on offer

function element(tag, text, className) {
  const e = document.createElement(tag);
  if (text !== undefined) e.textContent = text;
  if (className) e.className = className;
  return e;
}

function plural(n, word) {
  return `${n.toLocaleString('en')} ${word}${n === 1 ? '' : 's'}`;
}

async function moduleBytes() {
  const embedded = $('mivlo-module');
  if (embedded) return Uint8Array.from(atob(embedded.textContent.trim()), (c) => c.charCodeAt(0));
  const response = await fetch('mivlo.wasm');
  if (!response.ok) throw new Error(`mivlo.wasm: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

// The field of a record of the given kind (key, slot).
function field(record, kind) {
  return record.fields.find((f) => f.kind === kind);
}

// The texts of a record that are not blank, as one line.
function contents(fields) {
  return fields.filter((f) => f.kind === 'text' && f.text.trim() !== '')
    .map((f) => f.text.trim()).join(' · ');
}

// What the conversion does with a record, in plain words.
function fate(record, version) {
  const slot = field(record, 'slot');
  const c = record.conversion;
  if (version === 2) return { text: `In slot ${slot.number}`, dropped: false };
  if (!c) return { text: 'Not upgraded: the file is damaged', dropped: true };
  switch (c.fate) {
    case 'kept':
      return { text: `Kept, in slot ${c.slot}`, dropped: false };
    case 'no_slot':
      return { text: `Left out: its slot number, ${slot.number}, is not one of 1 to 9`,
        dropped: true };
    case 'blank_key':
      return { text: 'Left out: its key is blank', dropped: true };
    case 'replaced':
      return { text: `Left out: record ${c.by} uses the same slot, ${c.slot}, later`,
        dropped: true };
    default:
      return { text: 'Left out', dropped: true };
  }
}

function sectionTable(section, version) {
  const title = SECTIONS[section.name] || section.name;
  if (section.records.length === 0) return element('h3', `${title}: no records`, 'empty');
  const table = element('table');
  table.append(element('caption', `${title}: ${plural(section.records.length, 'record')}`));
  const head = element('tr');
  for (const h of ['Record', 'Key', 'Contents', 'In the version-2 file']) {
    const th = element('th', h);
    th.scope = 'col';
    head.append(th);
  }
  const thead = element('thead');
  thead.append(head);
  table.append(thead);
  const body = element('tbody');
  for (const record of section.records) {
    const row = element('tr');
    const f = fate(record, version);
    row.append(element('td', String(record.index)),
      element('td', field(record, 'key').text.trim() || '(blank)', 'key'),
      element('td', contents(record.fields)),
      element('td', f.text, f.dropped ? 'dropped' : undefined));
    body.append(row);
  }
  table.append(body);
  return table;
}

function showContents(doc) {
  const sections = doc.sections || [];
  const records = sections.reduce((n, s) => n + s.records.length, 0);
  let summary = `A version-${doc.version} résumé file with ${plural(records, 'record')}.`;
  const c = doc.conversion;
  if (doc.version === 1 && c && c.message === undefined) {
    summary += ` The upgrade keeps ${c.kept} and leaves out ${c.dropped}.`;
  }
  if (doc.uncertain) {
    summary += ' Its bytes can be read as records in more than one way: what is shown below is' +
      ' one reading and may not be what the file holds.';
  }
  $('summary').textContent = summary;
  const general = $('general');
  general.replaceChildren();
  if (doc.general) {
    general.append(element('h3', 'General record'));
    const texts = doc.general.fields.filter((f) => f.kind === 'text' && f.text.trim() !== '');
    const list = element('ul');
    for (const f of texts) list.append(element('li', f.text.trim()));
    general.append(texts.length ? list : element('p', 'Its texts are blank.'));
  }
  $('sections').replaceChildren(...sections.map((s) => sectionTable(s, doc.version)));
  $('contents').hidden = false;
}

function verdict(text, good) {
  const v = $('verdict');
  v.textContent = text;
  v.className = good ? 'good' : 'bad';
}

function show(name, bytes) {
  const converted = mivlo.convert(bytes);
  const shown = mivlo.show(bytes);
  let doc = null;
  if (shown.json !== '') doc = JSON.parse(shown.json);

  $('chosen').textContent = `“${name}”, ${plural(bytes.length, 'byte')}.`;
  const message = $('message');
  message.hidden = converted.failure === 0;
  message.textContent = `mivlo says: ${converted.message}`;
  download = converted.failure === 0 ? { name, bytes: converted.output } : null;
  $('save').hidden = download === null;
  $('contents').hidden = true;

  if (download) {
    verdict(`This is a version-1 résumé file, and it can be upgraded. The version-2 file will have ${plural(download.bytes.length, 'byte')}.`, true);
    $('save-note').textContent = `Your browser saves the new file in your downloads folder, ` +
      `under the same name, “${name}”: version 2 looks for the file by that name. ` +
      'Keep your old file somewhere safe.';
  } else if (doc && doc.version === 2) {
    verdict('This file is already a version-2 file: there is nothing to upgrade. ' +
      'Version 2 opens it as it is.', true);
  } else if (doc && doc.version === 1) {
    const where = shown.error.replace(/^mivlo-show: [^:]*: /, '').trim();
    verdict('This file is damaged, so it cannot be upgraded. ' +
      `What could be read is shown below.${where ? ` (${where}.)` : ''}`, false);
  } else {
    verdict('This is not a résumé file of the ZLW résumé program, so it cannot be upgraded.',
      false);
  }
  if (doc && doc.version) showContents(doc);
  $('result').hidden = false;
}

async function choose(file) {
  if (!file) return;
  try {
    show(file.name, new Uint8Array(await file.arrayBuffer()));
  } catch (error) {
    $('chosen').textContent = `“${file.name}”.`;
    $('save').hidden = true;
    $('message').hidden = true;
    $('contents').hidden = true;
    download = null;
    verdict(`This file could not be read here: ${error.message}.`, false);
    $('result').hidden = false;
  }
}

function save() {
  if (!download) return;
  const link = element('a');
  link.href = URL.createObjectURL(new Blob([download.bytes], { type: 'application/octet-stream' }));
  link.download = download.name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

async function start() {
  mivlo = await Mivlo(await moduleBytes());
  const input = $('file');
  input.addEventListener('change', () => choose(input.files[0]));
  const drop = $('drop');
  drop.addEventListener('dragover', (e) => {
    e.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    choose(e.dataTransfer.files[0]);
  });
  // A file dropped beside the zone is not opened by the browser in place of the page.
  window.addEventListener('dragover', (e) => e.preventDefault());
  window.addEventListener('drop', (e) => e.preventDefault());
  $('download').addEventListener('click', save);
  input.disabled = false;
  $('loading').hidden = true;
  document.body.dataset.ready = 'true';
}

start().catch((error) => {
  $('loading').textContent = `The page could not start: ${error.message}`;
});
