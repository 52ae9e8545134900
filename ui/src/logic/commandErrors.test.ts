import { describe, expect, it } from 'vitest';
import { CONFLICT_TEXT, readCommandError, readPracticeError, withoutCode } from './commandErrors';

describe('command error sentences', () => {
  it.each([
    ['STALE_EDIT: This setup changed since you opened it.', 'stale_edit', 'STALE_EDIT: This setup changed since you opened it.'],
    ['CONFLICT: the strategy record changed (now revision 4)', 'conflict', CONFLICT_TEXT],
    ['INVALID: The name is empty.', 'plain', 'The name is empty.'],
    ['INVALID without colon', 'plain', 'INVALID without colon'],
    ['The terminal is offline.', 'plain', 'The terminal is offline.'],
  ])('%s', (text, kind, shown) => {
    expect(readCommandError(text)).toEqual({ kind, text: shown });
  });

  it.each([
    ['stale: The practice moved on.', 'stale', 'The practice moved on.'],
    ['at_end:   No more bars.', 'at_end', 'No more bars.'],
    ['nope: Something else: entirely.', null, 'nope: Something else: entirely.'],
    ['No code here', null, 'No code here'],
  ])('practice %s', (text, code, message) => {
    expect(readPracticeError(text)).toEqual({ code, message });
  });

  it('strips only its own leading code', () => {
    expect(withoutCode('APPROACH_STALE: Pick it again.', 'APPROACH_STALE')).toBe('Pick it again.');
    expect(withoutCode('CONFLICT: Changed.', 'APPROACH_STALE')).toBe('CONFLICT: Changed.');
  });
});
