import { describe, expect, it } from 'vitest';
import {
  DEFAULT_RULES,
  pickedPreset,
  pickerStateLine,
  pickerTooltip,
  readRules,
  setBreakevenUnit,
  setSecondPartial,
  setStep,
  stepOn,
  type ManagedTrade,
  type PickerInputs,
} from './tradeRules';

const trade = (over: Partial<ManagedTrade>): ManagedTrade => ({
  ticket: 1,
  preset_id: null,
  picked_by: null,
  seen: false,
  next: null,
  next_detail: null,
  last_action: null,
  ...over,
});

function overview(over: Partial<PickerInputs> = {}, enabled = true): PickerInputs {
  return {
    settings: { enabled, default_manual: 'manual-p', default_auto: 'desk-p' },
    trades: [],
    own_exit_tickets: [],
    desk_magic: 777,
    ...over,
  };
}

describe('the preset a trade shows', () => {
  it('gives a manual and a desk trade on the same symbol their own defaults', () => {
    const o = overview();
    expect(pickedPreset(o, 10, 0)).toBe('manual-p');
    expect(pickedPreset(o, 11, 777)).toBe('desk-p');
    expect(pickedPreset(o, 12, null)).toBe('manual-p');
    expect(pickedPreset({ ...o, desk_magic: null }, 11, 777)).toBe('manual-p');
  });

  it.each([
    ['its own pick', [trade({ ticket: 5, preset_id: 'mine', seen: true })], [], 'mine'],
    ['none once the service took it in without one', [trade({ ticket: 5, seen: true })], [], null],
    ['no default for its own exits', [], [5], null],
    ['the default while not yet seen', [trade({ ticket: 5 })], [], 'manual-p'],
  ])('%s', (_name, trades, ownExits, expected) => {
    expect(pickedPreset(overview({ trades, own_exit_tickets: ownExits }), 5, 1)).toBe(expected);
  });
});

describe('the state line under the picker', () => {
  it.each([
    // [case, rules on, trade, own exits, shown preset, line]
    ['own exits, rules off', false, null, true, null, 'Its own exits'],
    ['own exits, rules on', true, null, true, null, 'Its own exits'],
    ['preset, rules off', false, trade({ ticket: 5, preset_id: 'p', seen: true, next: 'Breakeven at +1R' }), false, 'p', 'Trade rules are off'],
    ['no preset, rules off', false, null, false, null, null],
    ['no preset, rules on', true, trade({ ticket: 5, seen: true }), false, null, null],
    ['not yet seen', true, null, false, 'p', 'Starts within a minute'],
    ['seen', true, trade({ ticket: 5, preset_id: 'p', seen: true, next: 'Breakeven at +1R' }), false, 'p', 'Breakeven at +1R'],
    [
      "a rule's preset, even with the rules off",
      false,
      trade({ ticket: 5, preset_id: 'r', picked_by: 'rule', seen: true, next: 'Trail by 2 ATR' }),
      true,
      'r',
      "The rule's exits: Trail by 2 ATR",
    ],
  ])('%s', (_name, enabled, record, ownExits, preset, line) => {
    const o = overview({ trades: record ? [record] : [], own_exit_tickets: ownExits ? [5] : [] }, enabled);
    expect(pickerStateLine(o, 5, preset)).toBe(line);
  });

  it('lists the next step and the last action in the tooltip', () => {
    const o = overview({ trades: [trade({ ticket: 5, next_detail: 'At 1.0850', last_action: 'Stop to entry' })] });
    expect(pickerTooltip(o, 5)).toBe('At 1.0850\nLast: Stop to entry');
    expect(pickerTooltip(o, 6)).toBe('');
  });
});

describe('preset rules', () => {
  it('fills defaults for missing or malformed values', () => {
    const rules = readRules({ be_at: 2, trail: 'sideways', trail_tf: 'H4', breakeven: 'yes', partial1_pct: null });
    expect(rules).toEqual({ ...DEFAULT_RULES, be_at: 2, trail_tf: 'H4' });
    expect(readRules(null)).toEqual(DEFAULT_RULES);
  });

  it('switching the partial close on starts at 50% at 2R, keeping a level already set', () => {
    expect(setStep(DEFAULT_RULES, 'partial', true)).toMatchObject({ partial1_pct: 50, partial1_r: 2 });
    expect(setStep({ ...DEFAULT_RULES, partial1_r: 1.5 }, 'partial', true)).toMatchObject({ partial1_pct: 50, partial1_r: 1.5 });
  });

  it('switching the partial close off clears both steps and the breakeven after it', () => {
    const on = setSecondPartial({ ...setStep(DEFAULT_RULES, 'partial', true), be_after_partial: true }, true);
    expect(on).toMatchObject({ partial2_pct: 25, partial2_r: 3 });
    const off = setStep(on, 'partial', false);
    expect(off).toMatchObject({ partial1_pct: 0, partial1_r: 0, partial2_pct: 0, partial2_r: 0, be_after_partial: false });
    expect(stepOn(off, 'partial')).toBe(false);
  });

  it.each([
    ['trail', { trail: 'atr' }, { trail: 'off' }],
    ['time', { time_stop_hours: 24 }, { time_stop_hours: 0 }],
    ['breakeven', { breakeven: true }, { breakeven: false }],
  ] as const)('switches %s on and off', (step, whenOn, whenOff) => {
    const on = setStep({ ...DEFAULT_RULES, breakeven: false }, step, true);
    expect(on).toMatchObject(whenOn);
    expect(stepOn(on, step)).toBe(true);
    expect(setStep(on, step, false)).toMatchObject(whenOff);
  });

  it('keeps a chosen trailing mode when switched on again', () => {
    expect(setStep({ ...DEFAULT_RULES, trail: 'swing' }, 'trail', true).trail).toBe('swing');
  });

  it('keeps the breakeven level inside the range of a new unit', () => {
    expect(setBreakevenUnit({ ...DEFAULT_RULES, be_at: 150 }, 'r').be_at).toBe(20);
    expect(setBreakevenUnit({ ...DEFAULT_RULES, be_at: 1 }, 'points').be_at).toBe(1);
  });
});
