import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { ClientContext } from '../clientContext';
import type { CommandClient } from '../logic/commandClient';
import { Shell } from './Shell';
import { memoryStorage, shellTestClient } from '../testing/shellTestClient';

afterEach(cleanup);

function mount(answers: Parameters<typeof shellTestClient>[0] = {}, stored: Record<string, string> = {}) {
  const fake = shellTestClient(answers);
  const storage = memoryStorage(stored);
  render(
    <ClientContext.Provider value={fake.client as unknown as CommandClient}>
      <Shell env={{ storage }} />
    </ClientContext.Provider>,
  );
  return { ...fake, storage };
}

const key = (init: KeyboardEventInit) => fireEvent.keyDown(window, { key: 'k', ...init });

describe('quick search', () => {
  it('opens one dialog with Ctrl+K, not with Shift held', () => {
    mount();
    key({ ctrlKey: true, shiftKey: true });
    expect(screen.queryByRole('dialog')).toBeNull();
    key({ ctrlKey: true });
    key({ ctrlKey: true });
    expect(screen.getAllByRole('dialog')).toHaveLength(1);
    expect(screen.getByRole('dialog').textContent).toContain('🔍 Find a page or a guide');
  });

  it('lists the best page first and opens it with Enter', async () => {
    const { sent } = mount({ strategy_page_index: [] });
    fireEvent.click(screen.getByRole('button', { name: /Search/ }));
    const field = screen.getByPlaceholderText(/Type a page, a strategy or a question/);
    fireEvent.input(field, { target: { value: 'risk' } });
    const results = screen.getByRole('group', { name: 'Pages' });
    expect(within(results).getAllByRole('button')[0]?.textContent).toContain('Daily risk budget');
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.querySelector('.nav-item[aria-current="page"]')?.getAttribute('aria-label')).toBe('Trade');
    expect(sent('strategy_page_index')).toHaveLength(1);
  });
});

describe('the side menu', () => {
  it('pins only rows of the menu, once each, in stored order, and appends new pins', () => {
    const { storage } = mount({}, { 'nav-favourites': JSON.stringify(['alerts', 'gone', 'home', 'alerts', 7]) });
    const nav = screen.getByRole('navigation', { name: 'Pages' });
    const pinnedGroup = nav.firstElementChild as HTMLElement;
    expect(pinnedGroup.textContent).toContain('Pinned');
    const labels = () => [...pinnedGroup.querySelectorAll('.nav-item')].map((item) => item.getAttribute('aria-label'));
    expect(labels()).toEqual(['Alerts', 'Home']);
    fireEvent.click(screen.getAllByRole('button', { name: 'Pin News to the top' })[0]!);
    expect(labels()).toEqual(['Alerts', 'Home', 'News']);
    expect(storage.getItem('nav-favourites')).toBe('["alerts","home","news"]');
  });

  it('folds a group away but never the one holding the current page', () => {
    const { storage } = mount();
    const review = screen.getByRole('button', { name: 'Review' });
    fireEvent.click(review);
    expect(review.getAttribute('aria-expanded')).toBe('false');
    expect(screen.queryByRole('button', { name: 'History & results' })).toBeNull();
    expect(storage.getItem('nav-folded')).toBe('["Review"]');
    const today = screen.getByRole('button', { name: 'Today' });
    expect(today.title).toContain("The page you're on is in this group, so it stays open.");
    fireEvent.click(today);
    expect(today.getAttribute('aria-expanded')).toBe('true');
  });
});

describe('the terms acceptance dialog', () => {
  const terms = { version: '2026-11-11', accepted: false, accepted_version: '', accepted_at_ms: 0, text: '# Terms\n\n## Risk\n- You can lose' };

  it('waits for all four ticks, sends the version and closes once the answer says accepted', async () => {
    const { sent } = mount({ terms_status: terms, accept_terms: { ...terms, accepted: true, accepted_version: terms.version } });
    const dialog = await screen.findByRole('dialog', { name: 'Before you start: risk disclosure and terms of use' });
    expect(document.body.classList.contains('terms-open')).toBe(true);
    expect(dialog.textContent).not.toContain('The terms have changed');
    const accept = within(dialog).getByRole('button', { name: 'I accept' }) as HTMLButtonElement;
    const boxes = within(dialog).getAllByRole('checkbox');
    boxes.slice(0, 3).forEach((box) => fireEvent.click(box));
    expect(within(dialog).getByText('3 of 4')).toBeTruthy();
    expect(accept.disabled).toBe(true);
    expect(accept.title).toBe('Tick every box to continue');
    fireEvent.click(boxes[3]!);
    expect(accept.disabled).toBe(false);
    fireEvent.click(accept);
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(sent('accept_terms')).toEqual([{ version: '2026-11-11' }]);
    expect(document.body.classList.contains('terms-open')).toBe(false);
  });

  it('warns about changed terms and keeps the ticks when accepting fails', async () => {
    mount({
      terms_status: { ...terms, accepted_version: '2025-01-01' },
      accept_terms: () => {
        throw 'The terms could not be saved.';
      },
    });
    const dialog = await screen.findByRole('dialog');
    expect(dialog.textContent).toContain('The terms have changed since you last accepted them. Please read the new version.');
    within(dialog).getAllByRole('checkbox').forEach((box) => fireEvent.click(box));
    fireEvent.click(within(dialog).getByRole('button', { name: 'I accept' }));
    expect((await within(dialog).findByRole('alert')).textContent).toBe('The terms could not be saved.');
    expect(within(dialog).getAllByRole('checkbox').every((box) => (box as HTMLInputElement).checked)).toBe(true);
  });
});
