import { cleanup, fireEvent, screen, waitFor } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import type { PositionRow } from '../shell/shellTypes';
import { fakeShell, renderInShell } from '../testing/fakeShell';
import { shellTestClient } from '../testing/shellTestClient';
import { OpenTradesCard } from './OpenTradesCard';

afterEach(cleanup);

const position: PositionRow = {
  TICKET: '7',
  SYMBOL: 'EURUSD',
  TYPE: 'BUY',
  LOTS: '0.10',
  PRICE: '1.08000',
  SL: '1.07500',
  TP: '1.09000',
  PROFIT: '12.50',
  TIME: '2025-01-02 10:00',
  COMMENT: '',
  MAGIC: '0',
};

function mount() {
  const { client, invoke } = shellTestClient({ modify_position: { status: 'ok', kind: 'MODIFIED' } });
  const shell = fakeShell({ status: { ea_online: true, protection: [] }, positions: [position] });
  renderInShell(<OpenTradesCard overview={null} reloadOverview={() => {}} />, { client, shell });
  const modifyCalls = () => invoke.mock.calls.filter(([cmd]) => cmd === 'modify_position');
  return { invoke, modifyCalls };
}

describe('editing a stop and target', () => {
  it('sends nothing when saved without a change, and leaves edit mode', async () => {
    const { modifyCalls } = mount();
    fireEvent.click(screen.getByRole('button', { name: 'Edit SL/TP' }));
    expect(screen.getByRole('textbox', { name: 'SL' })).toHaveProperty('value', '1.07500');
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Save' })).toBeNull());
    expect(screen.getByRole('button', { name: 'Edit SL/TP' })).toBeTruthy();
    expect(modifyCalls()).toEqual([]);
  });

  it('removes a cleared stop and leaves the untouched target', async () => {
    const { modifyCalls } = mount();
    fireEvent.click(screen.getByRole('button', { name: 'Edit SL/TP' }));
    fireEvent.input(screen.getByRole('textbox', { name: 'SL' }), { target: { value: '' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(modifyCalls()).toEqual([['modify_position', { ticket: 7, sl: 0, tp: null }]]));
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Save' })).toBeNull());
  });
});
