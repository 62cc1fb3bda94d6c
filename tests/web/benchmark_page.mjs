// How soon the web page shows its first complete picture, from the start of navigation, in
// Debian's headless Chromium, served from 127.0.0.1 with the compressed copies:
//   node benchmark_page.mjs BUILD_WEB [LOADS]        (LOADS: 5 unless given)
// in a browser that is already running, and under Chromium's "Fast 3G" throttling, each the
// median of LOADS loads with the browser's cache off. Beside the throttled figure it prints the
// least any page of this weight could take there: one round trip, and the compressed page sent
// at the throttled rate. The figures vary from run to run and from machine to machine; compare
// them within one run. A benchmark, not a test: it fails only when the page never shows its
// picture.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer, { PredefinedNetworkConditions } from 'puppeteer-core';
import { drawnCanvas } from './in_page.mjs';
import { pageUrl, startServer } from './serve.mjs';

const [buildDir, loadsText] = process.argv.slice(2);
const loads = Number(loadsText || 5);

// In the page, from its start: the time at which the canvas first shows the reference picture.
function watchForPicture(reference) {
  window.rosetteFirstPicture = new Promise((resolve) => {
    const check = () => {
      const canvas = document.getElementById('canvas');
      if (canvas && canvas.width === 500 && canvas.toDataURL('image/png') === reference) {
        resolve(performance.now());
      } else {
        requestAnimationFrame(check);
      }
    };
    requestAnimationFrame(check);
  });
}

// The least time to the page under network conditions: one round trip, then its compressed bytes
// at the download rate (in bytes per second).
function limitOf({ latency, download }) {
  const bytes = fs.statSync(path.join(buildDir, 'rosette.html.gz')).size;
  const transfer = (bytes / download) * 1000;
  return `limit ${Math.round(latency + transfer)} ms: a round trip of ${Math.round(latency)} ms and ` +
    `${bytes} bytes in ${Math.round(transfer)} ms`;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const server = await startServer(buildDir);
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

  // The complete picture, as the canvas shows it once the program has drawn it.
  await page.goto(pageUrl(server));
  const drawn = await page.evaluate(drawnCanvas, null, 20000);
  if (!drawn.drawn) throw new Error('the page did not draw its picture');
  await page.evaluateOnNewDocument(watchForPicture, drawn.png);

  for (const [name, conditions] of [['browser running', null], ['Fast 3G', PredefinedNetworkConditions['Fast 3G']]]) {
    await page.emulateNetworkConditions(conditions);
    const times = [];
    for (let load = 0; load < loads; ++load) {
      await page.goto(pageUrl(server), { waitUntil: 'domcontentloaded' });
      times.push(await page.evaluate(() => Promise.race([window.rosetteFirstPicture,
        new Promise((resolve) => setTimeout(() => resolve(-1), 60000))])));
    }
    if (times.includes(-1)) throw new Error(`the page did not show its picture within a minute (${name})`);
    console.log(`first complete picture, ${name}: median ${Math.round(median(times))} ms of ${loads} loads ` +
      `(${times.map(Math.round).join(', ')})${conditions ? `; ${limitOf(conditions)}` : ''}`);
  }
} catch (error) {
  console.error(`cannot time the page: ${error.message}`);
  process.exitCode = 1;
} finally {
  if (browser) await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
