import { useEffect, useState } from 'preact/hooks';
import { useClient } from '../../clientContext';
import { StatusChip } from '../../kit/chips';
import { accountKindChip, automationSummary, dataAgeChip, serverChip, type Chip } from '../../logic/statusBar';
import {
  LOADING_CHECKS,
  STATUS_CHECK_INTERVAL_MS,
  runStatusChecks,
  type StatusChecks,
} from '../../logic/statusBarChecks';
import { actionChips, stripNotes } from '../../logic/statusBanners';
import { useShell } from '../shellContext';

function ChipView({ chip, onClick }: { chip: Chip; onClick?: () => void }) {
  return (
    <StatusChip tone={chip.tone} title={chip.tooltip} onClick={onClick}>
      {chip.text}
    </StatusChip>
  );
}

/** Reads the checks at mount and every 30 s; only the newest pass may write. */
function useStatusChecks(): StatusChecks {
  const client = useClient();
  const [checks, setChecks] = useState<StatusChecks>(LOADING_CHECKS);
  useEffect(() => {
    let alive = true;
    let pass = 0;
    const run = () => {
      const mine = ++pass;
      void runStatusChecks(
        (cmd, args) => client.invoke(cmd, args),
        (patch) => {
          if (alive && mine === pass) setChecks((prev) => ({ ...prev, ...patch }));
        },
      );
    };
    run();
    const timer = setInterval(run, STATUS_CHECK_INTERVAL_MS);
    return () => {
      alive = false;
      clearInterval(timer);
    };
  }, [client]);
  return checks;
}

function DataAgeChip() {
  const shell = useShell();
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, []);
  const chip = dataAgeChip(shell.dataAsOfMs.value, now, shell.online.value);
  return <ChipView chip={chip} onClick={() => shell.navigate('dataquality')} />;
}

/** The header's second row: account, automation, data age and what needs a decision. */
export function StatusStrip() {
  const shell = useShell();
  const checks = useStatusChecks();
  const status = shell.status.value;
  const account = shell.account.value;
  const input = {
    emergency: status?.emergency,
    protection: status?.protection,
    checks,
    pendingIdeas: shell.pendingIdeas.value,
  };
  const automation = automationSummary(checks);

  return (
    <div class="sb-strip" role="group" aria-label="Account and app status">
      <ChipView chip={serverChip(account)} />
      <ChipView chip={accountKindChip(account)} />
      {shell.tab.value !== 'lead' && <ChipView chip={automation} onClick={() => shell.navigate('lead')} />}
      <DataAgeChip />
      <span class="sb-sep" aria-hidden="true" />
      {actionChips(input).map((chip) => (
        <ChipView key={chip.key} chip={chip} onClick={() => shell.navigate(chip.opens)} />
      ))}
      {stripNotes(input).map((note) => (
        <ChipView key={note.text} chip={note} />
      ))}
    </div>
  );
}
