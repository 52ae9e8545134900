import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { act } from 'preact/test-utils';
import { useState } from 'preact/hooks';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ClientContext } from '../clientContext';
import type { CommandClient } from '../logic/commandClient';
import { ShellContext } from '../shell/shellContext';
import type { ShellApi } from '../shell/shellTypes';
import { AiText } from './AiText';
import { ReportingAccountSelector, reportingScopeVersion } from './ReportingAccounts';
import { ConfirmHost, confirmAction } from './confirm';
import { Dialog } from './Dialog';
import { NumberInput } from './fields';
import { Term } from './Term';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('NumberInput', () => {
  function renderInput(value = 50) {
    const onCommit = vi.fn();
    render(<NumberInput value={value} onCommit={onCommit} min={0} max={100} integer ariaLabel="Risk" />);
    return { onCommit, box: screen.getByLabelText('Risk') as HTMLInputElement };
  }

  it('clamps on leaving the box and on Enter', () => {
    const { onCommit, box } = renderInput();
    fireEvent.input(box, { target: { value: '150' } });
    expect(box.value).toBe('150');
    fireEvent.blur(box);
    expect(onCommit).toHaveBeenCalledWith(100);

    fireEvent.input(box, { target: { value: '12.6' } });
    fireEvent.keyDown(box, { key: 'Enter' });
    fireEvent.blur(box);
    expect(onCommit.mock.calls).toEqual([[100], [13]]);
  });

  it.each(['abc', '', '50'])('reverts %j and commits nothing', (typed) => {
    const { onCommit, box } = renderInput();
    fireEvent.input(box, { target: { value: typed } });
    fireEvent.blur(box);
    expect(box.value).toBe('50');
    expect(onCommit).not.toHaveBeenCalled();
  });
});

