import { useRef } from 'preact/hooks';
import { EmptyState } from '../kit/EmptyState';
import { PageHeader } from '../kit/PageHeader';
import { NAV_ENTRIES } from '../logic/navTable';
import { TradePage } from '../trade/TradePage';

// Pages reached only through navigation have no menu row to name them.
const UNLISTED_PAGES: Readonly<Record<string, string>> = {
  review: 'Trade review',
  strategy: 'Strategy page',
};

function pageTitle(tab: string): { label: string; hint?: string } {
  const row = NAV_ENTRIES.find((entry) => entry.tab === tab && entry.target === undefined)
    ?? NAV_ENTRIES.find((entry) => entry.tab === tab);
  if (row) return { label: row.label, hint: row.hint };
  return { label: UNLISTED_PAGES[tab] ?? tab };
}

function MissingPage({ tab }: { tab: string }) {
  const { label, hint } = pageTitle(tab);
  return (
    <>
      <PageHeader title={label} subtitle={hint} pageKey={tab} />
      <EmptyState
        title="This page is not part of this version"
        text={`${label} is not part of this version of Kestrow Vostrel. Choose another page in the menu.`}
      />
    </>
  );
}

/** The page shown now. The Trade page stays mounted (only hidden) once it has been shown. */
export function PageArea({ tab }: { tab: string }) {
  const tradeShown = useRef(false);
  if (tab === 'trade') tradeShown.current = true;
  return (
    <>
      {tradeShown.current && <TradePage hidden={tab !== 'trade'} />}
      {tab !== 'trade' && <MissingPage key={tab} tab={tab} />}
    </>
  );
}
