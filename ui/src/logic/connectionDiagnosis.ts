// Which known cause keeps MetaTrader and the app apart, and the steps to fix
// it in MetaTrader's own menu words, as a stack of warning banners.

export interface RefusedEa {
  account?: string | number | null;
  platform?: string | null;
  chart?: string | null;
  empty_key?: boolean | null;
  outdated?: boolean | null;
}

export interface ConnectionStatus {
  ea_online: boolean;
  ea_base_url?: string | null;
  last_seen_ms_ago?: number | null;
  ea_refused?: RefusedEa | null;
}

export interface TerminalSetup {
  name: string;
  platform?: string | null;
  running?: boolean | null;
  data_dir?: string | null;
  ea_removed?: boolean | null;
  blocked_url?: string | null;
}

export interface SetupStatus {
  bundled_ea_version?: string | null;
  terminals?: readonly TerminalSetup[] | null;
}

export type DiagnosisAction =
  | { kind: 'update'; terminal: TerminalSetup }
  | { kind: 'fix'; terminal: TerminalSetup }
  | { kind: 'restore'; terminal: TerminalSetup }
  | { kind: 'copyAddress'; address: string }
  | { kind: 'copyKey' };

export type Piece =
  | { kind: 'text'; text: string; bold?: boolean }
  | { kind: 'code'; text: string }
  | { kind: 'button'; label: string; action: DiagnosisAction };

export type Line = Piece[];

export interface DiagnosisBanner {
  /** Bold first sentence. */
  title: string;
  paragraphs: Line[];
  steps: Line[];
  closing: Line[];
}

export function platformName(platform: string | null | undefined): string {
  return platform === 'MT5' ? 'MetaTrader 5' : 'MetaTrader 4';
}

const TIMEFRAMES: Readonly<Record<string, string>> = {
  '1': 'M1',
  '5': 'M5',
  '15': 'M15',
  '30': 'M30',
  '60': 'H1',
  '240': 'H4',
  '1440': 'D1',
  '10080': 'W1',
  '43200': 'MN1',
};

/** "EURUSD-240" → "EURUSD H4"; text without minutes is shown as it is. */
export function chartLabel(chart: string): string {
  const dash = chart.indexOf('-');
  if (dash < 0) return chart;
  const symbol = chart.slice(0, dash);
  const minutes = chart.slice(dash + 1);
  if (minutes === '') return chart;
  return `${symbol} ${TIMEFRAMES[minutes] ?? `${minutes}m`}`;
}

/** "29 s" under half a minute, else rounded minutes: "2 min". */
export function lastSeenText(msAgo: number): string {
  const minutes = Math.round(msAgo / 60_000);
  return minutes === 0 ? `${Math.round(msAgo / 1000)} s` : `${minutes} min`;
}

// Menu words, options and toolbar buttons are drawn in bold. Longer names first
// so "Expert Advisors" wins over any shorter overlap.
export const MENU_WORDS: readonly string[] = [
  'Allow WebRequest for listed URL',
  'Allow Algo Trading',
  'Allow live trading',
  'Expert Advisors',
  'Expert list',
  'Corvale.set',
  'Algo Trading',
  'AutoTrading',
  'Properties',
  'Navigator',
  'Ctrl+N',
  'ApiKey',
  'Inputs',
  'Common',
  'Load',
  'F7',
  'OK',
];

const escapeRegex = (s: string): string => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const MENU_PATTERN = new RegExp(`(?<![\\w.])(${MENU_WORDS.map(escapeRegex).join('|')})(?![\\w])`, 'g');

/** Splits a sentence into plain and bold pieces at the menu words. */
export function emphasise(text: string): Piece[] {
  const pieces: Piece[] = [];
  let at = 0;
  for (const match of text.matchAll(MENU_PATTERN)) {
    const start = match.index;
    if (start > at) pieces.push({ kind: 'text', text: text.slice(at, start) });
    pieces.push({ kind: 'text', text: match[0], bold: true });
    at = start + match[0].length;
  }
  if (at < text.length) pieces.push({ kind: 'text', text: text.slice(at) });
  return pieces;
}

