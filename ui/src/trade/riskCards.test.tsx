import { cleanup, fireEvent, screen, waitFor } from '@testing-library/preact';
import type { ComponentChildren } from 'preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { RiskLimits } from '../logic/riskForm';
import { fakeShell, renderInShell } from '../testing/fakeShell';
import { shellTestClient, type Answer } from '../testing/shellTestClient';
import { BlackoutsCard } from './BlackoutsCard';
import { RiskLimitsCard } from './RiskLimitsCard';

afterEach(cleanup);

function setup(answers: Record<string, Answer> = {}, limits: RiskLimits = { daily_loss_limit_pct: 3, trading_halted: false }) {
  const { client, invoke } = shellTestClient(answers);
  const shell = fakeShell({ status: { ea_online: false, limits }, online: false });
  const mount = (ui: ComponentChildren) => renderInShell(ui, { client, shell });
  return { invoke, status: shell.status, notify: shell.notify, refreshStatus: shell.refreshStatus, mount };
}

function typeNumber(label: string, text: string) {
  const box = screen.getByLabelText(label) as HTMLInputElement;
  fireEvent.focus(box);
  fireEvent.input(box, { target: { value: text } });
  fireEvent.keyDown(box, { key: 'Enter' });
  fireEvent.blur(box);
  return box;
}

describe('the risk limits form', () => {
  it('keeps an edit while new statuses arrive, and Discard brings back the saved values', async () => {
    const { status, mount } = setup();
    mount(<RiskLimitsCard />);
    const box = typeNumber('Daily loss limit', '4');
    expect(screen.getByText('You have unsaved changes.')).toBeTruthy();

    status.value = { ea_online: false, limits: { daily_loss_limit_pct: 2, trading_halted: false } };
    await waitFor(() => expect(box.value).toBe('4'));

    fireEvent.click(screen.getByRole('button', { name: 'Discard' }));
    await waitFor(() => expect(box.value).toBe('2'));
    expect(screen.getByText('All changes saved.')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Save risk settings' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('saves the whole form with the halt flag the core has now', async () => {
    const { invoke, status, notify, refreshStatus, mount } = setup({ set_risk_limits: () => null });
    const changed = vi.fn();
    window.addEventListener('risk-limits-changed', changed);
    mount(<RiskLimitsCard />);
    typeNumber('Daily loss limit', '4');
    // The trader halted trading from the header while editing.
    status.value = { ea_online: false, limits: { daily_loss_limit_pct: 3, trading_halted: true } };

    fireEvent.click(await screen.findByRole('button', { name: 'Save risk settings' }));
    await waitFor(() => expect(notify).toHaveBeenCalledWith('Risk settings saved', true));
    expect(invoke).toHaveBeenCalledWith('set_risk_limits', { limits: { daily_loss_limit_pct: 4, trading_halted: true } });
    expect(refreshStatus).toHaveBeenCalled();
    expect(changed).toHaveBeenCalledTimes(1);
    expect(screen.getByText('All changes saved.')).toBeTruthy();
    window.removeEventListener('risk-limits-changed', changed);
  });

  it('stays dirty when the save is refused', async () => {
    const { notify, mount } = setup({
      set_risk_limits: () => {
        throw 'percentages must be <= 100';
      },
    });
    mount(<RiskLimitsCard />);
    typeNumber('Daily loss limit', '4');
    fireEvent.click(screen.getByRole('button', { name: 'Save risk settings' }));
    await waitFor(() => expect(notify).toHaveBeenCalledWith('Risk settings not saved: percentages must be <= 100', false));
    expect(screen.getByText('You have unsaved changes.')).toBeTruthy();
  });

  it('shows Loading… before the first status', () => {
    const { status, mount } = setup();
    status.value = null;
    mount(<RiskLimitsCard />);
    expect(document.getElementById('risk-limits')?.textContent).toContain('Loading…');
  });
});

describe('the news blackouts card', () => {
  it('refuses a blackout of 0 minutes without calling anything', async () => {
    const { invoke, notify, mount } = setup({ list_blackouts: () => [] });
    mount(<BlackoutsCard />);
    await screen.findByText('No blackouts coming up');
    fireEvent.input(screen.getByLabelText('How long (minutes)'), { target: { value: '0' } });
    fireEvent.click(screen.getByRole('button', { name: 'Add blackout' }));
    expect(notify).toHaveBeenCalledWith('Enter a start time and how many minutes the blackout lasts', false);
    expect(invoke.mock.calls.map((call) => call[0])).toEqual(['list_blackouts']);
  });

  it('adds a manual blackout, empties the reason and reads the list again', async () => {
    const { invoke, mount } = setup({ list_blackouts: () => [], add_blackout: () => null });
    mount(<BlackoutsCard />);
    await screen.findByText('No blackouts coming up');
    fireEvent.input(screen.getByLabelText('Start'), { target: { value: '2030-03-04T14:30' } });
    fireEvent.input(screen.getByLabelText('Symbols / currencies'), { target: { value: 'USD, XAU' } });
    const reason = screen.getByLabelText('Reason') as HTMLInputElement;
    fireEvent.input(reason, { target: { value: '  US CPI ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Add blackout' }));

    await waitFor(() => expect(invoke.mock.calls.filter((call) => call[0] === 'list_blackouts')).toHaveLength(2));
    const start = new Date(2030, 2, 4, 14, 30).getTime();
    expect(invoke).toHaveBeenCalledWith('add_blackout', {
      blackout: { start_ms: start, end_ms: start + 30 * 60_000, symbols: ['USD', 'XAU'], reason: 'US CPI', source: 'manual' },
    });
    expect(reason.value).toBe('');
  });
});
