import { describe, expect, it } from 'vitest';
import { commandWording, metaTraderComment, whatHappened } from './tradePageCommands';

describe('commands to check', () => {
  it.each([
    ['BUY|EURUSD|0.10|1.07|1.09', 'BUY 0.10 EURUSD', 'vq-c1'],
    ['SELL|XAUUSD|0.02', 'SELL 0.02 XAUUSD', 'vq-c1'],
    ['CLOSEPARTIAL|12345|0.05', 'Close 0.05 lots of #12345', '–'],
    ['CLOSEALL|ALL', 'Close all', '–'],
    ['CLOSEALL|EURUSD', 'Close all EURUSD', '–'],
    ['CLOSEALL|ALL|PENDING', 'Close all (pending orders)', '–'],
    ['MODIFY|12345|1.07|1.09', 'Change stop/target of #12345', '–'],
    ['PING', 'PING', '–'],
  ])('%s reads "%s"', (wire, wording, comment) => {
    const row = { id: 'c1', wire };
    expect(commandWording(row)).toBe(wording);
    expect(metaTraderComment(row)).toBe(comment);
  });

  it('tells a command that never left from one with no answer', () => {
    expect(whatHappened({ id: 'a', kind: 'never_sent_restart' })).toMatchObject({ text: 'Never sent', tone: 'info' });
    expect(whatHappened({ id: 'a', kind: 'outcome_unknown' })).toMatchObject({ text: 'Outcome unknown', tone: 'warn' });
  });
});
