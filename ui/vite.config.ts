import { defineConfig } from 'vitest/config';
import { ownPrototypeMethods } from './bundling/ownPrototypeMethods';

export default defineConfig({
  plugins: [ownPrototypeMethods()],
  oxc: {
    jsx: { runtime: 'automatic', importSource: 'preact' },
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // One entry chunk and no dynamic imports: the preload helper would be dead code.
    modulePreload: { polyfill: false },
  },
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.{ts,tsx}', 'bundling/**/*.test.ts'],
  },
});
