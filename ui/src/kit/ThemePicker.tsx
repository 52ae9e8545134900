import { useEffect, useState } from 'preact/hooks';
import type { ThemeId } from '../logic/storedValues';
import { THEMES, applyTheme, currentTheme, onThemeChange } from '../logic/theme';

// Every picker follows "theme-change", so a choice made in one shows in all at once.
function useTheme(): ThemeId {
  const [theme, setTheme] = useState<ThemeId>(currentTheme);
  useEffect(() => {
    // A theme applied between the first render and this effect would otherwise be missed.
    setTheme(currentTheme());
    return onThemeChange(setTheme);
  }, []);
  return theme;
}

/** The compact swatch row of the side menu's foot and the account menu. */
export function ThemePicker() {
  const theme = useTheme();
  return (
    <div class="theme-picker" role="group" aria-label="Color theme" title="Color theme">
      {THEMES.map((t) => (
        <button
          key={t.id}
          type="button"
          class={t.id === theme ? 'theme-swatch current' : 'theme-swatch'}
          title={t.name}
          aria-label={t.name}
          aria-pressed={t.id === theme}
          style={{ '--sw-panel': t.panel, '--sw-accent': t.accent }}
          onClick={() => applyTheme(t.id)}
        />
      ))}
    </div>
  );
}

/** The "Appearance" card of the settings: one preview card per theme. */
export function AppearanceCard() {
  const theme = useTheme();
  return (
    <section class="card appearance-card" aria-labelledby="appearance-title">
      <div class="card-head">
        <h2 id="appearance-title">Appearance</h2>
      </div>
      <div class="theme-cards">
        {THEMES.map((t) => (
          <button
            key={t.id}
            type="button"
            class={t.id === theme ? 'theme-card current' : 'theme-card'}
            aria-pressed={t.id === theme}
            onClick={() => applyTheme(t.id)}
          >
            <span
              class="theme-preview"
              aria-hidden="true"
              style={{ '--tp-bg': t.background, '--tp-panel': t.panel, '--tp-accent': t.accent }}
            >
              <span class="tp-stripe" />
              <span class="tp-bar tp-accent" />
              <span class="tp-bar tp-panel" />
            </span>
            <span class="theme-card-name">{t.name}</span>
          </button>
        ))}
      </div>
    </section>
  );
}
