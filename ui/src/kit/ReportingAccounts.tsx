import { signal } from '@preact/signals';
import { useEffect, useRef, useState } from 'preact/hooks';
import { useClient } from '../clientContext';
import { errorText } from '../logic/commandErrors';
import {
  ALL_ACCOUNTS,
  MIXED_CURRENCY_WARNING,
  SCOPE_HINT,
  accountOptionText,
  archivedCount,
  scopeForChoice,
  scopeTooltip,
  selectValue,
  showsMixedWarning,
  visibleOptions,
  type ScopeView,
} from '../logic/reportingAccounts';
import { useShell } from '../shell/shellContext';
import './kit.css';

/**
 * Bumped whenever the trader picks other reporting accounts: every report on
 * screen reads it in its load effect and reloads.
 */
export const reportingScopeVersion = signal(0);

export interface ReportingAccountSelectorProps {
  /** The page named in the tooltip (default "History"). */
  what?: string;
  /** The page shows one account at a time: no mixed-currency warning. */
  oneAccount?: boolean;
  /** Show the core's note about earlier history (default on). */
  legacyNote?: boolean;
}

/** "Viewing:": which trading accounts the reports read. */
export function ReportingAccountSelector({ what = 'History', oneAccount = false, legacyNote = true }: ReportingAccountSelectorProps) {
  const client = useClient();
  const shell = useShell();
  const [view, setView] = useState<ScopeView | null>(null);
  const [showArchived, setShowArchived] = useState(false);
  const [busy, setBusy] = useState(false);
  const version = reportingScopeVersion.value;
  // The version this selector bumped itself: it already holds that answer.
  const ownVersion = useRef<number | null>(null);

  useEffect(() => {
    if (ownVersion.current === version) return;
    let live = true;
    client.invoke<ScopeView>('reporting_account').then(
      (answer) => live && setView(answer),
      (error) => live && shell.notify(errorText(error), false),
    );
    return () => {
      live = false;
    };
  }, [client, version]);

  if (!view) return null;

  const choose = (value: string) => {
    const scope = scopeForChoice(value);
    if (!scope) return;
    setBusy(true);
    client
      .invoke<ScopeView>('reporting_account_set', { scope })
      .then(
        (answer) => {
          setView(answer);
          ownVersion.current = reportingScopeVersion.value + 1;
          reportingScopeVersion.value = ownVersion.current;
        },
        (error) => shell.notify(errorText(error), false),
      )
      .finally(() => setBusy(false));
  };

  const tooltip = scopeTooltip(what);
  const value = selectValue(view);
  const hidden = archivedCount(view);
  return (
    <div class="reporting-scope">
      <label class="reporting-scope-row" title={tooltip}>
        <span class="reporting-scope-label">Viewing:</span>
        <select value={value} disabled={busy} onChange={(e) => choose((e.target as HTMLSelectElement).value)}>
          <option value="all">{ALL_ACCOUNTS}</option>
          {value === 'several' && (
            <option value="several" disabled>
              {view.label ?? ''}
            </option>
          )}
          {visibleOptions(view, showArchived).map((option) => (
            <option key={option.id} value={String(option.id)}>
              {accountOptionText(option)}
            </option>
          ))}
        </select>
      </label>
      {hidden > 0 && (
        <label class="reporting-scope-archived">
          <input type="checkbox" checked={showArchived} onChange={(e) => setShowArchived((e.target as HTMLInputElement).checked)} />
          Show archived ({hidden})
        </label>
      )}
      <small class="reporting-scope-hint">{SCOPE_HINT}</small>
      {showsMixedWarning(view, oneAccount) && <div class="banner warn">{MIXED_CURRENCY_WARNING}</div>}
      {legacyNote && view.legacy_note && (
        <div class="banner info">
          {view.legacy_note}{' '}
          <button type="button" class="link-button" onClick={() => shell.navigate('settings:trading_accounts')}>
            Open Trading accounts
          </button>
        </div>
      )}
    </div>
  );
}
