// Opens the web build of the program in one browser engine, served from 127.0.0.1, and saves what
// the page shows, for web_test to check:
//   node drive_page.mjs ENGINE BUILD_WEB OUTPUT_DIR      (ENGINE: chromium, firefox or webkit)
// The browsers are Debian's: CHROMIUM (headless, through puppeteer-core), FIREFOX (in a window,
// through WebDriver BiDi), and WebKitGTK's MINIBROWSER through WEBKIT_DRIVER (W3C WebDriver);
// the last two on a virtual X server of this script's own, stopped by its process id at the end.
// For each case below, a fresh page: once its canvas has settled on a picture, the picture of its
// backing store is saved as OUTPUT_DIR/CASE.png. OUTPUT_DIR/report.txt gets a line per case
//   case  NAME  BACKING_WxH  CSS_WxH  SCROLL_WIDTH/VIEWPORT_WIDTH
// and the page's title, icon, time to first picture, the words it shows in place of the picture
// (none while it draws; an uncaught error would show there too, which is how errors are seen in
// WebKit, whose driver reads no console), the words it shows without WebGL and without
// JavaScript, and every message the console logged. Exits with 1 if the page cannot be driven,
// naming the Debian package to install where a browser is missing.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { pageUrl, startServer } from './serve.mjs';
import { startSession, stop } from './webdriver.mjs';

const [engine, buildDir, outputDir] = process.argv.slice(2);

// Each engine's programs, and the Debian package that brings them.
const programs = {
  chromium: [['CHROMIUM', 'chromium']],
  firefox: [['FIREFOX', 'firefox-esr'], ['XVFB', 'xvfb']],
  webkit: [['WEBKIT_DRIVER', 'webkit2gtk-driver'], ['MINIBROWSER', 'webkit2gtk-driver'], ['XVFB', 'xvfb']],
};

// The cases: the page's CSS layout gives the canvas a size (or the page sets the canvas's width
// and height attributes), in a viewport of a size and device pixel ratio.
const desktop = { width: 1200, height: 1200, mobile: false };
const cases = [
  { name: 'css-500x500-ratio-1', viewport: desktop, ratio: 1, css: [500, 500] },
  { name: 'css-1000x500-ratio-1', viewport: desktop, ratio: 1, css: [1000, 500] },
  { name: 'css-500x1000-ratio-1', viewport: desktop, ratio: 1, css: [500, 1000] },
  { name: 'css-500x500-ratio-2', viewport: desktop, ratio: 2, css: [500, 500] },
  { name: 'attributes-1000x500', viewport: desktop, ratio: 1, attributes: [1000, 500] },
  { name: 'phone-360x740-ratio-3', viewport: { width: 360, height: 740, mobile: true }, ratio: 3 },
  { name: 'phone-412x915-ratio-2.625', viewport: { width: 412, height: 915, mobile: true }, ratio: 2.625 },
];

// In the page: gives the canvas's frame a CSS size, or the canvas backing-store attributes.
function layOut(css, attributes) {
  const frame = document.getElementById('frame');
  const canvas = document.getElementById('canvas');
  if (css) {
    frame.style.width = `${css[0]}px`;
    frame.style.height = `${css[1]}px`;
    frame.style.aspectRatio = 'auto';
  }
  if (attributes) {
    canvas.width = attributes[0];
    canvas.height = attributes[1];
  }
}

// In the page: the canvas's picture, its sizes, whether it shows white and something else, and
// whether its backing store has the size the layout asks for (within a device pixel) or attributes.
function readCanvas(attributes) {
  const canvas = document.getElementById('canvas');
  const copy = document.createElement('canvas');
  copy.width = canvas.width;
  copy.height = canvas.height;
  const context = copy.getContext('2d');
  context.drawImage(canvas, 0, 0);
  const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
  let white = 0;
  let other = 0;
  for (let i = 0; i < pixels.length; i += 4) {
    if (pixels[i] === 255 && pixels[i + 1] === 255 && pixels[i + 2] === 255) ++white;
    else ++other;
  }
  const box = canvas.getBoundingClientRect();
  const wanted = attributes || [box.width * devicePixelRatio, box.height * devicePixelRatio];
  return {
    fitted: Math.abs(canvas.width - wanted[0]) <= 1 && Math.abs(canvas.height - wanted[1]) <= 1,
    backing: `${canvas.width}x${canvas.height}`,
    css: `${Math.round(box.width * 1000) / 1000}x${Math.round(box.height * 1000) / 1000}`,
    scroll: `${document.documentElement.scrollWidth}/${window.innerWidth}`,
    shows: white > 0 && other > 0,
    png: canvas.toDataURL('image/png'),
  };
}

