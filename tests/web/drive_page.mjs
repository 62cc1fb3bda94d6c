// Opens the web build of the program in one browser engine, served from 127.0.0.1, and saves what
// the page shows, for web_test to check:
//   node drive_page.mjs ENGINE BUILD_WEB OUTPUT_DIR      (ENGINE: chromium, firefox or webkit)
// The browsers are Debian's: CHROMIUM (headless, through puppeteer-core), FIREFOX (in a window,
// through WebDriver BiDi), and WebKitGTK's MINIBROWSER through WEBKIT_DRIVER (W3C WebDriver);
// the last two on a virtual X server of this script's own, stopped by its process id at the end.
// For each case below, a fresh page: once its canvas has settled on a picture, the picture of its
// backing store is saved as OUTPUT_DIR/CASE.png. OUTPUT_DIR/report.txt gets three lines per case
//   case  NAME  BACKING_WxH  CSS_WxH  SCROLL_WxH/VIEWPORT_WxH     (or: case NAME not here WHY)
//   message  NAME  the words the page shows in place of the picture (none while it draws; an
//                  uncaught error would show there too, which is how errors are seen in WebKit,
//                  whose driver reads no console)
//   shown  NAME  whether the canvas is shown, neither it nor its frame hidden
// and the page's title, icon, the attributes of its canvas's WebGL context, its time to first
// picture, how many vertices its last repaint gave WebGL and their digest (drawn COUNT SHA-256), the error events a page saw beside the errors provoked that are not the program's, the
// words it shows when the program's own code fails, without WebGL and without JavaScript, and
// every message the console logged (those that the driver provoked marked so). Exits with 1 if
// the page cannot be driven, naming the Debian package to install where a browser is missing.
import { spawn } from 'node:child_process';
import { fileURLToPath, pathToFileURL } from 'node:url';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { drawnCanvas, pageSays } from './in_page.mjs';
import { createHash } from 'node:crypto';
import { iframePageUrl, pageUrl, readConsoleRecord, readLastRepaint, startServer, withConsoleRecorder }
  from './serve.mjs';
import { startSession, stop } from './webdriver.mjs';

const [engine, buildDir, outputDir] = process.argv.slice(2);

// Each engine's programs, and the Debian package that brings them.
const programs = {
  chromium: [['CHROMIUM', 'chromium']],
  firefox: [['FIREFOX', 'firefox-esr'], ['XVFB', 'xvfb']],
  webkit: [['WEBKIT_DRIVER', 'webkit2gtk-driver'], ['MINIBROWSER', 'webkit2gtk-driver'], ['XVFB', 'xvfb']],
};

// The cases: the layouts of layouts.json, the one table of them, which web_test checks by too. The
// canvas gets a CSS size from the page's frame, its own inline style, a stylesheet or an <iframe>
// the page is shown in (or the page sets the canvas's width and height attributes), in a viewport
// of a size and device pixel ratio. Some open the page from the disk or from a server that does
// not send its gzip copy, turn the phone, or change the ratio after load; one runs beside errors
// that are not the program's, provoked by this script.
const table = JSON.parse(fs.readFileSync(new URL('layouts.json', import.meta.url), 'utf8'));
const viewportNamed = (name) => {
  if (!table.viewports[name]) throw new Error(`layouts.json names no viewport '${name}'`);
  return table.viewports[name];
};
const cases = table.layouts.map((layout) => ({
  ...layout,
  viewport: viewportNamed(layout.viewport),
  turnTo: layout.turnTo && viewportNamed(layout.turnTo),
}));
const desktop = viewportNamed('desktop');

// In the page: gives the canvas a CSS size (its frame's, its own inline one, or a stylesheet's),
// or its backing-store attributes.
function layOut({ css, attributes, inline, stylesheet }) {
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
  if (inline) {
    canvas.style.width = `${inline[0]}px`;
    canvas.style.height = `${inline[1]}px`;
  }
  if (stylesheet) {
    const style = document.createElement('style');
    style.textContent = `#canvas { width: ${stylesheet[0]}px; height: ${stylesheet[1]}px; }`;
    document.head.append(style);
  }
}

