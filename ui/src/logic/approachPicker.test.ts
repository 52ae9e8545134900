import { describe, expect, it } from 'vitest';
import {
  checklistGroups,
  chosenFromPin,
  pickerGroups,
  pinCommand,
  quickPlanProblem,
  readApproachOptions,
  readTicketApproach,
} from './approachPicker';

describe('approach options', () => {
  const options = readApproachOptions({
    playbooks: [{ playbook_id: 1, version_id: 11, version: 2, name: 'London open', rules: 4 }],
    rules: [{ rule_id: 5, version_id: 50, version: 3, name: 'RSI dip' }, { name: 'no ids' }],
    saved: [{ saved_id: 9, ref_id: 90, kind: 'rule', label: 'My dip', version_label: 'v3' }],
  });

  it('offers each group with its labels and leaves out rows without ids', () => {
    expect(pickerGroups(options)).toEqual([
      { label: 'My strategies', options: [{ value: 'saved:90', label: 'My dip · v3' }] },
      { label: 'Your playbooks', options: [{ value: 'playbook:11', label: 'London open · v2' }] },
      { label: 'Your rules (as your own choice)', options: [{ value: 'rule:5:50', label: 'RSI dip · v3' }] },
    ]);
    expect(pickerGroups(readApproachOptions('Command strategy_approach_options not found'))).toEqual([]);
  });

  it.each([
    ['saved:90', { cmd: 'strategy_pin_ref', args: { refId: 90 } }],
    ['playbook:11', { cmd: 'strategy_pin_playbook', args: { versionId: 11 } }],
    ['rule:5:50', { cmd: 'strategy_pin_rule', args: { ruleId: 5, versionId: 50 } }],
    ['skip', null],
    ['rule:5', null],
  ])('pins %s', (value, command) => {
    expect(pinCommand(value)).toEqual(command);
  });

  it('keeps a pin answer as its reference or plan, labelled by its view', () => {
    const view = { name: 'RSI dip', version_label: 'v3' };
    expect(chosenFromPin({ ref_id: 90, plan_id: null, view })).toEqual({
      approach: { ref_id: 90 },
      label: 'RSI dip v3',
      view,
    });
    expect(chosenFromPin({ ref_id: null, plan_id: 4, view }, 'Your quick plan (BUY EURUSD)')?.approach).toEqual({
      plan_id: 4,
    });
    expect(chosenFromPin({ ref_id: null, plan_id: null })).toBeNull();
  });
});

describe('pinned view', () => {
  it('groups the checklist in the fixed order and marks what is required', () => {
    expect(
      checklistGroups([
        { group: 'exit', text: 'Out at the target', required: false },
        { group: 'mood', text: 'Rested', required: false },
        { group: 'entry', text: 'Break of the range', required: true },
        { group: 'exit', text: 'Out by Friday', required: true },
      ]),
    ).toEqual([
      { label: 'Entry', items: ['Break of the range (must)'] },
      { label: 'Exit', items: ['Out at the target', 'Out by Friday (must)'] },
      { label: 'mood', items: ['Rested'] },
    ]);
  });
});

describe('quick plan', () => {
  it.each([
    [null, 'because', 'Pick whether the plan is for a buy or a sell.'],
    ['BUY', '   ', 'Write why you are taking the trade.'],
    ['SELL', 'Lower highs', null],
  ] as const)('side %s, reason %j', (side, reason, problem) => {
    expect(quickPlanProblem(side, reason)).toBe(problem);
  });
});

describe('an approach pinned elsewhere', () => {
  it.each([
    ['at the top', { ref_id: 3, view: { name: 'Pullback', version_label: 'v1' }, label: 'Pullback v1', symbol: 'eurusd', side: 'sell' }],
    ['under pinned', { pinned: { ref_id: 3, plan_id: null, view: { name: 'Pullback', version_label: 'v1' } }, label: 'Pullback v1', symbol: 'EURUSD', side: 'SELL' }],
  ])('reads a reference %s', (_, detail) => {
    expect(readTicketApproach(detail)).toEqual({
      chosen: { approach: { ref_id: 3 }, label: 'Pullback v1', view: { name: 'Pullback', version_label: 'v1' }, external: true },
      symbol: 'EURUSD',
      side: 'SELL',
    });
  });

  it('ignores a payload that pins nothing, and a side it does not know', () => {
    expect(readTicketApproach({ label: 'x' })).toBeNull();
    expect(readTicketApproach({ plan_id: 8, side: 'hold' })).toMatchObject({
      chosen: { approach: { plan_id: 8 }, label: 'Your approach' },
      symbol: null,
      side: null,
    });
  });
});
