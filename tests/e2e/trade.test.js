// The Trade page against the real program and the terminal stand-in, in real
// Chromium: orders placed, changed, closed and refused, the connection lost
// and back, and the halt from the status bar.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startProgram, startStandIn, waitFor, TERMS_VERSION } from './program.js';
import { openMainWindow, toast } from './browser.js';

async function withTrading({ standIn = [], beforeLoad } = {}, body) {
  const program = await startProgram({ settings: { terms_accepted_version: TERMS_VERSION } });
  let sim = null;
  let window = null;
  try {
    sim = await startStandIn(program, standIn);
    window = await openMainWindow(program, { beforeLoad });
    const { page } = window;
    await page.locator('button.nav-item[aria-label="Trade"]').click();
    await page.getByText(/^MetaTrader connected/).first().waitFor({ timeout: 15000 });
    await body({ page, program, sim, window });
    assert.deepEqual(window.problems, [], 'no script errors and no CSP refusals');
  } catch (error) {
    if (window) await window.page.screenshot({ path: `/tmp/vostrel-e2e-failure-${Date.now()}.png`, fullPage: true });
    error.message += `\n--- program ---\n${program.output().slice(-4000)}`;
    throw error;
  } finally {
    await window?.close();
    await sim?.stop();
    await program.stop();
  }
}

const orderForm = (page) => page.getByRole('group', { name: 'New order, step by step' });
const openTrades = (page) => page.locator('.open-trades-card');
const confirmDialog = (page, title) => page.getByRole('dialog', { name: title });

/** Waits for the risk manager's sizing, then presses BUY and confirms. */
async function buy(page) {
  const form = orderForm(page);
  await form.getByText(/lots risks/).waitFor({ timeout: 15000 });
  await form.getByRole('button', { name: 'BUY', exact: true }).click();
  const dialog = confirmDialog(page, /^Buy .* EURUSD\?$/);
  await dialog.waitFor();
  await dialog.getByRole('button', { name: 'Buy', exact: true }).click();
}

test('an order the stand-in fills is listed, its target changed, then closed', async () => {
  await withTrading({}, async ({ page, program }) => {
    await buy(page);
    const placed = await toast(page, /^BUY [\d.]+ EURUSD: /);
    assert.match(placed, /: OK$/);

    const row = openTrades(page).locator('tbody tr').filter({ hasText: 'EURUSD' });
    await row.waitFor({ timeout: 15000 });
    const ticket = (await row.locator('td').first().innerText()).trim();
    assert.match(ticket, /^\d+$/);

    await row.getByRole('button', { name: 'Edit SL/TP' }).click();
    const tpBox = row.getByRole('textbox', { name: 'TP' });
    const tp = Number(await tpBox.inputValue());
    const newTp = (tp + 0.001).toFixed(5);
    await tpBox.fill(newTp);
    await row.getByRole('button', { name: 'Save' }).click();
    assert.match(await toast(page, `Edit #${ticket}: `), /: OK$/);
    await waitFor(async () => {
      const positions = await program.call('get_positions');
      const mine = positions.records.find((r) => r.TICKET === ticket);
      return mine && Math.abs(Number(mine.TP) - Number(newTp)) < 1e-6;
    }, 'the new target in the terminal');

    await row.getByRole('button', { name: 'Close', exact: true }).click();
    await confirmDialog(page, 'Close position').getByRole('button', { name: 'Close it' }).click();
    assert.match(await toast(page, `Close #${ticket}: `), /: OK$/);
    await openTrades(page).locator('tbody tr').filter({ hasText: ticket }).waitFor({ state: 'detached', timeout: 15000 });
  });
});

test('an order the risk checks refuse shows their sentence and sends nothing', async () => {
  await withTrading({}, async ({ page, program, window }) => {
    const form = orderForm(page);
    await form.getByText(/lots risks/).waitFor({ timeout: 15000 });
    await form.getByRole('switch', { name: /type lots instead/ }).click();
    await form.getByLabel('Lots').fill('0.1');
    await form.getByLabel('Lots').press('Tab');
    await form.getByLabel('Stop loss (points)').fill('1');
    await form.getByLabel('Stop loss (points)').press('Tab');
    await form.getByText(/would be refused/).waitFor({ timeout: 15000 });
    const before = await program.call('recent_commands', { limit: 10 });

    await form.getByRole('button', { name: 'BUY', exact: true }).click();
    await waitFor(() => window.alerts.length > 0, 'the refusal');
    assert.match(window.alerts[0], /^The risk manager would refuse this order/);
    assert.equal(await page.getByRole('dialog', { name: /^Buy / }).count(), 0, 'nothing is asked');
    assert.deepEqual(await program.call('recent_commands', { limit: 10 }), before, 'no command was stored');
  });
});

test('losing MetaTrader for a minute tells the trader once, and its return is told too', async () => {
  const installClock = (page) => page.clock.install();
  await withTrading({ beforeLoad: installClock }, async ({ page, sim }) => {
    sim.pause();
    await page.getByText(/^MetaTrader offline/).first().waitFor({ timeout: 20000 });
    // The notice waits for a whole minute of outage; the page's clock jumps there.
    await page.clock.fastForward('01:05');
    await toast(page, /^MetaTrader disconnected: no new orders can go through/, 20000);

    sim.resume();
    await page.getByText(/^MetaTrader connected/).first().waitFor({ timeout: 20000 });
    await toast(page, /^MetaTrader is connected again\. Nothing that was waiting is sent again/, 20000);
  });
});

/** Halts new entries from the status bar and waits for the page to show it. */
async function haltFromStatusBar(page) {
  await page.getByRole('group', { name: 'Safety actions' }).getByRole('button', { name: '■ Halt new entries' }).click();
  await confirmDialog(page, 'Halt new entries?').getByRole('button', { name: 'Halt new entries' }).click();
  await toast(page, 'New entries halted. Open positions stay open.');
  await page.getByRole('button', { name: '▶ Resume new entries' }).waitFor();
}

test('a halt from the status bar survives saving the risk limits', async () => {
  await withTrading({}, async ({ page, program }) => {
    await haltFromStatusBar(page);

    const risk = page.locator('#risk-limits');
    const daily = risk.getByLabel('Daily loss limit', { exact: true });
    await daily.fill('2');
    await daily.press('Tab');
    await risk.getByRole('button', { name: 'Save risk settings' }).click();
    await toast(page, 'Risk settings saved');

    const { limits } = await program.call('get_status');
    assert.equal(limits.daily_loss_limit_pct, 2);
    assert.equal(limits.trading_halted, true, 'the save kept the halt');
    await page.waitForTimeout(1500);
    assert.equal(await page.getByRole('button', { name: '▶ Resume new entries' }).count(), 1);
  });
});

test('Halt answers while an order waits on MetaTrader', async () => {
  // The stand-in sits on the BUY for 20 s before it answers.
  await withTrading({ standIn: ['--fault', 'hold=20:BUY'] }, async ({ page }) => {
    await buy(page);
    await orderForm(page).getByRole('button', { name: 'BUY', exact: true }).and(page.locator(':disabled')).waitFor();

    const started = Date.now();
    await haltFromStatusBar(page);
    assert.ok(Date.now() - started < 10000, 'the halt did not wait for the order');
    assert.equal(await page.locator('.toast').filter({ hasText: /^BUY / }).count(), 0, 'the order is still waiting');
  });
});