// In the page: errors that are not the program's. A ResizeObserver whose callback changes what it
// observes, so that the browser reports its loop notification, and another script that throws, at
// once and later. Resolves to the messages of the error events the page saw, once it has seen all
// three, or after ten seconds at the most.
function provokeOtherErrors() {
  const seen = [];
  let allSeen;
  const done = new Promise((resolve) => { allSeen = resolve; });
  window.addEventListener('error', (event) => {
    seen.push(event.message);
    const text = seen.join(' | ');
    if (text.includes('ResizeObserver loop') && text.includes('provoked: another script, later')) allSeen();
  });
  const box = document.createElement('div');
  document.body.append(box);
  let grow = 0;
  new ResizeObserver(() => { if (grow < 5) box.style.height = `${++grow}px`; }).observe(box);
  const script = document.createElement('script');
  script.src = 'data:text/javascript,setTimeout(function(){throw new Error("provoked: another script, later")});' +
    'throw new Error("provoked: another script")';
  document.body.append(script);
  return Promise.race([done, new Promise((resolve) => setTimeout(resolve, 10000))]).then(() => seen.join(' | '));
}

// The program's own errors, each in a page of its own, after which the page must say it stopped:
//   abort      its WebAssembly cannot be instantiated, so it aborts (set up before the page loads)
//   exception  once it has drawn, the WebGL calls it draws with throw, and it is made to draw again
function breakWebassembly() {
  WebAssembly.instantiate = () => Promise.reject(new Error('provoked: no WebAssembly'));
}
function breakWebgl() {
  for (const context of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    for (const name of ['drawArrays', 'drawElements']) {
      if (context) context.prototype[name] = () => { throw new Error('provoked: a WebGL call failed'); };
    }
  }
  document.getElementById('frame').style.width = '400px';
}

// In the page (or its <iframe>): its title, icon and the words it shows in place of the picture.
function describePage() {
  const iframe = document.querySelector('iframe');
  const page = iframe ? iframe.contentDocument : document;
  const icon = page.querySelector('link[rel=icon]');
  const message = page.getElementById('message');
  // The <noscript> paragraph is an element only where scripts are off.
  const noscript = page.getElementById('noscript');
  return {
    title: page.title,
    icon: icon ? icon.getAttribute('href') : '',
    message: message && !message.hidden ? message.textContent : '',
    noscript: noscript ? noscript.textContent : '',
    // Shown: its frame is not hidden, and nor is the canvas itself.
    canvasShown: page.defaultView.getComputedStyle(page.getElementById('frame')).display !== 'none' &&
      page.defaultView.getComputedStyle(page.getElementById('canvas')).visibility === 'visible',
  };
}

// In a page that has drawn: the attributes that its canvas's WebGL context was made with. Asked of
// a canvas that has a context, getContext returns that one, whatever it is asked for.
function contextAttributes() {
  const attributes = document.getElementById('canvas').getContext('webgl').getContextAttributes();
  return ['alpha', 'antialias', 'depth', 'stencil', 'preserveDrawingBuffer']
    .map((name) => `${name} ${attributes[name]}`).join(', ');
}

// Once the page fits its canvas to the layout (pageSays), within ten seconds.
async function fitsLayout(session, label) {
  if (!(await session.evaluate(pageSays, 'fits-layout', 10000))) {
    throw new Error(`the page did not start to fit its canvas to the layout (${label})`);
  }
}

// The canvas once the program has drawn it at the size asked for (drawnCanvas), within twenty
// seconds: the bound of WebDriver's scripts is thirty.
async function settledCanvas(session, label, attributes = null) {
  const read = await session.evaluate(drawnCanvas, attributes, 20000);
  if (!read.drawn) throw new Error(`the canvas was not drawn at its size (${label}; it is ${read.backing})`);
  return read;
}

// Starts Xvfb on a free display with a screen large enough for a window at twice the scale. With
// -noreset the server stays up when its last client leaves: a reset refuses the browser that
// connects next ("cannot open display"), which one browser's session after another's can meet.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn(process.env.XVFB,
      ['-displayfd', '3', '-screen', '0', '2600x2600x24', '-nolisten', 'tcp', '-noreset'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    xvfb.on('error', (error) => reject(new Error(`cannot start Xvfb: ${error.message}`)));
    let number = '';
    xvfb.stdio[3].on('data', (chunk) => {
      number += chunk;
      if (number.includes('\n')) resolve({ process: xvfb, display: `:${number.trim()}` });
    });
  });
}


