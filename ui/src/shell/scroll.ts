// Bringing an element into view: smoothly, unless the trader asked for reduced motion.

export function prefersReducedMotion(): boolean {
  try {
    return window.matchMedia?.('(prefers-reduced-motion: reduce)').matches === true;
  } catch {
    return false;
  }
}

export function scrollToElement(elementId: string): void {
  const element = document.getElementById(elementId);
  element?.scrollIntoView?.({ behavior: prefersReducedMotion() ? 'auto' : 'smooth', block: 'start' });
}