describe('Dialog', () => {
  function Stack() {
    const [lower, setLower] = useState(true);
    const [upper, setUpper] = useState(true);
    return (
      <>
        {lower && (
          <Dialog title="Lower" onClose={() => setLower(false)}>
            lower body
          </Dialog>
        )}
        {upper && (
          <Dialog title="Upper" onClose={() => setUpper(false)}>
            upper body
          </Dialog>
        )}
      </>
    );
  }

  it('closes only the top-most dialog on Escape', async () => {
    render(<Stack />);
    expect(screen.getAllByRole('dialog')).toHaveLength(2);
    await act(() => {
      fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });
    });
    expect(screen.getAllByRole('dialog').map((d) => d.textContent)).toEqual([expect.stringContaining('lower body')]);
    await act(() => {
      fireEvent.keyDown(document.body, { key: 'Escape' });
    });
    expect(screen.queryAllByRole('dialog')).toHaveLength(0);
  });

  it('closes on a press on the backdrop, not inside the dialog', () => {
    const onClose = vi.fn();
    render(
      <Dialog title="One" onClose={onClose}>
        body
      </Dialog>,
    );
    fireEvent.mouseDown(screen.getByText('body'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(screen.getByRole('dialog').parentElement!);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe('confirmAction', () => {
  // The test window has no confirm box of its own.
  function stubConfirm(answer: boolean) {
    const plain = vi.fn((_text?: string) => answer);
    Object.defineProperty(window, 'confirm', { value: plain, configurable: true, writable: true });
    return plain;
  }
  afterEach(() => {
    Reflect.deleteProperty(window, 'confirm');
  });

  it('uses the plain confirm box with the warning after a blank line when no host is mounted', async () => {
    const plain = stubConfirm(true);
    await expect(confirmAction('Close EURUSD?', { warning: 'It closes at market.' })).resolves.toBe(true);
    expect(plain).toHaveBeenCalledWith('Close EURUSD?\n\nIt closes at market.');
  });

  it('asks through the host: OK and Enter answer true, Cancel and Escape false', async () => {
    const plain = stubConfirm(true);
    render(<ConfirmHost />);

    let answer!: Promise<boolean>;
    await act(() => {
      answer = confirmAction('First line.\n\nSecond line.', {
        okText: 'Close it',
        warning: 'Nothing can undo it.',
        summary: [{ label: 'Loss', value: '-12.00', tone: 'neg' }],
      });
    });
    expect(screen.getByRole('heading', { name: 'Please confirm' })).toBeTruthy();
    expect(screen.getByText('Second line.').tagName).toBe('P');
    expect(screen.getByText('⚠ Nothing can undo it.')).toBeTruthy();
    const ok = screen.getByRole('button', { name: 'Close it' });
    expect(document.activeElement).toBe(ok);
    await act(() => {
      fireEvent.click(ok);
    });
    await expect(answer).resolves.toBe(true);
    expect(screen.queryByRole('dialog')).toBeNull();

    await act(() => {
      answer = confirmAction('Again?');
    });
    await act(() => {
      fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    });
    await expect(answer).resolves.toBe(false);

    await act(() => {
      answer = confirmAction('Once more?');
    });
    await act(() => {
      fireEvent.keyDown(document.body, { key: 'Escape' });
    });
    await expect(answer).resolves.toBe(false);

    await act(() => {
      answer = confirmAction('And Enter?');
    });
    await act(() => {
      fireEvent.keyDown(document.body, { key: 'Enter' });
    });
    await expect(answer).resolves.toBe(true);
    expect(plain).not.toHaveBeenCalled();
  });
});

describe('Term', () => {
  it('marks a glossary term and shows an unknown key as plain text', () => {
    render(
      <p>
        <Term k="Stop risk">stop risk</Term> and <Term k="No such term" />
      </p>,
    );
    expect(screen.getByText('stop risk').className).toBe('term');
    expect(screen.getByText('stop risk').title).toContain('estimated decline');
    const plain = screen.getByText(/No such term/);
    expect(plain.tagName).toBe('P');
  });
});

describe('AiText', () => {
  it('draws model text as elements and opens secure links through the handler', () => {
    const onLink = vi.fn();
    render(<AiText text={'**Risk:** <b>gap</b> see https://example.com/x.'} onLink={onLink} />);
    expect(screen.getByText('⚠ Risk:')).toBeTruthy();
    expect(screen.getByText(/<b>gap<\/b>/)).toBeTruthy();
    fireEvent.click(screen.getByRole('link', { name: 'https://example.com/x' }));
    expect(onLink).toHaveBeenCalledWith('https://example.com/x');
  });

  it('folds long text behind "Show more"', async () => {
    render(<AiText text={'x'.repeat(1000)} fold={500} />);
    const more = screen.getByRole('button', { name: 'Show more' });
    await act(() => {
      fireEvent.click(more);
    });
    expect(screen.getByRole('button', { name: 'Show less' })).toBeTruthy();
  });
});

describe('ReportingAccountSelector', () => {
  function mount(invoke: (cmd: string, args?: unknown) => Promise<unknown>) {
    const notify = vi.fn();
    const client = { invoke: vi.fn(invoke) } as unknown as CommandClient;
    render(
      <ClientContext.Provider value={client}>
        <ShellContext.Provider value={{ notify, navigate: vi.fn() } as unknown as ShellApi}>
          <ReportingAccountSelector />
        </ShellContext.Provider>
      </ClientContext.Provider>,
    );
    return { notify, client };
  }

  it('stays hidden and shows a failure toast when the core has no such command', async () => {
    const { notify } = mount(() => Promise.reject('Command reporting_account not found'));
    await act(() => Promise.resolve());
    expect(notify).toHaveBeenCalledWith('Command reporting_account not found', false);
    expect(screen.queryByRole('combobox')).toBeNull();
  });

  it('sets the chosen account and makes the reports reload', async () => {
    const all = { scope: { kind: 'all' }, selected: null, options: [{ id: 4, label: 'Main', currency: 'USD', active: true }] };
    const { client } = mount((cmd) => Promise.resolve(cmd === 'reporting_account' ? all : { ...all, scope: { kind: 'only', ids: [4] }, selected: 4 }));
    await act(() => Promise.resolve());
    const before = reportingScopeVersion.value;
    const select = screen.getByRole('combobox', { name: 'Viewing:' }) as HTMLSelectElement;
    expect(screen.getByRole('option', { name: 'Main · USD (connected)' })).toBeTruthy();
    await act(async () => {
      fireEvent.change(select, { target: { value: '4' } });
    });
    expect(client.invoke).toHaveBeenCalledWith('reporting_account_set', { scope: { kind: 'only', ids: [4] } });
    expect(reportingScopeVersion.value).toBe(before + 1);
    expect(select.value).toBe('4');
  });
});
