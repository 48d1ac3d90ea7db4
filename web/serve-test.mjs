// The page's server (serve.mjs): compressed copies by Accept-Encoding, only when as new as the file;
// ETags per form with 304 on a match; nothing outside its folder.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {mkdirSync, mkdtempSync, writeFileSync, utimesSync} from 'node:fs';
import {request} from 'node:http';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {brotliCompressSync, gzipSync} from 'node:zlib';
import {serve} from './browser.mjs';

test('serves compressed copies and revalidates by ETag', async (t) => {
  const root = mkdtempSync(join(tmpdir(), 'camp-serve-'));
  const dir = join(root, 'site');
  mkdirSync(dir);
  writeFileSync(join(root, 'secret.txt'), 'not for the page');
  const text = 'console.log("the game");\n'.repeat(50);
  writeFileSync(join(dir, 'game.js'), text);
  writeFileSync(join(dir, 'game.js.br'), brotliCompressSync(Buffer.from(text)));
  writeFileSync(join(dir, 'game.js.gz'), gzipSync(Buffer.from(text)));
  writeFileSync(join(dir, 'old.js'), 'new contents\n');
  writeFileSync(join(dir, 'old.js.gz'), gzipSync(Buffer.from('stale contents\n')));
  utimesSync(join(dir, 'old.js.gz'), new Date(2000, 0, 1), new Date(2000, 0, 1));  // older than old.js
  const server = await serve(dir);
  t.after(() => server.stop());
  const get = (path, headers = {}) => fetch(server.url + path, {headers});
  // The path as sent, not as a URL parser would tidy it.
  const rawStatus = (path) => new Promise((done, fail) => {
    const url = new URL(server.url);
    request({host: url.hostname, port: url.port, path}, (r) => {
      r.resume();
      done(r.statusCode);
    }).on('error', fail).end();
  });

  const cases = [
    {accept: 'gzip, deflate, br', encoding: 'br'},
    {accept: 'gzip', encoding: 'gzip'},
    {accept: 'identity', encoding: null},
  ];
  const tags = new Set();
  for (const {accept, encoding} of cases) {
    const r = await get('game.js', {'Accept-Encoding': accept});
    assert.equal(r.status, 200, accept);
    assert.equal(r.headers.get('content-encoding'), encoding, accept);
    assert.equal(r.headers.get('vary'), 'Accept-Encoding');
    assert.equal(r.headers.get('cache-control'), 'no-cache');
    assert.equal(await r.text(), text, `${accept}: the same text once decoded`);
    const tag = r.headers.get('etag');
    tags.add(tag);
    const again = await get('game.js', {'Accept-Encoding': accept, 'If-None-Match': tag});
    assert.equal(again.status, 304, `${accept}: a matching tag is not sent again`);
  }
  assert.equal(tags.size, 3, 'each form has a tag of its own');

  const stale = await get('old.js', {'Accept-Encoding': 'gzip'});
  assert.equal(stale.headers.get('content-encoding'), null, 'a copy older than its file is not sent');
  assert.equal(await stale.text(), 'new contents\n');

  for (const path of ['/../secret.txt', '/%2e%2e/secret.txt', '/missing.js', '/%zz', '/..%2fsecret.txt'])
    assert.equal(await rawStatus(path), 404, path);
  assert.equal(await rawStatus('/game.js'), 200);
});