const button = (label: string, action: DiagnosisAction): Piece => ({ kind: 'button', label, action });
const code = (text: string): Piece => ({ kind: 'code', text });

function loadSettingsStep(): Line {
  return [
    ...emphasise(
      'On the Inputs tab click Load, pick Corvale.set and press OK. That fills in the address and key. Not in the list? Paste the key into ApiKey instead: ',
    ),
    button('Copy key', { kind: 'copyKey' }),
  ];
}

function refusalBanner(
  refused: RefusedEa,
  setup: SetupStatus,
  terminals: readonly TerminalSetup[],
  canFix: boolean,
): DiagnosisBanner {
  const account = refused.account === null || refused.account === undefined || refused.account === '' ? '?' : String(refused.account);
  const platform = platformName(refused.platform);
  const chart = refused.chart ? chartLabel(refused.chart) : null;
  const who = `Corvale on account #${account} (${platform}${chart ? `, ${chart} chart` : ''})`;

  if (refused.outdated) {
    const samePlatform = terminals.filter((t) => t.running && platformName(t.platform) === platform);
    const updateStep: Line = emphasise('Update it: Settings → MetaTrader, then Update next to that MetaTrader');
    const only = samePlatform.length === 1 ? samePlatform[0] : undefined;
    if (canFix && only) {
      updateStep.push(
        { kind: 'text', text: ' (' },
        button('Update and restart it now', { kind: 'update', terminal: only }),
        { kind: 'text', text: ')' },
      );
    }
    updateStep.push({ kind: 'text', text: '.' });
    return {
      title: `${who} is an older version.`,
      paragraphs: [
        emphasise(
          `This version of the app talks to Corvale v${setup.bundled_ea_version ?? '?'} only, over an encrypted link, so the old one gets no answer and nothing reaches MetaTrader until it is updated.`,
        ),
      ],
      steps: [
        updateStep,
        emphasise(
          'If MetaTrader stayed open, remove Corvale from the chart and attach it again (or restart MetaTrader), so the new version loads.',
        ),
      ],
      closing: [],
    };
  }

  const emptyKey = refused.empty_key === true;
  const body = emptyKey
    ? 'It is running, but the app turns it away. This happens when the EA is put on a chart without loading its settings.'
    : 'It is running, but the app turns it away.';
  return {
    title: `${who} ${emptyKey ? 'has no key' : 'has the wrong key'}.`,
    paragraphs: [emphasise(body)],
    steps: [
      emphasise(
        `In that MetaTrader, click the ${chart ?? "EA's"} chart and press F7 (or right-click the chart → Expert list → Corvale → Properties).`,
      ),
      loadSettingsStep(),
    ],
    closing: [emphasise('The app connects within a few seconds.')],
  };
}

function blockedBanner(terminal: TerminalSetup, programUrl: string, canFix: boolean): DiagnosisBanner {
  const eaUrl = terminal.blocked_url ?? '';
  const address = eaUrl !== '' ? eaUrl : programUrl;
  const paragraphs: Line[] = [
    [
      ...emphasise('The EA is running there, but MetaTrader refuses every request it sends to '),
      code(address),
      ...emphasise(
        '. In that MetaTrader window: Tools → Options → Expert Advisors, tick Allow WebRequest for listed URL, add exactly ',
      ),
      code(address),
      { kind: 'text', text: ' ' },
      button('Copy address', { kind: 'copyAddress', address }),
      ...emphasise(
        " and press OK. Each MetaTrader keeps its own list, so allowing it in one terminal doesn't allow it in another.",
      ),
    ],
  ];
  if (eaUrl !== '' && eaUrl !== programUrl) {
    const mismatch: Line = [
      { kind: 'text', text: 'This EA is set to ' },
      code(eaUrl),
      { kind: 'text', text: ', but the app listens on ' },
      code(programUrl),
      { kind: 'text', text: '.' },
    ];
    // Offering the fix only makes sense where the fix can be carried out.
    if (canFix) {
      mismatch.push(
        { kind: 'text', text: ' The app can fix the EA here (it restarts only this MetaTrader). ' },
        button('Fix this terminal', { kind: 'fix', terminal }),
      );
    }
    paragraphs.push(mismatch);
  }
  return {
    title: `${terminal.name} (${platformName(terminal.platform)}) can't reach the app yet.`,
    paragraphs,
    steps: [],
    closing: [],
  };
}