// What the pages logged, one "TYPE<tab>TEXT" each. What is logged while log.provoking is marked as
// provoked, not as an error. The console controls are an error that a page is made to log and
// one it is made to throw: each is marked "control TYPE", and must come as the page's own would.
const log = [];
const controls = { logged: 'rosette console control: logged', thrown: 'rosette console control: thrown' };
const controlsSeen = new Set();
let onControl = () => {};
function record(type, text) {
  const control = Object.keys(controls).find((name) => text.includes(controls[name]));
  if (control) {
    controlsSeen.add(control);
    log.push(`control ${type}\t${text}`);
    onControl();
  } else {
    log.push(`${log.provoking ? 'provoked' : type}\t${text}`);
  }
}

// Resolves once both console controls have come, true; false if they have not within boundMs.
function controlsCome(boundMs) {
  return new Promise((resolve) => {
    const bound = setTimeout(() => resolve(false), boundMs);
    onControl = () => {
      if (controlsSeen.size === Object.keys(controls).length) {
        clearTimeout(bound);
        resolve(true);
      }
    };
    onControl();
  });
}

// In the page: logs the one control, and throws the other from a script of its own, as the
// page's own code would but where the page does not take the error for the program's; resolves
// once that script has run.
function makeControlErrors(logged, thrown) {
  console.error(logged);
  return new Promise((resolve) => {
    const script = document.createElement('script');
    script.src = `data:text/javascript,throw new Error(${encodeURIComponent(JSON.stringify(thrown))})`;
    script.addEventListener('load', resolve);
    script.addEventListener('error', resolve);
    document.body.append(script);
  });
}

// A session on a puppeteer page, recording what the page logs.
async function puppeteerSession(browser, viewport, ratio, javascript = true) {
  const page = await browser.newPage();
  const push = record;
  page.on('console', (message) => push(message.type(), message.text()));
  page.on('pageerror', (error) => push('error', `uncaught: ${error.message}`));
  page.on('requestfailed', (request) => push('error', `request failed: ${request.url()}`));
  page.on('response', (response) => {
    if (response.status() >= 400) push('error', `${response.status()} for ${response.url()}`);
  });
  const setViewport = (size, scale) => page.setViewport({ width: size.width, height: size.height,
    deviceScaleFactor: scale, isMobile: size.mobile, hasTouch: size.mobile });
  await setViewport(viewport, ratio);
  if (!javascript) await page.setJavaScriptEnabled(false);
  return {
    goto: (url) => page.goto(url),
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    beforeLoad: (fn) => page.evaluateOnNewDocument(fn),
    turn: (size) => setViewport(size, ratio),
    // Firefox's own change of the ratio, as WebDriver BiDi sets it (browsingContext.setViewport).
    zoom: (newRatio) => setViewport(viewport, newRatio),
    close: () => page.close(),
  };
}

