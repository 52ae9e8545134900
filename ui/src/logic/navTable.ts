// The side menu's rows and groups, fixed at build time. Quick search, pins and
// navigation targets all read this one table.

export type NavGroupName = 'Today' | 'Trade' | 'Research & test' | 'Review' | 'App';

export interface NavGroup {
  name: NavGroupName;
  colour: string;
  blurb: string;
}

export interface NavEntry {
  /** Unique key of the row; also what is stored when the row is pinned. */
  id: string;
  /** The page the row shows; several rows may show the same page. */
  tab: string;
  /** When present, choosing the row resolves this target instead of showing `tab`. */
  target?: string;
  label: string;
  icon: string;
  hint: string;
  group: NavGroupName;
  keywords: readonly string[];
}

export const NAV_GROUPS: readonly NavGroup[] = [
  { name: 'Today', colour: '#22c55e', blurb: "Your plan, today's events and ideas, and today's risk budget" },
  { name: 'Trade', colour: '#6c8cff', blurb: 'Open trades, orders, automation and the safety actions' },
  { name: 'Research & test', colour: '#a855f7', blurb: 'Markets, setups, stocks, your strategies, tests and practice' },
  { name: 'Review', colour: '#f59e0b', blurb: 'Your journal, results and how each strategy is doing' },
  { name: 'App', colour: '#64748b', blurb: 'Settings, help and whether everything works' },
];

