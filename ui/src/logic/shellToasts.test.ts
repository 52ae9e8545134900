import { describe, expect, it } from 'vitest';
import { newErrorCount, newsAlertToast, settingsResetToast, tradeAlertToast } from './shellToasts';

describe('the settings reset notice', () => {
  it('names the kept file and says nothing more when the key and orders are untouched', () => {
    expect(settingsResetToast({ kept: '/data/settings.corrupt-20261114-101500.json', bridge_key_changed: false, halted: false }))
      .toEqual({
        text: "Your settings file couldn't be read, so the app started with default settings (the old file is kept at /data/settings.corrupt-20261114-101500.json). Health shows the details.",
        success: false,
        durationMs: 60_000,
      });
  });

  it('adds the bridge key and halt sentences, and ends with a full stop when no copy was kept', () => {
    expect(settingsResetToast({ kept: '', bridge_key_changed: true, halted: true })?.text).toBe(
      "Your settings file couldn't be read, so the app started with default settings. The bridge key changed: Corvale in MetaTrader needs the new one. Settings → Connect MetaTrader → Connect in one click writes it. New orders are halted until you check your risk limits on the Trade page. Health shows the details.",
    );
  });

  it('shows nothing when there is no notice', () => {
    expect(settingsResetToast(null)).toBeNull();
  });
});

describe('event toasts', () => {
  it('joins the symbols of a news alert', () => {
    expect(newsAlertToast({ type: 'news_alert', symbols: ['EURUSD', 'GBPUSD'], title: 'ECB hikes' })).toEqual({
      text: 'High-impact news (EURUSD, GBPUSD): ECB hikes',
      success: false,
      durationMs: 20_000,
    });
    expect(newsAlertToast({ type: 'brief_done', id: 3 })).toBeNull();
  });

  it.each([
    [true, false, 30_000],
    [false, true, 12_000],
  ])('a trade alert with urgent %s', (urgent, success, durationMs) => {
    expect(tradeAlertToast({ title: 'Stop hit', body: 'EURUSD closed', urgent })).toEqual({
      text: 'Stop hit. EURUSD closed',
      success,
      durationMs,
    });
  });
});

it('counts the error rows newer than the errors-seen time', () => {
  expect(newErrorCount([{ at_ms: 5 }, { at_ms: 10 }, { at_ms: 11 }, { message: 'no time' }], 10)).toBe(1);
  expect(newErrorCount(null, 0)).toBe(0);
});
