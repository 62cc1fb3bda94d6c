// Serves a web build's files on 127.0.0.1, and nothing outside it, as a static server that knows
// precompressed files does: where the browser accepts gzip and FILE.gz exists, that is sent.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// Starts the server on a free port; resolves to it once it listens. Stop it with close().
export function startServer(buildDir) {
  const server = http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, 'http://127.0.0.1').pathname) || 'rosette.html';
    const file = path.join(buildDir, name);
    const type = types[path.extname(name)];
    if (!type || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const gzip = /\bgzip\b/.test(request.headers['accept-encoding'] || '') && fs.existsSync(`${file}.gz`);
    const headers = { 'Content-Type': type, 'Cache-Control': 'no-cache' };
    if (gzip) headers['Content-Encoding'] = 'gzip';
    response.writeHead(200, headers);
    fs.createReadStream(gzip ? `${file}.gz` : file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The page's address on the server.
export function pageUrl(server) {
  return `http://127.0.0.1:${server.address().port}/rosette.html`;
}
