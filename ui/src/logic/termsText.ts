// The terms text as the core sends it, turned into blocks to draw: headings,
// rules, paragraphs and lists.

export type TermsBlock =
  | { kind: 'title'; text: string }
  | { kind: 'heading'; text: string }
  | { kind: 'rule' }
  | { kind: 'paragraph'; text: string }
  | { kind: 'list'; items: string[] };

export function termsBlocks(text: string): TermsBlock[] {
  const blocks: TermsBlock[] = [];
  let paragraph: string[] | null = null;
  let list: string[] | null = null;

  const closeParagraph = () => {
    if (paragraph) blocks.push({ kind: 'paragraph', text: paragraph.join(' ') });
    paragraph = null;
  };
  // The paragraph is written before the list, whichever was opened first.
  const closeAll = () => {
    closeParagraph();
    if (list) blocks.push({ kind: 'list', items: list });
    list = null;
  };

  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trimEnd();
    if (line.startsWith('# ')) {
      closeAll();
      blocks.push({ kind: 'title', text: line.slice(2).trim() });
    } else if (line.startsWith('## ')) {
      closeAll();
      blocks.push({ kind: 'heading', text: line.slice(3).trim() });
    } else if (line === '---') {
      closeAll();
      blocks.push({ kind: 'rule' });
    } else if (line.startsWith('- ')) {
      closeParagraph();
      (list ??= []).push(line.slice(2).trim());
    } else if (line.startsWith('  ') && list !== null && (list as string[]).length > 0) {
      const items: string[] = list;
      items[items.length - 1] = `${items[items.length - 1]} ${line.trim()}`.trim();
    } else if (line.trim() === '') {
      closeAll();
    } else {
      (paragraph ??= []).push(line.trim());
    }
  }
  closeAll();
  return blocks;
}