// In the page: its title, icon and the words it shows in place of the picture.
function describePage() {
  const icon = document.querySelector('link[rel=icon]');
  const message = document.getElementById('message');
  // The <noscript> paragraph is an element only where scripts are off.
  const noscript = document.getElementById('noscript');
  return {
    title: document.title,
    icon: icon ? icon.getAttribute('href') : '',
    message: message && !message.hidden ? message.textContent : '',
    noscript: noscript ? noscript.textContent : '',
    frameShown: getComputedStyle(document.getElementById('frame')).display !== 'none',
  };
}

// The canvas once its backing store has the size asked for and two reads in a row agree and show
// white and something else: a canvas shows one colour (black, say) until the program paints it.
async function settledCanvas(session, label, attributes = null) {
  let previous = null;
  for (let attempt = 0; attempt < 300; ++attempt) {
    const read = await session.evaluate(readCanvas, attributes);
    if (read.fitted && read.shows && previous && read.png === previous.png && read.backing === previous.backing) {
      return read;
    }
    previous = read;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`the canvas did not settle on a picture (${label}; last read ${previous?.backing})`);
}

// Starts Xvfb on a free display with a screen large enough for a window at twice the scale.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn(process.env.XVFB, ['-displayfd', '3', '-screen', '0', '2600x2600x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    xvfb.on('error', (error) => reject(new Error(`cannot start Xvfb: ${error.message}`)));
    let number = '';
    xvfb.stdio[3].on('data', (chunk) => {
      number += chunk;
      if (number.includes('\n')) resolve({ process: xvfb, display: `:${number.trim()}` });
    });
  });
}


// A session on a puppeteer page, collecting what the page logs.
async function puppeteerSession(browser, log, viewport, ratio, javascript = true) {
  const page = await browser.newPage();
  page.on('console', (message) => log.push(`${message.type()}\t${message.text()}`));
  page.on('pageerror', (error) => log.push(`error\tuncaught: ${error.message}`));
  page.on('requestfailed', (request) => log.push(`error\trequest failed: ${request.url()}`));
  page.on('response', (response) => {
    if (response.status() >= 400) log.push(`error\t${response.status()} for ${response.url()}`);
  });
  await page.setViewport({ width: viewport.width, height: viewport.height, deviceScaleFactor: ratio,
    isMobile: viewport.mobile, hasTouch: viewport.mobile });
  if (!javascript) await page.setJavaScriptEnabled(false);
  return {
    goto: (url) => page.goto(url),
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    close: () => page.close(),
  };
}

// How each engine opens a page: open({ viewport, ratio, webgl, javascript }) resolves to a
// session, or to null where the engine cannot do that here (said in the report, with why).
async function engineOf(name, log) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `rosette-${name}-`));
  const closers = [() => fs.rmSync(profile, { recursive: true, force: true })];
  const close = async () => { for (const closer of closers.reverse()) await closer(); };

  if (name === 'chromium') {
    const launch = (extra) => puppeteer.launch({
      executablePath: process.env.CHROMIUM, headless: true,
      args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-quic',
        `--user-data-dir=${fs.mkdtempSync(path.join(profile, 'p'))}`, ...extra],
    });
    const browser = await launch([]);
    closers.push(() => browser.close());
    let withoutWebgl = null;
    return {
      close,
      async open({ viewport, ratio, webgl = true, javascript = true }) {
        if (webgl) return puppeteerSession(browser, log, viewport, ratio, javascript);
        if (!withoutWebgl) {
          withoutWebgl = await launch(['--disable-3d-apis']);
          closers.push(() => withoutWebgl.close());
        }
        return puppeteerSession(withoutWebgl, log, viewport, ratio, javascript);
      },
    };
  }

  const xvfb = await startXvfb();
  closers.push(() => stop(xvfb.process));
  const env = { ...process.env, DISPLAY: xvfb.display };

  if (name === 'firefox') {
    // Headless Firefox finds no GL driver here, so it runs in a window on the X server.
    const launch = async (prefs) => {
      const dir = fs.mkdtempSync(path.join(profile, 'p'));
      const browser = await puppeteer.launch({
        browser: 'firefox', executablePath: process.env.FIREFOX, headless: false, env,
        userDataDir: dir, extraPrefsFirefox: prefs,
      });
      closers.push(() => browser.close());
      return browser;
    };
    const browsers = {};
    return {
      close,
      async open({ viewport, ratio, webgl = true, javascript = true }) {
        const key = `${webgl}-${javascript}`;
        browsers[key] ??= await launch({ 'webgl.disabled': !webgl, 'javascript.enabled': javascript });
        return puppeteerSession(browsers[key], log, viewport, ratio);
      },
    };
  }

  // WebKitGTK: MiniBrowser's settings turn WebGL and the page's own scripts off; the device pixel
  // ratio is GTK's window scale, an integer, set when the driver starts it. It has no emulation
  // of a phone's screen.
  return {
    close,
    async open({ viewport, ratio, webgl = true, javascript = true }) {
      if (viewport.mobile || !Number.isInteger(ratio)) return null;
      const args = ['--automation', `--enable-webgl=${webgl}`, `--enable-javascript-markup=${javascript}`];
      const session = await startSession(process.env.WEBKIT_DRIVER,
        { 'webkitgtk:browserOptions': { binary: process.env.MINIBROWSER, args } },
        { ...env, GDK_SCALE: String(ratio) });
      closers.push(() => session.close().catch(() => {})); // where a case fails half-way
      await session.setWindowSize(viewport.width, viewport.height);
      return session;
    },
  };
}