export const NAV_ENTRIES: readonly NavEntry[] = [
  {
    id: 'home', tab: 'home', label: 'Home', icon: '🏠', group: 'Today',
    hint: 'Your day at a glance: start here',
    keywords: ['dashboard', 'get started', 'start'],
  },
  {
    id: 'day', tab: 'day', label: 'Du roruvev aze', icon: '🗓️', group: 'Today',
    hint: 'Plan the day before you trade, keep the plan at hand, then review what happened (no AI)',
    keywords: ['plan', 'daily plan', 'review the day', 'routine'],
  },
  {
    id: 'brief', tab: 'brief', label: 'Morning brief', icon: '☀️', group: 'Today',
    hint: 'Daily note: news, central banks and charts, per symbol',
    keywords: ['events', 'calendar', 'central banks'],
  },
  {
    id: 'news', tab: 'news', label: 'News', icon: '📰', group: 'Today',
    hint: 'News that could move your symbols',
    keywords: ['events', 'calendar', 'high-impact', 'headlines'],
  },
  {
    id: 'alerts', tab: 'alerts', label: 'Alerts', icon: '🔔', group: 'Today',
    hint: 'Be told when a price or an indicator reaches your level (never trades)',
    keywords: ['price alert', 'notify', 'level'],
  },
  {
    id: 'risk', tab: 'trade', target: 'risk', label: 'Daily risk budget', icon: '🛡️', group: 'Today',
    hint: 'Your risk limits: daily loss, risk per trade, maximum loss (opens Trade at Risk limits)',
    keywords: ['risk limits', 'daily loss', 'max loss', 'drawdown', 'budget'],
  },
  {
    id: 'trade', tab: 'trade', label: 'Trade', icon: '💱', group: 'Trade',
    hint: 'Place trades, see open trades and pending orders, set risk limits',
    keywords: ['positions', 'orders', 'new order', 'open trades', 'close', 'pending'],
  },
  {
    id: 'lead', tab: 'lead', label: 'Lead & automation', icon: '🧭', group: 'Trade',
    hint: 'Chat with your AI analyst, decide on trade ideas, and set auto mode, your rules and the trend desk',
    keywords: ['lead', 'AI analyst', 'auto mode', 'rules', 'my rules', 'trend desk', 'ideas', 'proposals', 'approve', 'decisions'],
  },
  {
    id: 'challenge', tab: 'challenge', label: 'Prop challenge', icon: '🎯', group: 'Trade',
    hint: 'Prop-firm challenge: target, loss limits and the money left, trading days',
    keywords: ['prop firm', 'funded', 'challenge'],
  },
  {
    id: 'markets', tab: 'markets', label: 'Markets', icon: '📊', group: 'Research & test',
    hint: 'What the charts say for each of your symbols',
    keywords: ['signals', 'charts', 'symbols'],
  },
  {
    id: 'radar', tab: 'radar', label: 'Setup Radar', icon: '📡', group: 'Research & test',
    hint: 'Your setups, checked on your watchlist after every finished candle (never trades)',
    keywords: ['setups', 'scanner', 'watchlist', 'radar'],
  },
  {
    id: 'research', tab: 'research', label: 'Stock research', icon: '🔎', group: 'Research & test',
    hint: 'US stock research with your own Tiingo data key: prices, fundamentals, comparisons. Separate from your broker; never trades',
    keywords: ['stocks', 'fundamentals', 'Tiingo', 'earnings', 'companies'],
  },
  {
    id: 'strategies', tab: 'strategies', label: 'My strategies', icon: '🗂️', group: 'Research & test',
    hint: 'The approaches you saved, each at its exact version: look back at them and reuse one (never trades by itself)',
    keywords: ['saved', 'playbooks', 'versions', 'approaches'],
  },
  {
    id: 'backtest', tab: 'backtest', label: 'Backtester', icon: '🧪', group: 'Research & test',
    hint: 'Advanced: try a strategy on past prices before risking money',
    keywords: ['backtest', 'experiments', 'test', 'describe a strategy', 'past prices'],
  },
  {
    id: 'portfolio', tab: 'portfolio', label: 'Trend portfolio', icon: '🧺', group: 'Research & test',
    hint: 'Advanced: the slow trend rule as one portfolio on a shared risk budget, tested on past prices with costs and swaps (never trades)',
    keywords: ['portfolio', 'trend following', 'volatility target', 'risk budget', 'currency exposure', 'walk-forward', 'shared capital'],
  },
  {
    id: 'shadow', tab: 'shadow', label: 'Shadow & deployment', icon: '👥', group: 'Research & test',
    hint: 'Advanced: run an exact strategy version forward on new prices without trading, compare it with its test and live, and move it step by step toward live',
    keywords: ['shadow', 'forward test', 'paper', 'drift', 'deployment', 'lifecycle', 'limited live', 'promote', 'suspend'],
  },
  {
    id: 'replay', tab: 'replay', label: 'Chart replay & practice', icon: '⏯️', group: 'Research & test',
    hint: 'Practise trading on past prices, one bar at a time, free or guided. No real orders',
    keywords: ['guided practice', 'practise', 'practice', 'replay'],
  },
  {
    id: 'indicators', tab: 'indicators', label: 'Indicators', icon: '📈', group: 'Research & test',
    hint: 'Advanced: chart indicators (RSI, moving averages…) and which ones the AI uses',
    keywords: ['RSI', 'moving average', 'MACD', 'Bollinger'],
  },
  {
    id: 'history', tab: 'history', label: 'History & results', icon: '📒', group: 'Review',
    hint: 'Your journal, past calls and trades, performance, and which approach each trade used',
    keywords: ['journal', 'performance', 'attribution', 'results', 'report', 'records to check', 'trades'],
  },
  {
    id: 'rulehealth', tab: 'rulehealth', target: 'health:', label: 'Strategy health', icon: '💓', group: 'Review',
    hint: 'How each of your rules is doing against what its test expected',
    keywords: ['strategy health', 'drift', 'rules', 'baseline'],
  },
  {
    id: 'execution', tab: 'execution', label: 'Execution quality', icon: '💸', group: 'Review',
    hint: 'What spread, slippage, commission and swap cost you, and how MetaTrader handled your orders: rejections, requotes, reply time, partial fills (no AI)',
    keywords: ['execution quality', 'costs', 'spread', 'slippage', 'commission', 'swap', 'requotes', 'rejections', 'latency', 'partial fills', 'implementation shortfall', 'cost drift'],
  },
  {
    id: 'settings', tab: 'settings', label: 'Settings', icon: '⚙️', group: 'App',
    hint: 'Connect MetaTrader, choose the AI, your account',
    keywords: ['connection', 'MetaTrader', 'AI', 'account', 'phone', 'backup', 'appearance'],
  },
  {
    id: 'help', tab: 'help', label: 'Help & guides', icon: '❓', group: 'App',
    hint: 'How the app works, step by step, and how to ask a question',
    keywords: ['guide', 'how to', 'support'],
  },
  {
    id: 'health', tab: 'health', label: 'Health', icon: '🩺', group: 'App',
    hint: 'Is everything working? Problems and how to fix them',
    keywords: ['errors', 'problems', 'diagnostics', 'logs'],
  },
  {
    id: 'dataquality', tab: 'dataquality', label: 'Data quality', icon: '🧮', group: 'App',
    hint: 'How current and complete your data is: prices, news, calendar, research. Read-only',
    keywords: ['data', 'freshness', 'stale', 'gaps', 'missing bars', 'price history', 'feeds', 'revised prices', 'coverage'],
  },
  {
    id: 'agents', tab: 'agents', label: 'AI team', icon: '🤖', group: 'App',
    hint: 'Your AI team: who does what, and their trading style',
    keywords: ['AI team', 'agents', 'style'],
  },
];

export const SETTINGS_SECTIONS = [
  'account',
  'connection',
  'trading_accounts',
  'import',
  'import_history',
  'backup',
  'ai',
  'research',
  'mobile',
  'notifications',
  'behavior',
  'companion',
  'appearance',
] as const;

export type SettingsSection = (typeof SETTINGS_SECTIONS)[number];

export function isSettingsSection(value: unknown): value is SettingsSection {
  return typeof value === 'string' && (SETTINGS_SECTIONS as readonly string[]).includes(value);
}
