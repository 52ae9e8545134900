import { describe, expect, it } from 'vitest';
import { aiTextView, parseBlocks, parseInline, type Block, type Inline } from './aiText';

describe('AI text blocks', () => {
  it.each<[string, string, Block[]]>([
    ['blank lines split paragraphs, CRLF included', 'One\r\n\r\nTwo\n  \nThree', [
      { kind: 'paragraph', text: 'One' },
      { kind: 'paragraph', text: 'Two' },
      { kind: 'paragraph', text: 'Three' },
    ]],
    ['a heading loses its asterisks and the rest is its own block', '## **Outlook**\nEUR looks firm', [
      { kind: 'heading', level: 2, text: 'Outlook' },
      { kind: 'paragraph', text: 'EUR looks firm' },
    ]],
    ['seven hashes are no heading', '####### x', [{ kind: 'paragraph', text: '####### x' }]],
    ['bullet markers make a list', '- a\n* b\n• c', [{ kind: 'list', ordered: false, items: ['a', 'b', 'c'] }]],
    ['a number first makes it numbered', '1. a\n2) b\n- c', [{ kind: 'list', ordered: true, items: ['a', 'b', 'c'] }]],
    ['lines then list lines: a paragraph and a list', 'Plan:\nfor today\n- wait\n- buy', [
      { kind: 'paragraph', text: 'Plan:\nfor today' },
      { kind: 'list', ordered: false, items: ['wait', 'buy'] },
    ]],
    ['a list line in the middle keeps the block a paragraph', 'a\n- b\nc', [{ kind: 'paragraph', text: 'a\n- b\nc' }]],
    ['a label makes a labelled paragraph', 'Entry: 1.0850 on a pullback', [
      { kind: 'labelled', label: 'Entry', caution: false, text: '1.0850 on a pullback' },
    ]],
    ['a bold label with its colon inside is unwrapped; risk words warn', '**Main risk:** a hawkish surprise', [
      { kind: 'labelled', label: 'Main risk', caution: true, text: 'a hawkish surprise' },
    ]],
    ['"watch out" in any case warns', 'WATCH OUT for: gaps', [
      { kind: 'labelled', label: 'WATCH OUT for', caution: true, text: 'gaps' },
    ]],
    ['a label must start with a capital', 'entry: 1.0850', [{ kind: 'paragraph', text: 'entry: 1.0850' }]],
    ['a label of 42 characters is too long', `${'A'.repeat(42)}: x`, [{ kind: 'paragraph', text: `${'A'.repeat(42)}: x` }]],
    ['a label of 41 characters is fine', `${'A'.repeat(41)}: x`, [
      { kind: 'labelled', label: 'A'.repeat(41), caution: false, text: 'x' },
    ]],
    ['a sentence before the colon is no label', 'It fell. Next: wait', [{ kind: 'paragraph', text: 'It fell. Next: wait' }]],
  ])('%s', (_name, text, blocks) => {
    expect(parseBlocks(text)).toEqual(blocks);
  });
});

const t = (text: string): Inline => ({ kind: 'text', text });
const fig = (text: string): Inline => ({ kind: 'figure', text });

describe('AI text inline pieces', () => {
  it.each<[string, Inline[]]>([
    ['Risk ~1,250.50 USD or 0.5 lots', [t('Risk '), fig('~1,250.50 USD'), t(' or '), fig('0.5 lots')]],
    ['Aim for 2R and +20 pips', [t('Aim for '), fig('2R'), t(' and '), fig('+20 pips')]],
    ['Down -1.5% at 1.08450.', [t('Down '), fig('-1.5%'), t(' at '), fig('1.08450'), t('.')]],
    ['1.5 and 1.2345678 and H4 stay plain', [t('1.5 and 1.2345678 and H4 stay plain')]],
    ['20 Reasons', [t('20 Reasons')]],
  ])('figures in %j', (text, pieces) => {
    expect(parseInline(text)).toEqual(pieces);
  });

  it('leaves figures plain when highlighting is off', () => {
    expect(parseInline('Risk 1%', false)).toEqual([t('Risk 1%')]);
  });

  it('reads bold and code, with figures inside bold but not inside code', () => {
    expect(parseInline('**Stop 20 pips** then `1.2345` and **open')).toEqual([
      { kind: 'bold', children: [t('Stop '), fig('20 pips')] },
      t(' then '),
      { kind: 'code', text: '1.2345' },
      t(' and **open'),
    ]);
  });

  it('takes only secure links and leaves trailing punctuation outside', () => {
    expect(parseInline('See (https://example.com/a?b=1). Or http://plain.example')).toEqual([
      t('See ('),
      { kind: 'link', text: 'https://example.com/a?b=1', url: 'https://example.com/a?b=1' },
      t('). Or http://plain.example'),
    ]);
  });
});

describe('folding', () => {
  const long = 'x'.repeat(1000);

  it.each<[string, string, number | undefined, boolean, boolean, number]>([
    // name, text, fold, expanded, foldable, shown characters
    ['1,000 characters with fold 500 fold', long, 500, false, true, 500 + ' …'.length],
    ['and show everything when expanded', long, 500, true, true, 1000],
    ['1,000 is not more than 1.25 × 900', long, 900, false, false, 1000],
    ['no fold length shows everything', long, undefined, false, false, 1000],
  ])('%s', (_name, text, fold, expanded, foldable, shown) => {
    const view = aiTextView(text, fold, expanded);
    expect(view.foldable).toBe(foldable);
    expect((view.blocks[0] as { text: string }).text.length).toBe(shown);
  });

  it('cuts back to the last line break beyond half the length', () => {
    const text = `${'a'.repeat(300)}\n\n${'b'.repeat(300)}`;
    const view = aiTextView(text, 400, false);
    expect(view.blocks).toEqual([{ kind: 'paragraph', text: `${'a'.repeat(300)}\n …` }]);
  });
});
