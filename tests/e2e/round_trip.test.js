// The program's page in a real Chromium: the launch code is exchanged, the
// WebSocket connects and a command travels to the program and back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { startProgram, waitFor } from './program.js';

const chromiumFlags = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

test('the main page connects and shows the version the program reports', async () => {
  const program = await startProgram();
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: chromiumFlags });
  try {
    const page = await browser.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(String(e)));
    page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
    await page.goto(program.runtime.main_url);
    await page.getByTestId('connection-state').filter({ hasText: /^connected$/ }).waitFor({ timeout: 15000 });
    await page.getByTestId('app-version').filter({ hasText: '0.5.76' }).waitFor({ timeout: 15000 });
    assert.ok(!page.url().includes('launch='), 'the launch code is dropped from the address');
    assert.deepEqual(problems, [], 'no script errors and no CSP refusals');
  } finally {
    await browser.close();
    const { code } = await program.stop();
    assert.equal(code, 0, program.output());
  }
});
