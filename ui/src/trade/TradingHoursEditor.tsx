import { DAY_NAMES, newTradingSession, toggleSessionDay, type TradingSession } from '../logic/riskForm';

export interface TradingHoursEditorProps {
  sessions: TradingSession[];
  /** The whole new list; it goes into the form and is saved with the other limits. */
  onChange: (sessions: TradingSession[]) => void;
  suggested?: boolean;
}

export function TradingHoursEditor({ sessions, onChange, suggested }: TradingHoursEditorProps) {
  const replace = (index: number, session: TradingSession) => onChange(sessions.map((s, i) => (i === index ? session : s)));

  return (
    <div class={`risk-hours${suggested ? ' suggested' : ''}`}>
      {sessions.length === 0 ? (
        <p class="muted">No trading hours set: new orders are allowed at any time.</p>
      ) : (
        sessions.map((session, index) => (
          <div class="risk-session" key={index}>
            <div class="risk-days" role="group" aria-label="Days">
              {DAY_NAMES.map((name, i) => {
                const day = i + 1;
                const on = session.days.includes(day);
                return (
                  <button
                    type="button"
                    key={name}
                    class={`toggle-chip${on ? ' on' : ''}`}
                    aria-pressed={on}
                    onClick={() => replace(index, toggleSessionDay(session, day))}
                  >
                    {name}
                  </button>
                );
              })}
            </div>
            <label class="risk-time">
              From
              <input
                type="time"
                aria-label="From"
                value={session.start}
                onChange={(e) => replace(index, { ...session, start: (e.target as HTMLInputElement).value })}
              />
            </label>
            <label class="risk-time">
              To
              <input
                type="time"
                aria-label="To"
                value={session.end}
                onChange={(e) => replace(index, { ...session, end: (e.target as HTMLInputElement).value })}
              />
            </label>
            <button type="button" class="link-button" onClick={() => onChange(sessions.filter((_, i) => i !== index))}>
              Remove
            </button>
          </div>
        ))
      )}
      <button type="button" class="outline" onClick={() => onChange([...sessions, newTradingSession()])}>
        + Add trading hours
      </button>
      {sessions.length > 0 && (
        <p class="muted">If the end time is before the start time, the hours run past midnight.</p>
      )}
    </div>
  );
}
