import { cleanup, fireEvent, screen, waitFor, within } from '@testing-library/preact';
import type { ComponentChildren } from 'preact';
import { afterEach, describe, expect, it } from 'vitest';
import type { RecentCommandRow } from '../shell/shellTypes';
import { fakeShell, renderInShell } from '../testing/fakeShell';
import { shellTestClient, type Answer } from '../testing/shellTestClient';
import { ActivityCard } from './ActivityCard';
import { ApproachChip, useOpenPositionStrategies } from './ApproachChip';
import { TradeRulesCard, useTradeRulesOverview } from './TradeRulesCard';
import { UnknownOrdersCard, useUnknownOrders } from './UnknownOrdersCard';

function setup(answers: Record<string, Answer>, recent: RecentCommandRow[] = []) {
  const { client, invoke, sent } = shellTestClient(answers);
  const shell = fakeShell({ recentCommands: recent });
  const mount = (ui: ComponentChildren) => renderInShell(ui, { client, shell });
  return { invoke, notify: shell.notify, mount, calls: sent };
}

afterEach(() => {
  cleanup();
  localStorage.clear();
});

function RulesCardOnPage() {
  const rules = useTradeRulesOverview(true);
  return <TradeRulesCard {...rules} />;
}

describe('trade rules card', () => {
  it('shows a failed read inside the card instead of loading for ever', async () => {
    const { mount } = setup({});
    mount(<RulesCardOnPage />);
    expect(await screen.findByRole('alert')).toHaveProperty(
      'textContent',
      "The trade rules couldn't be read: Command trade_rules_overview not found",
    );
    expect(screen.queryByText('Loading…')).toBeNull();
  });

  it('saves a new preset under its trimmed name with the default rules, and only once named', async () => {
    const overview = { settings: { enabled: false, default_manual: null, default_auto: null }, presets: [], trades: [], own_exit_tickets: [], desk_magic: null };
    const { mount, calls, notify } = setup({
      trade_rules_overview: () => overview,
      trade_preset_save: (args) => args.preset,
    });
    mount(<RulesCardOnPage />);
    fireEvent.click(await screen.findByRole('button', { name: '+ New preset' }));
    const save = screen.getByRole('button', { name: 'Save preset' });
    expect(save).toHaveProperty('disabled', true);
    fireEvent.input(screen.getByRole('textbox', { name: 'Name' }), { target: { value: '  Standard ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save preset' }));
    await waitFor(() => expect(notify).toHaveBeenCalledWith('Saved "Standard"', true));
    const [sent] = calls('trade_preset_save') as [{ preset: { name: string; rules: Record<string, unknown>; id?: string } }];
    expect(sent.preset.name).toBe('Standard');
    expect(sent.preset.id).toBeUndefined();
    expect(sent.preset.rules).toMatchObject({ breakeven: true, be_at: 1, trail: 'off', partial1_pct: 0, time_stop_r: 0.5 });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('saves the whole settings record when a default changes', async () => {
    const overview = {
      settings: { enabled: true, default_manual: null, default_auto: 'p2' },
      presets: [
        { id: 'p1', name: 'Standard', rules: {}, summary: '' },
        { id: 'p2', name: 'Tight', rules: { trail: 'atr' }, summary: '' },
      ],
      trades: [],
      own_exit_tickets: [],
      desk_magic: 9,
    };
    const { mount, calls } = setup({ trade_rules_overview: () => overview, trade_rules_set: () => null });
    mount(<RulesCardOnPage />);
    fireEvent.change(await screen.findByRole('combobox', { name: /New trades I place/ }), { target: { value: 'p1' } });
    await waitFor(() =>
      expect(calls('trade_rules_set')).toEqual([{ settings: { enabled: true, default_manual: 'p1', default_auto: 'p2' } }]),
    );
    const tight = screen.getByRole('article', { name: 'Tight' });
    expect(within(tight).getAllByText('On')).toHaveLength(2);
  });
});

describe('activity card', () => {
  const rows: RecentCommandRow[] = Array.from({ length: 30 }, (_, i) => ({
    id: `q${i}`,
    source: i % 3 === 0 ? 'auto' : 'manual',
    wire: `BUY|EURUSD|0.${i}`,
    state: i === 4 ? 'blocked' : 'done',
    ack: i === 4 ? 'Daily loss limit reached' : 'OK',
    created_at: Date.now(),
  }));

  it('pages through the rows and starts again at page 1 when a filter changes', async () => {
    const { mount } = setup({}, rows);
    mount(<ActivityCard />);
    expect(screen.getByText('1–25 of 30')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Next ›' }));
    expect(screen.getByText('26–30 of 30')).toBeTruthy();
    fireEvent.change(screen.getByRole('combobox', { name: 'Rows per page' }), { target: { value: '10' } });
    expect(localStorage.getItem('activity-page-size')).toBe('10');
    expect(screen.getByText('1–10 of 30')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Next ›' }));
    expect(screen.getByText('11–20 of 30')).toBeTruthy();
    fireEvent.input(screen.getByRole('searchbox'), { target: { value: 'eurusd|0.1' } });
    expect(screen.getByText('1–10 of 11 (filtered from 30)')).toBeTruthy();
    fireEvent.change(screen.getByRole('combobox', { name: 'From' }), { target: { value: 'auto' } });
    expect(screen.getByRole('button', { name: 'Blocked 0' })).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: 'All 3' })).toHaveProperty('disabled', false);
  });

  it('offers to clear the filters when nothing matches', () => {
    const { mount } = setup({}, rows);
    mount(<ActivityCard />);
    fireEvent.input(screen.getByRole('searchbox'), { target: { value: 'XAUUSD' } });
    fireEvent.click(screen.getByRole('button', { name: 'Clear the filters' }));
    expect(screen.getByText('1–25 of 30')).toBeTruthy();
  });

  it('says so when no order was ever sent', () => {
    const { mount } = setup({});
    mount(<ActivityCard />);
    expect(screen.getByText('No orders sent yet')).toBeTruthy();
  });
});

describe('orders with an unknown outcome', () => {
  function UnknownOrdersOnPage() {
    return <UnknownOrdersCard orders={useUnknownOrders(true)} />;
  }

  const order = (id: string, account: string | null) => ({
    intent: { id, created_ms: Date.now(), side: 'BUY', symbol: 'EURUSD', requested: { lots: 0.1 }, command_id: `c${id}`, account_id: account, detail: 'No answer came back.' },
    approach: null,
  });

  it('shows nothing when the list cannot be read', async () => {
    const { mount, invoke } = setup({});
    const { container } = mount(<UnknownOrdersOnPage />);
    await waitFor(() => expect(invoke).toHaveBeenCalledWith('strategy_unknown_orders'));
    expect(container.innerHTML).toBe('');
  });

  it('links an order to a matching position of the same symbol and side only', async () => {
    const { mount, calls, notify } = setup({
      strategy_unknown_orders: () => [order('1', 'acc'), order('2', null)],
      strategy_unknown_candidates: () => [
        { ticket: 501, side: 'BUY', symbol: 'EURUSD', source: 'position', comment_matches: true },
        { ticket: 502, side: 'SELL', symbol: 'EURUSD', source: 'position', comment_matches: false },
      ],
      strategy_unknown_resolve: () => null,
    });
    mount(<UnknownOrdersOnPage />);
    const filled = await screen.findAllByRole('button', { name: 'It filled…' });
    expect(filled[1]).toHaveProperty('disabled', true);
    expect(filled[1]?.getAttribute('title')).toBe("The account wasn't verified when it was sent");
    expect(screen.getAllByText('Not recorded')).toHaveLength(2);
    fireEvent.click(filled[0]!);
    const dialog = await screen.findByRole('dialog');
    const choice = await within(dialog).findByRole('button', { name: /#501 BUY EURUSD/ });
    expect(choice.textContent).toContain("open now · carries the order's comment");
    expect(within(dialog).queryByText(/#502/)).toBeNull();
    fireEvent.click(choice);
    await waitFor(() => expect(notify).toHaveBeenCalledWith('Linked to #501. Nothing was sent.', true));
    expect(calls('strategy_unknown_resolve')).toEqual([{ intentId: '1', ticket: 501 }]);
  });
});

describe('approach chip', () => {
  function Chip() {
    const map = useOpenPositionStrategies([7]);
    return <ApproachChip ticket={7} attribution={map.get(7)} />;
  }

  it('reads "Not recorded" when the approaches cannot be read, and says why in its dialog', async () => {
    const { mount, invoke } = setup({});
    mount(<Chip />);
    await waitFor(() => expect(invoke).toHaveBeenCalledWith('strategy_open_positions', { tickets: [7] }));
    fireEvent.click(screen.getByRole('button', { name: 'Not recorded' }));
    expect(screen.getByText('Strategy · #7')).toBeTruthy();
    expect(screen.getByText('Not recorded: no approach was chosen for this position in the app.')).toBeTruthy();
  });

  it('shows the captured approach by name', async () => {
    const { mount } = setup({
      strategy_open_positions: () => [
        { ticket: 7, attribution: { state: 'captured', text: 'Captured at entry', captured: { who: 'You', state: 'captured', approach: { name: 'London breakout' } } } },
      ],
    });
    mount(<Chip />);
    expect(await screen.findByRole('button', { name: 'London breakout' })).toBeTruthy();
  });
});
