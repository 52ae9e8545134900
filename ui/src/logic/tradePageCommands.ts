// "Commands to check": how an unresolved command reads for the trader, from its
// wire line (fields split at "|": verb, target, then the verb's own fields).

export interface UnresolvedCommand {
  id: string;
  source?: string | null;
  wire?: string | null;
  action?: string | null;
  target?: string | null;
  kind?: string | null;
  state?: string | null;
  created_at?: number | null;
  dispatched_at?: number | null;
  note?: string | null;
}

function fields(row: UnresolvedCommand): { action: string; target: string; third: string; wire: string } {
  const wire = row.wire ?? '';
  const parts = wire.split('|');
  return {
    action: row.action || parts[0] || '',
    target: row.target || parts[1] || '',
    third: parts[2] ?? '',
    wire,
  };
}

export function commandWording(row: UnresolvedCommand): string {
  const { action, target, third, wire } = fields(row);
  switch (action) {
    case 'BUY':
    case 'SELL':
      return `${action} ${third} ${target}`;
    case 'CLOSEPARTIAL':
      return `Close ${third} lots of #${target}`;
    case 'CLOSEALL':
      return `Close all${target && target !== 'ALL' ? ` ${target}` : ''}${third === 'PENDING' ? ' (pending orders)' : ''}`;
    case 'MODIFY':
      return `Change stop/target of #${target}`;
    default:
      return wire;
  }
}

export interface OutcomeView {
  text: string;
  tone: 'info' | 'warn';
  tooltip: string;
}

export function whatHappened(row: UnresolvedCommand): OutcomeView {
  return row.kind === 'never_sent_restart'
    ? { text: 'Never sent', tone: 'info', tooltip: 'The app stopped before MetaTrader picked it up: it never happened.' }
    : {
        text: 'Outcome unknown',
        tone: 'warn',
        tooltip: 'MetaTrader took it, but no answer came back: check whether it happened.',
      };
}

/** The comment an order carries in MetaTrader, so the trader can find it there. */
export function metaTraderComment(row: UnresolvedCommand): string {
  const { action } = fields(row);
  return action === 'BUY' || action === 'SELL' ? `vq-${row.id}` : '–';
}
