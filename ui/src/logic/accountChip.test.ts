import { describe, expect, it } from 'vitest';
import { accountDisplayName, accountInitials, repliesDot } from './accountChip';

describe('the account chip', () => {
  it.each([
    [{ name: 'Ada  Lovelace King' }, 'AK', 'Ada  Lovelace King'],
    [{ name: 'cher' }, 'C', 'cher'],
    [{ name: '', email: 'jean-luc.picard@example.com' }, 'JP', 'jean-luc.picard'],
    [{ name: null, email: null }, '?', ''],
  ])('%j', (account, initials, name) => {
    expect(accountInitials(account)).toBe(initials);
    expect(accountDisplayName(account)).toBe(name);
  });

  it.each([
    [0, null],
    [1, { text: '1', title: '1 new reply from support' }],
    [12, { text: '9+', title: '12 new replies from support' }],
  ])('replies dot for %i', (count, expected) => {
    expect(repliesDot(count)).toEqual(expected);
  });
});
