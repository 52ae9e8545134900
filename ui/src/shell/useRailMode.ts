import { useEffect, useState } from 'preact/hooks';

// At 1,000 px or less the side menu is a narrow rail of icons.
const RAIL_QUERY = '(max-width: 1000px)';

function railQuery(): MediaQueryList | null {
  try {
    return typeof window.matchMedia === 'function' ? window.matchMedia(RAIL_QUERY) : null;
  } catch {
    return null;
  }
}

export function useRailMode(): boolean {
  const [rail, setRail] = useState(() => railQuery()?.matches === true);
  useEffect(() => {
    const query = railQuery();
    if (!query) return;
    const follow = () => setRail(query.matches);
    follow();
    query.addEventListener?.('change', follow);
    return () => query.removeEventListener?.('change', follow);
  }, []);
  return rail;
}
