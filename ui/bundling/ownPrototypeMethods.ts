// The page freezes Object.prototype before any script runs. After that, a
// plain assignment such as `Signal.prototype.toString = ...` throws in strict
// code, because the inherited property is read-only. This build step rewrites
// those assignments in the bundled libraries so each class defines its own
// writable property first; nothing else in the code changes.

import type { Plugin } from 'vite';

const INHERITED = ['toString', 'valueOf', 'toJSON', 'toLocaleString'];
const ASSIGNMENT = new RegExp(`([A-Za-z_$][\\w$]*)\\.prototype\\.(${INHERITED.join('|')})\\s*=(?!=)`, 'g');
const HELPER_NAME = '__vostrelOwnSlot';
const HELPER =
  `function ${HELPER_NAME}(target,key){` +
  `Object.defineProperty(target,key,{value:undefined,writable:true,configurable:true,enumerable:false});` +
  `return target}\n`;

/** The module's text with every such assignment going to an own property; null when it has none. */
export function rewriteInheritedAssignments(code: string): string | null {
  ASSIGNMENT.lastIndex = 0;
  if (!ASSIGNMENT.test(code)) return null;
  ASSIGNMENT.lastIndex = 0;
  const body = code.replace(ASSIGNMENT, (_all, owner: string, key: string) => `${HELPER_NAME}(${owner}.prototype,"${key}").${key}=`);
  return HELPER + body;
}

export function ownPrototypeMethods(): Plugin {
  return {
    name: 'own-prototype-methods',
    enforce: 'pre',
    transform(code, id) {
      if (!id.includes('/node_modules/')) return null;
      const rewritten = rewriteInheritedAssignments(code);
      return rewritten === null ? null : { code: rewritten, map: null };
    },
  };
}
