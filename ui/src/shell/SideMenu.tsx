import { useState } from 'preact/hooks';
import { BrandMark } from '../kit/BrandMark';
import { ThemePicker } from '../kit/ThemePicker';
import { NAV_ENTRIES, NAV_GROUPS, type NavEntry, type NavGroup, type NavGroupName } from '../logic/navTable';
import { isRowSelected } from '../logic/navigationTargets';
import { quickSearchShortcutLabel } from '../logic/quickSearch';
import {
  readFoldedGroups,
  readPinnedRows,
  togglePin,
  writeFoldedGroups,
  writePinnedRows,
} from '../logic/storedValues';
import { AccountFoot } from './AccountFoot';
import type { ShellState } from './shellState';
import { useRailMode } from './useRailMode';

const PINNED_GROUP = { name: 'Pinned', colour: '#f59e0b', blurb: 'Pages you pinned with ☆' };

export function isMacPlatform(): boolean {
  const nav = typeof navigator === 'undefined' ? null : navigator;
  return /Mac|iPhone|iPad/i.test(nav?.platform || nav?.userAgent || '');
}

function groupTooltip(group: NavGroup, holdsCurrent: boolean, folded: boolean): string {
  if (holdsCurrent) return `${group.blurb}. The page you're on is in this group, so it stays open.`;
  return folded ? `${group.blurb}. Click to show this group.` : `${group.blurb}. Click to fold this group away.`;
}

export function SideMenu({ state }: { state: ShellState }) {
  const storage = state.env.storage;
  const [pinned, setPinned] = useState(() => readPinnedRows(storage));
  const [folded, setFolded] = useState(() => readFoldedGroups(storage));
  const rail = useRailMode();
  const tab = state.tab.value;
  const pendingIdeas = state.pendingIdeas.value;
  const errorCount = state.errorCount.value;

  const currentGroups = new Set(NAV_ENTRIES.filter((row) => isRowSelected(row, tab)).map((row) => row.group));

  const flipPin = (id: string) => {
    const next = togglePin(pinned, id);
    setPinned(next);
    writePinnedRows(storage, next);
  };

  const flipFold = (name: NavGroupName) => {
    const next = folded.includes(name) ? folded.filter((other) => other !== name) : [...folded, name];
    setFolded(next);
    writeFoldedGroups(storage, next);
  };

  const badge = (row: NavEntry) => {
    if (row.id === 'lead' && pendingIdeas > 0) return <span class="badge">{pendingIdeas}</span>;
    if (row.id === 'health' && errorCount > 0) return <span class="badge err">{errorCount}</span>;
    return null;
  };

  const rowView = (row: NavEntry) => {
    const selected = isRowSelected(row, tab);
    const isPinned = pinned.includes(row.id);
    return (
      <div class="nav-row" key={row.id}>
        <button
          type="button"
          class={`nav-item${selected ? ' current' : ''}`}
          aria-label={row.label}
          aria-current={selected ? 'page' : undefined}
          title={rail ? `${row.label}: ${row.hint}` : row.hint}
          onClick={() => state.chooseRow(row)}
        >
          <span class="nav-icon" aria-hidden="true">
            {row.icon}
          </span>
          <span class="nav-label">{row.label}</span>
          {badge(row)}
        </button>
        <button
          type="button"
          class={`pin${isPinned ? ' pinned' : ''}`}
          aria-label={`Pin ${row.label} to the top`}
          aria-pressed={isPinned}
          title={isPinned ? 'Unpin from the top of the menu' : 'Pin to the top of the menu'}
          onClick={() => flipPin(row.id)}
        >
          {isPinned ? '★' : '☆'}
        </button>
      </div>
    );
  };

  const pinnedRows = pinned
    .map((id) => NAV_ENTRIES.find((row) => row.id === id))
    .filter((row): row is NavEntry => row !== undefined);
  const shortcut = quickSearchShortcutLabel(isMacPlatform());

  return (
    <aside class="sidebar">
      <div class="sidebar-top">
        <div class="brand">
          <BrandMark />
          <div>
            <div class="brand-word">Kestrow</div>
            <div class="brand-name">Vostrel</div>
          </div>
        </div>
        <button
          type="button"
          class="search-button"
          title={`Find any page or Help guide (${shortcut})`}
          onClick={() => state.openQuickSearch()}
        >
          <span aria-hidden="true">🔍</span> <span class="search-label">Search</span> <kbd>Ctrl K</kbd>
        </button>
      </div>

      <nav class="sidebar-list" aria-label="Pages">
        {pinnedRows.length > 0 && (
          <div class="nav-group">
            <div class="nav-group-head" style={{ '--g': PINNED_GROUP.colour }} title={PINNED_GROUP.blurb}>
              <span class="dot" aria-hidden="true" />
              <span>{PINNED_GROUP.name}</span>
            </div>
            <div class="nav-rows">{pinnedRows.map(rowView)}</div>
          </div>
        )}
        {NAV_GROUPS.map((group) => {
          const holdsCurrent = currentGroups.has(group.name);
          const isFolded = !rail && !holdsCurrent && folded.includes(group.name);
          return (
            <div class={`nav-group${isFolded ? ' folded' : ''}`} key={group.name}>
              <button
                type="button"
                class="nav-group-head"
                style={{ '--g': group.colour }}
                title={rail ? group.blurb : groupTooltip(group, holdsCurrent, isFolded)}
                aria-expanded={!isFolded}
                onClick={() => {
                  if (!rail && !holdsCurrent) flipFold(group.name);
                }}
              >
                <span class="dot" aria-hidden="true" />
                <span>{group.name}</span>
                <span class="chevron" aria-hidden="true">
                  ▾
                </span>
              </button>
              {!isFolded && (
                <div class="nav-rows">{NAV_ENTRIES.filter((row) => row.group === group.name).map(rowView)}</div>
              )}
            </div>
          );
        })}
      </nav>

      <div class="sidebar-foot">
        <AccountFoot state={state} />
        <ThemePicker />
        <p class="sidebar-note">Your trading records are kept on this computer.</p>
        <p class="sidebar-note">
          Information, not advice. Trading can lose all your money.{' '}
          <button type="button" class="link-button" onClick={() => state.navigate('help:terms')}>
            Terms
          </button>
        </p>
      </div>
    </aside>
  );
}