for (const [variable, debian] of programs[engine] || []) {
  if (!process.env[variable] || !fs.existsSync(process.env[variable])) {
    console.error(`${engine}: ${process.env[variable] || variable} was not found: install the Debian package '${debian}'`);
    process.exit(1);
  }
}
if (!programs[engine] || !fs.existsSync(path.join(buildDir, 'rosette.html'))) {
  console.error(`usage: drive_page.mjs chromium|firefox|webkit BUILD_WEB OUTPUT_DIR, with a web build in BUILD_WEB`);
  process.exit(1);
}
fs.rmSync(outputDir, { recursive: true, force: true });
fs.mkdirSync(outputDir, { recursive: true });

const server = await startServer(buildDir);
const url = pageUrl(server);
const report = [];
const log = [];
let browserEngine;
try {
  browserEngine = await engineOf(engine, log);
  for (const c of cases) {
    const started = Date.now();
    const session = await browserEngine.open(c);
    if (!session) {
      report.push(`case\t${c.name}\tnot here`);
      continue;
    }
    await session.goto(url);
    // The program's first picture, before the layout changes: the program sets its own size
    // when it starts.
    await settledCanvas(session, `${c.name}, first picture`);
    if (c.name === cases[0].name) {
      report.push(`first picture\t${Date.now() - started} ms`);
      const page = await session.evaluate(describePage);
      const icon = await fetch(new URL(page.icon, url));
      fs.writeFileSync(path.join(outputDir, 'icon.png'), Buffer.from(await icon.arrayBuffer()));
      report.push(`title\t${page.title}`, `icon\t${page.icon}\t${icon.status}`, `message\t${page.message}`);
    }
    await session.evaluate(layOut, c.css || null, c.attributes || null);
    const read = await settledCanvas(session, c.name, c.attributes || null);
    fs.writeFileSync(path.join(outputDir, `${c.name}.png`), Buffer.from(read.png.split(',')[1], 'base64'));
    report.push(`case\t${c.name}\t${read.backing}\t${read.css}\t${read.scroll}`);
    if (session.close) await session.close();
  }
  // Without WebGL, and without JavaScript: what the page says instead.
  for (const [name, options] of [['no-webgl', { webgl: false }], ['no-javascript', { javascript: false }]]) {
    const session = await browserEngine.open({ viewport: desktop, ratio: 1, ...options });
    await session.goto(url);
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const page = await session.evaluate(describePage);
    report.push(`${name}\tmessage\t${page.message}`, `${name}\tnoscript\t${page.noscript}`,
      `${name}\tcanvas shown\t${page.frameShown}`);
    if (session.close) await session.close();
  }
  fs.writeFileSync(path.join(outputDir, 'report.txt'), [...report, ...log.map((line) => `log\t${line}`)].join('\n') + '\n');
} catch (error) {
  console.error(`cannot drive the page in ${engine}: ${error.message}`);
  process.exitCode = 1;
} finally {
  if (browserEngine) await browserEngine.close();
  server.close();
}