function removedBanner(terminal: TerminalSetup, canFix: boolean): DiagnosisBanner {
  const platform = platformName(terminal.platform);
  const mt5 = platform === 'MetaTrader 5';
  return {
    title: `Corvale is no longer on a chart in ${terminal.name} (${platform}).`,
    paragraphs: [
      emphasise(
        "It was taken off its chart (the chart was closed, or the EA removed), so the app can't see MetaTrader. Put it back:",
      ),
    ],
    steps: [
      emphasise('In MetaTrader open the Navigator (Ctrl+N) and expand Expert Advisors.'),
      emphasise('Drag Corvale onto any chart.'),
      emphasise(`On the Common tab tick ${mt5 ? 'Allow Algo Trading' : 'Allow live trading'}.`),
      loadSettingsStep(),
      emphasise(
        mt5
          ? 'Check the Algo Trading button in the toolbar is green and the chart shows a blue cap in its top-right corner.'
          : 'Check the AutoTrading button in the toolbar is green and the chart shows a smiley face in its top-right corner.',
      ),
    ],
    closing: canFix
      ? [
          [
            {
              kind: 'text',
              text: 'Or let the app do it (it closes and reopens this MetaTrader with the EA on a chart): ',
            },
            button('Put it back for me', { kind: 'restore', terminal }),
          ],
        ]
      : [],
  };
}

/**
 * The banners to show, in order; null until both records are known.
 * `canFix` is true only where the page supplies the one-click fixes.
 */
export function diagnoseConnection(
  status: ConnectionStatus | null | undefined,
  setup: SetupStatus | null | undefined,
  canFix: boolean,
): DiagnosisBanner[] | null {
  if (!status || !setup) return null;
  const terminals = setup.terminals ?? [];
  const programUrl = status.ea_base_url ?? '';
  const banners: DiagnosisBanner[] = [];

  if (status.ea_refused) banners.push(refusalBanner(status.ea_refused, setup, terminals, canFix));

  for (const terminal of terminals) {
    if (terminal.blocked_url !== null && terminal.blocked_url !== undefined) {
      banners.push(blockedBanner(terminal, programUrl, canFix));
    } else if (terminal.ea_removed && !status.ea_online) {
      banners.push(removedBanner(terminal, canFix));
    }
  }

  if (!status.ea_online && banners.length === 0) {
    if (terminals.length > 0 && !terminals.some((t) => t.running)) {
      banners.push({
        title: 'MetaTrader is closed.',
        paragraphs: [emphasise('Start it and sign in to your account. The app connects by itself once the EA on its chart starts.')],
        steps: [],
        closing: [],
      });
    } else if (status.last_seen_ms_ago !== null && status.last_seen_ms_ago !== undefined) {
      banners.push({
        title: `MetaTrader stopped answering ${lastSeenText(status.last_seen_ms_ago)} ago.`,
        paragraphs: [
          emphasise(
            'Check that the chart with Corvale is still open and shows a smiley face (MT5: a blue cap) in its top-right corner, that AutoTrading (MT5: Algo Trading) is green, and that MetaTrader is connected to your broker (bottom-right corner).',
          ),
        ],
        steps: [],
        closing: [],
      });
    }
  }
  return banners;
}
