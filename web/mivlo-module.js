// The conversion and mivlo-show's JSON view, run by the WebAssembly module on a file's bytes.
// Shared by the page and by the tests that run the module under Node.
'use strict';

// Mivlo(moduleBytes) gives { convert(bytes), show(bytes) }:
//   convert: { failure (0 when converted), message (mivlo's, '' when converted), output (the
//            version-2 file's bytes, null when not converted) }
//   show:    { status (mivlo-show's exit status), json (its standard output), error (its
//            standard error) }
async function Mivlo(moduleBytes) {
  const streams = { 1: [], 2: [] };
  let memory = null;
  const { instance } = await WebAssembly.instantiate(moduleBytes, {
    env: {
      mivlo_text(stream, at, size) {
        streams[stream].push(new Uint8Array(memory.buffer, at, size).slice());
      },
    },
  });
  const api = instance.exports;
  memory = api.memory;

  // Copies the file into the module's memory; its size, or an error when it cannot hold it.
  function put(bytes) {
    const at = api.mivlo_input(bytes.length);
    if (at === 0) throw new Error('the file is too large to be read here');
    new Uint8Array(memory.buffer, at, bytes.length).set(bytes);
    return bytes.length;
  }

  function text(chunks) {
    const all = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
    let at = 0;
    for (const c of chunks) {
      all.set(c, at);
      at += c.length;
    }
    return new TextDecoder().decode(all);
  }

  function cString(at) {
    const bytes = new Uint8Array(memory.buffer, at);
    return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
  }

  return {
    convert(bytes) {
      const failure = api.mivlo_convert(put(bytes));
      const output = failure === 0
        ? new Uint8Array(memory.buffer, api.mivlo_output(), api.mivlo_output_size()).slice()
        : null;
      return { failure, message: cString(api.mivlo_message()), output };
    },
    show(bytes) {
      streams[1] = [];
      streams[2] = [];
      const status = api.mivlo_show_json(put(bytes));
      return { status, json: text(streams[1]), error: text(streams[2]) };
    },
  };
}

if (typeof module !== 'undefined') module.exports = Mivlo;
