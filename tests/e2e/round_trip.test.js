// The program's page in a real Chromium: the launch code is exchanged, the
// WebSocket connects, the terms are accepted once, and commands travel to the
// program and back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startProgram } from './program.js';
import { openMainWindow } from './browser.js';

const statements = 4;

test('a first start asks for the terms once, then shows what the program reports', async () => {
  const program = await startProgram();
  const window = await openMainWindow(program);
  const { page } = window;
  try {
    const terms = page.getByRole('dialog', { name: /Before you start/ });
    await terms.waitFor({ timeout: 15000 });
    assert.ok(!page.url().includes('launch='), 'the launch code is dropped from the address');
    const accept = terms.getByRole('button', { name: 'I accept' });
    assert.ok(await accept.isDisabled(), 'nothing is accepted before every point is ticked');
    const boxes = terms.getByRole('checkbox');
    assert.equal(await boxes.count(), statements);
    for (let i = 0; i < statements; i += 1) await boxes.nth(i).check();
    await accept.click();
    await terms.waitFor({ state: 'detached', timeout: 15000 });
    assert.equal((await program.call('terms_status')).accepted, true);

    // The status poll went to the program and back: without a terminal it says so.
    await page.getByText('MetaTrader offline').first().waitFor({ timeout: 15000 });
    assert.deepEqual(window.problems, [], 'no script errors and no CSP refusals');
  } finally {
    await window.close();
    const { code } = await program.stop();
    assert.equal(code, 0, program.output());
  }
});
