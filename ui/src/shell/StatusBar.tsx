import { challengePill, connectionPill, activePlatform, errorCountText, type ChallengeLike } from '../logic/statusBar';
import '../styles/statusbar.css';
import { useShell } from './shellContext';
import { SafetyActions } from './statusbar/SafetyActions';
import { StatusStrip } from './statusbar/StatusStrip';

/** The header of every main-window page: connection, limits hit, errors, safety actions and the status strip. */
export function StatusBar() {
  const shell = useShell();
  const status = shell.status.value;
  const online = shell.online.value;
  const errors = shell.errorCount.value;
  const connection = connectionPill(online, status?.account, activePlatform(status?.ea_instances));
  const challenge = status?.challenge ? challengePill(status.challenge as ChallengeLike) : null;

  return (
    <header class="sb-header">
      <div class="sb-row">
        <span class={`pill ${connection.on ? 'on' : 'off'}`} title={connection.tooltip}>
          {connection.text}
        </span>
        {challenge && (
          <button
            type="button"
            class={`pill sb-pill-button ${challenge.on ? 'on' : 'off'}`}
            title={challenge.tooltip}
            onClick={() => shell.navigate('challenge')}
          >
            {challenge.text}
          </button>
        )}
        {status?.day?.loss_halted === true && (
          <span
            class="pill off"
            title="You reached your daily loss limit, so new orders are blocked for the rest of the day. You can lift it on the Trade page."
          >
            Daily loss limit hit
          </span>
        )}
        {errors > 0 && (
          <button type="button" class="warn-action sb-errors" title="Open Health" onClick={() => shell.navigate('health')}>
            {errorCountText(errors)}
          </button>
        )}
        <span class="sb-spacer" />
        <SafetyActions />
      </div>
      <StatusStrip />
    </header>
  );
}
