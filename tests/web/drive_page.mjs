// Opens the web build of the program in headless Chromium, served by a local server on
// 127.0.0.1 that lives as long as this script, and saves what the page shows:
//   node drive_page.mjs BUILD_WEB OUTPUT_DIR WIDTHxHEIGHT...
// For each size the canvas is given that size (the first as the page has it), and once its
// picture has settled it is saved as OUTPUT_DIR/web-WIDTHxHEIGHT.png. OUTPUT_DIR/page.txt gets
// the page's title, canvas size and device pixel ratio, the time to the first picture, and every
// message the page logged, one per line. Exits with 1 if the page cannot be driven.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [buildDir, outputDir, ...sizes] = process.argv.slice(2);
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// Serves the build's files, and nothing outside it.
function startServer() {
  const server = http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.join(buildDir, name);
    if (!fs.existsSync(file) || !types[path.extname(name)]) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(name)] });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The canvas's picture once two reads in a row agree and show more than the background.
async function settledPicture(page, width, height) {
  let previous = null;
  for (let attempt = 0; attempt < 300; ++attempt) {
    const read = await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      const copy = document.createElement('canvas');
      copy.width = canvas.width;
      copy.height = canvas.height;
      const context = copy.getContext('2d');
      context.drawImage(canvas, 0, 0);
      const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
      let drawn = 0;
      for (let i = 0; i < pixels.length; i += 4) {
        drawn += pixels[i] !== 255 || pixels[i + 1] !== 255 || pixels[i + 2] !== 255 ? 1 : 0;
      }
      return { width: canvas.width, height: canvas.height, drawn, png: canvas.toDataURL('image/png') };
    });
    if (read.width === width && read.height === height && read.drawn > 0 && previous && read.png === previous.png) {
      return read.png;
    }
    previous = read;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`the canvas did not settle on a ${width} x ${height} picture`);
}

const server = await startServer();
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'rosette-chromium-'));
const log = [];
let browser;
try {
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    defaultViewport: { width: 1200, height: 1200, deviceScaleFactor: 1 },
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-quic',
      `--user-data-dir=${profile}`],
  });
  const page = await browser.newPage();
  page.on('console', (message) => log.push(`${message.type()}\t${message.text()}`));
  page.on('pageerror', (error) => log.push(`error\tuncaught: ${error.message}`));
  page.on('requestfailed', (request) => log.push(`error\trequest failed: ${request.url()}`));
  page.on('response', (response) => {
    if (response.status() >= 400) log.push(`error\t${response.status()} for ${response.url()}`);
  });

  const started = Date.now();
  await page.goto(`http://127.0.0.1:${server.address().port}/rosette.html`);
  const info = [];
  for (const [index, size] of sizes.entries()) {
    const [width, height] = size.split('x').map(Number);
    if (index > 0) {
      await page.evaluate((w, h) => {
        const canvas = document.getElementById('canvas');
        canvas.width = w;
        canvas.height = h;
      }, width, height);
    }
    const png = await settledPicture(page, width, height);
    if (index === 0) info.push(`first picture\t${Date.now() - started} ms`);
    fs.writeFileSync(path.join(outputDir, `web-${size}.png`), Buffer.from(png.split(',')[1], 'base64'));
  }
  const page_ = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    canvas.width = 500;
    canvas.height = 500;
    const box = canvas.getBoundingClientRect();
    return { title: document.title, css: `${box.width}x${box.height}`, ratio: window.devicePixelRatio };
  });
  info.unshift(`title\t${page_.title}`, `canvas\t${page_.css}`, `device pixel ratio\t${page_.ratio}`);
  fs.writeFileSync(path.join(outputDir, 'page.txt'), [...info, ...log.map((line) => `log ${line}`)].join('\n') + '\n');
} catch (error) {
  console.error(`cannot drive the page: ${error.message}`);
  process.exitCode = 1;
} finally {
  if (browser) await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
