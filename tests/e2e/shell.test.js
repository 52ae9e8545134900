// The main window's menu, colour themes and quick search in real Chromium.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startProgram, TERMS_VERSION } from './program.js';
import { openMainWindow } from './browser.js';

async function withWindow(options, body) {
  const program = await startProgram({ settings: { terms_accepted_version: TERMS_VERSION } });
  const window = await openMainWindow(program, options);
  try {
    await body(window.page, program);
    assert.deepEqual(window.problems, [], 'no script errors and no CSP refusals');
  } finally {
    await window.close();
    await program.stop();
  }
}

const themeOf = (page) => page.evaluate(() => document.documentElement.getAttribute('data-theme'));
const menuRow = (page, label) => page.locator(`button.nav-item[aria-label="${label}"]`);

test('the menu lists every page, pins a row, and an unknown stored theme falls back to dark', async () => {
  await withWindow(
    { beforeLoad: (page) => page.addInitScript(() => localStorage.setItem('vostrel-app.theme', 'purple')) },
    async (page) => {
      await menuRow(page, 'Home').first().waitFor();
      assert.equal(await themeOf(page), 'dark');
      const rows = page.getByRole('navigation', { name: 'Pages' }).locator('button.nav-item');
      assert.equal(await rows.count(), 26);

      await menuRow(page, 'Execution quality').hover();
      await page.getByRole('button', { name: 'Pin Execution quality to the top' }).click();
      await page.getByText('Pinned', { exact: true }).waitFor();
      assert.equal(await menuRow(page, 'Execution quality').count(), 2);
      assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('nav-favourites'))), ['execution']);

      await page.getByRole('group', { name: 'Color theme' }).getByRole('button', { name: 'Light' }).click();
      assert.equal(await themeOf(page), 'light');
      assert.equal(await page.evaluate(() => localStorage.getItem('vostrel-app.theme')), 'light');

      await menuRow(page, 'Daily risk budget').click();
      await page.getByRole('heading', { name: 'Trade', exact: true }).waitFor();
      await page.locator('#risk-limits').waitFor();
      await page.waitForFunction(() => {
        const box = document.getElementById('risk-limits')?.getBoundingClientRect();
        return box !== undefined && box.top < window.innerHeight && box.bottom > 0;
      });
    },
  );
});

test('quick search opens with Ctrl+K only and puts the risk budget first', async () => {
  await withWindow({}, async (page) => {
    await menuRow(page, 'Home').first().waitFor();
    const search = page.getByPlaceholder(/Type a page, a strategy or a question/);
    await page.keyboard.press('Control+Shift+K');
    assert.equal(await search.count(), 0, 'Ctrl+Shift+K opens nothing');
    await page.keyboard.press('Control+K');
    await search.waitFor();
    await page.keyboard.press('Control+K');
    assert.equal(await search.count(), 1, 'a second Ctrl+K keeps one dialog');

    await search.fill('risk');
    const first = page.locator('.qs-result').first();
    await first.filter({ hasText: 'Daily risk budget' }).waitFor();
    assert.ok((await page.locator('.qs-result').allInnerTexts()).some((t) => t.includes('Trade')));
    await page.keyboard.press('Enter');
    await search.waitFor({ state: 'detached' });
    await page.getByRole('heading', { name: 'Trade', exact: true }).waitFor();
  });
});
