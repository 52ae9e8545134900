import { Fragment } from 'preact';
import { useState } from 'preact/hooks';
import { aiTextView, parseInline, type Block, type Inline } from '../logic/aiText';
import './kit.css';

export interface AiTextProps {
  /** Text from a model, the news or the trader: shown as text only, never as HTML. */
  text: string;
  /** Fold length; the text folds when longer than 1.25 times it. */
  fold?: number;
  highlightFigures?: boolean;
  /** When given, secure web links in the text become links that call it. */
  onLink?: (url: string) => void;
}

type LinkHandler = ((url: string) => void) | undefined;

function InlinePieces({ pieces, onLink }: { pieces: Inline[]; onLink: LinkHandler }) {
  return (
    <>
      {pieces.map((piece, i) => {
        switch (piece.kind) {
          case 'text':
            return piece.text;
          case 'code':
            return <code key={i}>{piece.text}</code>;
          case 'figure':
            return (
              <span key={i} class="ai-figure">
                {piece.text}
              </span>
            );
          case 'bold':
            return (
              <strong key={i}>
                <InlinePieces pieces={piece.children} onLink={onLink} />
              </strong>
            );
          case 'link':
            if (!onLink) return piece.text;
            return (
              <a
                key={i}
                href={piece.url}
                rel="noopener noreferrer"
                onClick={(e) => {
                  e.preventDefault();
                  onLink(piece.url);
                }}
                onAuxClick={(e) => e.preventDefault()}
              >
                {piece.text}
              </a>
            );
        }
      })}
    </>
  );
}

// Line breaks inside a paragraph stay line breaks.
function Lines({ text, highlight, onLink }: { text: string; highlight: boolean; onLink: LinkHandler }) {
  return (
    <>
      {text.split('\n').map((line, i) => (
        <Fragment key={i}>
          {i > 0 && <br />}
          <InlinePieces pieces={parseInline(line, highlight)} onLink={onLink} />
        </Fragment>
      ))}
    </>
  );
}

function BlockView({ block, highlight, onLink }: { block: Block; highlight: boolean; onLink: LinkHandler }) {
  switch (block.kind) {
    case 'heading': {
      // Headings sit below the page's own headings.
      const Tag = block.level <= 2 ? 'h3' : block.level === 3 ? 'h4' : 'h5';
      return <Tag class="ai-heading">{block.text}</Tag>;
    }
    case 'list': {
      const items = block.items.map((item, i) => (
        <li key={i}>
          <InlinePieces pieces={parseInline(item, highlight)} onLink={onLink} />
        </li>
      ));
      return block.ordered ? <ol class="ai-list">{items}</ol> : <ul class="ai-list">{items}</ul>;
    }
    case 'labelled':
      return (
        <p class={block.caution ? 'ai-labelled caution' : 'ai-labelled'}>
          <strong class="ai-label">
            {block.caution ? '⚠ ' : ''}
            {block.label}:
          </strong>{' '}
          <Lines text={block.text} highlight={highlight} onLink={onLink} />
        </p>
      );
    case 'paragraph':
      return (
        <p>
          <Lines text={block.text} highlight={highlight} onLink={onLink} />
        </p>
      );
  }
}

/** Text written by a model, drawn as headings, lists and paragraphs, folded when long. */
export function AiText({ text, fold, highlightFigures = true, onLink }: AiTextProps) {
  const [expanded, setExpanded] = useState(false);
  const view = aiTextView(text, fold, expanded);
  return (
    <div class="ai-text">
      {view.blocks.map((block, i) => (
        <BlockView key={i} block={block} highlight={highlightFigures} onLink={onLink} />
      ))}
      {view.foldable && (
        <button type="button" class="link-button ai-fold" aria-expanded={expanded} onClick={() => setExpanded(!expanded)}>
          {expanded ? 'Show less' : 'Show more'}
        </button>
      )}
    </div>
  );
}
