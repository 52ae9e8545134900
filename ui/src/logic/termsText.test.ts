import { describe, expect, it } from 'vitest';
import { termsBlocks } from './termsText';

describe('terms text', () => {
  it('turns titles, headings, rules, paragraphs and lists into blocks', () => {
    const text = [
      '# Terms of Use   ',
      '',
      'Version 1',
      'applies to you.',
      '## 1. Risk',
      '- Trading can lose',
      '  all your money.',
      '- Past results',
      '',
      '---',
      'The end.',
    ].join('\n');
    expect(termsBlocks(text)).toEqual([
      { kind: 'title', text: 'Terms of Use' },
      { kind: 'paragraph', text: 'Version 1 applies to you.' },
      { kind: 'heading', text: '1. Risk' },
      { kind: 'list', items: ['Trading can lose all your money.', 'Past results'] },
      { kind: 'rule' },
      { kind: 'paragraph', text: 'The end.' },
    ]);
  });

  it('closes an open paragraph before a list item, and writes a paragraph opened under a list before that list', () => {
    expect(termsBlocks('Intro\n- one\nafter\n\n  indented alone')).toEqual([
      { kind: 'paragraph', text: 'Intro' },
      { kind: 'paragraph', text: 'after' },
      { kind: 'list', items: ['one'] },
      { kind: 'paragraph', text: 'indented alone' },
    ]);
  });
});
