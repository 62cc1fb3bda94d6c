// Serves a web build's files on 127.0.0.1, and nothing outside it, as a static server that knows
// precompressed files does: where the browser accepts gzip and FILE.gz exists, that is sent
// (unless started with { gzip: false }, as a server that knows nothing of them). Also
// serves another page that shows the program's page in an <iframe> (iframePageUrl).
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
export function startServer(buildDir, { gzip: sendsGzip = true } = {}) {
  const server = http.createServer((request, response) => {
    const address = new URL(request.url, 'http://127.0.0.1');
    if (address.pathname === '/in-iframe.html') {
      response.writeHead(200, { 'Content-Type': types['.html'], 'Cache-Control': 'no-cache' });
      response.end(iframePage(address.searchParams.get('width'), address.searchParams.get('height')));
      return;
    }
    const name = path.basename(address.pathname) || 'rosette.html';
    const file = path.join(buildDir, name);
    const type = types[path.extname(name)];
    if (!type || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const gzip = sendsGzip && /\bgzip\b/.test(request.headers['accept-encoding'] || '') && fs.existsSync(`${file}.gz`);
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

// Another page, which shows the program's page in an <iframe> of the size given, in CSS pixels.
function iframePage(width, height) {
  const size = (text) => String(Number.parseInt(text, 10) || 300);
  return `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Another page</title>
<link rel="icon" href="data:,"></head>
<body style="margin: 0"><iframe src="rosette.html" title=":)" width="${size(width)}" height="${size(height)}"
style="display: block; border: 0"></iframe></body></html>`;
}

// The address of that page, with an <iframe> of WIDTH x HEIGHT.
export function iframePageUrl(server, width, height) {
  return `http://127.0.0.1:${server.address().port}/in-iframe.html?width=${width}&height=${height}`;
}
