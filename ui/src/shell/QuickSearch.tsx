import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { Dialog } from '../kit/Dialog';
import {
  QUICK_SEARCH_TEXTS,
  flattenResults,
  moveSelection,
  openResult,
  quickSearch,
  resultLines,
  type HelpEntry,
  type QuickSearchResult,
} from '../logic/quickSearch';
import type { ShellState } from './shellState';

interface QuickSearchProps {
  state: ShellState;
  /** The help content's sections and items. */
  help: readonly HelpEntry[];
}

export function QuickSearch({ state, help }: QuickSearchProps) {
  const [query, setQuery] = useState('');
  const [selected, setSelected] = useState(0);
  const strategies = state.strategies.value;
  const results = useMemo(() => quickSearch(query, strategies, help), [query, strategies, help]);
  const flat = useMemo(() => flattenResults(results), [results]);
  const list = useRef<HTMLDivElement>(null);
  const field = useRef<HTMLInputElement>(null);

  const chosen = Math.min(selected, Math.max(flat.length - 1, 0));

  // The dialog focuses its panel first; typing starts in the field.
  useEffect(() => field.current?.focus(), []);

  useEffect(() => {
    list.current?.querySelector('.qs-result.selected')?.scrollIntoView?.({ block: 'nearest' });
  }, [chosen]);

  const close = () => state.closeQuickSearch();

  const open = (result: QuickSearchResult) => {
    close();
    if (result.kind === 'row') {
      state.chooseRow(result.row);
      return;
    }
    const action = openResult(result);
    if (action.kind === 'strategy-page') {
      window.dispatchEvent(new CustomEvent('open-strategy-page', { detail: action.key }));
    } else if (action.kind === 'help') {
      state.openHelp(action.section, action.scroll?.anchor);
    }
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      setSelected(moveSelection(chosen, event.key === 'ArrowDown' ? 1 : -1, flat.length));
    } else if (event.key === 'Enter') {
      event.preventDefault();
      const result = flat[chosen];
      if (result) open(result);
    }
  };

  let index = 0;
  const section = (header: string, items: QuickSearchResult[]) => {
    if (items.length === 0) return null;
    return (
      <div class="qs-section" role="group" aria-label={header}>
        <div class="qs-header">{header}</div>
        {items.map((result) => {
          const at = index++;
          const lines = resultLines(result);
          return (
            <button
              type="button"
              key={at}
              class={`qs-result${at === chosen ? ' selected' : ''}`}
              aria-current={at === chosen ? 'true' : undefined}
              onClick={() => open(result)}
            >
              <span class="qs-icon" aria-hidden="true">
                {lines.icon}
              </span>
              <span class="qs-text">
                <span class="qs-title">{lines.title}</span>
                <span class="qs-sub">{lines.subtitle}</span>
              </span>
            </button>
          );
        })}
      </div>
    );
  };

  const rows = flat.filter((result) => result.kind === 'row');
  const strategyResults = flat.filter((result) => result.kind === 'strategy');
  const helpResults = flat.filter((result) => result.kind === 'help');

  return (
    <Dialog title={QUICK_SEARCH_TEXTS.title} onClose={close} class="quick-search">
      <input
        type="search"
        aria-label="Find a page or a guide"
        placeholder={QUICK_SEARCH_TEXTS.placeholder}
        value={query}
        ref={field}
        onInput={(event) => {
          setQuery((event.target as HTMLInputElement).value);
          setSelected(0);
        }}
        onKeyDown={onKeyDown}
      />
      <p class="qs-hint">{QUICK_SEARCH_TEXTS.hint}</p>
      <div class="qs-list" ref={list}>
        {flat.length === 0 ? (
          <div class="qs-empty">
            <strong>{QUICK_SEARCH_TEXTS.emptyTitle}</strong>
            <p>{QUICK_SEARCH_TEXTS.emptyHint}</p>
          </div>
        ) : (
          <>
            {section(QUICK_SEARCH_TEXTS.headers.rows, rows)}
            {section(QUICK_SEARCH_TEXTS.headers.strategies, strategyResults)}
            {section(QUICK_SEARCH_TEXTS.headers.help, helpResults)}
          </>
        )}
      </div>
    </Dialog>
  );
}
