import { describe, expect, it } from 'vitest';
import { rewriteInheritedAssignments } from './ownPrototypeMethods';

// Runs module text the way the page does: under a frozen base prototype.
function runFrozen(code: string): { text: string; json: string } {
  const run = new Function(
    'base',
    `'use strict';
     function Box(v) { this.v = v; }
     Box.prototype = Object.create(base);
     ${code}
     const box = new Box(7);
     return { text: box.toString(), json: JSON.stringify({ box }) };`,
  );
  return run(Object.freeze(Object.create(null, { toString: { value: () => 'base', writable: false } })));
}

describe('rewriting assignments to inherited read-only methods', () => {
  it('lets a class define toString and toJSON under a frozen base', () => {
    const code = 'Box.prototype.toString=function(){return "box "+this.v};Box.prototype.toJSON=function(){return this.v};';
    expect(() => runFrozen(code)).toThrow(TypeError);
    const rewritten = rewriteInheritedAssignments(code);
    expect(rewritten).not.toBeNull();
    expect(runFrozen(rewritten!)).toEqual({ text: 'box 7', json: '{"box":7}' });
  });

  it.each([
    ['a comparison', 'if (A.prototype.valueOf == null) x();'],
    ['another method', 'A.prototype.peek = function(){};'],
  ])('leaves %s alone', (_name, code) => {
    expect(rewriteInheritedAssignments(code)).toBeNull();
  });
});
