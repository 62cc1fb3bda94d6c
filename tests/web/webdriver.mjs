// WebKitGTK's WebKitWebDriver, which speaks neither WebDriver BiDi nor Chrome's protocol, driven
// through selenium-webdriver's W3C WebDriver client. The driver binds a port of 127.0.0.1 that
// the kernel chooses, so that no other process can take it first, and is stopped, by its process
// id, with the session.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { WebDriver, error as webdriverErrors } from 'selenium-webdriver';
import { Executor, HttpClient } from 'selenium-webdriver/http/index.js';

// Ends a child process by its id and waits until it has ended.
export function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  const ended = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  return ended;
}

// The TCP port that the process listens on, or 0 while it listens on none: its sockets, found
// among the listening sockets (state 0A) of its network namespace.
function listeningPort(pid) {
  const sockets = new Set();
  for (const fd of fs.readdirSync(`/proc/${pid}/fd`)) {
    try {
      const inode = /^socket:\[(\d+)\]$/.exec(fs.readlinkSync(`/proc/${pid}/fd/${fd}`));
      if (inode) sockets.add(inode[1]);
    } catch {
      // closed meanwhile
    }
  }
  for (const table of ['tcp', 'tcp6']) {
    for (const row of fs.readFileSync(`/proc/${pid}/net/${table}`, 'utf8').trim().split('\n').slice(1)) {
      const fields = row.trim().split(/\s+/);
      if (fields[3] === '0A' && sockets.has(fields[9])) return Number.parseInt(fields[1].split(':')[1], 16);
    }
  }
  return 0;
}

// Resolves to the port the driver listens on once it listens, looking every 10 ms (the kernel
// tells nobody of a socket that starts to listen); rejects if the driver ends first, or does not
// listen within boundMs.
function portOf(driver, boundMs) {
  const deadline = Date.now() + boundMs;
  return new Promise((resolve, reject) => {
    const look = () => {
      let port = 0;
      try {
        port = listeningPort(driver.pid);
      } catch {
        // the driver has ended; said below
      }
      if (port !== 0) resolve(port);
      else if (driver.exitCode !== null || driver.signalCode !== null) reject(new Error('it ended'));
      else if (Date.now() > deadline) reject(new Error(`it listened on no port within ${boundMs / 1000} s`));
      else setTimeout(look, 10);
    };
    look();
  });
}

// Starts the driver program with the environment given, and a session with the capabilities
// given; resolves to an object with the session's commands.
export async function startSession(driverPath, capabilities, env) {
  const driver = spawn(driverPath, ['--port=0'], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let driverErrors = '';
  driver.stderr.on('data', (chunk) => { driverErrors += chunk; });
  let port;
  try {
    port = await portOf(driver, 20000);
  } catch (error) {
    await stop(driver);
    throw new Error(`${driverPath} did not start: ${driverErrors.trim() || error.message}`);
  }
  const base = `http://127.0.0.1:${port}`;

  // Runs one command of the session: its value, or an error that names the command and keeps
  // what the driver answered, or, where it gave no answer, what it wrote to its standard error.
  const withDriverErrors = async (name, run) => {
    try {
      return await run();
    } catch (error) {
      const unanswered = error instanceof webdriverErrors.WebDriverError ? '' :
        `: no answer from the driver; its standard error: ${driverErrors.trim()}`;
      throw new Error(`${name}: ${error.name}: ${error.message}${unanswered}`);
    }
  };

  let session;
  try {
    session = await withDriverErrors('new session', async () => {
      const created = WebDriver.createSession(new Executor(new HttpClient(base)), capabilities);
      await created.getSession();
      return created;
    });
  } catch (error) {
    await stop(driver);
    throw error;
  }
  let closed = false;
  return {
    goto: (url) => withDriverErrors(`open ${url}`, () => session.get(url)),
    // Runs fn(...args) in the page and resolves to what it returns (awaited where it is a promise).
    evaluate: (fn, ...args) => withDriverErrors(`run ${fn.name || 'a script'}`, () => session.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       Promise.resolve((${fn}).apply(null, Array.from(arguments).slice(0, -1))).then(done, (e) => done({ error: String(e) }));`,
      ...args)),
    setWindowSize: (width, height) =>
      withDriverErrors('set the window size', () => session.manage().window().setRect({ width, height })),
    // Ends the session, which closes the browser, then the driver; once.
    async close() {
      if (closed) return;
      closed = true;
      try {
        await withDriverErrors('end the session', () => session.quit());
      } finally {
        await stop(driver);
      }
    },
  };
}
