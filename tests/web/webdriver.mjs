// A small client of the W3C WebDriver protocol over HTTP, for WebKitGTK's WebKitWebDriver, which
// speaks neither WebDriver BiDi nor Chrome's protocol. The driver is started on a free port of
// 127.0.0.1 and stopped, by its process id, with the session.
import { spawn } from 'node:child_process';
import net from 'node:net';

// Ends a child process by its id and waits until it has ended.
export function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  const ended = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  return ended;
}

// A free TCP port on 127.0.0.1.
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// Starts the driver program with the environment given, and a session with the capabilities
// given; resolves to an object with the session's commands.
export async function startSession(driverPath, capabilities, env) {
  const port = await freePort();
  const driver = spawn(driverPath, [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let driverErrors = '';
  driver.stderr.on('data', (chunk) => { driverErrors += chunk; });
  const base = `http://127.0.0.1:${port}`;

  // One WebDriver command: its value, or an error that names the command and says what the
  // driver answered, or, where it gave no answer, what it wrote to its standard error.
  async function command(method, path, body) {
    let response;
    try {
      response = await fetch(base + path, {
        method,
        headers: { 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
    } catch (error) {
      throw new Error(`${method} ${path}${body?.url ? ` (${body.url})` : ''}: no answer from the driver ` +
                      `(${error.cause?.message ?? error.message}); its standard error: ${driverErrors.trim()}`);
    }
    const answer = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${answer.value?.error}: ${answer.value?.message}`);
    return answer.value;
  }

  // The driver listens once its status answers.
  const deadline = Date.now() + 20000;
  for (;;) {
    try {
      await command('GET', '/status');
      break;
    } catch (error) {
      if (Date.now() > deadline || driver.exitCode !== null) {
        await stop(driver);
        throw new Error(`${driverPath} did not start: ${driverErrors.trim() || error.message}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  let session;
  try {
    session = await command('POST', '/session', { capabilities: { alwaysMatch: capabilities } });
  } catch (error) {
    await stop(driver);
    throw error;
  }
  const at = `/session/${session.sessionId}`;
  let closed = false;
  return {
    goto: (url) => command('POST', `${at}/url`, { url }),
    // Runs fn(...args) in the page and resolves to what it returns (awaited where it is a promise).
    evaluate: (fn, ...args) =>
      command('POST', `${at}/execute/async`, {
        script: `const done = arguments[arguments.length - 1];
                 Promise.resolve((${fn}).apply(null, Array.from(arguments).slice(0, -1))).then(done, (e) => done({ error: String(e) }));`,
        args,
      }),
    setWindowSize: (width, height) => command('POST', `${at}/window/rect`, { width, height }),
    // Ends the session, which closes the browser, then the driver; once.
    async close() {
      if (closed) return;
      closed = true;
      try {
        await command('DELETE', at);
      } finally {
        await stop(driver);
      }
    },
  };
}
