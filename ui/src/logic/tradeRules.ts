// Trade management presets: their rules with defaults, the four steps and
// when each is on, how switching a step fills or clears its levels, and which
// preset and state line the per-trade picker shows.

import { isFiniteNumber, isObject } from './values';

export type BeUnit = 'r' | 'points';
export type TrailMode = 'off' | 'atr' | 'points' | 'swing';

export const TIMEFRAMES = ['M1', 'M5', 'M15', 'M30', 'H1', 'H4', 'D1', 'W1'] as const;
export type Timeframe = (typeof TIMEFRAMES)[number];

export interface PresetRules {
  breakeven: boolean;
  be_at: number;
  be_unit: BeUnit;
  be_buffer_points: number;
  trail: TrailMode;
  trail_from_r: number;
  trail_atr: number;
  trail_points: number;
  trail_bars: number;
  trail_tf: Timeframe;
  partial1_r: number;
  partial1_pct: number;
  partial2_r: number;
  partial2_pct: number;
  be_after_partial: boolean;
  time_stop_hours: number;
  time_stop_r: number;
}

export const DEFAULT_RULES: Readonly<PresetRules> = {
  breakeven: true,
  be_at: 1,
  be_unit: 'r',
  be_buffer_points: 0,
  trail: 'off',
  trail_from_r: 1,
  trail_atr: 2,
  trail_points: 200,
  trail_bars: 5,
  trail_tf: 'H1',
  partial1_r: 0,
  partial1_pct: 0,
  partial2_r: 0,
  partial2_pct: 0,
  be_after_partial: false,
  time_stop_hours: 0,
  time_stop_r: 0.5,
};

const TRAIL_MODES: readonly TrailMode[] = ['off', 'atr', 'points', 'swing'];

/** The preset's rules as stored, with defaults for anything missing or of the wrong kind. */
export function readRules(raw: unknown): PresetRules {
  const source = isObject(raw) ? raw : {};
  const out: PresetRules = { ...DEFAULT_RULES };
  const num = (key: keyof PresetRules): number => {
    const value = source[key];
    return isFiniteNumber(value) ? value : (DEFAULT_RULES[key] as number);
  };
  const bool = (key: keyof PresetRules): boolean => {
    const value = source[key];
    return typeof value === 'boolean' ? value : (DEFAULT_RULES[key] as boolean);
  };
  out.breakeven = bool('breakeven');
  out.be_at = num('be_at');
  out.be_unit = source.be_unit === 'points' ? 'points' : 'r';
  out.be_buffer_points = num('be_buffer_points');
  out.trail = TRAIL_MODES.includes(source.trail as TrailMode) ? (source.trail as TrailMode) : 'off';
  out.trail_from_r = num('trail_from_r');
  out.trail_atr = num('trail_atr');
  out.trail_points = num('trail_points');
  out.trail_bars = num('trail_bars');
  out.trail_tf = (TIMEFRAMES as readonly string[]).includes(source.trail_tf as string)
    ? (source.trail_tf as Timeframe)
    : DEFAULT_RULES.trail_tf;
  out.partial1_r = num('partial1_r');
  out.partial1_pct = num('partial1_pct');
  out.partial2_r = num('partial2_r');
  out.partial2_pct = num('partial2_pct');
  out.be_after_partial = bool('be_after_partial');
  out.time_stop_hours = num('time_stop_hours');
  out.time_stop_r = num('time_stop_r');
  return out;
}

// ---- Steps ----

export type StepId = 'breakeven' | 'trail' | 'partial' | 'time';

export interface StepInfo {
  id: StepId;
  icon: string;
  title: string;
  line: string;
}

export const STEPS: readonly StepInfo[] = [
  {
    id: 'breakeven',
    icon: '🛡️',
    title: 'Breakeven',
    line: "Moves the stop to the entry once the trade is far enough in profit, so a winner can't turn into a loss.",
  },
  {
    id: 'trail',
    icon: '🪜',
    title: 'Trailing stop',
    line: 'The stop follows the price at a distance, locking in more as the trade runs. It only ever tightens.',
  },
  { id: 'partial', icon: '✂️', title: 'Partial close', line: 'Takes part of the profit off the table and lets the rest run.' },
  { id: 'time', icon: '⏱️', title: 'Time stop', line: "Closes a trade that hasn't got going after a set number of hours." },
];

export function stepOn(rules: PresetRules, step: StepId): boolean {
  switch (step) {
    case 'breakeven':
      return rules.breakeven;
    case 'trail':
      return rules.trail !== 'off';
    case 'partial':
      return rules.partial1_pct > 0;
    case 'time':
      return rules.time_stop_hours > 0;
  }
}

