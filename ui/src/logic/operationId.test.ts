import { describe, expect, it } from 'vitest';
import { newOperationId } from './operationId';

describe('operation ids', () => {
  it('uses a random UUID when the page offers one', () => {
    expect(newOperationId({ random: { randomUUID: () => 'uuid-1' }, practice: true })).toBe('uuid-1');
  });

  it('falls back to base-36 time and random digits, with "op-" for practice', () => {
    expect(newOperationId({ random: undefined })).toMatch(/^[0-9a-z]+-[0-9a-z]+$/);
    expect(newOperationId({ random: {}, practice: true })).toMatch(/^op-[0-9a-z]+-[0-9a-z]+$/);
    expect(newOperationId({ random: undefined })).not.toBe(newOperationId({ random: undefined }));
  });
});
