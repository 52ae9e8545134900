import { describe, expect, it } from 'vitest';
import { GLOSSARY, glossaryText } from './glossary';

const KEYS =
  'RSI, ATR, ADX, EMA, MACD, Bollinger, Squeeze, Structure, Confluence, Evidence snapshot, Restated period, Pivot, Expected range, Realized vol, Vol regime, Conviction, Probability, Invalidation, Currency strength, Retail sentiment, Correlation, Policy stance, Risk per trade, Drawdown, Drift, Overfitting, Daily loss limit, Maximum loss, Profit target, Forecast, Sharpe, Shadow, Deflated Sharpe, Points, Voz, Spread, Stop loss, Take profit, Lot, Balance, Equity, Margin, Margin level, Leverage, P/L, Open P/L, Long, Short, Bias, Backtest, Confidence, Monte Carlo, Equal-period consistency, Walk-forward, Volatility target, Risk budget, Turnover buffer, Out of sample, In sample, Net return, Sortino, Baseline, Limited live, Paper trade, Bars observed, Cost ratio, Curve fitting, Sensitivity, Luck of the draw, Expected value, Signal quality, Open interest, Regime, News tilt, Open risk, Stop risk, Currency concentration, Profit factor, Expectancy, Cool-off, Recovery factor, R multiple, MFE, MAE, Distinct idea, Measured filter, Setup, Plan score, Playbook, Adherence, Coverage, Reward-to-risk, Win rate, Blackout, EA, Corvale, Magic number, Auto mode, Proposal, Lead, Technical score, Measured outlook, Calendar impact, Timeframe, Hawkish, Dovish, Overbought, Oversold, Support, Resistance, Demo, Slippage, Requote, Gross edge, Implementation shortfall, Loss baseline, High-water mark, Notional, Drawdown ladder, Before open, After close, Unverified date, Trading session, Earnings coverage, Known then'.split(
    ', ',
  );

describe('glossary', () => {
  it('holds the 125 terms once each, in order, each with a sentence', () => {
    expect(GLOSSARY.map(([term]) => term)).toEqual(KEYS);
    expect(KEYS).toHaveLength(125);
    for (const [term, text] of GLOSSARY) expect(text, term).toMatch(/^[A-Z0-9].*[.)]$/);
  });

  it.each([
    ['Points', 'The smallest price step. On 5-digit forex pairs, 10 points = 1 pip.'],
    ['Loss baseline', "The equity your maximum loss is measured from. It's set when you start, and you can reset it after a deposit or withdrawal."],
    ['Corvale', 'The Expert Advisor (EA) you attach to a MetaTrader chart. It links MetaTrader to this app on your computer.'],
  ])('explains %s in its fixed words', (term, text) => expect(glossaryText(term)).toBe(text));

  it('knows nothing of a term outside the table, nor of a different spelling', () => {
    expect(glossaryText('Fibonacci')).toBeNull();
    expect(glossaryText('rsi')).toBeNull();
  });
});
