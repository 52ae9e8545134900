import { PageHeader } from '../kit/PageHeader';
import { useShell } from '../shell/shellContext';
import { AccountCard } from './AccountCard';
import { ActivityCard } from './ActivityCard';
import { BlackoutsCard } from './BlackoutsCard';
import { CheckMyTradesCard } from './CheckMyTradesCard';
import { CommandsToCheckCard } from './CommandsToCheckCard';
import { EaUpdateNotice } from './EaUpdateNotice';
import { NewOrderCard } from './NewOrderCard';
import { OfflineBanners } from './OfflineBanners';
import { OpenTradesCard } from './OpenTradesCard';
import { RiskLimitsCard } from './RiskLimitsCard';
import { TodayCard } from './TodayCard';
import { TradeRulesCard, useTradeRulesOverview } from './TradeRulesCard';
import { UnknownOrdersCard, useUnknownOrders } from './UnknownOrdersCard';
import '../styles/trade.css';

/**
 * The Trade page. The shell keeps it mounted once shown and passes `hidden` on
 * other pages, so the order form and the cards' timers survive page switches;
 * the notices above the cards are drawn only while the page is shown.
 */
export function TradePage({ hidden }: { hidden: boolean }) {
  const shell = useShell();
  const status = shell.status.value;
  const online = shell.online.value;
  const rules = useTradeRulesOverview(!hidden);
  const unknownOrders = useUnknownOrders(online);

  return (
    <div class="trade-page" hidden={hidden}>
      {!hidden && (
        <>
          <PageHeader
            title="Trade"
            helpSection="trade"
            pageKey="trade"
            subtitle="Place and manage trades on your MetaTrader account. Every order is checked against your risk limits before it is sent."
          />
          <EaUpdateNotice status={status} />
          {status?.bridge_error && (
            <div class="banner error" role="alert">
              {status.bridge_error}
            </div>
          )}
          {status && online && <TodayCard status={status} />}
          {status && !online && <OfflineBanners status={status} />}
        </>
      )}
      <div class="trade-grid">
        <AccountCard />
        <NewOrderCard />
        {online && <UnknownOrdersCard orders={unknownOrders} />}
        <CommandsToCheckCard unknownOrders={unknownOrders} />
        <OpenTradesCard overview={rules.overview} reloadOverview={rules.reload} />
        <CheckMyTradesCard />
        <TradeRulesCard {...rules} />
        <ActivityCard />
        <RiskLimitsCard />
        <BlackoutsCard />
      </div>
    </div>
  );
}
