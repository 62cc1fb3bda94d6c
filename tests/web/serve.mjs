// Serves a web build's files on 127.0.0.1, and nothing outside it, as a static server that knows
// precompressed files does: where the browser accepts gzip and FILE.gz exists, that is sent
// (unless started with { gzip: false }, as a server that knows nothing of them). Also
// serves another page that shows the program's page in an <iframe> (iframePageUrl). Started
// with { recordConsole: true }, it puts a recorder of the console at the top of every page it
// serves (withConsoleRecorder), for a browser whose driver reads no console. Started with
// { recordDraws: true }, it puts there a recorder of the vertices that the page draws with WebGL
// (withDrawRecorder), which readLastRepaint reads.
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

// A script, run before any of the page's own, that keeps in window.rosetteRepaint the vertices
// that the page's last repaint drew with WebGL, as WebGL received them: the bytes of each array
// buffer as bufferData uploaded them, and, for each drawArrays, those of the vertices it drew,
// read through the enabled attribute array that points into the buffer. A clear begins a repaint.
const drawRecorder = `<script>(function () {
  var proto = window.WebGLRenderingContext && WebGLRenderingContext.prototype;
  if (!proto) return;
  var uploads = new WeakMap();
  var bound = null;
  window.rosetteRepaint = [];
  var bindBuffer = proto.bindBuffer, bufferData = proto.bufferData, clear = proto.clear, drawArrays = proto.drawArrays;
  proto.bindBuffer = function (target, buffer) {
    if (target === this.ARRAY_BUFFER) bound = buffer;
    return bindBuffer.apply(this, arguments);
  };
  proto.bufferData = function (target, data) {
    if (target === this.ARRAY_BUFFER && bound && ArrayBuffer.isView(data)) {
      uploads.set(bound, new Uint8Array(data.buffer, data.byteOffset, data.byteLength).slice());
    }
    return bufferData.apply(this, arguments);
  };
  proto.clear = function () {
    window.rosetteRepaint = [];
    return clear.apply(this, arguments);
  };
  proto.drawArrays = function (mode, first, count) {
    for (var i = 0; i < this.getParameter(this.MAX_VERTEX_ATTRIBS); ++i) {
      if (!this.getVertexAttrib(i, this.VERTEX_ATTRIB_ARRAY_ENABLED)) continue;
      var bytes = uploads.get(this.getVertexAttrib(i, this.VERTEX_ATTRIB_ARRAY_BUFFER_BINDING));
      var size = 4 * this.getVertexAttrib(i, this.VERTEX_ATTRIB_ARRAY_SIZE);
      var stride = this.getVertexAttrib(i, this.VERTEX_ATTRIB_ARRAY_STRIDE) || size;
      var offset = this.getVertexAttribOffset(i, this.VERTEX_ATTRIB_ARRAY_POINTER);
      for (var v = first; bytes && v < first + count; ++v) {
        window.rosetteRepaint.push(bytes.subarray(offset + v * stride, offset + v * stride + size));
      }
    }
    return drawArrays.apply(this, arguments);
  };
})();</script>`;

// The page with the recorder of what it draws as the first thing in its <head>.
export function withDrawRecorder(html) {
  return html.replace('<head>', `<head>${drawRecorder}`);
}

// In the page: what its last repaint drew, as the number of vertices and their coordinates in
// base64, each coordinate's bits as four little-endian bytes.
export function readLastRepaint() {
  const vertices = window.rosetteRepaint || [];
  const little = new Uint8Array(vertices.length * 12);
  const out = new DataView(little.buffer);
  vertices.forEach((bytes, v) => {
    const coordinates = new Float32Array(bytes.slice().buffer);
    coordinates.forEach((value, c) => out.setFloat32(v * 12 + c * 4, value, true));
  });
  let binary = '';
  for (let at = 0; at < little.length; at += 0x8000) {
    binary += String.fromCharCode.apply(null, little.subarray(at, at + 0x8000));
  }
  return { count: vertices.length, base64: btoa(binary) };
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
export function startServer(buildDir, { gzip: sendsGzip = true, recordConsole = false, recordDraws = false } = {}) {
  const withRecorders = (page) => {
    const recorded = recordDraws ? withDrawRecorder(page) : page;
    return recordConsole ? withConsoleRecorder(recorded) : recorded;
  };
  const server = http.createServer((request, response) => {
    const address = new URL(request.url, 'http://127.0.0.1');
    if (address.pathname === '/in-iframe.html') {
      response.writeHead(200, { 'Content-Type': types['.html'], 'Cache-Control': 'no-cache' });
      const page = iframePage(address.searchParams.get('width'), address.searchParams.get('height'));
      response.end(withRecorders(page));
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
    if ((recordConsole || recordDraws) && type === types['.html']) {
      // The page with the recorders is compressed here, where its precompressed copy would be sent.
      const page = Buffer.from(withRecorders(fs.readFileSync(file, 'utf8')));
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