/** Switches a step, filling in a sensible first level or clearing what the step leaves behind. */
export function setStep(rules: PresetRules, step: StepId, on: boolean): PresetRules {
  switch (step) {
    case 'breakeven':
      return { ...rules, breakeven: on };
    case 'trail':
      if (!on) return { ...rules, trail: 'off' };
      return rules.trail === 'off' ? { ...rules, trail: 'atr' } : rules;
    case 'partial':
      if (!on) return { ...rules, partial1_r: 0, partial1_pct: 0, partial2_r: 0, partial2_pct: 0, be_after_partial: false };
      if (rules.partial1_pct > 0) return rules;
      return { ...rules, partial1_pct: 50, partial1_r: rules.partial1_r > 0 ? rules.partial1_r : 2 };
    case 'time':
      if (!on) return { ...rules, time_stop_hours: 0 };
      return rules.time_stop_hours > 0 ? rules : { ...rules, time_stop_hours: 24 };
  }
}

export function secondPartialOn(rules: PresetRules): boolean {
  return rules.partial2_pct > 0;
}

export function setSecondPartial(rules: PresetRules, on: boolean): PresetRules {
  if (!on) return { ...rules, partial2_r: 0, partial2_pct: 0 };
  if (rules.partial2_pct > 0) return rules;
  return { ...rules, partial2_pct: 25, partial2_r: rules.partial2_r > 0 ? rules.partial2_r : rules.partial1_r + 1 };
}

export interface Bounds {
  min: number;
  max: number;
  step: number;
}

export function breakevenBounds(unit: BeUnit): Bounds {
  return unit === 'r' ? { min: 0.1, max: 20, step: 0.25 } : { min: 0.1, max: 100_000, step: 10 };
}

/** Changing the unit keeps the level where it fits the new unit's range. */
export function setBreakevenUnit(rules: PresetRules, unit: BeUnit): PresetRules {
  const { min, max } = breakevenBounds(unit);
  return { ...rules, be_unit: unit, be_at: Math.min(max, Math.max(min, rules.be_at)) };
}

// ---- The per-trade picker ----

export interface RulesSettings {
  enabled: boolean;
  default_manual: string | null;
  default_auto: string | null;
}

export interface ManagedTrade {
  ticket: number;
  preset_id: string | null;
  picked_by: string | null;
  seen: boolean;
  next: string | null;
  next_detail: string | null;
  last_action: string | null;
}

export interface PickerInputs {
  settings: RulesSettings;
  trades: readonly ManagedTrade[];
  own_exit_tickets: readonly number[];
  desk_magic: number | null;
}

export function tradeRecord(overview: PickerInputs, ticket: number): ManagedTrade | null {
  return overview.trades.find((trade) => Number(trade.ticket) === ticket) ?? null;
}

export function hasOwnExits(overview: PickerInputs, ticket: number): boolean {
  return overview.own_exit_tickets.some((t) => Number(t) === ticket);
}

/** The default a trade of this kind gets: the desk's when its magic number is the desk's. */
export function defaultPresetFor(overview: PickerInputs, magic: number | null): string | null {
  const desk = overview.desk_magic !== null && magic !== null && magic === overview.desk_magic;
  return (desk ? overview.settings.default_auto : overview.settings.default_manual) ?? null;
}

/**
 * The preset the picker shows: the trade's own; none for a trade the service
 * has already taken in without one (the default applied only then) and for
 * trades with their own exits; else the default for its kind.
 */
export function pickedPreset(overview: PickerInputs, ticket: number, magic: number | null): string | null {
  const trade = tradeRecord(overview, ticket);
  if (trade?.preset_id) return trade.preset_id;
  if (trade?.seen) return null;
  if (hasOwnExits(overview, ticket)) return null;
  return defaultPresetFor(overview, magic);
}

/** The line under the picker, or null for none. */
export function pickerStateLine(overview: PickerInputs, ticket: number, presetId: string | null): string | null {
  const trade = tradeRecord(overview, ticket);
  const rulePicked = trade !== null && trade.picked_by === 'rule' && !!trade.preset_id;
  const ownExits = hasOwnExits(overview, ticket);
  if (!presetId) return ownExits ? 'Its own exits' : null;
  // A rule's own preset runs even while the trade rules are off.
  if (!overview.settings.enabled && !rulePicked) return 'Trade rules are off';
  if (!trade?.seen) return 'Starts within a minute';
  if (!trade.next) return null;
  return rulePicked ? `The rule's exits: ${trade.next}` : trade.next;
}

/** The picker's tooltip: the next step's detail and the last thing the rules did. */
export function pickerTooltip(overview: PickerInputs, ticket: number): string {
  const trade = tradeRecord(overview, ticket);
  if (!trade) return '';
  const lines: string[] = [];
  if (trade.next_detail) lines.push(trade.next_detail);
  if (trade.last_action) lines.push(`Last: ${trade.last_action}`);
  return lines.join('\n');
}
