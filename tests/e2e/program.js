// Starts the real program (and the terminal stand-in) with a temporary data
// folder and drives them from tests.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, existsSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import net from 'node:net';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const binary = process.env.VOSTREL_BINARY ?? join(root, 'build', 'app', 'vostrel');
export const standInBinary = process.env.VOSTREL_EA_SIM ?? join(root, 'build', 'tools', 'ea-sim', 'vostrel-ea-sim');

// The terms version the program ships; a settings file naming it starts without the terms dialog.
export const TERMS_VERSION = '2026-11-11';

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

export async function waitFor(check, what, timeoutMs = 15000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

function spawnLogged(file, args, env = {}) {
  const child = spawn(file, args, { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ...env } });
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return { child, exited, output: () => output };
}

/**
 * The program on a fresh data folder. `settings` is written as settings.json
 * first (with a free bridge port); without it the program starts from nothing.
 */
export async function startProgram({ settings } = {}) {
  const dataDir = mkdtempSync(join(tmpdir(), 'vostrel-e2e-'));
  const port = await freePort();
  const bridgePort = await freePort();
  if (settings) writeFileSync(join(dataDir, 'settings.json'), JSON.stringify({ bridge_port: bridgePort, ...settings }));
  const run = spawnLogged(binary, ['--headless', '--data-dir', dataDir, '--page-port', String(port)], {
    VOSTREL_SECRET_BACKEND: 'file',
  });
  const runtimeFile = join(dataDir, 'runtime', 'page-server.json');
  await waitFor(() => existsSync(runtimeFile), 'page-server.json');
  const readRuntime = () => JSON.parse(readFileSync(runtimeFile, 'utf8'));
  const base = `http://127.0.0.1:${port}`;
  let secret = null;

  // The test's own window: it takes a launch code, so the page must read a fresh one afterwards.
  async function call(cmd, args = {}) {
    if (!secret) {
      const launch = await fetch(`${base}/launch`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ code: readRuntime().main_code }),
      });
      if (!launch.ok) throw new Error(`launch refused: ${await launch.text()}`);
      secret = (await launch.json()).secret;
    }
    const answer = await fetch(`${base}/ipc/${cmd}`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${secret}`, 'Content-Type': 'application/json' },
      body: JSON.stringify(args),
    });
    const body = await answer.json();
    if (body && typeof body === 'object' && 'error' in body) throw new Error(`${cmd}: ${body.error}`);
    return body;
  }

  return {
    dataDir,
    port,
    bridgePort,
    get runtime() {
      return readRuntime();
    },
    /** The main window's address with a launch code nobody has used yet. */
    mainUrl: () => waitFor(() => readRuntime().main_url, 'a main window address'),
    call,
    output: run.output,
    exited: run.exited,
    async stop() {
      run.child.kill('SIGTERM');
      const result = await run.exited;
      rmSync(dataDir, { recursive: true, force: true });
      return result;
    },
  };
}

/** A terminal stand-in on the program's bridge, once the program sees it online. */
export async function startStandIn(program, options = []) {
  const key = await program.call('get_bridge_key');
  const run = spawnLogged(standInBinary, [
    '--bridge', `http://127.0.0.1:${program.bridgePort}`, '--key', key, '--login', '4242',
    '--chart', 'EURUSD-H1', ...options,
  ]);
  await waitFor(async () => (await program.call('get_status')).ea_online === true, 'the stand-in online', 20000);
  return {
    output: run.output,
    pause: () => run.child.kill('SIGSTOP'),
    resume: () => run.child.kill('SIGCONT'),
    async stop() {
      run.child.kill('SIGCONT');
      run.child.kill('SIGTERM');
      await run.exited;
    },
  };
}