// How each engine opens a page: open({ viewport, ratio, webgl, javascript, zoomTo }) resolves to a
// session, or to the reason why the engine cannot do that here (said in the report).
async function engineOf(name) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `rosette-${name}-`));
  const closers = [() => fs.rmSync(profile, { recursive: true, force: true })];
  const close = async () => { for (const closer of closers.reverse()) await closer(); };

  if (name === 'chromium') {
    const launch = async (extra, extensions = false) => {
      const browser = await puppeteer.launch({
        executablePath: process.env.CHROMIUM, headless: true, pipe: extensions,
        enableExtensions: extensions && [fileURLToPath(new URL('zoom_extension', import.meta.url))],
        args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
          '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-quic',
          `--user-data-dir=${fs.mkdtempSync(path.join(profile, 'p'))}`, ...extra],
      });
      closers.push(() => browser.close());
      return browser;
    };
    const browser = await launch([]);
    let withoutWebgl = null;
    let zooming = null;
    return {
      close,
      async open({ viewport, ratio, webgl = true, javascript = true, zoomTo }) {
        if (zoomTo) {
          // The browser's own zoom, set by a small extension (zoom_extension/). Chromium's
          // emulation of another ratio changes devicePixelRatio but tells the page nothing.
          zooming ??= await launch([], true);
          const session = await puppeteerSession(zooming, viewport, ratio);
          const worker = await (await zooming.waitForTarget((target) => target.type() === 'service_worker')).worker();
          session.zoom = (newRatio) => worker.evaluate(async (factor) => {
            const [tab] = await chrome.tabs.query({ url: ['http://*/*', 'file:///*'] });
            await chrome.tabs.setZoom(tab.id, factor);
          }, newRatio / ratio);
          return session;
        }
        if (webgl) return puppeteerSession(browser, viewport, ratio, javascript);
        withoutWebgl ??= await launch(['--disable-3d-apis']);
        return puppeteerSession(withoutWebgl, viewport, ratio, javascript);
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
        return puppeteerSession(browsers[key], viewport, ratio);
      },
    };
  }

  // WebKitGTK: MiniBrowser's settings turn WebGL and the page's own scripts off; the device pixel
  // ratio is GTK's window scale, an integer, set when the driver starts it.
  return {
    close,
    async open({ viewport, ratio, webgl = true, javascript = true, zoomTo, beforeLoad }) {
      if (viewport.mobile || !Number.isInteger(ratio)) return 'WebKitGTK has no emulation of a phone\'s screen';
      if (zoomTo) {
        return 'its ratio is GTK\'s window scale, fixed when the driver starts MiniBrowser, and WebDriver has no zoom';
      }
      if (beforeLoad) return 'WebDriver cannot run a script in a page before the page\'s own';
      const args = ['--automation', `--enable-webgl=${webgl}`, `--enable-javascript-markup=${javascript}`];
      const session = await startSession(process.env.WEBKIT_DRIVER,
        { 'webkitgtk:browserOptions': { binary: process.env.MINIBROWSER, args } },
        { ...env, GDK_SCALE: String(ratio) });
      // The driver reads no console: the recorder at the top of the page kept what it logged,
      // which is recorded here before the session ends.
      const end = session.close;
      session.readConsole = async () => {
        for (const [type, text] of await session.evaluate(readConsoleRecord)) record(type, text);
      };
      session.close = async () => {
        try {
          await session.readConsole();
        } finally {
          await end();
        }
      };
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

// WebKitGTK's driver reads no console, so there every page, served or opened from the disk,
// carries a recorder of the console at its top.
const recordConsole = engine === 'webkit';

// The page as the build makes it, alone in a folder, to open from the disk.
const pageFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'rosette-page-'));
for (const file of ['rosette.html.gz', 'rosette-icon.png']) {
  fs.copyFileSync(path.join(buildDir, file), path.join(pageFolder, file));
}
const builtPage = fs.readFileSync(path.join(buildDir, 'rosette.html'), 'utf8');
fs.writeFileSync(path.join(pageFolder, 'rosette.html'), recordConsole ? withConsoleRecorder(builtPage) : builtPage);
const server = await startServer(buildDir, { recordConsole, recordDraws: true });
const uncompressedServer = await startServer(buildDir, { gzip: false, recordConsole, recordDraws: true });
const url = pageUrl(server);
const addressOf = (c) => (c.file ? pathToFileURL(path.join(pageFolder, 'rosette.html')).href
  : c.iframe ? iframePageUrl(server, ...c.iframe) : c.uncompressed ? pageUrl(uncompressedServer) : url);
