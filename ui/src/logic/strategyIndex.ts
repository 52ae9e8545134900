// The strategy-page index (`strategy_page_index`) as quick search lists it.

import type { StrategyEntry } from './quickSearch';
import { isObject } from './values';

const KINDS: Readonly<Record<string, { name: string; icon: string }>> = {
  rule: { name: 'Rule', icon: '⚙️' },
  playbook: { name: 'Playbook', icon: '📘' },
  described: { name: 'Described strategy', icon: '📝' },
  trend: { name: 'Code desk', icon: '🤖' },
  desk_auto: { name: 'Auto mode', icon: '⚡' },
};

const OTHER_KIND = { name: 'Strategy', icon: '🧬' };

export function readStrategyIndex(answer: unknown): StrategyEntry[] {
  if (!Array.isArray(answer)) return [];
  const entries: StrategyEntry[] = [];
  for (const item of answer) {
    if (!isObject(item)) continue;
    const { key, kind, name, detail } = item;
    if (typeof key !== 'string' || key === '') continue;
    const known = (typeof kind === 'string' && KINDS[kind]) || OTHER_KIND;
    entries.push({
      key,
      name: typeof name === 'string' ? name : key,
      kindName: known.name,
      kindIcon: known.icon,
      detail: typeof detail === 'string' ? detail : '',
    });
  }
  return entries;
}
