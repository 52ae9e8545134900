// Real Chromium on the program's main window, with every script error and
// refused resource collected so a test can insist there were none.
import { chromium } from 'playwright-core';

const chromiumFlags = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

export async function openMainWindow(program, { beforeLoad } = {}) {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: chromiumFlags });
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  const page = await context.newPage();
  const problems = [];
  const alerts = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(m.text());
  });
  // Plain alert boxes are answered at once and remembered; confirmations go through the page's own dialog.
  page.on('dialog', async (dialog) => {
    alerts.push(dialog.message());
    await dialog.dismiss();
  });
  if (beforeLoad) await beforeLoad(page);
  await page.goto(await program.mainUrl());
  return { browser, page, problems, alerts, close: () => browser.close() };
}

/** The toast line's current text, once it matches. */
export async function toast(page, pattern, timeout = 15000) {
  const line = page.locator('.toast').filter({ hasText: pattern });
  await line.waitFor({ timeout });
  return line.innerText();
}
