// The program icon, cropped to its rounded square and drawn in the page so the
// menu needs no image request.
export function BrandMark({ size = 32 }: { size?: number }) {
  return (
    <svg class="brand-mark" width={size} height={size} viewBox="64 64 896 896" aria-hidden="true">
      <defs>
        <linearGradient id="brand-mark-fill" x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stop-color="#5B54F0" />
          <stop offset="1" stop-color="#3B35B8" />
        </linearGradient>
      </defs>
      <g transform="translate(64 64) scale(0.875)">
        <rect width="1024" height="1024" rx="184" fill="url(#brand-mark-fill)" />
        <g stroke-width="24" stroke-linecap="round">
          <path d="M300 520v320" stroke="#399BC7" />
          <rect x="244" y="590" width="112" height="190" rx="22" fill="#399BC7" />
          <path d="M484 400v380" stroke="#32BAC3" />
          <rect x="428" y="460" width="112" height="250" rx="22" fill="#32BAC3" />
          <path d="M668 270v440" stroke="#2DD4BF" />
          <rect x="612" y="330" width="112" height="310" rx="22" fill="#2DD4BF" />
        </g>
        <path d="M830 130Q842 218 930 230Q842 242 830 330Q818 242 730 230Q818 218 830 130Z" fill="#fff" />
      </g>
    </svg>
  );
}
