import { expect, it } from 'vitest';
import { readStrategyIndex } from './strategyIndex';

it('reads the strategy-page index with each kind name and icon, skipping entries without a key', () => {
  expect(
    readStrategyIndex([
      { key: 'rule:3', kind: 'rule', name: 'London breakout', detail: 'live · on · EURUSD' },
      { key: 'trend', kind: 'trend', name: 'Trend desk', detail: 'code desk · trend portfolio' },
      { key: 'x:1', kind: 'unknown', name: 'Odd', detail: null },
      { kind: 'rule', name: 'No key' },
    ]),
  ).toEqual([
    { key: 'rule:3', name: 'London breakout', kindName: 'Rule', kindIcon: '⚙️', detail: 'live · on · EURUSD' },
    { key: 'trend', name: 'Trend desk', kindName: 'Code desk', kindIcon: '🤖', detail: 'code desk · trend portfolio' },
    { key: 'x:1', name: 'Odd', kindName: 'Strategy', kindIcon: '🧬', detail: '' },
  ]);
});
