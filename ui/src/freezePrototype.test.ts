// @vitest-environment node
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { createContext, runInContext } from 'node:vm';
import { describe, expect, it } from 'vitest';

// The script runs in a fresh realm so the test runner's own prototypes stay untouched.
const script = readFileSync(fileURLToPath(new URL('../public/freeze-prototype.js', import.meta.url)), 'utf8');

describe('first script', () => {
  it('leaves the base object prototype impossible to extend or change', () => {
    const realm = createContext({});
    runInContext(script, realm);
    // Later scripts: a sloppy one is ignored silently, a strict one throws.
    const outcome = runInContext(
      `const tries = {};
      Object.prototype.sloppy = 1;
      try { (function () { 'use strict'; Object.prototype.strict = 1; })(); } catch (e) { tries.assign = e.constructor.name; }
      try { Object.defineProperty(Object.prototype, 'defined', { value: 1 }); } catch (e) { tries.define = e.constructor.name; }
      try { (function () { 'use strict'; Object.prototype.toString = null; })(); } catch (e) { tries.replace = e.constructor.name; }
      ({ tries, added: [({}).sloppy, ({}).strict, ({}).defined], frozen: Object.isFrozen(Object.prototype),
         stillWorks: JSON.stringify(Object.assign({}, { a: [1, 2] })) })`,
      realm,
    );
    expect(JSON.parse(JSON.stringify(outcome))).toEqual({
      tries: { assign: 'TypeError', define: 'TypeError', replace: 'TypeError' },
      added: [null, null, null],
      frozen: true,
      stillWorks: '{"a":[1,2]}',
    });
  });
});
