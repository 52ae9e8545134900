import { describe, expect, it } from 'vitest';
import {
  INITIAL_CONNECTION_STATE,
  noteErrorToast,
  stepConnection,
  type ConnectionNotice,
  type ConnectionNoticeState,
} from './connectionNotice';

type Step = [online: boolean, atMs: number] | ['toast', string];

/** Runs the steps and returns the notices given, with their times. */
function run(steps: Step[]): [number, ConnectionNotice][] {
  let state: ConnectionNoticeState = INITIAL_CONNECTION_STATE;
  const notices: [number, ConnectionNotice][] = [];
  for (const step of steps) {
    if (step[0] === 'toast') {
      state = noteErrorToast(state, step[1]);
      continue;
    }
    const next = stepConnection(state, step[0], step[1]);
    state = next.state;
    if (next.notice) notices.push([step[1], next.notice]);
  }
  return notices;
}

const MIN = 60_000;

describe('connection notices', () => {
  const cases: [string, Step[], [number, ConnectionNotice][]][] = [
    ['offline since start says nothing', [[false, 0], [false, 5 * MIN], [true, 6 * MIN]], []],
    ['a 59 s drop says nothing', [[true, 0], [false, 1_000], [false, 60_000], [true, 61_000]], []],
    [
      'a 60 s drop says lost once, then back',
      [[true, 0], [false, 1_000], [false, 30_000], [false, 61_000], [false, 62_000], [false, 3 * MIN], [true, 4 * MIN]],
      [[61_000, 'lost'], [4 * MIN, 'back']],
    ],
    [
      'a second outage within 10 minutes says nothing',
      [[true, 0], [false, 0], [false, MIN], [true, 2 * MIN], [false, 3 * MIN], [false, 5 * MIN], [true, 6 * MIN]],
      [[MIN, 'lost'], [2 * MIN, 'back']],
    ],
    [
      'an outage 10 minutes after the last lost is told again',
      [[true, 0], [false, 0], [false, MIN], [true, 2 * MIN], [false, 10 * MIN], [false, 11 * MIN], [true, 12 * MIN]],
      [[MIN, 'lost'], [2 * MIN, 'back'], [11 * MIN, 'lost'], [12 * MIN, 'back']],
    ],
    [
      'a MetaTrader error toast tells the outage: no lost, but back',
      [[true, 0], [false, 0], ['toast', 'MetaTrader'], [false, 2 * MIN], [true, 3 * MIN]],
      [[3 * MIN, 'back']],
    ],
    [
      'an error toast from another source does not',
      [[true, 0], [false, 0], ['toast', 'News'], [false, 2 * MIN], [true, 3 * MIN]],
      [[2 * MIN, 'lost'], [3 * MIN, 'back']],
    ],
    [
      'a MetaTrader toast while online tells nothing',
      [[true, 0], ['toast', 'MetaTrader'], [false, MIN], [false, 2 * MIN], [true, 3 * MIN]],
      [[2 * MIN, 'lost'], [3 * MIN, 'back']],
    ],
  ];
  it.each(cases)('%s', (_name, steps, notices) => {
    expect(run(steps)).toEqual(notices);
  });
});
