// Serves a folder on 127.0.0.1 for the browser: node web/serve.mjs DIR [PORT]. Files are revalidated by
// their modification time, so a warm cache costs one 304 each.
import {createServer} from 'node:http';
import {createReadStream, statSync} from 'node:fs';
import {extname, join, normalize, resolve} from 'node:path';

const root = resolve(process.argv[2] || '.');
const port = Number(process.argv[3] || 8080);
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.png': 'image/png',
};

const server = createServer((req, res) => {
  const path = decodeURIComponent(new URL(req.url, 'http://host').pathname);
  const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
  let st;
  try {
    if (!file.startsWith(root)) throw new Error('outside');
    st = statSync(file);
    if (!st.isFile()) throw new Error('not a file');
  } catch {
    res.writeHead(404, {'Content-Type': 'text/plain'});
    res.end('not found\n');
    return;
  }
  const modified = st.mtime.toUTCString();
  const headers = {'Content-Type': types[extname(file)] || 'application/octet-stream', 'Last-Modified': modified,
    'Cache-Control': 'no-cache'};
  if (req.headers['if-modified-since'] === modified) {
    res.writeHead(304, headers);
    res.end();
    return;
  }
  res.writeHead(200, {...headers, 'Content-Length': st.size});
  createReadStream(file).pipe(res);
});
server.listen(port, '127.0.0.1', () => {
  const {port: bound} = server.address();
  console.log(`http://127.0.0.1:${bound}/`);
});
