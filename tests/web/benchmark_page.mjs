// How soon the web page shows its first complete picture, and what one repaint costs, in Debian's
// headless Chromium, served from 127.0.0.1 with the compressed copies:
//   node benchmark_page.mjs BUILD_WEB [LOADS] [EARLIER_BUILD_WEB]     (LOADS: 5 unless given)
// The first picture: from the start of navigation, in a browser that is already running, and
// under Chromium's "Fast 3G" throttling, each the median of LOADS loads with the browser's cache
// off. Beside the throttled figure it prints the least any page of this weight could take there:
// one round trip, and the compressed page sent at the throttled rate. Given an earlier build, its
// page is loaded in turn with this one, and both are printed with their ratio.
// The repaint: the median time from a repaint's glClear to its glFlush, over 10 × LOADS repaints
// after 20 that are not timed, each set off by a change of the canvas's size; and the same for a plain WebGL reference that
// computes the same points in JavaScript and draws them with one buffer and one draw call, timed
// the same way in the same browser, with the ratio of the two.
// The figures vary from run to run and from machine to machine; compare them within one run. A
// benchmark, not a test: it fails only when a page never shows its picture or repaints, or the
// reference shows another number of points than the page (by more than 2 %).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer, { PredefinedNetworkConditions } from 'puppeteer-core';
import { drawnCanvas, pageSays } from './in_page.mjs';
import { pageUrl, startServer } from './serve.mjs';

const [buildDir, loadsText, earlierDir] = process.argv.slice(2);
const loads = Number(loadsText || 5);
const repaints = 10 * loads;
// Repaints before the timed ones, for the browser to compile the program's and the reference's
// code fully: both start in a quick first tier.
const warmUp = 20;

