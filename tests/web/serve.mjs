// Serves a web build's files on 127.0.0.1, and nothing outside it, as a static server that knows
// precompressed files does: where the browser accepts gzip and FILE.gz exists, that is sent
// (unless started with { gzip: false }, as a server that knows nothing of them). Also
// serves another page that shows the program's page in an <iframe> (iframePageUrl). Started
// with { recordConsole: true }, it puts a recorder of the console at the top of every page it
// serves (withConsoleRecorder), for a browser whose driver reads no console.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';

// A script, run before any of the page's own, that keeps what the page logs to the console and
// its uncaught errors in window.rosetteConsole, as [type, text] pairs; readConsoleRecord reads them.
const consoleRecorder = `<script>(function () {
  var record = window.rosetteConsole = [];
  ['error', 'warn', 'info', 'log', 'debug'].forEach(function (type) {
    var original = console[type];
    console[type] = function () {
      record.push([type, Array.prototype.map.call(arguments, String).join(' ')]);
      return original.apply(console, arguments);
    };
  });
  window.addEventListener('error', function (event) { record.push(['error', 'uncaught: ' + event.message]); });
  window.addEventListener('unhandledrejection', function (event) {
    record.push(['error', 'uncaught: ' + String(event.reason)]);
  });
})();</script>`;

// The page with the recorder as the first thing in its <head>.
export function withConsoleRecorder(html) {
  return html.replace('<head>', `<head>${consoleRecorder}`);
}

// In the page: what the recorder kept, in the page and in an <iframe> it shows, taken away so
// that it is read once.
export function readConsoleRecord() {
  const views = [window, ...Array.from(document.querySelectorAll('iframe'), (frame) => frame.contentWindow)];
  return views.flatMap((view) => (view && view.rosetteConsole ? view.rosetteConsole.splice(0) : []));
}

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// Starts the server on a free port; resolves to it once it listens. Stop it with close().
export function startServer(buildDir, { gzip: sendsGzip = true, recordConsole = false } = {}) {
  const server = http.createServer((request, response) => {
    const address = new URL(request.url, 'http://127.0.0.1');
    if (address.pathname === '/in-iframe.html') {
      response.writeHead(200, { 'Content-Type': types['.html'], 'Cache-Control': 'no-cache' });
      const page = iframePage(address.searchParams.get('width'), address.searchParams.get('height'));
      response.end(recordConsole ? withConsoleRecorder(page) : page);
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
    if (recordConsole && type === types['.html']) {
      // The page with the recorder is compressed here, where its precompressed copy would be sent.
      const page = Buffer.from(withConsoleRecorder(fs.readFileSync(file, 'utf8')));
      response.end(gzip ? zlib.gzipSync(page) : page);
      return;
    }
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