const report = [];
let browserEngine;
try {
  browserEngine = await engineOf(engine);
  for (const c of cases) {
    const started = Date.now();
    log.provoking = Boolean(c.otherErrors);
    const session = await browserEngine.open(c);
    if (typeof session === 'string') {
      report.push(`case\t${c.name}\tnot here\t${session}`);
      continue;
    }
    await session.goto(addressOf(c));
    // The program's first picture, before the layout changes: the program sets its own size
    // when it starts.
    await settledCanvas(session, `${c.name}, first picture`);
    await fitsLayout(session, c.name);
    if (c.name === cases[0].name) {
      report.push(`first picture\t${Date.now() - started} ms`);
      const page = await session.evaluate(describePage);
      const icon = await fetch(new URL(page.icon, url));
      fs.writeFileSync(path.join(outputDir, 'icon.png'), Buffer.from(await icon.arrayBuffer()));
      report.push(`title\t${page.title}`, `icon\t${page.icon}\t${icon.status}`,
        `context\t${await session.evaluate(contextAttributes)}`);
      // What the last repaint drew: the number of vertices and the SHA-256 of their coordinates.
      const repaint = await session.evaluate(readLastRepaint);
      const digest = createHash('sha256').update(Buffer.from(repaint.base64, 'base64')).digest('hex');
      report.push(`drawn\t${repaint.count}\t${digest}`);
    }
    if (c.otherErrors) report.push(`other errors\t${c.name}\t${await session.evaluate(provokeOtherErrors)}`);
    await session.evaluate(layOut, c);
    if (c.turnTo) await session.turn(c.turnTo);
    if (c.zoomTo) await session.zoom(c.zoomTo);
    const read = await settledCanvas(session, c.name, c.attributes || null);
    const page = await session.evaluate(describePage);
    fs.writeFileSync(path.join(outputDir, `${c.name}.png`), Buffer.from(read.png.split(',')[1], 'base64'));
    report.push(`case\t${c.name}\t${read.backing}\t${read.css}\t${read.scroll}`, `message\t${c.name}\t${page.message}`,
      `shown\t${c.name}\t${page.canvasShown}`);
    if (session.close) await session.close();
  }
  // The program's own errors: what the page says then.
  log.provoking = true;
  for (const [name, options, provoke] of [['abort', { beforeLoad: breakWebassembly }, null],
    ['exception', {}, breakWebgl]]) {
    const session = await browserEngine.open({ viewport: desktop, ratio: 1, ...options });
    if (typeof session === 'string') {
      report.push(`own error\t${name}\tnot here\t${session}`);
      continue;
    }
    if (options.beforeLoad) await session.beforeLoad(options.beforeLoad);
    await session.goto(url);
    if (provoke) {
      await settledCanvas(session, `${name}, first picture`);
      await fitsLayout(session, name);
      await session.evaluate(provoke);
    }
    await session.evaluate(pageSays, 'message', 10000);
    const page = await session.evaluate(describePage);
    report.push(`own error\t${name}\tmessage\t${page.message}`, `own error\t${name}\tcanvas shown\t${page.canvasShown}`);
    if (session.close) await session.close();
  }
  log.provoking = false;
  // Without WebGL, and without JavaScript: what the page says instead.
  for (const [name, options] of [['no-webgl', { webgl: false }], ['no-javascript', { javascript: false }]]) {
    const session = await browserEngine.open({ viewport: desktop, ratio: 1, ...options });
    // The page has loaded once goto returns, and says why it cannot draw as its scripts run.
    await session.goto(url);
    const page = await session.evaluate(describePage);
    report.push(`${name}\tmessage\t${page.message}`, `${name}\tnoscript\t${page.noscript}`,
      `${name}\tcanvas shown\t${page.canvasShown}`);
    if (session.close) await session.close();
  }
  // The console controls, in a page of their own: the errors must reach the log.
  const control = await browserEngine.open({ viewport: desktop, ratio: 1 });
  await control.goto(url);
  await settledCanvas(control, 'console controls');
  await control.evaluate(makeControlErrors, controls.logged, controls.thrown);
  if (control.readConsole) await control.readConsole();
  const seen = await controlsCome(10000);
  for (const name of Object.keys(controls)) {
    report.push(`console control\t${name}\t${controlsSeen.has(name) ? 'seen' : 'not seen'}`);
  }
  if (!seen) console.error(`${engine}: the console controls did not all reach the log`);
  if (control.close) await control.close();
  fs.writeFileSync(path.join(outputDir, 'report.txt'), [...report, ...log.map((line) => `log\t${line}`)].join('\n') + '\n');
} catch (error) {
  console.error(`cannot drive the page in ${engine}: ${error.message}`);
  process.exitCode = 1;
} finally {
  if (browserEngine) await browserEngine.close();
  server.close();
  uncompressedServer.close();
  fs.rmSync(pageFolder, { recursive: true, force: true });
}
