import { cleanup, fireEvent, render, screen, within } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { act } from 'preact/test-utils';
import { AppearanceCard, ThemePicker } from './ThemePicker';
import { applyTheme } from '../logic/theme';

afterEach(() => {
  cleanup();
  window.localStorage.clear();
  document.documentElement.removeAttribute('data-theme');
});

function mountBoth() {
  render(
    <div>
      <ThemePicker />
      <ThemePicker />
      <AppearanceCard />
    </div>,
  );
  const [side, account] = screen.getAllByRole('group', { name: 'Color theme' });
  const card = screen.getByRole('region', { name: 'Appearance' });
  const chosen = (box: HTMLElement) =>
    within(box)
      .getAllByRole('button', { pressed: true })
      .map((b) => b.textContent || b.getAttribute('aria-label'));
  return { side: side!, account: account!, card, chosen };
}

describe('theme pickers follow each other', () => {
  it('a swatch choice moves every picker and the Appearance cards at once, and the reverse', () => {
    window.localStorage.setItem('vostrel-app.theme', 'midnight');
    const { side, account, card, chosen } = mountBoth();
    expect([chosen(side), chosen(account), chosen(card)]).toEqual([['Midnight'], ['Midnight'], ['Midnight']]);

    fireEvent.click(within(account).getByRole('button', { name: 'Light' }));
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect([chosen(side), chosen(account), chosen(card)]).toEqual([['Light'], ['Light'], ['Light']]);

    fireEvent.click(within(card).getByRole('button', { name: 'Graphite' }));
    expect(window.localStorage.getItem('vostrel-app.theme')).toBe('graphite');
    expect([chosen(side), chosen(account), chosen(card)]).toEqual([['Graphite'], ['Graphite'], ['Graphite']]);

    // A theme applied from elsewhere in the window shows too.
    act(() => applyTheme('emerald'));
    expect([chosen(side), chosen(card)]).toEqual([['Emerald'], ['Emerald']]);
  });

  it('swatches are named by theme in catalogue order, under the tooltip "Color theme"', () => {
    const { side } = mountBoth();
    expect(side.getAttribute('title')).toBe('Color theme');
    const swatches = within(side).getAllByRole('button');
    expect(swatches.map((b) => b.getAttribute('title'))).toEqual(['Dark', 'Midnight', 'Graphite', 'Emerald', 'Light']);
    expect(within(side).getByRole('button', { pressed: true }).getAttribute('aria-label')).toBe('Dark');
  });
});
