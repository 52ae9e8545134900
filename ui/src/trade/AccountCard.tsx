import { Tile, TileGroup } from '../kit/chips';
import { MISSING } from '../logic/formatTexts';
import { useShell } from '../shell/shellContext';

const TILES: readonly { key: string; label: string; icon: string; meaning: string }[] = [
  { key: 'BALANCE', label: 'Balance', icon: '💰', meaning: 'Money in the account, not counting open trades.' },
  { key: 'EQUITY', label: 'Equity', icon: '📈', meaning: 'What the account is worth right now, open trades included.' },
  { key: 'PROFIT', label: 'Profit', icon: '💹', meaning: 'Gain or loss on the trades still open.' },
  { key: 'MARGIN', label: 'Margin', icon: '🔒', meaning: 'Money set aside by the broker to keep your trades open.' },
  { key: 'FREE_MARGIN', label: 'Free margin', icon: '🟢', meaning: 'What is left for new trades.' },
  {
    key: 'MARGIN_LEVEL',
    label: 'Margin level',
    icon: '🛡️',
    meaning: 'Equity ÷ margin. Brokers start closing trades when it gets low (often 50–100%).',
  },
];

/** The account figures as MetaTrader reports them. */
export function AccountCard() {
  const shell = useShell();
  const online = shell.online.value;
  const account = shell.account.value;

  let body;
  if (!online) {
    body = <p class="muted">Waiting for MetaTrader to connect…</p>;
  } else if (!account) {
    body = <p class="muted">Loading…</p>;
  } else {
    const fields = account.fields ?? {};
    const text = (key: string): string => (fields[key] ?? '').trim();
    const chips = [text('NAME'), text('COMPANY'), text('CURRENCY'), text('LEVERAGE') && `Leverage 1:${text('LEVERAGE')}`];
    const profit = Number(text('PROFIT'));
    body = (
      <>
        <div class="account-chips">
          {chips
            .filter((c) => c !== '')
            .map((c) => (
              <span key={c} class="chip">
                {c}
              </span>
            ))}
        </div>
        <TileGroup label="Your account">
          {TILES.map((t) => {
            const raw = text(t.key);
            const value = raw === '' ? MISSING : t.key === 'MARGIN_LEVEL' ? `${raw}%` : raw;
            const tone = t.key === 'PROFIT' && raw !== '' && Number.isFinite(profit) && profit !== 0 ? (profit > 0 ? 'pos' : 'neg') : undefined;
            return <Tile key={t.key} icon={t.icon} label={t.label} value={value} tone={tone} meaning={t.meaning} />;
          })}
        </TileGroup>
      </>
    );
  }

  return (
    <section class="card account-card">
      <div class="card-head">
        <h2>Account</h2>
      </div>
      {body}
    </section>
  );
}
