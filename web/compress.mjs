// Writes a brotli (.br) and a gzip (.gz) copy beside each of the page's files, for serve.mjs to send to
// browsers that take them: node web/compress.mjs DIR. Prints the page's size as sent, in JSON.
import {readdirSync, readFileSync, writeFileSync, statSync} from 'node:fs';
import {join} from 'node:path';
import {brotliCompressSync, gzipSync, constants} from 'node:zlib';

const dir = process.argv[2] || 'build/web';
const sizes = {raw: 0, br: 0, gzip: 0};
for (const name of readdirSync(dir)) {
  const file = join(dir, name);
  if (!/\.(html|js|mjs|wasm|data|json)$/.test(name) || !statSync(file).isFile()) continue;
  const bytes = readFileSync(file);
  const br = brotliCompressSync(bytes, {params: {
    [constants.BROTLI_PARAM_QUALITY]: 9, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length}});
  const gz = gzipSync(bytes, {level: 9});
  writeFileSync(`${file}.br`, br);
  writeFileSync(`${file}.gz`, gz);
  sizes.raw += bytes.length;
  sizes.br += br.length;
  sizes.gzip += gz.length;
}
console.log(JSON.stringify(sizes));
