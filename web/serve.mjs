// Serves a folder on 127.0.0.1 for the browser: node web/serve.mjs DIR [PORT]. A file is sent compressed
// when the browser takes it and a compressed copy was made beside it (web/compress.mjs: .br, .gz). Every
// answer carries an ETag of the file's content and asks the browser to revalidate, so a warm cache costs
// one 304 per file and a new build is never mistaken for the old one.
import {createServer} from 'node:http';
import {createReadStream, readFileSync, statSync} from 'node:fs';
import {createHash} from 'node:crypto';
import {extname, join, normalize, resolve} from 'node:path';

const root = resolve(process.argv[2] || '.');
const port = Number(process.argv[3] || 8080);
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.png': 'image/png',
};
const encodings = [['br', '.br'], ['gzip', '.gz']];

// A file's tag, kept while its size and time stay as they were.
const tags = new Map();
function tagOf(file, st) {
  const stamp = `${st.size}:${st.mtimeMs}`;
  const known = tags.get(file);
  if (known && known.stamp === stamp) return known.tag;
  const tag = `"${createHash('sha256').update(readFileSync(file)).digest('base64url').slice(0, 27)}"`;
  tags.set(file, {stamp, tag});
  return tag;
}

function fileAt(path) {
  try {
    const st = statSync(path);
    return st.isFile() ? st : null;
  } catch {
    return null;
  }
}

const server = createServer((req, res) => {
  let path;
  try {
    path = decodeURIComponent(new URL(req.url, 'http://host').pathname);
  } catch {
    path = '';
  }
  const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
  const st = path && (file === root || file.startsWith(root + '/')) ? fileAt(file) : null;
  if (!st) {
    res.writeHead(404, {'Content-Type': 'text/plain'});
    res.end('not found\n');
    return;
  }
  // A compressed copy only when it is at least as new as the file itself; each form has its own tag.
  const accepted = String(req.headers['accept-encoding'] || '').split(/\s*,\s*/).map((e) => e.split(';')[0]);
  let send = file, size = st.size, encoding = null;
  for (const [name, suffix] of encodings) {
    const copy = accepted.includes(name) ? fileAt(file + suffix) : null;
    if (copy && copy.mtimeMs >= st.mtimeMs) {
      [send, size, encoding] = [file + suffix, copy.size, name];
      break;
    }
  }
  const tag = encoding ? tagOf(file, st).replace(/"$/, `-${encoding}"`) : tagOf(file, st);
  const headers = {'Content-Type': types[extname(file)] || 'application/octet-stream', 'ETag': tag,
    'Cache-Control': 'no-cache', 'Vary': 'Accept-Encoding'};
  if (encoding) headers['Content-Encoding'] = encoding;
  if ((req.headers['if-none-match'] || '').split(/\s*,\s*/).includes(tag)) {
    res.writeHead(304, headers);
    res.end();
    return;
  }
  res.writeHead(200, {...headers, 'Content-Length': size});
  if (req.method === 'HEAD') res.end();
  else createReadStream(send).pipe(res);
});
server.listen(port, '127.0.0.1', () => {
  const {port: bound} = server.address();
  console.log(`http://127.0.0.1:${bound}/`);
});
