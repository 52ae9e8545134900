import { useState } from 'preact/hooks';
import { useClient } from '../../clientContext';
import { VerdictBox, Why } from '../../kit/chips';
import { confirmAction } from '../../kit/confirm';
import { errorText } from '../../logic/commandErrors';
import {
  emergencyAckToast,
  emergencyBanner,
  safetyBannersShown,
  unprotectedAckToast,
  unprotectedBanner,
  unprotectedTrades,
} from '../../logic/statusBanners';
import { useShell } from '../shellContext';

const UNPROTECTED_WHY =
  'Some brokers need the order sent first and the stop added right after (the StopsAfterFill setting of Corvale). When the broker refuses that second step, or it is skipped, the trade is open with no automatic loss limit. The app checks MetaTrader\'s list after every order with a stop and tells you as soon as one is missing.';

/** The emergency close banner and one banner per filled trade without its stop. */
export function SafetyBannerList() {
  const shell = useShell();
  const client = useClient();
  // One acknowledgement at a time, across every banner.
  const [acknowledging, setAcknowledging] = useState(false);
  const status = shell.status.value;
  const emergency = status?.emergency ?? null;
  const protection = status?.protection ?? null;
  if (!safetyBannersShown(emergency, protection)) return null;

  const acknowledge = async (cmd: string, args: Record<string, unknown>, toast: (done: boolean) => string) => {
    setAcknowledging(true);
    try {
      const done = await client.invoke<unknown>(cmd, args);
      shell.notify(toast(done === true), true);
    } catch (error) {
      shell.notify(errorText(error), false);
    } finally {
      setAcknowledging(false);
      void shell.refreshStatus().catch(() => {});
    }
  };

  const ackEmergency = async (warning: string | null) => {
    if (acknowledging) return;
    const yes = await confirmAction(
      'The banner goes away and new orders are no longer held by this emergency close. The app stops retrying.',
      {
        title: 'Carry on without a verified close?',
        okText: "I've checked MetaTrader",
        danger: true,
        ...(warning ? { warning } : {}),
      },
    );
    if (yes) await acknowledge('acknowledge_emergency', {}, emergencyAckToast);
  };

  const ackUnprotected = async (ticket: number, text: string) => {
    if (acknowledging) return;
    const yes = await confirmAction(text, {
      title: 'Carry on without a stop?',
      okText: 'Carry on without a stop',
      danger: true,
      warning: 'Without a stop, nothing limits the loss on this trade if the price runs against you.',
    });
    if (yes) await acknowledge('acknowledge_unprotected', { ticket }, (done) => unprotectedAckToast(ticket, done));
  };

  const banner = emergency ? emergencyBanner(emergency) : null;

  return (
    <div class="sb-banners">
      {banner && (
        <VerdictBox tone={banner.tone} headline={banner.headline}>
          {banner.note && <p class="sb-banner-text">{banner.note}</p>}
          <Why label="What is happening?">{banner.explanation}</Why>
          <div class="sb-banner-actions">
            <button type="button" onClick={() => shell.navigate('trade')}>
              💼 Open trades
            </button>
            <button
              type="button"
              class="danger"
              disabled={acknowledging}
              onClick={() => void ackEmergency(banner.ackWarning)}
            >
              ✓ I've checked MetaTrader
            </button>
          </div>
        </VerdictBox>
      )}
      {unprotectedTrades(protection).map((record) => {
        const view = unprotectedBanner(record);
        return (
          <VerdictBox key={view.ticket} tone="bad" headline={view.headline}>
            <p class="sb-banner-text">{view.text}</p>
            <Why label="Why does this happen?">{UNPROTECTED_WHY}</Why>
            <div class="sb-banner-actions">
              <button type="button" onClick={() => shell.navigate('trade')}>
                🛡️ Add a stop or close it
              </button>
              <button
                type="button"
                class="danger"
                disabled={acknowledging}
                onClick={() => void ackUnprotected(view.ticket, view.carryOnText)}
              >
                Carry on without a stop
              </button>
            </div>
          </VerdictBox>
        );
      })}
    </div>
  );
}