// In the page, from its start: the time of the first frame in which the canvas shows the page's
// complete picture, as pictures gives it for the page's origin. The canvas is read only in a frame
// after the program has flushed a repaint (timeRepaints counts them), so that reading it does not
// hold up the page before then, and the time is taken as the frame begins: the tens of
// milliseconds that encoding the canvas takes are the benchmark's, not the page's.
function watchForPicture(pictures) {
  const picture = pictures[location.origin];
  if (!picture) return;
  let flushesSeen = 0;
  window.rosetteFirstPicture = new Promise((resolve) => {
    const check = () => {
      const frameBegan = performance.now();
      const canvas = document.getElementById('canvas');
      const flushes = window.rosetteFlushes;
      if (flushes !== flushesSeen && canvas && canvas.width === 500 && canvas.toDataURL('image/png') === picture) {
        resolve(frameBegan);
        return;
      }
      flushesSeen = flushes;
      requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  });
}

// In the page, from its start: times each repaint of a WebGL canvas, from its clear to its flush,
// into window.rosetteRepaints under the canvas's id, counts the flushes in window.rosetteFlushes,
// and resolves window.rosetteRepainted(id) at that canvas's next flush.
function timeRepaints() {
  const prototype = WebGLRenderingContext.prototype;
  const { clear, flush } = prototype;
  const starts = new Map();
  const waiting = new Map();
  window.rosetteRepaints = {};
  window.rosetteFlushes = 0;
  window.rosetteRepainted = (id) => new Promise((resolve) => waiting.set(id, resolve));
  prototype.clear = function (...args) {
    starts.set(this.canvas.id, performance.now());
    return clear.apply(this, args);
  };
  prototype.flush = function (...args) {
    const result = flush.apply(this, args);
    window.rosetteFlushes += 1;
    const { id } = this.canvas;
    (window.rosetteRepaints[id] ||= []).push(performance.now() - starts.get(id));
    const resolve = waiting.get(id);
    waiting.delete(id);
    if (resolve) resolve();
    return result;
  };
}

// In the page: sets off count repaints of the program's canvas and as many of the reference's, in
// turn, each by changing the width of the element that holds the canvas by a pixel, so that both
// meet the same conditions; resolves to their times. Fails where a repaint does not come within
// boundMs.
async function repaintTimes(count, boundMs) {
  const canvases = { canvas: document.getElementById('frame'), reference: document.getElementById('reference-frame') };
  window.rosetteRepaints = {};
  for (let i = 0; i < count; ++i) {
    for (const [id, frame] of Object.entries(canvases)) {
      const repainted = window.rosetteRepainted(id);
      frame.style.width = i % 2 === 0 ? '499px' : '500px';
      const late = new Promise((resolve, reject) => setTimeout(() => reject(new Error(
        `repaint ${i + 1} of ${id} did not come within ${boundMs} ms of its change of size`)), boundMs));
      await Promise.race([repainted, late]);
    }
  }
  return window.rosetteRepaints;
}

// In the page: how many pixels that are not white the program's canvas and the reference's hold,
// read from each one's WebGL drawing buffer, which both keep once drawn.
function pointsShown() {
  const shown = {};
  for (const id of ['canvas', 'reference']) {
    const canvas = document.getElementById(id);
    const gl = canvas.getContext('webgl');
    const pixels = new Uint8Array(canvas.width * canvas.height * 4);
    gl.readPixels(0, 0, canvas.width, canvas.height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    shown[id] = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      if (pixels[i] !== 255 || pixels[i + 1] !== 255 || pixels[i + 2] !== 255) ++shown[id];
    }
  }
  return shown;
}

// In the program's page, beside its canvas: the plain WebGL reference. A 500 × 500 canvas in a
// frame of its own that repaints it whenever its size changes: the rosette's 159,092 points computed in JavaScript, uploaded as one
// buffer and drawn with one call, under the same camera, as grey points on white.
function showReference() {
  const frame = document.createElement('div');
  frame.id = 'reference-frame';
  frame.style.width = '500px';
  frame.style.height = '500px';
  const canvas = document.createElement('canvas');
  canvas.id = 'reference';
  canvas.style.width = '100%';
  canvas.style.height = '100%';
  frame.appendChild(canvas);
  document.body.appendChild(frame);
  const gl = canvas.getContext('webgl', { antialias: false, alpha: false, depth: true, preserveDrawingBuffer: true });

  const shader = (type, source) => {
    const made = gl.createShader(type);
    gl.shaderSource(made, source);
    gl.compileShader(made);
    return made;
  };
  const program = gl.createProgram();
  gl.attachShader(program, shader(gl.VERTEX_SHADER, 'attribute vec3 vertex; uniform mat4 transform; ' +
    'void main() { gl_Position = transform * vec4(vertex, 1.0); gl_PointSize = 1.0; }'));
  gl.attachShader(program, shader(gl.FRAGMENT_SHADER, 'precision mediump float; ' +
    'void main() { gl_FragColor = vec4(90.0 / 255.0, 90.0 / 255.0, 90.0 / 255.0, 1.0); }'));
  gl.bindAttribLocation(program, 0, 'vertex');
  gl.linkProgram(program);
  gl.useProgram(program);
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.vertexAttribPointer(0, 3, gl.FLOAT, false, 0, 0);
  gl.enableVertexAttribArray(0);

  // The projection (glFrustum(-100, 100, -100, 100, 150, 2000)) times the camera (gluLookAt from
  // (100, 10, 150) to (30, 30, 0), up (0, 1, 0)) times the move of the figure 70 units up,
  // column by column.
  const normalised = (v) => v.map((c) => c / Math.hypot(...v));
  const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
  const eye = [100, 10, 150];
  const forward = normalised([30 - eye[0], 30 - eye[1], 0 - eye[2]]);
  const side = normalised(cross(forward, [0, 1, 0]));
  const up = cross(side, forward);
  const rows = [[...side], [...up], forward.map((c) => -c)];
  const camera = rows.map((row) => [...row, -(row[0] * eye[0] + row[1] * (eye[1] - 70) + row[2] * eye[2])]);
  const [near, far] = [150, 2000];
  const projection = [[near / 100, 0, 0, 0], [0, near / 100, 0, 0],
    [0, 0, -(far + near) / (far - near), -2 * far * near / (far - near)], [0, 0, -1, 0]];
  const product = projection.map((row) => [0, 1, 2, 3].map((column) =>
    row[0] * camera[0][column] + row[1] * camera[1][column] + row[2] * camera[2][column] +
    row[3] * (column === 3 ? 1 : 0)));
  const transform = new Float32Array(16);
  product.forEach((row, r) => row.forEach((value, c) => { transform[c * 4 + r] = value; }));
  gl.uniformMatrix4fv(gl.getUniformLocation(program, 'transform'), false, transform);
  gl.clearColor(1, 1, 1, 1);

  const points = new Float32Array(3 * 160000);
  const repaint = () => {
    gl.viewport(0, 0, canvas.width, canvas.height);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    gl.enable(gl.DEPTH_TEST);
    const step = Math.fround(Math.fround(6.28) / 1000);
    let count = 0;
    for (let t = 0; t < 1000; t = Math.fround(t + step)) {
      const scale = 7 * Math.fround(3 * (1 - Math.cos(9 * t)));
      points[count++] = scale * Math.cos(2 * t);
      points[count++] = scale * Math.sin(2 * t);
      points[count++] = 0;
    }
    gl.bufferData(gl.ARRAY_BUFFER, points.subarray(0, count), gl.STREAM_DRAW);
    gl.drawArrays(gl.POINTS, 0, count / 3);
    gl.flush();
    gl.disable(gl.DEPTH_TEST);
  };
  new ResizeObserver(() => {
    canvas.width = Math.round(canvas.getBoundingClientRect().width);
    canvas.height = Math.round(canvas.getBoundingClientRect().height);
    repaint();
  }).observe(canvas);
}

// The least time to a build's page under network conditions: one round trip, then its compressed
// bytes at the download rate (in bytes per second).
function limitOf(dir, { latency, download }) {
  const bytes = fs.statSync(path.join(dir, 'rosette.html.gz')).size;
  const transfer = (bytes / download) * 1000;
  return `limit ${Math.round(latency + transfer)} ms: a round trip of ${Math.round(latency)} ms and ` +
    `${bytes} bytes in ${Math.round(transfer)} ms`;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// The median of the first pictures of each page, loaded in turn under the network conditions.
async function firstPictures(page, servers, conditions) {
  await page.emulateNetworkConditions(conditions);
  const times = servers.map(() => []);
  for (let load = 0; load < loads; ++load) {
    for (const [i, server] of servers.entries()) {
      await page.goto(pageUrl(server), { waitUntil: 'domcontentloaded' });
      times[i].push(await page.evaluate(() => Promise.race([window.rosetteFirstPicture,
        new Promise((resolve) => setTimeout(() => resolve(-1), 60000))])));
    }
  }
  if (times.flat().includes(-1)) throw new Error('a page did not show its picture within a minute');
  return times;
}

const builds = earlierDir ? [buildDir, earlierDir] : [buildDir];
const servers = await Promise.all(builds.map((dir) => startServer(dir)));
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'rosette-benchmark-'));
let browser;
try {
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-quic',
      `--user-data-dir=${profile}`],
  });
  const [page] = await browser.pages();
  await page.setViewport({ width: 1200, height: 1200, deviceScaleFactor: 1 });
  await page.setCacheEnabled(false);
  await page.evaluateOnNewDocument(timeRepaints);

  // Each page's complete picture, as its canvas shows it once the program has drawn it.
  const pictures = {};
  for (const server of servers) {
    await page.goto(pageUrl(server));
    const drawn = await page.evaluate(drawnCanvas, null, 20000);
    if (!drawn.drawn) throw new Error(`the page of ${builds[servers.indexOf(server)]} did not draw its picture`);
    pictures[new URL(pageUrl(server)).origin] = drawn.png;
  }
  await page.evaluateOnNewDocument(watchForPicture, pictures);

  for (const [name, conditions] of [['browser running', null], ['Fast 3G', PredefinedNetworkConditions['Fast 3G']]]) {
    const times = await firstPictures(page, servers, conditions);
    const medians = times.map(median);
    builds.forEach((dir, i) => {
      console.log(`first complete picture, ${name}, ${dir}: median ${Math.round(medians[i])} ms of ${loads} loads ` +
        `(${times[i].map(Math.round).join(', ')})${conditions ? `; ${limitOf(dir, conditions)}` : ''}`);
    });
    if (earlierDir) console.log(`first complete picture, ${name}: ${(medians[0] / medians[1]).toFixed(2)} times the earlier page's`);
  }

  // The repaints of each page and of the reference beside it, in turn.
  await page.emulateNetworkConditions(null);
  for (const [i, server] of servers.entries()) {
    await page.goto(pageUrl(server));
    if (!(await page.evaluate(drawnCanvas, null, 20000)).drawn) throw new Error(`the page of ${builds[i]} did not draw its picture`);
    await page.evaluate(pageSays, 'fits-layout', 10000);
    await page.evaluate(showReference);
    await page.evaluate(repaintTimes, warmUp, 10000);
    const times = await page.evaluate(repaintTimes, repaints, 10000);
    const drawn = await page.evaluate(pointsShown);
    if (Math.abs(drawn.reference - drawn.canvas) > 0.02 * drawn.canvas) {
      throw new Error(`the reference shows ${drawn.reference} pixels of points, the page of ${builds[i]} ${drawn.canvas}`);
    }
    const [pageMedian, referenceMedian] = [median(times.canvas), median(times.reference)];
    console.log(`repaint, glClear to glFlush, ${builds[i]}: median of ${repaints}: the page ${pageMedian.toFixed(1)} ms, ` +
      `plain WebGL beside it ${referenceMedian.toFixed(1)} ms, ratio ${(pageMedian / referenceMedian).toFixed(2)}`);
  }
} catch (error) {
  console.error(`cannot time the page: ${error.message}`);
  process.exitCode = 1;
} finally {
  if (browser) await browser.close();
  servers.forEach((server) => server.close());
  fs.rmSync(profile, { recursive: true, force: true });
}
