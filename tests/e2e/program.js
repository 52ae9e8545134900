// Starts the real program with a temporary data folder and drives it from tests.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import net from 'node:net';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const binary = process.env.VOSTREL_BINARY ?? join(root, 'build', 'app', 'vostrel');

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

export async function startProgram() {
  const dataDir = mkdtempSync(join(tmpdir(), 'vostrel-e2e-'));
  const port = await freePort();
  const child = spawn(binary, ['--headless', '--data-dir', dataDir, '--page-port', String(port)], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const runtimeFile = join(dataDir, 'runtime', 'page-server.json');
  await waitFor(() => existsSync(runtimeFile), 'page-server.json');
  const runtime = JSON.parse(readFileSync(runtimeFile, 'utf8'));
  return {
    dataDir,
    port,
    runtime,
    output: () => output,
    exited,
    async stop() {
      child.kill('SIGTERM');
      const result = await exited;
      rmSync(dataDir, { recursive: true, force: true });
      return result;
    },
  };
}
