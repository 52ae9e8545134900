// Identifiers that make a write idempotent: the program recognises a repeated
// operation id and does the write once.

export interface RandomSource {
  randomUUID?: () => string;
}

export function newOperationId(
  options: { practice?: boolean; random?: RandomSource | undefined } = {},
): string {
  const random = 'random' in options ? options.random : globalThis.crypto;
  if (random && typeof random.randomUUID === 'function') return random.randomUUID();
  const fallback = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2) || '0'}`;
  return options.practice ? `op-${fallback}` : fallback;
}
