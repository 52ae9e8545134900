// Loaded before every other script: once the base object prototype is
// frozen, nothing the page loads later can add to or change what every
// object inherits (prototype pollution).
'use strict';
Object.freeze(Object.prototype);
