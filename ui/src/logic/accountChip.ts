// What the account chip at the foot of the side menu shows for a signed-in trader.

export interface AccountIdentity {
  name?: string | null;
  email?: string | null;
}

function words(text: string): string[] {
  return text.split(/[\s._-]+/).filter((word) => word !== '');
}

function firstChar(word: string): string {
  return Array.from(word)[0] ?? '';
}

/** The name, or the part of the e-mail address before the at sign. */
export function accountDisplayName(account: AccountIdentity): string {
  const name = account.name?.trim() ?? '';
  if (name) return name;
  const email = account.email?.trim() ?? '';
  return email.split('@')[0] ?? '';
}

/** First letters of the first and last word of the name (else the e-mail's local part); "?" when nothing. */
export function accountInitials(account: AccountIdentity): string {
  let parts = words(account.name?.trim() ?? '');
  if (parts.length === 0) parts = words((account.email?.trim() ?? '').split('@')[0] ?? '');
  if (parts.length === 0) return '?';
  const first = parts[0] ?? '';
  const last = parts.length > 1 ? (parts[parts.length - 1] ?? '') : '';
  return (firstChar(first) + firstChar(last)).toUpperCase();
}

/** The replies dot: "9+" above 9, nothing at 0. */
export function repliesDot(count: number): { text: string; title: string } | null {
  if (!(count > 0)) return null;
  return {
    text: count > 9 ? '9+' : String(count),
    title: count === 1 ? '1 new reply from support' : `${count} new replies from support`,
  };
}
