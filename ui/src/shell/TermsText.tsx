import { useMemo } from 'preact/hooks';
import { termsBlocks } from '../logic/termsText';

/** The terms as the core sends them, drawn as headings, rules, paragraphs and lists (text only). */
export function TermsText({ text }: { text: string }) {
  const blocks = useMemo(() => termsBlocks(text), [text]);
  return (
    <div class="terms-text">
      {blocks.map((block, i) => {
        switch (block.kind) {
          case 'title':
            return <h2 key={i}>{block.text}</h2>;
          case 'heading':
            return <h3 key={i}>{block.text}</h3>;
          case 'rule':
            return <hr key={i} />;
          case 'paragraph':
            return <p key={i}>{block.text}</p>;
          case 'list':
            return (
              <ul key={i}>
                {block.items.map((item, j) => (
                  <li key={j}>{item}</li>
                ))}
              </ul>
            );
        }
      })}
    </div>
  );
}
