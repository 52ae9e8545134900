// The "Viewing:" choice of which trading accounts the reports read. Reporting
// only: orders always go to the account connected in MetaTrader.

export type AccountScope = { kind: 'all' } | { kind: 'only'; ids: number[] };

export interface ScopeOption {
  id: number;
  label?: string | null;
  currency?: string | null;
  kind?: string | null;
  active?: boolean | null;
  archived?: boolean | null;
}

/** The answer of `reporting_account` and `reporting_account_set`. */
export interface ScopeView {
  scope?: AccountScope | null;
  /** The one account shown, or null for all accounts (or several). */
  selected?: number | null;
  label?: string | null;
  options?: ScopeOption[] | null;
  legacy_note?: string | null;
  mixed_currency?: boolean | null;
}

export const ALL_ACCOUNTS = 'All accounts';
export const SCOPE_HINT = 'Reports only: orders still go to the account connected in MetaTrader.';
export const MIXED_CURRENCY_WARNING =
  'Your accounts are in different currencies: under All accounts, money figures are left out (nothing is converted). Choose one account to see them.';

export function scopeTooltip(what = 'History'): string {
  return `Which trading account's history ${what} shows. ${SCOPE_HINT}`;
}

/** "{label} · {currency} · {kind}" with missing parts skipped, then " (connected)" / " (archived)". */
export function accountOptionText(option: ScopeOption): string {
  const parts = [option.label, option.currency, option.kind].filter((p): p is string => !!p && p.trim() !== '');
  return `${parts.join(' · ')}${option.active ? ' (connected)' : ''}${option.archived ? ' (archived)' : ''}`;
}

/** Archived accounts only when asked for, or when one is the account shown. */
export function visibleOptions(view: ScopeView, showArchived: boolean): ScopeOption[] {
  return (view.options ?? []).filter((o) => !o.archived || showArchived || o.id === view.selected);
}

export function archivedCount(view: ScopeView): number {
  return (view.options ?? []).filter((o) => o.archived).length;
}

/** The select's value: an account id, "all", or "several" for a saved list of accounts. */
export function selectValue(view: ScopeView): string {
  if (view.selected !== null && view.selected !== undefined) return String(view.selected);
  return view.scope?.kind === 'only' ? 'several' : 'all';
}

export function scopeForChoice(value: string): AccountScope | null {
  if (value === 'all') return { kind: 'all' };
  const id = Number(value);
  return /^\d+$/.test(value) && Number.isSafeInteger(id) ? { kind: 'only', ids: [id] } : null;
}

export function showsMixedWarning(view: ScopeView, oneAccountPage: boolean): boolean {
  return !oneAccountPage && !!view.mixed_currency && selectValue(view) === 'all';
}
